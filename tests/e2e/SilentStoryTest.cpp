// The demo product deployed as an administrator deploys it: a person runs the wizard once with
// /SAVEINF, and the answer files then install and change the product on another machine with
// /VERYSILENT /LOADINF; the quiet removal command of the list of installed programs takes it
// away. Each silent run must leave exactly what the wizard's run left, show no window at all
// (watched from outside, not read from the log) and end with the exit code deployment tools
// read. A program group shared with another product keeps that product's shortcuts. Then the
// runs that must not go on: a cancel by answer, a question nobody answered, a directory the
// wizard refuses. In English and in Russian, each under its users' code page.
// These runs share the demo stories' Wine prefix and run one at a time with them.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <set>

#include "DemoStory.h"
#include "TestSupport.h"
#include "platform/ScopeGuard.h"

namespace kor {
namespace {

using namespace story;

const TSystemPlaces kDemo{"C:\\Korvelane Demo", "Korvelane Demo", "Korvelane Demo"};

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

class SilentDemo : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!OnItsUsersCodePage(English())) GTEST_SKIP() << "each language runs under the code page of its users";
        Clean(kDemo);
        CreateDirectoryA(Temp().c_str(), nullptr);
        CreateDirectoryA(Work().c_str(), nullptr);
        ASSERT_EQ(CopyDemoProduct(KOR_DEMO_DIR, Work(), English()), "");
    }
    void TearDown() override { Clean(kDemo); }

    bool English() const { return GetParam(); }

    std::string Setup(const std::string& switches) const { return "\"" + Work() + "\\setup.exe\" " + switches; }

    // The wizard driven as a person drives it, answering every box with its default button.
    void RunWizard(const TRunPlan& plan, const std::string& command) {
        const TRunResult run = Perform(plan, command, Work(), Temp(), {});
        ASSERT_EQ(run.Failure, "") << LogTail();
        ASSERT_EQ(run.ExitCode, 0u) << LogTail();
    }

    // A run without a window that ends with the code given.
    void RunSilent(const std::string& command, DWORD exitCode) {
        const TSilentRun run = RunSilently(command, Work(), Temp());
        EXPECT_EQ(run.Failure, "") << LogTail();
        EXPECT_EQ(Joined(run.Windows), "") << "windows shown by " << command;
        EXPECT_EQ(run.ExitCode, exitCode) << command << "\n" << LogTail();
    }

    std::string Temp() const { return dir_ / "temp"; }
    std::string Work() const { return dir_ / "work"; }
    std::string Log() const { return test::ReadFile(Temp() + "\\korinst.log"); }
    std::string LogTail() const { return "the log ends:\n" + LastLines(Temp() + "\\korinst.log", 30); }

    test::TScratchDir dir_;
};

