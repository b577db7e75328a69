// The PATH of the machine under Wine: the system environment's Path in a scratch registry
// (NT family), the broadcast that must not wait for a hung window, autoexec.bat in a scratch
// folder, and c:\autoexec.bat itself with the helper program reporting the 9x family.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <optional>
#include <string>

#include "ScratchRegistry.h"
#include "ShellTestSupport.h"
#include "TestSupport.h"
#include "platform/AppWindow.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/Registry.h"
#include "shell/envpath.h"

namespace kor {
namespace {

using test::TScratchRegistry;

constexpr char kEnvironment[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

struct TStoredPath {
    std::string Value;
    DWORD Type = REG_NONE;
};

TStoredPath ReadStoredPath() {
    TStoredPath stored;
    TRegKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, kEnvironment)) return stored;
    DWORD size = 0;
    if (RegQueryValueExA(key.Get(), "Path", nullptr, &stored.Type, nullptr, &size) != ERROR_SUCCESS) return stored;
    stored.Value.resize(size);
    RegQueryValueExA(key.Get(), "Path", nullptr, &stored.Type, reinterpret_cast<BYTE*>(stored.Value.data()), &size);
    while (!stored.Value.empty() && stored.Value.back() == '\0') stored.Value.pop_back();
    return stored;
}

TEST(SystemPathNt, StoredUnexpandedAsAnExpandableStringWhileTheProcessKeepsItsExpandedPath) {
    ASSERT_EQ(CurrentPlatformId(), static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    TScratchRegistry registry;
    test::TSavedProcessPath savedPath;
    TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kEnvironment, "Path",
                                "%SystemRoot%\\system32;;c:\\sys\\system;C:\\B");
    SetEnvironmentVariableA("Path", "C:\\windows\\system32;C:\\B;C:\\Users\\me\\bin");

    std::string error;
    ASSERT_TRUE(ChangeSystemPath("C:\\Sys\\SYSTEM", true, true, error, false)) << error;
    TStoredPath stored = ReadStoredPath();
    EXPECT_EQ(stored.Type, static_cast<DWORD>(REG_EXPAND_SZ));
    EXPECT_EQ(stored.Value, "C:\\Sys\\SYSTEM;%SystemRoot%\\system32;C:\\B");
    EXPECT_EQ(test::ProcessPath(), "C:\\Sys\\SYSTEM;C:\\windows\\system32;C:\\B;C:\\Users\\me\\bin");

    ASSERT_TRUE(ChangeSystemPath("C:\\Sys\\USER", true, false, error, false)) << error;
    ASSERT_TRUE(ChangeSystemPath("C:\\Sys\\SYSTEM", false, false, error, false)) << error;
    stored = ReadStoredPath();
    EXPECT_EQ(stored.Type, static_cast<DWORD>(REG_EXPAND_SZ));
    EXPECT_EQ(stored.Value, "C:\\Sys\\USER;%SystemRoot%\\system32;C:\\B");
    EXPECT_EQ(test::ProcessPath(), "C:\\Sys\\USER;C:\\windows\\system32;C:\\B;C:\\Users\\me\\bin");
}

TEST(SystemPathNt, ALongPathAndEveryOtherEntrySurviveAnAddAndARemove) {
    TScratchRegistry registry;
    test::TSavedProcessPath savedPath;
    std::string path;
    for (int i = 0; path.size() < 8500; ++i) {
        if (!path.empty()) path += ';';
        path += "%ProgramFiles%\\Vendor " + std::to_string(i) + "\\bin";
    }
    TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kEnvironment, "Path", path);
    SetEnvironmentVariableA("Path", path.c_str());
    std::string error;
    ASSERT_TRUE(ChangeSystemPath("C:\\Sys\\SYSTEM", true, true, error, false)) << error;
    EXPECT_EQ(ReadStoredPath().Value, "C:\\Sys\\SYSTEM;" + path);
    EXPECT_EQ(test::ProcessPath(), "C:\\Sys\\SYSTEM;" + path);
    ASSERT_TRUE(ChangeSystemPath("C:\\Sys\\SYSTEM", false, true, error, false)) << error;
    EXPECT_EQ(ReadStoredPath().Value, path);
    EXPECT_EQ(test::ProcessPath(), path);
}

TEST(SystemPathNt, AddProcessPathPutsTheInstallationsDirectoriesFirst) {
    test::TSavedProcessPath savedPath;
    SetEnvironmentVariableA("Path", "C:\\WIN");
    AddProcessPath("C:\\Sys");
    EXPECT_EQ(test::ProcessPath(), "C:\\Sys\\EXE\\;C:\\Sys\\SYSTEM\\;C:\\Sys\\USER\\;C:\\WIN");
    SetEnvironmentVariableA("Path", nullptr);
    AddProcessPath("C:\\Sys");
    EXPECT_EQ(test::ProcessPath(), "C:\\Sys\\EXE\\;C:\\Sys\\SYSTEM\\;C:\\Sys\\USER\\");
}

