// Runs the real setup.exe under the test's eyes: a scratch working directory and temporary
// directory, its message boxes read (wide text, as shown on screen) and answered by clicking
// their button, its exit code and its log checked.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstring>
#include <regex>
#include <thread>

#include <functional>
#include <algorithm>
#include <string>
#include <vector>

#include "RemoteWizard.h"
#include "TestSupport.h"
#include "ZipTestTools.h"
#include "app/SETUP.h"
#include "platform/FileTree.h"
#include "platform/Handles.h"
#include "platform/Registry.h"
#include "platform/TextConv.h"
#include "wizard/WizardIds.h"

namespace kor {
namespace {

// The build passes the programs' Unix paths; Wine maps the Unix root to drive Z:.
std::string WinePath(std::string path) {
    if (!path.empty() && path.front() == '/') {
        for (char& c : path)
            if (c == '/') c = '\\';
        path = "Z:" + path;
    }
    return path;
}

std::string SetupExePath() { return WinePath(KOR_SETUP_EXE); }

struct TBoxSeen {
    std::string Text;  // UTF-8, read from the box's static control
    std::string Caption;
};

struct TRunResult {
    DWORD ExitCode = 0xFFFFFFFF;
    std::vector<TBoxSeen> Boxes;
};

// Steps through the wizard from outside the process; runs once, when the wizard shows.
using TWizardDriver = std::function<void(HWND wizard, HANDLE process)>;

using namespace remote;

std::string WindowTextUtf8(HWND hwnd) { return WindowText(hwnd); }

// Starts setup.exe with the arguments in workDir, TMP pointing at tempDir; answers every
// message box with its default button until the program ends (three minutes at most: generous
// for a loaded machine, reached only by a run that has gone wrong).
// program: another copy of setup.exe, or another program whose boxes are answered the same way.
TRunResult RunSetupExe(const std::string& args, const std::string& workDir, const std::string& tempDir,
                       const TWizardDriver& driveWizard = {}, const std::string& program = SetupExePath()) {
    TRunResult result;
    std::string commandLine = "\"" + program + "\"" + (args.empty() ? "" : " " + args);
    SetEnvironmentVariableA("TMP", tempDir.c_str());
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    BOOL started =
        CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, workDir.c_str(), &si, &pi);
    SetEnvironmentVariableA("TMP", nullptr);
    if (!started) {
        ADD_FAILURE() << "cannot start " << commandLine;
        return result;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    bool driven = false;
    while (WaitForSingleObject(pi.hProcess, 100) == WAIT_TIMEOUT) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "setup.exe did not end";
            TerminateProcess(pi.hProcess, 1);
            break;
        }
        if (HWND wizard = driveWizard && !driven ? FindDialog(pi.dwProcessId, false) : nullptr) {
            driveWizard(wizard, pi.hProcess);
            driven = true;
            continue;
        }
        struct {
            HWND Found;
        } find{FindDialog(pi.dwProcessId, true)};
        if (!find.Found) continue;
        result.Boxes.push_back({WindowTextUtf8(GetDlgItem(find.Found, 0xFFFF)), WindowTextUtf8(find.Found)});
        // Press the box's default button, as Enter would.
        LRESULT def = SendMessageW(find.Found, DM_GETDEFID, 0, 0);
        WORD id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
        PostMessageW(find.Found, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(find.Found, id)));
        // Wait until this box is gone before looking for the next, or it would be counted twice.
        if (!WaitUntilGone(find.Found))
            ADD_FAILURE() << "the message \"" << result.Boxes.back().Text << "\" stayed open";
    }
    if (driveWizard && !driven) ADD_FAILURE() << "the wizard never showed";
    WaitForSingleObject(pi.hProcess, 5000);
    GetExitCodeProcess(pi.hProcess, &result.ExitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return result;
}

class SetupExe : public testing::Test {
protected:
    void SetUp() override {
        // setup.exe runs as a process of its own in the test prefix, so no redirect reaches it:
        // the system's key of an earlier run would make it see the system as installed.
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, "\\Software\\Korvelane");
        CreateDirectoryA(Temp().c_str(), nullptr);
        CreateDirectoryA(Work().c_str(), nullptr);
    }
    std::string Temp() const { return dir_ / "temp"; }
    std::string Work() const { return dir_ / "work"; }
    std::string LogText() const { return test::ReadFile(dir_ / "temp/korinst.log"); }

    test::TScratchDir dir_;
};

