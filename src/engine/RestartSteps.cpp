// A first installation on the 9x family cannot finish before Windows restarts: the state of
// the run is saved in temp.inf in the install directory with a shortcut in the Startup folder
// that runs the installer again on it; after the restart the state is read back and the
// installation continues. Also the restart itself.
#include <windows.h>

#include <string>
#include <vector>

#include "engine/Restart.h"
#include "engine/Steps.h"
#include "model/RunValues.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/Handles.h"
#include "platform/LogFiles.h"
#include "platform/Messages.h"
#include "platform/TextConv.h"
#include "shell/PgrTools.h"

namespace kor {

namespace {

constexpr char kStateFileName[] = "temp.inf";
// The access right of the whole process as the first NT systems know it: the newer headers'
// value asks for rights those systems refuse.
constexpr DWORD kProcessAllAccess = 0x1F0FFF;

std::string ProgramFileName() {
    char buffer[MAX_PATH + 1] = {};
    DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

void ShowSaveError(TReporter& reporter, const std::string& russian, const std::string& english,
                   const std::string& caption) {
    reporter.Bilingual(russian, english, caption, kMbTaskModal | kMbIconError);
}

bool SaveState(const TStepContext& context, const std::string& file) {
    const TInstallChoices& choices = context.Choices;
    TIDFTextFile state;
    TIDFSection* params = state.AddSection("Params");
    params->AddParam("Directory")->SetString(CurrentDirectory());
    params->AddParam("Sysname")->SetString(SystemName);
    params->AddParam("Path")->SetString(choices.InstallDir);
    params->AddParam("Folder")->SetString(choices.ProgramGroup);
    params->AddParam("Level")->SetInteger(choices.InstallLevel);
    params->AddParam("Language")->SetInteger(CurrentLanguage);
    // Without it a continued installation would forget that an uninstallation must remove
    // the system rather than install it anew.
    params->AddParam("SetupType")->SetInteger(SetupType);
    if (!choices.InstallTree.SaveToIDF(state)) return false;
    // An old state file is replaced, never merged.
    if (FileExists(file)) RemoveFile(file);
    return state.SaveToFile(file);
}

// The continuation shortcut in the Startup folder; false with the reason when it is not there.
bool PlaceContinuationShortcut(const std::string& stateFile, std::string& errorText) {
    const std::string startup = StartupFolderName();
    // Without a recorded Startup folder the shortcut would land in the Programs folder itself,
    // where nothing starts it.
    if (startup.empty()) {
        errorText = "Папка автозагрузки не записана в реестре";
        return false;
    }
    try {
        const std::vector<std::string> items{ProgramFileName() + "|" + stateFile + "||" + kContinuationShortcutName};
        return DealProgramGroup(gtCreate, startup, &items, false, errorText);
    } catch (const std::exception& e) {
        errorText = e.what();
        return false;
    }
}

TShutdownPrivilege EnableShutdownPrivilege() {
    TKernelHandle process(OpenProcess(kProcessAllAccess, FALSE, GetCurrentProcessId()));
    if (!process) return TShutdownPrivilege::NotEnabled;
    HANDLE rawToken = nullptr;
    if (!OpenProcessToken(process.Get(), TOKEN_ADJUST_PRIVILEGES, &rawToken)) return TShutdownPrivilege::NotEnabled;
    TKernelHandle token(rawToken);
    TOKEN_PRIVILEGES privileges{};
    if (!LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid))
        return TShutdownPrivilege::NotEnabled;
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // Succeeds also when the privilege is not held; only the last error tells.
    if (!AdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, nullptr, nullptr) || GetLastError() != ERROR_SUCCESS)
        return TShutdownPrivilege::NotEnabled;
    return TShutdownPrivilege::Enabled;
}

}  // namespace