TEST_P(SilentDemo, AnswersSavedByTheWizardInstallChangeAndRemoveTheSameWithoutAWindow) {
    const std::string name = kDemo.SystemName;
    // The wizard: a custom installation without the samples and the extras, then the samples
    // added and the tools removed, each run's answers saved.
    const std::string installAnswers = Work() + "\\install.inf";
    const std::string changeAnswers = Work() + "\\change.inf";
    const auto wizardStart = std::chrono::steady_clock::now();
    RunWizard({TRunKind::Custom, {"Samples", "Extras"}, name, English()}, Setup("/SAVEINF=\"" + installAnswers + "\""));
    const auto wizardTime = std::chrono::steady_clock::now() - wizardStart;
    const std::string installed = Describe(Inspect(kDemo));
    RunWizard({TRunKind::Change, {"Samples", "Tools"}, name, English()}, Setup("/saveinf=\"" + changeAnswers + "\""));
    const std::string changed = Describe(Inspect(kDemo));
    ASSERT_NE(installed, changed);
    const std::string answers = test::ReadFile(changeAnswers);
    EXPECT_NE(answers.find("[Answers]"), std::string::npos) << answers;

    // The quiet removal command the list of installed programs holds.
    std::string quietRemoval = QuietUninstallCommand(name);
    ASSERT_NE(quietRemoval, "");
    RunSilent(quietRemoval, 0);
    EXPECT_EQ(Describe(Inspect(kDemo)), Describe(TMachine{})) << LogTail();

    // The same runs from the answer files, on the machine the wizard's runs started from.
    const auto silentStart = std::chrono::steady_clock::now();
    RunSilent(Setup("/VERYSILENT /LOADINF=\"" + installAnswers + "\""), 0);
    const auto silentTime = std::chrono::steady_clock::now() - silentStart;
    EXPECT_EQ(Describe(Inspect(kDemo)), installed) << LogTail();
    // For the record, not a check: what a person's run costs beside the silent one.
    using std::chrono::milliseconds;
    std::cout << "installation, wall-clock: wizard driven from outside "
              << std::chrono::duration_cast<milliseconds>(wizardTime).count() << " ms, silent "
              << std::chrono::duration_cast<milliseconds>(silentTime).count() << " ms\n";
    RunSilent(Setup("/VERYSILENT /LOADINF=\"" + changeAnswers + "\""), 0);
    EXPECT_EQ(Describe(Inspect(kDemo)), changed) << LogTail();
    // The library's question was taken with its default, in the log instead of a window.
    EXPECT_NE(Log().find(" exit code 0\r\n"), std::string::npos);

    quietRemoval = QuietUninstallCommand(name);
    ASSERT_NE(quietRemoval, "");
    RunSilent(quietRemoval, 0);
    EXPECT_EQ(Describe(Inspect(kDemo)), Describe(TMachine{})) << LogTail();
}

// A program group chosen as an existing folder that another product's shortcuts share, in the
// menus and on the desktops: the removal takes the product's own shortcuts and no other, and
// the folders stay with what they held before.
TEST_P(SilentDemo, TheRemovalLeavesAnotherProductsShortcutsInASharedGroup) {
    const TSystemPlaces shared{kDemo.InstallDir, "Shared Tools", kDemo.SystemName};
    Clean(shared);
    const TScopeGuard cleanUp([&shared] { Clean(shared); });
    for (const std::string& folder : GroupFolders(shared.ProgramGroup)) {
        CreateDirectoryA(folder.c_str(), nullptr);
        test::WriteFile(folder + "\\Other product.lnk", "another product's");
    }
    const TMachine before = Inspect(shared);
    ASSERT_FALSE(before.Shortcuts.empty());
    test::WriteFile(Work() + "\\group.inf", "IDF-CPS-text\r\n\r\n[Questions]\r\nExistingProgramGroup=Yes\r\n");
    RunSilent(Setup("/VERYSILENT /GROUP=\"" + shared.ProgramGroup + "\" /LOADINF=group.inf"), 0);
    EXPECT_EQ(Inspect(shared).Shortcuts.size(), before.Shortcuts.size() + 6) << Describe(Inspect(shared));

    const std::string quietRemoval = QuietUninstallCommand(kDemo.SystemName);
    ASSERT_NE(quietRemoval, "");
    RunSilent(quietRemoval, 0);
    EXPECT_EQ(Describe(Inspect(shared)), Describe(before)) << LogTail();
    for (const std::string& folder : GroupFolders(shared.ProgramGroup))
        EXPECT_EQ(test::ReadFile(folder + "\\Other product.lnk"), "another product's");
}

