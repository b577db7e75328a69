// The restart that continues an installation, end to end, in a Wine prefix of its own that
// ctest makes fresh for this program and removes afterwards: there setup.exe is told it runs on
// Windows 98, and the session may be ended by a real restart call. A first installation stops
// for the restart; the test then starts what the Startup shortcut names, as Windows would after
// the restart, and the continuation finishes the installation. The real restart call is also
// shown on its own: Wine ends the session and runs the Startup items, the host goes on.
//
// The program is its own Startup item in the second test: "--signal NAME" sets the named event.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "../shell/ShellTestSupport.h"
#include "RemoteWizard.h"
#include "TestSupport.h"
#include "ZipTestTools.h"
#include "engine/Restart.h"
#include "model/InstIDF.h"
#include "platform/FileIO.h"
#include "platform/Handles.h"
#include "platform/Registry.h"
#include "platform/TextConv.h"

namespace kor {
namespace {

using namespace remote;

constexpr char kShellFolders[] = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr auto kRunTimeout = std::chrono::seconds(180);

// The build passes the program's Unix path; Wine maps the Unix root to drive Z:.
std::string SetupExePath() {
    std::string path = KOR_SETUP_EXE;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path.front() == '\\' ? "Z:" + path : path;
}

std::string ThisProgram() {
    char buffer[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    return buffer;
}

std::string ShellFolder(HKEY root, const char* value) {
    TRegKey key;
    return key.Open(root, kShellFolders) ? key.ReadString(value).value_or("") : "";
}

// True when this process runs in the prefix ctest made for it (never the shared test prefix:
// what is changed here must not reach the other tests).
bool InOwnPrefix() {
    const char* prefix = std::getenv("WINEPREFIX");
    return prefix && std::string(prefix).find("wineprefix-restart") != std::string::npos;
}

// Waits until no wineboot of this prefix runs any more: a restart is over when it has ended.
bool WaitForRestartToEnd() {
    const auto deadline = std::chrono::steady_clock::now() + kRunTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::vector<TKernelHandle> running;
        TKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry))
            if (_wcsicmp(entry.szExeFile, L"wineboot.exe") == 0)
                running.emplace_back(OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID));
        if (running.empty()) return true;
        for (const TKernelHandle& process : running)
            if (process) WaitForSingleObject(process.Get(), 1000);
    }
    return false;
}

struct TRun {
    DWORD ExitCode = 0xFFFFFFFF;
    std::vector<std::string> Boxes;  // the texts of the message boxes, in order
    std::vector<std::string> PagesPressed;
};

// Runs a program in workDir with TMP at tempDir until it ends: Enter on each wizard page whose
// title is the next of pages, every message box answered with its default button.
TRun RunProgram(const std::string& commandLine, const std::string& workDir, const std::string& tempDir,
                const std::vector<std::string>& pages = {}) {
    TRun run;
    SetEnvironmentVariableA("TMP", tempDir.c_str());
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::string line = commandLine;
    const BOOL started =
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, workDir.c_str(), &startup, &info);
    SetEnvironmentVariableA("TMP", nullptr);
    if (!started) {
        ADD_FAILURE() << "cannot start " << commandLine;
        return run;
    }
    TKernelHandle process(info.hProcess), thread(info.hThread);
    const auto deadline = std::chrono::steady_clock::now() + kRunTimeout;
    while (WaitForSingleObject(process.Get(), 100) == WAIT_TIMEOUT) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << commandLine << " did not end; pages pressed: " << run.PagesPressed.size();
            TerminateProcess(process.Get(), 1);
            break;
        }
        if (HWND box = FindDialog(info.dwProcessId, true)) {
            run.Boxes.push_back(WindowText(GetDlgItem(box, 0xFFFF)));
            const LRESULT def = SendMessageW(box, DM_GETDEFID, 0, 0);
            const WORD id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
            // Gone before the next look, or it would be answered (and counted) twice.
            if (!WaitUntilGone(box)) ADD_FAILURE() << "the message \"" << run.Boxes.back() << "\" stayed open";
            continue;
        }
        if (run.PagesPressed.size() < pages.size()) {
            HWND wizard = FindDialog(info.dwProcessId, false);
            if (wizard && WindowText(wizard) == pages[run.PagesPressed.size()]) {
                run.PagesPressed.push_back(WindowText(wizard));
                PressEnter(wizard);
            }
        }
    }
    WaitForSingleObject(process.Get(), 5000);
    GetExitCodeProcess(process.Get(), &run.ExitCode);
    return run;
}

