// The registry steps of the installation thread: the system's key with the installation's
// settings, the records of the installed subsystems, and their removal at uninstallation.
#include <windows.h>

#include "engine/Steps.h"
#include "platform/FileIO.h"
#include "platform/LogFiles.h"
#include "platform/Messages.h"
#include "platform/Registry.h"
#include "shell/InstRecords.h"
#include "shell/SysProcess.h"
#include "shell/SystemKey.h"

namespace kor {

namespace {

constexpr unsigned kErrorFlags = kMbTaskModal | kMbIconError;

// Imports the registry file that lies beside the description, if there is one. Only that one:
// whatever file of the name the current directory holds would otherwise be written into the
// registry with the installer's rights.
bool ImportRegistryFile(TStepContext& context) {
    const std::string& startDir = context.Settings.StartDir;
    TReporter& reporter = context.Reporter;
    if (startDir.empty()) return true;
    const std::string file = IncludeTrailingBackslash(startDir) + kRegistryImportFile;
    if (!FileExists(file)) return true;
    // The file the installation noted, not one put in its place meanwhile or since.
    if (!SourceUnchanged(context, kRegistryImportFile, file)) return false;
    // The system's own registry tool by its full path: a "reg" found first in the directory
    // the installer was started from would run with the installer's rights.
    const std::optional<unsigned long> exitCode =
        RunAndWait(SystemProgram("reg.exe"), "IMPORT \"" + file + "\"", SW_HIDE);
    if (exitCode == 0u) return true;
    Log(" importing " + file + (exitCode ? " ended with exit code " + std::to_string(*exitCode) : " could not start"));
    reporter.Bilingual("Ошибка импорта файла реестра " + std::string(kRegistryImportFile),
                       "error of import of the registry file " + std::string(kRegistryImportFile), "", kErrorFlags);
    return false;
}

}  // namespace

void ShowRegistryChangeError(TReporter& reporter) {
    reporter.Bilingual("Не могу изменить реестр! Возможно вы не имеете достаточных прав",
                       "error of change of the registry", "", kErrorFlags);
}

TStepResult WRITEREG(TStepContext& context) {
    Log(" IN function WRITEREG");
    if (!context.Progress.SetStep(0, LanguageText("Изменение реестра", "Change registry")))
        return TStepResult::Cancelled;
    // What stays of an older key is overwritten value by value below; the log says it stayed.
    if (context.Settings.SetupType == 1 && RegistryKeyExists(HKEY_LOCAL_MACHINE, kSystemKey) &&
        !DeleteRegistryTree(HKEY_LOCAL_MACHINE, kSystemKey))
        Log(" the earlier key " + std::string(kSystemKey) + " cannot be deleted");
    TStepResult result = TStepResult::Done;
    TRegKey key;
    // A value that cannot be written is the same failure as a key that cannot be opened:
    // without it the wizard would not find the installation later.
    auto fail = [&] {
        ShowRegistryChangeError(context.Reporter);
        result = TStepResult::Failed;
    };
    if (!key.Create(HKEY_LOCAL_MACHINE, kSystemKey)) {
        fail();
    } else if (!key.WriteString(kPathValue, context.Choices.InstallDir)) {
        fail();
    } else if (!context.Progress.SetPosition(20)) {
        result = TStepResult::Cancelled;
    } else {
        const bool existedBefore = context.DirRecord && context.DirRecord->ExistedBefore;
        if (!key.WriteString(kProgramGroupValue, context.Choices.ProgramGroup) ||
            !key.WriteString(kDestDirValue, CurrentDirectory()) ||
            !key.WriteString(kExistedBeforeValue, existedBefore ? "1" : "0"))
            fail();
        if (result == TStepResult::Done) context.Progress.SetPosition(40);
    }
    key.Close();
    Log(" OUT function WRITEREG");
    return result;
}

TStepResult REGISTERCOMP(TStepContext& context) {
    Log(" IN function REGISTERCOMP");
    TRegKey key;
    // Without the records the installed subsystems are unknown to every later run.
    if (!key.Create(HKEY_LOCAL_MACHINE, kSubSystemsKey)) {
        Log(" cannot open " + std::string(kSubSystemsKey) + " for writing");
        ShowRegistryChangeError(context.Reporter);
        return TStepResult::Failed;
    }
    if (!context.Progress.SetPosition(40)) return TStepResult::Cancelled;
    if (!RegisterInstalled(context.Choices.InstallTree, key, rmRegister)) {
        context.Reporter.Bilingual("Ошибка регистрации установленных компонентов",
                                   "error of registration of the installed components", "", kErrorFlags);
        return TStepResult::Failed;
    }
    // The records are written: a cancellation from here on changes nothing they hold.
    if (!context.Progress.Terminated()) context.Progress.SetPosition(100);
    key.Close();
    if (!ImportRegistryFile(context)) return TStepResult::Failed;
    Log(" OUT function REGISTERCOMP");
    return TStepResult::Done;
}

TStepResult ADDDELREGCOMP(TStepContext& context, bool registerMode) {
    Log(" IN function ADDDELREGCOMP");
    if (!context.Progress.SetStep(0, LanguageText("Изменение реестра", "Change of the registry")))
        return TStepResult::Cancelled;
    TRegKey key;
    // A key that cannot be opened for writing fails the step; a missing key holds nothing to
    // unregister.
    auto cannotOpen = [&context] {
        Log(" cannot open " + std::string(kSubSystemsKey) + " for writing");
        ShowRegistryChangeError(context.Reporter);
        return TStepResult::Failed;
    };
    if (registerMode) {
        if (!key.Create(HKEY_LOCAL_MACHINE, kSubSystemsKey)) return cannotOpen();
        Log(" registering components in registry");
        bool ok = RegisterInstalled(context.Choices.InstallTree, key, rmRegister);
        Log(ok ? " registering components in registry successful" : " registering components in registry failed");
        if (!context.Progress.SetPosition(40)) return TStepResult::Cancelled;
    } else {
        if (!key.Open(HKEY_LOCAL_MACHINE, kSubSystemsKey, KEY_READ | KEY_WRITE) &&
            RegistryKeyExists(HKEY_LOCAL_MACHINE, kSubSystemsKey))
            return cannotOpen();
        if (key.IsOpen()) {
            Log(" unregistering components from registry");
            bool ok = RegisterInstalled(context.Choices.RemoveTree, key, rmUnregister);
            Log(ok ? " unregistering components from registry successful"
                   : " unregistering components from registry failed");
            if (!context.Progress.SetPosition(80)) return TStepResult::Cancelled;
        }
    }
    if (!context.Progress.Terminated()) context.Progress.SetPosition(100);
    key.Close();
    Log(" OUT function ADDDELREGCOMP");
    return TStepResult::Done;
}

TStepResult ClearRegistry(TStepContext& context) {
    // The key goes whatever the cancellation says, as the PATH entries do: a cancelled
    // installation's takeback clears it too. Cancellation is looked at once it is gone.
    context.Progress.SetStep(0, LanguageText("Изменение реестра", "change of the registry"));
    if (!RegistryKeyExists(HKEY_LOCAL_MACHINE, kSystemKey)) return TStepResult::Done;
    if (!DeleteRegistryTree(HKEY_LOCAL_MACHINE, kSystemKey)) {
        context.Reporter.Bilingual("Ошибка удаления данных из реестра", "error of deleting of the data from registry",
                                   "", kErrorFlags);
        return TStepResult::Failed;
    }
    if (!context.Progress.SetPosition(100)) return TStepResult::Cancelled;
    Log(" registry cleared successful");
    return TStepResult::Done;
}

std::string ReadInstallPath() {
    TRegKey key;
    // Opened for reading only, and never made: an uninstallation may run without write access,
    // and a system whose key is gone has no path to read.
    if (!key.Open(HKEY_LOCAL_MACHINE, kSystemKey, KEY_READ)) {
        Log(" KOR path not found");
        return {};
    }
    return key.ReadString("Path").value_or("");
}

TRegisteredInstallation ReadRegisteredInstallation() {
    TRegisteredInstallation registered;
    TRegKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, kSystemKey, KEY_READ)) return registered;
    registered.InstallDir = key.ReadString(kPathValue).value_or("");
    registered.ProgramGroup = key.ReadString(kProgramGroupValue).value_or("");
    const std::optional<std::string> existed = key.ReadString(kExistedBeforeValue);
    if (existed == "0" || existed == "1") registered.ExistedBefore = existed == "1";
    return registered;
}

}  // namespace kor