const std::string kLine = R"(\[\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{4}\]:)";

TEST_F(SetupExe, WithoutADescriptionShowsTheRussianErrorAndExitsAsFailed) {
    TRunResult run = RunSetupExe("", Work(), Temp());
    EXPECT_EQ(run.ExitCode, 1603u);
    ASSERT_EQ(run.Boxes.size(), 1u);
    EXPECT_EQ(run.Boxes[0].Text, "setup.idf не найден");
    EXPECT_EQ(run.Boxes[0].Caption, "");
    EXPECT_TRUE(std::regex_match(LogText(),
                                 std::regex(kLine + "\r\n" + kLine + "\r\n" + kLine + " setup.idf does not exist\r\n" +
                                            kLine + " exit code 1603\r\n")))
        << LogText();
}

// The log's name is fixed and the temporary folder may be shared: a link someone put there is
// not written through, nor removed, and the run goes on as ever, its lines in a new file of an
// unpredictable name beside it that says why first. (Wine shows only a link to a directory as
// a link; a link to a file it opens as that file, out of any program's sight.)
TEST_F(SetupExe, ALinkAtTheLogsNameIsNotWrittenThrough) {
    CreateDirectoryA((dir_ / "outside").c_str(), nullptr);
    test::WriteFile(dir_ / "outside/owned.txt", "owned");
    const std::string log = dir_ / "temp/korinst.log";
    ASSERT_TRUE(test::MakeDirectoryLink(log, dir_ / "outside"));
    TRunResult run = RunSetupExe("", Work(), Temp());
    const bool stillALink = IsLink(log);
    std::vector<std::string> outside, diverted;
    for (const TDirEntry& entry : ListDirectory(dir_ / "outside")) outside.push_back(entry.Name);
    for (const TDirEntry& entry : ListDirectory(Temp(), "korinst-*.log")) diverted.push_back(entry.Name);
    test::RemoveDirectoryLink(log, dir_.Path());
    EXPECT_EQ(run.ExitCode, 1603u);
    ASSERT_EQ(run.Boxes.size(), 1u);
    EXPECT_EQ(run.Boxes[0].Text, "setup.idf не найден");
    EXPECT_TRUE(stillALink);
    EXPECT_EQ(outside, std::vector<std::string>{"owned.txt"});
    EXPECT_EQ(test::ReadFile(dir_ / "outside/owned.txt"), "owned");
    ASSERT_EQ(diverted.size(), 1u);
    EXPECT_TRUE(std::regex_match(diverted[0], std::regex("korinst-[0-9a-f]{16}\\.log"))) << diverted[0];
    EXPECT_TRUE(
        std::regex_match(test::ReadFile(Temp() + "\\" + diverted[0]),
                         std::regex(kLine + " the log \"" + std::regex_replace(log, std::regex(R"([\\.])"), R"(\$&)") +
                                    "\" is a link: not written through it; the lines go here\r\n" + kLine + "\r\n" +
                                    kLine + "\r\n" + kLine + " setup.idf does not exist\r\n" + kLine +
                                    " exit code 1603\r\n")))
        << test::ReadFile(Temp() + "\\" + diverted[0]);
}

TEST_F(SetupExe, WithAMalformedDescriptionShowsTheFormatError) {
    test::WriteFile(dir_ / "work/setup.idf", "IDF-CPS-text\r\nnot empty\r\n");
    TRunResult run = RunSetupExe("", Work(), Temp());
    EXPECT_EQ(run.ExitCode, 1603u);
    ASSERT_EQ(run.Boxes.size(), 1u);
    EXPECT_EQ(run.Boxes[0].Text, "неверный формат файла setup.idf");
    EXPECT_NE(LogText().find("]: Invalid file format setup.idf\r\n"), std::string::npos);
}

std::string CaptionOf(HWND window) { return WindowText(window); }

// Waits until the wizard shows the page whose title is caption.
bool ReachesPage(HWND wizard, const std::string& caption) {
    if (WaitForCaption(wizard, caption)) return true;
    ADD_FAILURE() << "the wizard did not reach \"" << caption << "\"; it shows \"" << CaptionOf(wizard) << "\"";
    return false;
}