std::string Param(const TIDFTextFile& file, const char* section, const char* key) {
    const TIDFSection* found = file.SectionByName(section);
    const TIDFParam* param = found ? found->ParamByName(key) : nullptr;
    return param ? param->AsString() : "<missing>";
}

class RestartEndToEnd : public testing::Test {
protected:
    void SetUp() override {
        if (!InOwnPrefix()) GTEST_SKIP() << "runs only in the Wine prefix ctest makes for it";
        ASSERT_TRUE(com_.Initialised());
    }

    TComInit com_;
    test::TScratchDir dir_;
};

TEST_F(RestartEndToEnd, OnWindows98AFirstInstallationRestartsAndTheStartupShortcutFinishesIt) {
    {
        TRegKey appDefaults;
        ASSERT_TRUE(appDefaults.Create(HKEY_CURRENT_USER, "\\Software\\Wine\\AppDefaults\\setup.exe") &&
                    appDefaults.WriteString("Version", "win98"));
    }
    const std::string work = dir_ / "work", temp = dir_ / "temp", target = dir_ / "R98";
    ASSERT_TRUE(ForceDirectories(work) && ForceDirectories(temp));
    test::WriteFile(work + "\\setup.idf",
                    "IDF-CPS-text\r\n\r\n[Language]\r\nLanguage=English\r\n[Params]\r\nSystem name=R98\r\n"
                    "System path=" +
                        target +
                        "\r\nProgram Group=R98 Group\r\nSetupType=1\r\n"
                        "[SubSystems]\r\nCore=1\r\n"
                        "[Core]\r\nShort name=Core\r\nArchive=core.zip\r\nMenuLink1=EXE\\core.txt|||Core\r\n");
    test::WriteFile(work + "\\licence.txt", "Licence\r\n");
    test::BuildZipFile(work + "\\core.zip", {test::Stored("EXE/core.txt", "the core")});
    const std::string setup = SetupExePath();
    const std::string startup = ShellFolder(HKEY_LOCAL_MACHINE, "Common Startup");
    const std::string shortcutFile = startup + "\\continue KOR Setup.lnk";
    const auto started = std::chrono::steady_clock::now();

    TRun first = RunProgram("\"" + setup + "\"", work, temp,
                            {"Installation of system R98", "The license agreement", "Select install type",
                             "Select program group", "Installation of R98"});

    EXPECT_EQ(first.ExitCode, 1641u);  // done, and the restart started
    EXPECT_EQ(first.PagesPressed.size(), 5u);
    // The restart message and no final message.
    EXPECT_THAT(first.Boxes, testing::ElementsAre("For continuation of installation system will be rebooted"));
    EXPECT_TRUE(FileExists(target + "\\EXE\\core.txt"));
    EXPECT_FALSE(FileExists(target + "\\uninst.idf"));
    TIDFTextFile state;
    ASSERT_TRUE(state.LoadFromFile(target + "\\temp.inf"));
    EXPECT_EQ(Param(state, "Params", "Directory"), work);
    EXPECT_EQ(Param(state, "Params", "Sysname"), "R98");
    EXPECT_EQ(Param(state, "Params", "Path"), target);
    EXPECT_EQ(Param(state, "Params", "Folder"), "R98 Group");
    EXPECT_EQ(Param(state, "Params", "Level"), "1");
    EXPECT_EQ(Param(state, "Params", "Language"), "1");
    EXPECT_EQ(Param(state, "Params", "SetupType"), "1");
    EXPECT_EQ(Param(state, "Core", "Short Name"), "Core");
    ASSERT_TRUE(FileExists(shortcutFile));
    const test::TShortcut shortcut = test::ReadShortcut(shortcutFile);
    EXPECT_EQ(shortcut.Target, setup);
    EXPECT_EQ(shortcut.Arguments, target + "\\temp.inf");

    // setup.exe has asked Wine for the restart; after it Windows runs the Startup shortcut.
    ASSERT_TRUE(WaitForRestartToEnd());
    TRun second = RunProgram("\"" + shortcut.Target + "\" " + shortcut.Arguments, shortcut.WorkingDirectory, temp);

    EXPECT_EQ(second.ExitCode, 0u);
    // Whatever else the run reports on the way, it ends as completed and asks for no restart.
    ASSERT_FALSE(second.Boxes.empty());
    EXPECT_EQ(second.Boxes.back(), "Installation is completed");
    EXPECT_THAT(second.Boxes, testing::Not(testing::Contains(first.Boxes.front())));
    EXPECT_FALSE(FileExists(shortcutFile));
    TIDFTextFile uninstall;
    ASSERT_TRUE(uninstall.LoadFromFile(target + "\\uninst.idf"));
    EXPECT_EQ(Param(uninstall, "Uninstall", "ParamStr"), "UNINSTALL");
    EXPECT_TRUE(FileExists(ShellFolder(HKEY_LOCAL_MACHINE, "Common Programs") + "\\R98 Group\\Core.lnk"));
    const std::string log = test::ReadFile(temp + "\\korinst.log");
    EXPECT_NE(log.find(" OS platform is Windows 9x\r\n"), std::string::npos);
    EXPECT_NE(log.find(" read saved information\r\n"), std::string::npos);
    std::printf("first installation, restart and continuation took %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

// Wine's restart does not restart the host: it ends the session of the prefix and runs what
// is to run after a start (the Run keys and the user's Startup folder); the caller goes on.
TEST_F(RestartEndToEnd, WinesRestartRunsTheStartupItemsAndTheCallerGoesOn) {
    const std::string event = "KorRestartStartupItem";
    TKernelHandle ran(CreateEventA(nullptr, TRUE, FALSE, event.c_str()));
    ASSERT_TRUE(ran);
    const std::string item = ShellFolder(HKEY_CURRENT_USER, "Startup") + "\\restart test item.lnk";
    {
        TComPtr<IShellLinkA> link;
        ASSERT_TRUE(SUCCEEDED(
            CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.PutVoid())));
        link->SetPath(ThisProgram().c_str());
        link->SetArguments(("--signal " + event).c_str());
        TComPtr<IPersistFile> file = link.As<IPersistFile>(IID_IPersistFile);
        ASSERT_TRUE(file && SUCCEEDED(file->Save(Utf8ToWide(AnsiToUtf8(item)).c_str(), TRUE)));
    }
    std::vector<std::pair<unsigned, TShutdownPrivilege>> asked;
    bool accepted = false;

    RestartWindows([&](unsigned flags, TShutdownPrivilege privilege) {
        asked.emplace_back(flags, privilege);
        return accepted = SystemExitWindows(flags, privilege);
    });

    EXPECT_TRUE(accepted);
    EXPECT_THAT(asked, testing::ElementsAre(std::make_pair(kRestartFlags, TShutdownPrivilege::Enabled)));
    EXPECT_EQ(WaitForSingleObject(ran.Get(), 60000), WAIT_OBJECT_0);
    EXPECT_TRUE(WaitForRestartToEnd());
    RemoveFile(item);
}

}  // namespace
}  // namespace kor

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--signal") {
        kor::TKernelHandle event(OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]));
        return event && SetEvent(event.Get()) ? 0 : 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
