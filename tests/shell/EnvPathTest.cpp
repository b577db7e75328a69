// The PATH of the machine under Wine: the system environment's Path in a scratch registry
// (NT family), the broadcast that must not wait for a hung window, autoexec.bat in a scratch
// folder, and c:\autoexec.bat itself with the helper program reporting the 9x family.
#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>

#include "ScratchRegistry.h"
#include "ShellTestSupport.h"
#include "TestSupport.h"
#include "platform/AppWindow.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/Registry.h"
#include "platform/TextConv.h"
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

// The stored Path in UTF-16, as every other program reads it.
struct TStoredWidePath {
    std::wstring Value;
    DWORD Type = REG_NONE;
    bool operator==(const TStoredWidePath&) const = default;
};

TStoredWidePath ReadStoredWidePath() {
    TStoredWidePath stored;
    TRegKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, kEnvironment)) return stored;
    DWORD size = 0;
    if (RegQueryValueExW(key.Get(), L"Path", nullptr, &stored.Type, nullptr, &size) != ERROR_SUCCESS) return stored;
    stored.Value.resize(size / sizeof(wchar_t));
    RegQueryValueExW(key.Get(), L"Path", nullptr, &stored.Type, reinterpret_cast<BYTE*>(stored.Value.data()), &size);
    while (!stored.Value.empty() && stored.Value.back() == L'\0') stored.Value.pop_back();
    return stored;
}

// Stores the Path value as raw bytes of the given type.
void StoreRawPath(DWORD type, const void* bytes, DWORD size) {
    TRegKey key;
    ASSERT_TRUE(key.Create(HKEY_LOCAL_MACHINE, kEnvironment));
    ASSERT_EQ(RegSetValueExW(key.Get(), L"Path", 0, type, static_cast<const BYTE*>(bytes), size), ERROR_SUCCESS);
}

std::wstring WideProcessPath() {
    wchar_t buffer[4096] = {};
    DWORD length = GetEnvironmentVariableW(L"Path", buffer, 4096);
    return std::wstring(buffer, length < 4096 ? length : 0);
}

// Other programs' entries outside the ANSI code page (a Latin, a Chinese, a Greek and a
// Cyrillic one: each code page lacks some) come back exactly as they were, while the
// installation's own directory, given in the ANSI code page, is stored as the letters it means.
TEST(SystemPathNt, EntriesOutsideTheAnsiCodePageStayAsTheyWere) {
    if (const char* expected = std::getenv("KOR_EXPECT_ACP")) {
        ASSERT_EQ(GetACP(), std::stoul(expected));
    }
    TScratchRegistry registry;
    test::TSavedProcessPath savedPath;
    const std::wstring others =
        L"C:\\Users\\J\u00f6rg\\bin;C:\\\u6570\u636e\\\u5de5\u5177;%SystemRoot%\\\u03a9mega;"
        L"C:\\\u041f\u0440\u043e\u0433\u0440\u0430\u043c\u043c\u044b";
    // An installation directory with a letter of the running code page outside ASCII.
    std::wstring install;
    std::string installAnsi;
    for (const wchar_t* candidate : {L"C:\\\u0421\u0438\u0441\u0442\u0435\u043c\u0430", L"C:\\Syst\u00e8me"}) {
        if (auto ansi = Utf8ToAnsiExact(WideToUtf8(candidate))) {
            install = candidate;
            installAnsi = *ansi;
            break;
        }
    }
    ASSERT_FALSE(install.empty()) << "no candidate fits code page " << GetACP();
    StoreRawPath(REG_EXPAND_SZ, others.c_str(), static_cast<DWORD>((others.size() + 1) * sizeof(wchar_t)));
    const std::wstring process = L"C:\\windows;" + others;
    ASSERT_TRUE(SetEnvironmentVariableW(L"Path", process.c_str()));

    std::string error;
    ASSERT_TRUE(ChangeSystemPath(installAnsi + "\\SYSTEM", true, true, error, false)) << error;
    ASSERT_TRUE(ChangeSystemPath(installAnsi + "\\USER", true, false, error, false)) << error;
    const std::wstring added = install + L"\\USER;" + install + L"\\SYSTEM;";
    EXPECT_EQ(ReadStoredWidePath(), (TStoredWidePath{added + others, REG_EXPAND_SZ}));
    EXPECT_EQ(WideProcessPath(), added + process);

    ASSERT_TRUE(ChangeSystemPath(installAnsi + "\\SYSTEM", false, false, error, false)) << error;
    ASSERT_TRUE(ChangeSystemPath(installAnsi + "\\USER", false, true, error, false)) << error;
    EXPECT_EQ(ReadStoredWidePath(), (TStoredWidePath{others, REG_EXPAND_SZ}));
    EXPECT_EQ(WideProcessPath(), process);

    // The process's own Path for the libraries keeps the others' entries too.
    AddProcessPath(installAnsi);
    EXPECT_EQ(WideProcessPath(), install + L"\\EXE\\;" + install + L"\\SYSTEM\\;" + install + L"\\USER\\;" + process);
}