bool MAKESAVEINT(TStepContext& context) {
    Log(" IN procedure MAKESAVEINT");
    auto done = [](bool result) {
        Log(" OUT procedure MAKESAVEINT");
        return result;
    };
    const std::string stateFile = IncludeTrailingBackslash(context.Choices.InstallDir) + kStateFileName;
    // A restart without the saved state would leave a half-installed system that nothing
    // continues: a failure here ends the run instead.
    if (!SaveState(context, stateFile)) {
        const std::string name = AnsiToUtf8(stateFile);
        ShowSaveError(context.Reporter, "Не удалось сохранить состояние инсталляции в файле " + name,
                      "The state of the installation could not be saved in " + name, "");
        return done(false);
    }
    Log(" install information saved");
    std::string errorText;
    if (!PlaceContinuationShortcut(stateFile, errorText)) {
        Log(" link created error - " + errorText);
        ShowSaveError(context.Reporter,
                      "Не удалось поместить в папку автозагрузки ярлык, продолжающий инсталляцию после перезагрузки",
                      "The shortcut that continues the installation after the restart could not be placed in the "
                      "Startup folder",
                      errorText);
        return done(false);
    }
    Log(" registry run was filled");
    return done(true);
}

void RebootMessage(TReporter& reporter) {
    reporter.Bilingual("Для продолжения инсталляции необходима перезагрузка системы",
                       "For continuation of installation system will be rebooted", "",
                       kMbTaskModal | kMbIconExclamation);
}

void ReadSavedInfo(TStepContext& context) {
    Log(" read saved information");
    TInstallChoices& choices = context.Choices;
    choices.ActionMode = amInstall;
    CurrentLanguage = 0;
    const TIDFTextFile* state = SetupDescription.get();
    if (const TIDFSection* params = state ? state->SectionByName("Params") : nullptr) {
        auto read = [params](const char* key) { return params->ParamByName(key); };
        if (const TIDFParam* name = read("Sysname")) SystemName = name->AsString();
        if (const TIDFParam* language = read("Language"))
            CurrentLanguage = static_cast<std::uint8_t>(language->AsInteger());
        Log(" system name is " + SystemName);
        if (const TIDFParam* directory = read("Directory")) {
            if (!SetCurrentDirectoryA(directory->AsString().c_str()))
                throw EInOutError("Cannot make " + AnsiToUtf8(directory->AsString()) +
                                  " the current directory: " + LastSystemErrorText());
        }
        if (const TIDFParam* path = read("Path")) {
            choices.InstallDir = path->AsString();
            Log(" install path is " + choices.InstallDir);
        }
        if (const TIDFParam* folder = read("Folder")) {
            choices.ProgramGroup = folder->AsString();
            Log(" program group is " + choices.ProgramGroup);
        }
        if (const TIDFParam* level = read("Level")) {
            choices.InstallLevel = level->AsInteger();
            Log(" question level is " + std::to_string(choices.InstallLevel));
        }
        if (const TIDFParam* setupType = read("SetupType")) SetupType = setupType->AsInteger();
    }
    TTreeLoadNotes notes;
    try {
        choices.InstallTree.LoadFromIDF(state, notes);
    } catch (...) {
        notes.Report(context.Reporter);
        throw;
    }
    notes.Report(context.Reporter);
    choices.RemoveTree.DeleteChildren();
}

bool SystemExitWindows(unsigned flags, TShutdownPrivilege) { return ExitWindowsEx(flags, 0) != FALSE; }

void RestartWindows(const TExitWindows& exitWindows, std::uint32_t platformId) {
    TShutdownPrivilege privilege = TShutdownPrivilege::NotNeeded;
    if (platformId == VER_PLATFORM_WIN32_NT) privilege = EnableShutdownPrivilege();
    if (!exitWindows(kRestartFlags, privilege)) Log(" restart of Windows refused - " + LastSystemErrorText());
}

void RestartWindows(const TExitWindows& exitWindows) {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    RestartWindows(exitWindows, GetVersionExA(&version) ? version.dwPlatformId : 0);
}

}  // namespace kor
