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
#include "shell/ShellThread.h"

namespace kor {

namespace {

constexpr char kEnvironmentKey[] = "\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
const std::string kAutoexecFile = std::string("c:") + "\\autoexec.bat";
const std::string kAutoexecBackup = std::string("c:") + "\\autoexec.kor";

std::string ProcessVariable(const char* name) {
    DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
    if (size == 0) return {};
    std::string value(size, '\0');
    DWORD length = GetEnvironmentVariableA(name, value.data(), size);
    value.resize(length < size ? length : 0);
    return value;
}

void SetProcessVariable(const char* name, const std::string& value) {
    if (!SetEnvironmentVariableA(name, value.c_str()))
        throw EOSError(std::string("Cannot set the variable ") + name + ": " + LastSystemErrorText());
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

// Writes the content to a file beside target, then puts it in target's place; target keeps
// its content until the new one is complete.
void ReplaceFileContent(const std::string& target, const std::string& content) {
    std::size_t dot = target.rfind('.');
    std::size_t slash = target.rfind('\\');
    std::string temporary =
        (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? target.substr(0, dot) : target) +
        ".$$$";
    try {
        TFile file = TFile::OpenOrThrow(temporary, TOpenMode::Create);
        file.WriteAll(content);
    } catch (...) {
        RemoveFile(temporary);
        throw;
    }
    DWORD attributes = GetFileAttributesA(target.c_str());
    BOOL moved = MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (!moved && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED) {
        // The 9x family has no replacing move.
        DeleteFileA(target.c_str());
        moved = MoveFileA(temporary.c_str(), target.c_str());
    }
    if (!moved) {
        std::string reason = LastSystemErrorText();
        RemoveFile(temporary);
        throw EInOutError("Cannot replace " + AnsiToUtf8(target) + ": " + reason);
    }
    if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(target.c_str(), attributes);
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
    RunShortLivedThread([] { Synchronize(BroadcastEnvironmentChange); });
}

void EditEnvironmentPath(const std::string& dir, bool add) {
    TRegKey key;
    if (!key.Create(HKEY_LOCAL_MACHINE, kEnvironmentKey)) return;
    std::string value = EditPathValue(key.ReadString("Path").value_or(""), dir, add);
    // The process takes the change in its own, expanded Path: the stored value may hold
    // unexpanded references, and the process's Path holds the user's entries too.
    SetProcessVariable("Path", EditProcessPathValue(ProcessVariable("Path"), dir, add));
    if (!key.WriteExpandString("Path", value)) throw EOSError("Cannot write the system Path: " + LastSystemErrorText());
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
    SetProcessVariable("Path", ProcessPathWithInstallDirs(installDir, ProcessVariable("Path")));
}

}  // namespace kor