// A top-level window that records the environment broadcasts its own thread sends.
class TListener {
public:
    TListener() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "KorTestEnvironmentListener";
        RegisterClassA(&wc);
        window_.Reset(
            CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr));
        SetWindowLongPtrA(window_.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    int Received = 0;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<TListener*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        // Only the broadcast of this thread counts (it runs on the UI thread, where the listener
        // lives): programs of other tests may announce their own changes meanwhile.
        if (self && message == WM_SETTINGCHANGE && !InSendMessage() && lParam &&
            std::string(reinterpret_cast<const char*>(lParam)) == "Environment")
            ++self->Received;
        return DefWindowProcA(window, message, wParam, lParam);
    }
    TWindowHandle window_;
};

// A top-level window whose thread stops answering until the test is done with it. A sender
// that waits for it without a time-out would block the UI thread itself, so a watchdog lets
// the window go after the test's time-out and remembers that it had to.
class THungWindow {
public:
    THungWindow()
        : ready_(CreateEventA(nullptr, TRUE, FALSE, nullptr)), release_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        thread_.Reset(CreateThread(nullptr, 0, Run, this, 0, nullptr));
        watchdog_.Reset(CreateThread(nullptr, 0, Watch, this, 0, nullptr));
        EXPECT_EQ(WaitForSingleObject(ready_.Get(), test::kThreadTimeoutMs), WAIT_OBJECT_0);
    }
    ~THungWindow() {
        SetEvent(release_.Get());
        WaitForSingleObject(watchdog_.Get(), test::kThreadTimeoutMs);
        WaitForSingleObject(thread_.Get(), test::kThreadTimeoutMs);
    }
    HWND Window() const { return window_; }
    // True when the window had to be let go because a sender was still waiting for it.
    bool Rescued() const { return rescued_; }

private:
    static DWORD WINAPI Run(void* self) {
        auto* hung = static_cast<THungWindow*>(self);
        hung->window_ = CreateWindowExA(0, "STATIC", "hung", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        SetEvent(hung->ready_.Get());
        WaitForSingleObject(hung->release_.Get(), INFINITE);  // no message is handled meanwhile
        DestroyWindow(hung->window_);
        return 0;
    }
    static DWORD WINAPI Watch(void* self) {
        auto* hung = static_cast<THungWindow*>(self);
        if (WaitForSingleObject(hung->release_.Get(), test::kThreadTimeoutMs) == WAIT_TIMEOUT) {
            hung->rescued_ = true;
            SetEvent(hung->release_.Get());
        }
        return 0;
    }
    TKernelHandle ready_, release_, thread_, watchdog_;
    HWND window_ = nullptr;
    std::atomic<bool> rescued_{false};
};

TEST(SystemPathNt, TheBroadcastReachesWindowsOnlyInAFirstInstallationAndNeverWaitsForAHungOne) {
    TApplicationWindow application;
    TScratchRegistry registry;
    test::TSavedProcessPath savedPath;
    TListener listener;
    THungWindow hung;
    ASSERT_TRUE(hung.Window());

    for (bool announce : {true, false}) {
        listener.Received = 0;
        bool ok = false;
        std::string error;
        test::TWorker engine([&] { ok = ChangeSystemPath("C:\\Sys\\SYSTEM", announce, false, error, announce); });
        ASSERT_TRUE(engine.Wait());
        ASSERT_FALSE(hung.Rescued()) << "the PATH change waited for the hung window";
        EXPECT_TRUE(ok) << error;
        EXPECT_EQ(listener.Received, announce ? 1 : 0);
    }
    EXPECT_EQ(ReadStoredPath().Value, "");
}

TEST(SystemPathNt, TheBroadcastFromTheUiThreadItselfIsServed) {
    TApplicationWindow application;
    TScratchRegistry registry;
    test::TSavedProcessPath savedPath;
    TListener listener;
    std::string error;
    ASSERT_TRUE(ChangeSystemPath("C:\\Sys\\SYSTEM", true, false, error, true)) << error;
    EXPECT_EQ(listener.Received, 1);
}

// --- autoexec.bat in a scratch folder ---

class AutoexecTest : public testing::Test {
protected:
    std::string Bat() const { return dir_ / "autoexec.bat"; }
    std::string Backup() const { return dir_ / "autoexec.kor"; }
    test::TScratchDir dir_;
};