TEST_F(SetupExe, WithAGoodDescriptionShowsTheWizardAndExitLeavesQuietly) {
    test::WriteFile(dir_ / "work/setup.idf", "IDF-CPS-text\r\n\r\n[Language]\r\nLanguage=English\r\n");
    test::WriteFile(dir_ / "temp/korinst.log", "previous run\r\n");
    std::string firstCaption;
    TRunResult run = RunSetupExe("", Work(), Temp(), [&](HWND wizard, HANDLE) {
        firstCaption = CaptionOf(wizard);
        SendMessageW(GetDlgItem(wizard, IDC_BTNEXIT), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(run.ExitCode, 1602u);
    EXPECT_TRUE(run.Boxes.empty());
    EXPECT_EQ(firstCaption, "Installation of system ");
    EXPECT_TRUE(std::regex_search(LogText(), std::regex("^previous run\r\n" + kLine + "\r\n" + kLine + "\r\n" + kLine +
                                                        " Load IDF file setup.idf\r\n")))
        << LogText();
    EXPECT_NE(LogText().find(" the process is aborted by user\r\n"), std::string::npos);
    EXPECT_NE(LogText().find(" closing if dialog window of installation\r\n"), std::string::npos);
}

TEST_F(SetupExe, ACustomInstallationIsSteppedThroughFromOutside) {
    const std::string target = dir_ / "target";
    test::WriteFile(dir_ / "work/setup.idf",
                    "IDF-CPS-text\r\n\r\n[Language]\r\nLanguage=English\r\n[Params]\r\nSystem name=E2E\r\n"
                    "System path=" +
                        target +
                        "\r\nProgram Group=E2E Group\r\n"
                        "[SubSystems]\r\nCore=1\r\nViewer=2\r\nSamples=3\r\nDocs=4\r\n"
                        "[Core]\r\nShort name=Core\r\n"
                        "[Viewer]\r\nShort name=Viewer\r\n"
                        "[Samples]\r\nShort name=Samples\r\nParent=2\r\nViewParent=2\r\n"
                        "[Docs]\r\nShort name=Docs\r\nParent=2\r\nViewParent=2\r\n");
    test::WriteFile(dir_ / "work/licence.txt", "Licence\r\n");
    TRunResult run = RunSetupExe("", Work(), Temp(), [&](HWND wizard, HANDLE process) {
        if (!ReachesPage(wizard, "Installation of system E2E")) return;
        PressEnter(wizard);
        if (!ReachesPage(wizard, "The license agreement")) return;
        PressEnter(wizard);
        if (!ReachesPage(wizard, "Select install type")) return;
        SendMessageW(GetDlgItem(wizard, IDC_TYPECUSTOM), BM_CLICK, 0, 0);
        PressEnter(wizard);
        if (!ReachesPage(wizard, "Select of installed subsystems")) return;
        // Untick Samples, the first item below Viewer.
        HWND tree = GetDlgItem(wizard, IDC_COMPONENTTREE);
        HTREEITEM viewer = TreeItem(tree, TVGN_NEXT, TreeItem(tree, TVGN_ROOT, nullptr));
        EXPECT_TRUE(ClickTreeIcon(tree, TreeItem(tree, TVGN_CHILD, viewer), process));
        PressEnter(wizard);
        if (!ReachesPage(wizard, "Select program group")) return;
        PressEnter(wizard);
        // The summary is written on the way to the last page; leave before anything is installed
        // (the machine of this test is the shared Wine prefix).
        if (!ReachesPage(wizard, "Installation of E2E")) return;
        SendMessageW(GetDlgItem(wizard, IDC_BTNEXIT), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(run.ExitCode, 1602u);
    EXPECT_TRUE(run.Boxes.empty()) << run.Boxes[0].Text;
    const std::string log = LogText();
    const std::size_t in = log.find(" IN procedure PREPAREINSTALL\r\n");
    const std::size_t out = log.find(" OUT procedure PREPAREINSTALL\r\n");
    ASSERT_NE(in, std::string::npos) << log;
    ASSERT_NE(out, std::string::npos) << log;
    std::string block = std::regex_replace(log.substr(in, out - in), std::regex(kLine), "");
    EXPECT_EQ(block,
              " IN procedure PREPAREINSTALL\r\n\r\n list of subsystems:\r\n        custom\r\n     \r\n"
              "     Selected subsystems:\r\n     Core\r\n     Viewer\r\n     Docs\r\n     \r\n"
              "     Directory:\r\n        " +
                  target + "\r\n\r\n");
    EXPECT_NE(log.find(" the type of installation - custom\r\n"), std::string::npos);
    EXPECT_NE(log.find(" program group is E2E Group\r\n"), std::string::npos);
}

// A second setup.exe while one runs (its mark held here, in another process) says so and ends
// (a wizard would keep it running) and leaves the uninstaller's hand-over key alone.
TEST_F(SetupExe, ASecondRunWhileOneIsRunningSaysSoAndEnds) {
    TKernelHandle running(CreateMutexW(nullptr, FALSE, kSetupRunningMutex));
    ASSERT_TRUE(running);
    {
        TRegKey handOver;
        ASSERT_TRUE(handOver.Create(HKEY_CURRENT_USER, "\\SOFTWARE\\VIZUVIROZIDO"));
        handOver.WriteString("SystemName", "Running");
    }
    test::WriteFile(dir_ / "work/setup.idf", "IDF-CPS-text\r\n\r\n[Language]\r\nLanguage=English\r\n");
    TRunResult run = RunSetupExe("", Work(), Temp());
    EXPECT_EQ(run.ExitCode, 1618u);
    ASSERT_EQ(run.Boxes.size(), 1u);
    EXPECT_EQ(run.Boxes[0].Text, "Setup is already running.");
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, "\\SOFTWARE\\VIZUVIROZIDO"));
    // A silent run says it to the log alone.
    run = RunSetupExe("/VERYSILENT", Work(), Temp());
    EXPECT_EQ(run.ExitCode, 1618u);
    EXPECT_TRUE(run.Boxes.empty()) << run.Boxes[0].Text;
    EXPECT_NE(LogText().find("Setup is already running."), std::string::npos) << LogText();
    DeleteRegistryTree(HKEY_CURRENT_USER, "\\SOFTWARE\\VIZUVIROZIDO");
}

// A command line or answer file that cannot be taken as given ends the run before anything is
// changed: in a box when a person is there, in the log when not. /? shows the switches.
TEST_F(SetupExe, ACommandLineItCannotTakeEndsTheRunWithCode87) {
    test::WriteFile(dir_ / "work/setup.idf", "IDF-CPS-text\r\n\r\n[Language]\r\nLanguage=English\r\n");
    test::WriteFile(dir_ / "work/bad.inf", "IDF-CPS-text\r\n\r\n[Answers]\r\nColour=Blue\r\n");
    struct TCase {
        std::string Args;
        DWORD ExitCode;
        std::string Said;  // the box's text, or a part of the log's when silent
    };
    const TCase cases[] = {
        {"/QUIET", 87, "Unknown command-line switch: /QUIET"},
        {"/VERYSILENT /TYPE=HALF", 87, "HALF"},
        {"/S /LOADINF=bad.inf", 87, "Colour"},
        {"/SILENT /LOADINF=missing.inf", 87, "missing.inf"},
        {"/VERYSILENT /LOADINF=bad.inf /LOG=\"" + Temp() + "\\copy.log\"", 87, "Colour"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Args);
        DeleteFileA((Temp() + "\\korinst.log").c_str());
        const TRunResult run = RunSetupExe(c.Args, Work(), Temp());
        EXPECT_EQ(run.ExitCode, c.ExitCode);
        if (c.Args.rfind("/QUIET", 0) == 0) {
            ASSERT_EQ(run.Boxes.size(), 1u);
            EXPECT_EQ(run.Boxes[0].Text, c.Said);
        } else {
            EXPECT_TRUE(run.Boxes.empty()) << run.Boxes[0].Text;
            EXPECT_NE(LogText().find(c.Said), std::string::npos) << LogText();
        }
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, "\\Software\\Korvelane"));
    }
    // The log's copy holds what the log holds.
    const std::regex stamp(kLine);
    EXPECT_EQ(std::regex_replace(test::ReadFile(Temp() + "\\copy.log"), stamp, ""),
              std::regex_replace(LogText(), stamp, ""));
    const TRunResult help = RunSetupExe("/?", Work(), Temp());
    EXPECT_EQ(help.ExitCode, 0u);
    ASSERT_EQ(help.Boxes.size(), 1u);
    EXPECT_NE(help.Boxes[0].Text.find("/VERYSILENT"), std::string::npos) << help.Boxes[0].Text;
    EXPECT_NE(help.Boxes[0].Text.find("1641"), std::string::npos) << help.Boxes[0].Text;
}

TEST_F(SetupExe, AQuotedContinuationPathWithBlanksArrivesWhole) {
    TRunResult run = RunSetupExe("\"C:\\No Such Dir\\temp.inf\"", Work(), Temp());
    EXPECT_EQ(run.ExitCode, 1603u);
    ASSERT_EQ(run.Boxes.size(), 1u);
    EXPECT_EQ(run.Boxes[0].Text, "C:\\No Such Dir\\temp.inf не найден");
    EXPECT_NE(LogText().find("]: command line parameter : C:\\No Such Dir\\temp.inf\r\n"), std::string::npos);
}

// What the marker libraries left in dir: "name.dll.loaded <the path it was loaded from>" each.
std::vector<std::string> MarkersIn(const std::string& dir) {
    std::vector<std::string> found;
    WIN32_FIND_DATAA entry;
    TFindHandle find(FindFirstFileA((dir + "\\*.loaded").c_str(), &entry));
    if (!find) return found;
    do {
        found.push_back(std::string(entry.cFileName) + " " + test::ReadFile(dir + "\\" + entry.cFileName));
    } while (FindNextFileA(find.Get(), &entry));
    return found;
}

// Each program is copied into a folder as a download would be, and the marker library is put
// beside it and into the current directory under the name of every library Wine was told to
// look for as Windows would (the build's list). No marker may appear, and each program still runs.
TEST_F(SetupExe, TheProgramsLoadNoLibraryPlantedBesideThemOrInTheCurrentDirectory) {
    const std::string downloads = dir_ / "downloads";
    CreateDirectoryA(downloads.c_str(), nullptr);
    const std::string planted = KOR_PLANTED_LIBRARIES;
    for (std::string::size_type at = 0; at < planted.size();) {
        const std::string::size_type comma = std::min(planted.find(',', at), planted.size());
        const std::string name = planted.substr(at, comma - at) + ".dll";
        for (const std::string& dir : {downloads, Work()})
            ASSERT_TRUE(CopyFileA(WinePath(KOR_MARKER_DLL).c_str(), (dir + "\\" + name).c_str(), FALSE));
        at = comma + 1;
    }
    test::WriteFile(dir_ / "work/setup.idf", "IDF-CPS-text\r\n\r\n[Language]\r\nLanguage=English\r\n");

    struct TCase {
        const char* Program;
        std::function<void(const TRunResult&)> Check;
    };
    std::string wizardCaption;
    const TCase cases[] = {
        {KOR_SETUP_EXE,
         [&](const TRunResult& run) {
             EXPECT_EQ(wizardCaption, "Installation of system ");
             EXPECT_EQ(run.ExitCode, 1602u);  // left with Exit
         }},
        // Without its argument the uninstaller shows its usage in a box.
        {KOR_ZIDAVERU_EXE, [](const TRunResult& run) { EXPECT_EQ(run.Boxes.size(), 1u); }},
        // Without a command setupcheck prints its usage.
        {KOR_SETUPCHECK_EXE, [](const TRunResult& run) { EXPECT_EQ(run.ExitCode, 2u); }},
    };
    for (const TCase& c : cases) {
        const std::string source = WinePath(c.Program);
        const std::string copy = downloads + source.substr(source.find_last_of('\\'));
        SCOPED_TRACE(copy);
        ASSERT_TRUE(CopyFileA(source.c_str(), copy.c_str(), FALSE));
        const std::string markers = copy + ".markers";  // each program's own
        CreateDirectoryA(markers.c_str(), nullptr);
        SetEnvironmentVariableA("KOR_MARKER_DIR", markers.c_str());
        const bool isSetup = copy.ends_with("\\setup.exe");
        TRunResult run = RunSetupExe("", Work(), Temp(),
                                     isSetup ? TWizardDriver([&](HWND wizard, HANDLE) {
                                         wizardCaption = CaptionOf(wizard);
                                         SendMessageW(GetDlgItem(wizard, IDC_BTNEXIT), BM_CLICK, 0, 0);
                                     })
                                             : TWizardDriver(),
                                     copy);
        c.Check(run);
        EXPECT_EQ(MarkersIn(markers), std::vector<std::string>());
    }
    SetEnvironmentVariableA("KOR_MARKER_DIR", nullptr);
}

}  // namespace
}  // namespace kor
