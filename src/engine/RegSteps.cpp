// The registry steps of the installation thread: the system's key with the installation's
// settings, the records of the installed subsystems, and their removal at uninstallation.
#include <windows.h>

#include "engine/Steps.h"
#include "model/RunValues.h"
#include "platform/FileIO.h"
#include "platform/LogFiles.h"
#include "platform/Messages.h"
#include "platform/Registry.h"
#include "shell/InstRecords.h"
#include "shell/SysProcess.h"

namespace kor {

namespace {

constexpr unsigned kErrorFlags = kMbTaskModal | kMbIconError;

// Imports the registry file that lies beside the description, if there is one. Only that one:
// whatever file of the name the current directory holds would otherwise be written into the
// registry with the installer's rights.
bool ImportRegistryFile(TReporter& reporter) {
    if (StartDir.empty()) return true;
    const std::string file = IncludeTrailingBackslash(StartDir) + kRegistryImportFile;
    if (!FileExists(file)) return true;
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

bool WRITEREG(TStepContext& context) {
    Log(" IN function WRITEREG");
    if (!context.Progress.SetStep(0, LanguageText("Изменение реестра", "Change registry"))) return true;
    // What stays of an older key is overwritten value by value below; the log says it stayed.
    if (SetupType == 1 && RegistryKeyExists(HKEY_LOCAL_MACHINE, kSystemKey) &&
        !DeleteRegistryTree(HKEY_LOCAL_MACHINE, kSystemKey))
        Log(" the earlier key " + std::string(kSystemKey) + " cannot be deleted");
    bool result = true;
    TRegKey key;
    // A value that cannot be written is the same failure as a key that cannot be opened:
    // without it the wizard would not find the installation later.
    auto fail = [&] {
        ShowRegistryChangeError(context.Reporter);
        result = false;
    };
    if (!key.Create(HKEY_LOCAL_MACHINE, kSystemKey)) {
        fail();
    } else if (!key.WriteString(kPathValue, context.Choices.InstallDir)) {
        fail();
    } else if (context.Progress.SetPosition(20)) {
        if (!key.WriteString(kProgramGroupValue, context.Choices.ProgramGroup) ||
            !key.WriteString(kDestDirValue, CurrentDirectory()))
            fail();
        if (result) context.Progress.SetPosition(40);
    }
    key.Close();
    Log(" OUT function WRITEREG");
    return result;
}

bool REGISTERCOMP(TStepContext& context) {
    Log(" IN function REGISTERCOMP");
    TRegKey key;
    // Without the records the installed subsystems are unknown to every later run.
    if (!key.Create(HKEY_LOCAL_MACHINE, kSubSystemsKey)) {
        Log(" cannot open " + std::string(kSubSystemsKey) + " for writing");
        ShowRegistryChangeError(context.Reporter);
        return false;
    }
    if (!context.Progress.SetPosition(40)) return true;
    if (!RegisterInstalled(context.Choices.InstallTree, key, rmRegister)) {
        context.Reporter.Bilingual("Ошибка регистрации установленных компонентов",
                                   "error of registration of the installed components", "", kErrorFlags);
        return false;
    }
    if (!context.Progress.Terminated()) context.Progress.SetPosition(100);
    key.Close();
    if (!ImportRegistryFile(context.Reporter)) return false;
    Log(" OUT function REGISTERCOMP");
    return true;
}

bool ADDDELREGCOMP(TStepContext& context, bool registerMode) {
    Log(" IN function ADDDELREGCOMP");
    if (!context.Progress.SetStep(0, LanguageText("Изменение реестра", "Change of the registry"))) return true;
    TRegKey key;
    // A key that cannot be opened for writing fails the step; a missing key holds nothing to
    // unregister.
    auto cannotOpen = [&context] {
        Log(" cannot open " + std::string(kSubSystemsKey) + " for writing");
        ShowRegistryChangeError(context.Reporter);
        return false;
    };
    if (registerMode) {
        if (!key.Create(HKEY_LOCAL_MACHINE, kSubSystemsKey)) return cannotOpen();
        Log(" registering components in registry");
        bool ok = RegisterInstalled(context.Choices.InstallTree, key, rmRegister);
        Log(ok ? " registering components in registry successful" : " registering components in registry failed");
        if (!context.Progress.SetPosition(40)) return true;
    } else {
        if (!key.Open(HKEY_LOCAL_MACHINE, kSubSystemsKey, KEY_READ | KEY_WRITE) &&
            RegistryKeyExists(HKEY_LOCAL_MACHINE, kSubSystemsKey))
            return cannotOpen();
        if (key.IsOpen()) {
            Log(" unregistering components from registry");
            bool ok = RegisterInstalled(context.Choices.RemoveTree, key, rmUnregister);
            Log(ok ? " unregistering components from registry successful"
                   : " unregistering components from registry failed");
            if (!context.Progress.SetPosition(80)) return true;
        }
    }
    if (!context.Progress.Terminated()) context.Progress.SetPosition(100);
    key.Close();
    Log(" OUT function ADDDELREGCOMP");
    return true;
}

bool ClearRegistry(TStepContext& context) {
    if (!context.Progress.SetStep(0, LanguageText("Изменение реестра", "change of the registry"))) return true;
    if (!RegistryKeyExists(HKEY_LOCAL_MACHINE, kSystemKey)) return true;
    if (!DeleteRegistryTree(HKEY_LOCAL_MACHINE, kSystemKey)) {
        context.Reporter.Bilingual("Ошибка удаления данных из реестра", "error of deleting of the data from registry",
                                   "", kErrorFlags);
        return false;
    }
    if (!context.Progress.SetPosition(100)) return true;
    Log(" registry cleared successful");
    return true;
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

}  // namespace kor