TEST_F(AutoexecTest, BackupHoldsTheFileBeforeAnAdditionAndAttributesOtherThanReadOnlyStay) {
    const std::string before = "@echo off\r\nPATH C:\\WINDOWS\r\n";
    test::WriteFile(Bat(), before);
    test::WriteFile(Backup(), "old backup");
    SetFileAttributesA(Backup().c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA(Bat().c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);

    EditAutoexec(Bat(), Backup(), "C:\\Sys\\SYSTEM", true, true);
    EXPECT_EQ(test::ReadFile(Bat()), "@echo off\r\nPATH C:\\WINDOWS\r\nSET PATH=C:\\Sys\\SYSTEM;%PATH%");
    EXPECT_EQ(test::ReadFile(Backup()), before);
    EXPECT_EQ(GetFileAttributesA(Bat().c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_FALSE(FileExists(dir_ / "autoexec.$$$"));

    // Already there: nothing written, the backup untouched.
    test::WriteFile(Backup(), "kept");
    EditAutoexec(Bat(), Backup(), "c:\\sys\\system", true, true);
    EXPECT_EQ(test::ReadFile(Bat()), "@echo off\r\nPATH C:\\WINDOWS\r\nSET PATH=C:\\Sys\\SYSTEM;%PATH%");
    EXPECT_EQ(test::ReadFile(Backup()), "kept");

    // A removal with backup deletes the old backup and makes none.
    EditAutoexec(Bat(), Backup(), "C:\\Sys\\SYSTEM", false, true);
    EXPECT_EQ(test::ReadFile(Bat()), "@echo off\r\nPATH C:\\WINDOWS");
    EXPECT_FALSE(FileExists(Backup()));

    // Without the backup flag the backup is left alone.
    test::WriteFile(Backup(), "kept");
    EditAutoexec(Bat(), Backup(), "C:\\Sys\\USER", true, false);
    EXPECT_EQ(test::ReadFile(Backup()), "kept");
}

TEST_F(AutoexecTest, ANewFileAndNothingToRemove) {
    EditAutoexec(Bat(), Backup(), "C:\\Sys\\SYSTEM", false, true);
    EXPECT_FALSE(FileExists(Bat()));
    EditAutoexec(Bat(), Backup(), "C:\\Sys\\SYSTEM", true, true);
    EXPECT_EQ(test::ReadFile(Bat()), "SET PATH=%PATH%;C:\\Sys\\SYSTEM");
    EXPECT_FALSE(FileExists(Backup()));
}

TEST_F(AutoexecTest, TheShortFormTheSystemGivesMatchesTheLongName) {
    std::string longDir = dir_ / "Long Directory Name";
    ASSERT_TRUE(CreateDirectoryA(longDir.c_str(), nullptr));
    char shortDir[MAX_PATH] = {};
    ASSERT_GT(GetShortPathNameA(longDir.c_str(), shortDir, MAX_PATH), 0u);
    ASSERT_NE(std::string(shortDir), longDir);
    test::WriteFile(Bat(), "PATH C:\\WINDOWS;" + std::string(shortDir) + ";C:\\DOS\r\n");
    EditAutoexec(Bat(), Backup(), longDir, true, false);  // already there, in its short form
    EXPECT_EQ(test::ReadFile(Bat()), "PATH C:\\WINDOWS;" + std::string(shortDir) + ";C:\\DOS\r\n");
    EditAutoexec(Bat(), Backup(), longDir, false, false);
    EXPECT_EQ(test::ReadFile(Bat()), "PATH C:\\WINDOWS;C:\\DOS");
}

TEST_F(AutoexecTest, AWriteThatFailsLeavesTheFileAsItWas) {
    const std::string before = "@echo off\r\nPATH C:\\WINDOWS\r\n";
    test::WriteFile(Bat(), before);
    // The new content cannot be written beside the file: the name is taken by a folder.
    ASSERT_TRUE(CreateDirectoryA((dir_ / "autoexec.$$$").c_str(), nullptr));
    EXPECT_THROW(EditAutoexec(Bat(), Backup(), "C:\\Sys\\SYSTEM", true, false), EInOutError);
    EXPECT_EQ(test::ReadFile(Bat()), before);
}

// --- c:\autoexec.bat with the 9x family, through the helper program ---

// Keeps a file's bytes (or its absence) and gives them back when the test ends.
class TSavedFile {
public:
    explicit TSavedFile(std::string path) : path_(std::move(path)) {
        if (FileExists(path_)) {
            attributes_ = GetFileAttributesA(path_.c_str());
            bytes_ = ReadWholeFile(path_);
        }
    }
    ~TSavedFile() {
        if (bytes_) {
            SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
            test::WriteFile(path_, *bytes_);
            SetFileAttributesA(path_.c_str(), attributes_);
        } else {
            RemoveFile(path_);
        }
    }
    TSavedFile(const TSavedFile&) = delete;
    TSavedFile& operator=(const TSavedFile&) = delete;

private:
    std::string path_;
    std::optional<std::string> bytes_;
    DWORD attributes_ = FILE_ATTRIBUTE_NORMAL;
};

constexpr char kHelper[] = "shell_path_helper.exe";
const std::string kAppDefaults = std::string("Software\\Wine\\AppDefaults\\") + kHelper;

// Wine reports Windows 98 to the helper while the object lives (a per-program setting of the
// prefix, read when a program starts).
class TWindows98Helper {
public:
    TWindows98Helper() {
        TRegKey key;
        EXPECT_TRUE(key.Create(HKEY_CURRENT_USER, kAppDefaults) && key.WriteString("Version", "win98"));
    }
    ~TWindows98Helper() { DeleteRegistryTree(HKEY_CURRENT_USER, kAppDefaults); }

    // Runs the helper: its exit code (0 changed, 1 failed, 3 not the 9x family).
    DWORD Run(const std::string& arguments) {
        char self[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        std::string dir(self);
        dir.erase(dir.rfind('\\') + 1);
        std::string commandLine = "\"" + dir + kHelper + "\" " + arguments;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process)) {
            ADD_FAILURE() << "cannot start " << commandLine;
            return 99;
        }
        TKernelHandle processHandle(process.hProcess), threadHandle(process.hThread);
        EXPECT_EQ(WaitForSingleObject(process.hProcess, test::kThreadTimeoutMs), WAIT_OBJECT_0);
        DWORD code = 99;
        GetExitCodeProcess(process.hProcess, &code);
        return code;
    }
};

TEST(SystemPath9x, TheStartUpFileOfDriveCIsChangedWhenTheSystemReportsWindows98) {
    const std::string bat = "c:\\autoexec.bat", backup = "c:\\autoexec.kor";
    TSavedFile savedBat(bat), savedBackup(backup);
    RemoveFile(bat);
    RemoveFile(backup);
    TWindows98Helper helper;

    ASSERT_EQ(helper.Run("add C:\\Sys\\SYSTEM backup"), 0u);
    EXPECT_EQ(test::ReadFile(bat), "SET PATH=%PATH%;C:\\Sys\\SYSTEM");
    EXPECT_FALSE(FileExists(backup));

    ASSERT_EQ(helper.Run("add C:\\Sys\\USER nobackup"), 0u);
    EXPECT_EQ(test::ReadFile(bat), "SET PATH=%PATH%;C:\\Sys\\SYSTEM\r\nSET PATH=C:\\Sys\\USER;%PATH%");
    EXPECT_FALSE(FileExists(backup));

    ASSERT_EQ(helper.Run("add c:\\sys\\system backup"), 0u);  // already there: nothing changes
    EXPECT_FALSE(FileExists(backup));

    test::WriteFile(bat, "@ECHO OFF\r\nSET PATH=%PATH%;C:\\Sys\\SYSTEM\r\nPATH C:\\WINDOWS;C:\\Sys\\USER\r\n");
    ASSERT_EQ(helper.Run("remove C:\\Sys\\SYSTEM nobackup"), 0u);
    ASSERT_EQ(helper.Run("add C:\\Other backup"), 0u);
    EXPECT_EQ(test::ReadFile(backup), "@ECHO OFF\r\nPATH C:\\WINDOWS;C:\\Sys\\USER");
    ASSERT_EQ(helper.Run("remove C:\\Sys\\USER backup"), 0u);
    EXPECT_EQ(test::ReadFile(bat), "@ECHO OFF\r\nPATH C:\\WINDOWS\r\nSET PATH=C:\\Other;%PATH%");
    EXPECT_FALSE(FileExists(backup));

    // A directory with a long name is also found in the short form the system gives.
    test::TScratchDir scratch;
    const std::string longDir = scratch / "Long Directory Name";
    ASSERT_TRUE(CreateDirectoryA(longDir.c_str(), nullptr));
    char shortDir[MAX_PATH] = {};
    ASSERT_GT(GetShortPathNameA(longDir.c_str(), shortDir, MAX_PATH), 0u);
    test::WriteFile(bat, "PATH C:\\WINDOWS;" + std::string(shortDir) + "\r\n");
    ASSERT_EQ(helper.Run("add \"" + longDir + "\" nobackup"), 0u);
    EXPECT_EQ(test::ReadFile(bat), "PATH C:\\WINDOWS;" + std::string(shortDir) + "\r\n");
    ASSERT_EQ(helper.Run("remove \"" + longDir + "\" nobackup"), 0u);
    EXPECT_EQ(test::ReadFile(bat), "PATH C:\\WINDOWS");
}

}  // namespace
}  // namespace kor
