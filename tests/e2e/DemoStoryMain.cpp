// The demo command's driver (tools/demo.sh without a display): plays the demo product's story
// on a copy of the product, as a person at the machine would: a full installation, its
// uninstallation, a custom installation with the samples unticked, an addition (the samples)
// and a removal (the tools), and the uninstallation from the list of installed programs (the
// uninstaller the entry names). At every page, dialog and message it asks
// the script to photograph the screen ("READY name" in SIGNAL_DIR\ready.txt, answered by the
// file done-name); after every run it prints what the run left on the machine.
// usage: demo_story PRODUCT_DIR SIGNAL_DIR TAG [english]
#include <windows.h>

#include <cstdio>
#include <string>

#include "DemoStory.h"
#include "platform/TextConv.h"

using namespace kor::story;

namespace {

std::string signalDir;

void Shoot(const std::string& name) {
    if (FILE* f = std::fopen((signalDir + "\\ready.txt").c_str(), "ab")) {
        std::fprintf(f, "READY %s\n", name.c_str());
        std::fclose(f);
    }
    const std::string done = signalDir + "\\done-" + name;
    for (int i = 0; i < 300 && GetFileAttributesA(done.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
}

std::string TempLog() {
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(sizeof temp, temp);
    return std::string(temp) + "korinst.log";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: demo_story PRODUCT_DIR SIGNAL_DIR TAG [english]\n");
        return 2;
    }
    const std::string product = argv[1];
    signalDir = argv[2];
    const std::string tag = argv[3];
    const bool english = argc > 4 && std::string(argv[4]) == "english";

    const TSystemPlaces places{"C:\\Korvelane Demo", "Korvelane Demo", "Korvelane Demo"};
    struct TStep {
        const char* Name;
        TRunPlan Plan;
        bool FromProgramsList;  // started as the Windows list of installed programs starts it
    };
    const TStep steps[] = {
        {"full", {TRunKind::Full, {}, places.SystemName, english}, false},
        {"uninstall", {TRunKind::Uninstall, {}, places.SystemName, english}, false},
        {"custom", {TRunKind::Custom, {"Samples"}, places.SystemName, english}, false},
        {"add-remove", {TRunKind::Change, {"Samples", "Tools"}, places.SystemName, english}, false},
        {"uninstaller", {TRunKind::Uninstall, {}, places.SystemName, english}, true},
    };
    Clean(places);
    int failures = 0;
    int number = 0;
    for (const TStep& step : steps) {
        ++number;
        const std::string prefix = tag + "-" + std::to_string(number) + "-" + step.Name + "-";
        const std::string log = TempLog();
        const std::string command = step.FromProgramsList ? UninstallCommand(places.SystemName) : std::string();
        std::printf("\n===== %s, run %d: %s =====\n", tag.c_str(), number, step.Name);
        if (step.FromProgramsList) std::printf("the uninstall entry's command: %s\n", command.c_str());
        if (step.FromProgramsList && command.empty()) {
            std::printf("THE RUN DID NOT GO AS PLANNED: no uninstall entry\n");
            ++failures;
            continue;
        }
        TRunResult run =
            Perform(step.Plan, command, product, "", [&](const std::string& name) { Shoot(prefix + name); });
        std::printf("pages: %zu; exit code %lu\n", run.Pages.size(), run.ExitCode);
        for (const TBox& box : run.Boxes) std::printf("message [%s]: %s\n", box.Caption.c_str(), box.Text.c_str());
        if (!run.Failure.empty()) {
            std::printf("THE RUN DID NOT GO AS PLANNED: %s\n", run.Failure.c_str());
            ++failures;
        }
        std::printf("%s", Describe(Inspect(places)).c_str());
        std::printf("the log's last lines:\n%s", LastLines(log, 8).c_str());
        // A run that stopped half-way must not spoil the next: take away what it left.
        if (step.Plan.Kind == TRunKind::Uninstall && !Inspect(places).Registry.empty()) {
            std::printf("(the uninstallation left the system behind: the demo removes it before the next run)\n");
            Clean(places);
        }
        std::fflush(stdout);
    }
    Clean(places);
    return failures == 0 ? 0 : 1;
}