// A Path that cannot be read is not an empty one: a value of another type fails the change,
// which writes nothing, neither the stored value nor the process's Path.
TEST(SystemPathNt, APathThatIsNoStringFailsTheChangeAndIsLeftAsItIs) {
    const DWORD number = 42;
    const char bytes[] = "C:\\Keep;C:\\Also";
    struct TCase {
        const char* What;
        DWORD Type;
        const void* Bytes;
        DWORD Size;
    };
    const TCase cases[] = {{"REG_DWORD", REG_DWORD, &number, sizeof number},
                           {"REG_BINARY", REG_BINARY, bytes, sizeof bytes}};
    for (const TCase& c : cases) {
        for (bool add : {true, false}) {
            SCOPED_TRACE(std::string(c.What) + (add ? " add" : " remove"));
            TScratchRegistry registry;
            test::TSavedProcessPath savedPath;
            StoreRawPath(c.Type, c.Bytes, c.Size);
            SetEnvironmentVariableA("Path", "C:\\WIN;C:\\Sys\\SYSTEM");
            std::string error;
            EXPECT_FALSE(ChangeSystemPath("C:\\Sys\\SYSTEM", add, true, error, false));
            EXPECT_NE(error.find("Cannot read the system Path"), std::string::npos) << error;
            TRegKey key;
            ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, kEnvironment));
            DWORD type = 0, size = 64;
            BYTE stored[64] = {};
            ASSERT_EQ(RegQueryValueExW(key.Get(), L"Path", nullptr, &type, stored, &size), ERROR_SUCCESS);
            EXPECT_EQ(type, c.Type);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(stored), size),
                      std::string(static_cast<const char*>(c.Bytes), c.Size));
            EXPECT_EQ(test::ProcessPath(), "C:\\WIN;C:\\Sys\\SYSTEM");
        }
    }
}

// Gives the key a list of access rights in the system's text form, e.g. "D:P(A;;KR;;;WD)".
void SetKeyAccess(const char* key, const char* rights) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(rights, SDDL_REVISION_1, &descriptor, nullptr));
    TRegKey open;
    ASSERT_TRUE(open.Open(HKEY_LOCAL_MACHINE, key, WRITE_DAC));
    LONG result = RegSetKeySecurity(open.Get(), DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
    ASSERT_EQ(result, ERROR_SUCCESS);
}

// An Environment key the installer may read but not write fails the change with the reason,
// and the process's Path stays as it was.
TEST(SystemPathNt, AnEnvironmentKeyThatCannotBeWrittenFailsTheChange) {
    TScratchRegistry registry;
    test::TSavedProcessPath savedPath;
    TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kEnvironment, "Path", "C:\\Keep");
    SetEnvironmentVariableA("Path", "C:\\WIN");
    SetKeyAccess(kEnvironment, "D:P(A;;KR;;;WD)");  // everyone may read, nobody write
    for (bool add : {true, false}) {
        std::string error;
        EXPECT_FALSE(ChangeSystemPath("C:\\Sys\\SYSTEM", add, true, error, false));
        EXPECT_NE(error.find("Cannot open the system environment for writing: "), std::string::npos) << error;
        EXPECT_EQ(test::ProcessPath(), "C:\\WIN");
    }
    SetKeyAccess(kEnvironment, "D:(A;;KA;;;WD)");
    EXPECT_EQ(ReadStoredPath().Value, "C:\\Keep");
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