// A folder where the product is to go already holds the user's file: the question whether to
// install into it is answered No by the file (a cancel), or by nobody (the run stops: its
// default would put the product among the user's files unasked); a directory the wizard refuses
// ends the run before anything else. Nothing is installed, the user's file stays.
TEST_P(SilentDemo, RunsThatMustNotGoOnEndWithTheirCodeAndChangeNothing) {
    ASSERT_TRUE(CreateDirectoryA(kDemo.InstallDir.c_str(), nullptr));
    test::WriteFile(kDemo.InstallDir + "\\mine.txt", "the user's own");
    test::WriteFile(Work() + "\\no.inf", "IDF-CPS-text\r\n\r\n[Questions]\r\nExistingDirectory=No\r\n");
    test::WriteFile(Work() + "\\yes.inf", "IDF-CPS-text\r\n\r\n[Questions]\r\nExistingDirectory=Yes\r\n");
    char windows[MAX_PATH + 1] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    struct TCase {
        std::string Switches;
        DWORD ExitCode;
        std::string Logged;
    };
    const std::string exists = "Directory C:\\Korvelane Demo exists.";  // the log speaks English
    const TCase cases[] = {
        {"/VERYSILENT /LOADINF=no.inf", 1602, exists},
        {"/SILENT", 1603, exists},
        {"/VERYSILENT /TYPE=FULL /DIR=\"" + std::string(windows) + "\"", 87, " exit code 87"},
        {"/VERYSILENT /DIR=relative\\folder", 87, "relative\\folder"},
        {"/VERYSILENT /DIR=\"C:\\a;b\"", 87, "C:\\a;b (/DIR) contains a semicolon"},
        {"/VERYSILENT /LOADINF=yes.inf /COMPONENTS=NoSuchPart", 87, "/COMPONENTS: "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Switches);
        DeleteFileA((Temp() + "\\korinst.log").c_str());
        RunSilent(Setup(c.Switches), c.ExitCode);
        EXPECT_NE(Log().find(c.Logged), std::string::npos) << LogTail();
        const TMachine machine = Inspect(kDemo);
        EXPECT_TRUE(machine.Registry.empty()) << Describe(machine);
        EXPECT_TRUE(machine.UninstallEntry.empty());
        EXPECT_TRUE(machine.Shortcuts.empty());
        EXPECT_EQ(machine.Files.size(), 1u) << Describe(machine);
        EXPECT_EQ(test::ReadFile(kDemo.InstallDir + "\\mine.txt"), "the user's own");
    }
}

std::set<std::string> Subsystems(const TMachine& machine) {
    std::set<std::string> names;
    for (const auto& [name, value] : machine.Registry)
        if (name.rfind("SubSystems\\", 0) == 0 && value == "Installed") names.insert(name.substr(11));
    return names;
}

