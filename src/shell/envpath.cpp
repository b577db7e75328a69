// The PATH of the machine and of the running installer.
#include "shell/envpath.h"

#include <windows.h>

#include <optional>

#include "platform/AppWindow.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/Registry.h"
#include "platform/TextConv.h"
#include "shell/PathRules.h"

namespace kor {

namespace {

constexpr char kEnvironmentKey[] = "\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
const std::string kAutoexecFile = std::string("c:") + "\\autoexec.bat";
const std::string kAutoexecBackup = std::string("c:") + "\\autoexec.kor";

// The process's Path in UTF-16, read again when it grew in between; empty when there is none.
std::wstring ProcessPath() {
    std::wstring value;
    DWORD size = GetEnvironmentVariableW(L"Path", nullptr, 0);
    while (size > 0) {
        value.assign(size, L'\0');
        DWORD length = GetEnvironmentVariableW(L"Path", value.data(), size);
        if (length < size) {
            value.resize(length);
            return value;
        }
        size = length;
    }
    return {};
}

void SetProcessPath(const std::wstring& value) {
    if (!SetEnvironmentVariableW(L"Path", value.c_str()))
        throw EOSError("Cannot set the variable Path: " + LastSystemErrorText());
}

// UTF-8 for the editing rules, which work on bytes. Text that would not come back the same
// (a lone surrogate) is refused: every entry of the Path is written back exactly as it was.
std::string EditableText(const std::wstring& wide, const char* what) {
    std::string text = WideToUtf8(wide);
    if (Utf8ToWide(text) != wide)
        throw EOSError(std::string("The ") + what + " holds text that cannot be changed without damage");
    return text;
}

// The short (8.3) form as the system gives it, or dir itself when it gives none.
std::string ShortPathOf(const std::string& dir) {
    char buffer[255] = {};
    DWORD length = GetShortPathNameA(dir.c_str(), buffer, sizeof buffer);
    return length > 0 && length < sizeof buffer ? std::string(buffer, length) : dir;
}

void ClearReadOnly(const std::string& file) {
    DWORD attributes = GetFileAttributesA(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(file.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
}

void BroadcastEnvironmentChange() {
    DWORD_PTR answer = 0;
    // A window that does not answer in time is given up; the change is stored either way.
    // The wide call: every window gets the text in its own character set (Wine's narrow
    // broadcast loses it on the way to narrow windows).
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"), SMTO_ABORTIFHUNG,
                        TChangeEnvironmentThread::kAnswerTimeoutMs, &answer);
}

}  // namespace

std::uint32_t CurrentPlatformId() {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExA(&version)) throw EOSError("Cannot read the version record: " + LastSystemErrorText());
    return version.dwPlatformId;
}

void TChangeEnvironmentThread::Execute() {
    Synchronize(BroadcastEnvironmentChange);
}

void EditEnvironmentPath(const std::string& dir, bool add) {
    TRegKey key;
    if (!key.Create(HKEY_LOCAL_MACHINE, kEnvironmentKey))
        throw EOSError("Cannot open the system environment for writing: " + LastSystemErrorText());
    // Only a missing value is an empty Path: one that cannot be read would be written back
    // holding the installation's directories alone.
    TRegWideText stored = key.ReadWideString("Path");
    if (stored.Status == TRegWideText::Failed) throw EOSError("Cannot read the system Path: " + stored.Error);
    // The Path is edited in UTF-16 (through UTF-8) so that entries outside the ANSI code page
    // stay as they are; only the installation's directory comes in the ANSI code page.
    const std::string entry = AnsiToUtf8(dir);
    std::string value = EditPathValue(EditableText(stored.Value, "system Path"), entry, add);
    // The process takes the change in its own, expanded Path: the stored value may hold
    // unexpanded references, and the process's Path holds the user's entries too.
    std::string process = EditProcessPathValue(EditableText(ProcessPath(), "process's Path"), entry, add);
    SetProcessPath(Utf8ToWide(process));
    if (!key.WriteWideExpandString("Path", Utf8ToWide(value)))
        throw EOSError("Cannot write the system Path: " + LastSystemErrorText());
}

void EditAutoexec(const std::string& batFile, const std::string& backupFile, const std::string& dir, bool add,
                  bool backup) {
    std::string shortDir = ShortPathOf(dir);
    bool exists = FileExists(batFile);
    std::optional<std::string> content;
    if (exists) content = ReadWholeFile(batFile);
    std::optional<std::string> edited = EditAutoexecText(content, dir, shortDir, add);
    if (!edited) return;
    if (exists) {
        if (backup) {
            // The backup holds the file as it was before an addition; a failed copy goes unnoticed.
            if (FileExists(backupFile)) {
                ClearReadOnly(backupFile);
                DeleteFileA(backupFile.c_str());
            }
            if (add) CopyFileA(batFile.c_str(), backupFile.c_str(), FALSE);
        }
        ClearReadOnly(batFile);
    }
    ReplaceFileContent(batFile, *edited);
}

bool ChangeSystemPath(const std::string& dir, bool add, bool backup, std::string& errorText, bool announce) {
    try {
        if (CurrentPlatformId() == VER_PLATFORM_WIN32_NT) {
            EditEnvironmentPath(dir, add);
            if (announce) TChangeEnvironmentThread().Execute();
        } else {
            EditAutoexec(kAutoexecFile, kAutoexecBackup, dir, add, backup);
        }
        return true;
    } catch (const std::exception& e) {
        errorText = e.what();
        return false;
    }
}

void AddProcessPath(const std::string& installDir) {
    std::string path =
        ProcessPathWithInstallDirs(AnsiToUtf8(installDir), EditableText(ProcessPath(), "process's Path"));
    SetProcessPath(Utf8ToWide(path));
}

}  // namespace kor