// A folder that was there before the product, with the user's files in it: the product is
// installed into it, changed by the installer copy the installation keeps (which finds the tools'
// library, shipped only beside setup.exe, beside itself), and removed by the quiet removal
// command of the list of installed programs. What is left is what was there before.
TEST_P(SilentDemo, AFolderThatWasThereKeepsTheUsersFilesThroughAChangeAndTheRemoval) {
    ASSERT_TRUE(CreateDirectoryA(kDemo.InstallDir.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((kDemo.InstallDir + "\\DATA").c_str(), nullptr));
    test::WriteFile(kDemo.InstallDir + "\\mine.txt", "the user's own");
    test::WriteFile(kDemo.InstallDir + "\\DATA\\notes.txt", "the user's notes");
    const TMachine before = Inspect(kDemo);
    test::WriteFile(Work() + "\\yes.inf", "IDF-CPS-text\r\n\r\n[Questions]\r\nExistingDirectory=Yes\r\n");
    ASSERT_EQ(test::ReadFile(Work() + "\\demoprog.dll").empty(), false) << "the tools' library ships beside setup.exe";

    RunSilent(Setup("/VERYSILENT /LOADINF=yes.inf"), 0);
    TMachine machine = Inspect(kDemo);
    EXPECT_EQ(machine.Registry["ExistedBefore"], "1");
    EXPECT_EQ(machine.Files.count("EXE\\demoprog.dll"), 1u) << Describe(machine);
    EXPECT_EQ(Subsystems(machine).count("Tools"), 1u);

    // The change an administrator runs later, from the installation's own copy of the installer.
    const std::string exe = kDemo.InstallDir + "\\EXE";
    const TSilentRun change = RunSilently("\"" + exe + "\\setup.exe\" /VERYSILENT /COMPONENTS=Core,Viewer", exe, Temp());
    EXPECT_EQ(change.Failure, "") << LogTail();
    EXPECT_EQ(change.ExitCode, 0u) << LogTail();
    machine = Inspect(kDemo);
    EXPECT_EQ(Subsystems(machine).count("Tools"), 0u) << LogTail();
    EXPECT_EQ(machine.Files.count("EXE\\demotool.cmd"), 0u);

    const std::string quietRemoval = QuietUninstallCommand(kDemo.SystemName);
    ASSERT_NE(quietRemoval, "");
    RunSilent(quietRemoval, 0);
    EXPECT_EQ(Describe(Inspect(kDemo)), Describe(before)) << LogTail();
    EXPECT_EQ(test::ReadFile(kDemo.InstallDir + "\\DATA\\notes.txt"), "the user's notes");
}

// A product whose description installs an installed system anew ("SetupType" 1): an unattended
// run given a selection changes the installed system to it; one given none installs the product
// anew where the system is, without asking about the system's own folder. Either way the use
// counts stay those of one installation, and the quiet removal leaves nothing.
TEST_P(SilentDemo, AnUnattendedRunOnAnInstalledSystemChangesItWithASelectionAndInstallsAnewWithout) {
    std::string description = test::ReadFile(Work() + "\\setup.idf");
    const std::size_t params = description.find("[Params]");
    ASSERT_NE(params, std::string::npos);
    description.insert(description.find('\n', params) + 1, "SetupType=1\r\n");
    test::WriteFile(Work() + "\\setup.idf", description);

    RunSilent(Setup("/VERYSILENT /COMPONENTS=Core,Viewer"), 0);
    TMachine machine = Inspect(kDemo);
    EXPECT_EQ(Subsystems(machine), (std::set<std::string>{"Core", "Viewer", "Runtime"})) << LogTail();
    EXPECT_EQ(machine.Registry["ExistedBefore"], "0");

    RunSilent(Setup("/VERYSILENT /COMPONENTS=Core,Samples"), 0);
    machine = Inspect(kDemo);
    EXPECT_EQ(Subsystems(machine), (std::set<std::string>{"Core", "Viewer", "Samples", "Runtime"})) << LogTail();
    EXPECT_EQ(machine.Files.count("DATA\\samples\\sample1.dat"), 1u);
    TUninstInf inf = ParseUninstInf(machine.UninstInf);
    EXPECT_EQ(inf.Uses["samples.zip"], 1);
    EXPECT_EQ(inf.Uses["common.zip"], 2);

    DeleteFileA((Temp() + "\\korinst.log").c_str());
    RunSilent(Setup("/VERYSILENT"), 0);
    EXPECT_NE(Log().find("is the installed system's own: installing anew into it"), std::string::npos) << LogTail();
    machine = Inspect(kDemo);
    EXPECT_EQ(Subsystems(machine).count("Extras"), 1u) << LogTail();
    EXPECT_EQ(machine.Registry["ExistedBefore"], "0");
    inf = ParseUninstInf(machine.UninstInf);
    EXPECT_EQ(inf.Uses["samples.zip"], 1);
    EXPECT_EQ(inf.Uses["common.zip"], 2);
    EXPECT_EQ(inf.Uses["tools.zip"], 1);
    EXPECT_EQ(machine.PathEntries,
              (std::vector<std::string>{kDemo.InstallDir + "\\USER", kDemo.InstallDir + "\\SYSTEM"}));

    const std::string quietRemoval = QuietUninstallCommand(kDemo.SystemName);
    ASSERT_NE(quietRemoval, "");
    RunSilent(quietRemoval, 0);
    EXPECT_EQ(Describe(Inspect(kDemo)), Describe(TMachine{})) << LogTail();
}

INSTANTIATE_TEST_SUITE_P(Languages, SilentDemo, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "English" : "Russian"; });

}  // namespace
}  // namespace kor
