// Registration of the uninstaller: copies of the installer and its description inside the
// installation, the separate uninstaller program in the Windows directory, the uninstall
// description uninst.idf, the entry in the Windows list of installed programs, and the
// system's name left for the uninstaller after an uninstallation, when the entry goes too.
#include <windows.h>

#include "engine/InstallAccess.h"
#include "engine/Steps.h"
#include "libs/LibraryFiles.h"
#include "model/InstIDF.h"
#include "model/LibraryPlaces.h"
#include "model/SetupParams.h"
#include "platform/FileTree.h"
#include "platform/FileIO.h"
#include "platform/FolderGuard.h"
#include "platform/LogFiles.h"
#include "platform/Registry.h"
#include "platform/TextConv.h"
#include "platform/TextUtil.h"
#include "shell/SystemKey.h"
#include "shell/UninstallEntry.h"

namespace kor {

namespace {

constexpr char kUninstallerKey[] = "\\SOFTWARE\\VIZUVIROZIDO";

std::string Join(const std::string& dir, const std::string& name) { return IncludeTrailingBackslash(dir) + name; }

std::string WindowsDirectory() {
    char buffer[261] = {};
    UINT length = GetWindowsDirectoryA(buffer, sizeof buffer);
    return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
}

// The elevated uninstallation runs the copy and reads its description, so a file found at the
// copy's place (an earlier installation's, or one put into an existing directory by anyone who
// could write there) is replaced by this installer's own; a run from the copy itself leaves it.
// A failed copy leaves the entry incomplete without a word, as every failure here does.
void CopyOwnInstaller(const std::string& source, const std::string& target) {
    if (SameNameAsciiCase(FullPathName(source), FullPathName(target))) return;
    CopyFileA(source.c_str(), target.c_str(), FALSE);
}

// The folder of the running setup.exe: the product's own folder in a first installation.
std::string ProgramFolderOf(const TStepContext& context) {
    return context.ProgramFolder.empty() ? Utf8ToAnsi(RunningProgramFolder()) : context.ProgramFolder;
}

// The libraries the product's description names, kept beside the installer copy: a change or
// the removal runs that copy (or a copy of it the uninstaller makes), which looks for libraries
// beside itself and in the installation, never in the product's folder the first run came from.
// A library found beside the running installer is copied; one that is already the copy's stays.
void KeepLibrariesBesideCopy(const TStepContext& context, const std::string& exeDir) {
    const TRunSettings& settings = context.Settings;
    if (!settings.SetupDescription) return;
    const std::string from = ProgramFolderOf(context);
    if (from.empty() || IsSameFolder(from, exeDir)) return;
    for (const std::string& library : DescribedLibraryFiles(*settings.SetupDescription)) {
        const std::string source = Join(from, library);
        if (!FileExists(source)) continue;
        const std::string copy = Join(exeDir, library);
        if (CopyFileA(source.c_str(), copy.c_str(), FALSE)) {
            Log(" library " + library + " kept at " + copy);
            ProtectTrustedFile(context.Choices.InstallDir, copy);
        } else {
            Log(" library " + library + " cannot be kept at " + copy);
        }
    }
}

void WriteUninstallDescription(const std::string& installDir, int setupType) {
    TIDFTextFile description;
    TIDFSection* uninstall = description.AddSection("Uninstall");
    uninstall->AddParam("FileName")->SetString(Join(installDir, "EXE\\Setup.exe"));
    description.AddSection("Directories")->AddParam(installDir);
    if (setupType == 1) uninstall->AddParam("ParamStr")->SetString("UNINSTALL");
    // The entry stays usable only with this file: a failed save is at least named in the log.
    const std::string file = Join(installDir, kUninstallDescription);
    if (!SaveInstallationRecord(description, file, installDir)) Log(" cannot write " + file);
}

}  // namespace

bool UNINSTALLCOPY(TStepContext& context) {
    Log(" IN procedure UNINSTALLCOPY");
    const std::string& installDir = context.Choices.InstallDir;
    const TRunSettings& settings = context.Settings;
    const std::string& systemName = settings.SystemName;
    std::string windowsDir = WindowsDirectory();
    std::string uninstaller = Join(windowsDir, kUninstallerFile);
    // The uninstaller runs elevated later, often as SYSTEM: it is taken only from beside the
    // running setup.exe (the product's own folder), never from the installation, where anyone
    // who can write the directory could have put a program of that name since the skeleton.
    const std::string shipped = Join(ProgramFolderOf(context), kUninstallerFile);
    if (!windowsDir.empty() && !FileExists(uninstaller) && FileExists(shipped))
        CopyFileA(shipped.c_str(), uninstaller.c_str(), FALSE);
    // The copy and its description are what the elevated uninstallation runs and reads.
    for (const char* name : {"setup.exe", kDescriptionFile}) {
        const std::string copy = Join(installDir, std::string("EXE\\") + name);
        CopyOwnInstaller(Join(settings.StartDir, name), copy);
        if (FileExists(copy)) ProtectTrustedFile(installDir, copy);
    }
    KeepLibrariesBesideCopy(context, Join(installDir, "EXE"));
    WriteUninstallDescription(installDir, settings.SetupType);
    // Without a name the entry's key would be the list of installed programs itself.
    if (!systemName.empty()) {
        const TSetupParams params =
            settings.SetupDescription ? ReadSetupParams(*settings.SetupDescription) : TSetupParams();
        TUninstallEntry entry = UninstallEntryOf(systemName, uninstaller, installDir, params);
        entry.InstalledBytes = TreeFileBytes(installDir);
        entry.InstallDate = InstallDateToday();
        // Without the entry the system cannot be uninstalled from the list of installed programs.
        if (!WriteUninstallEntry(entry)) {
            Log(" cannot write the uninstall entry " + systemName);
            ShowRegistryChangeError(context.Reporter);
            Log(" OUT procedure UNINSTALLCOPY");
            return false;
        }
    }
    Log(" uninstall copy successful");
    Log(" OUT procedure UNINSTALLCOPY");
    return true;
}

void RefreshUninstallEntrySize(TStepContext& context) {
    RefreshEstimatedSize(context.Settings.SystemName, TreeFileBytes(context.Choices.InstallDir));
}

void WriteUninstallSystemName(const std::string& systemName) {
    TRegKey key;
    if (key.Create(HKEY_CURRENT_USER, kUninstallerKey)) key.WriteString("SystemName", systemName);
}

void DeleteUninstallEntry(const std::string& systemName) {
    // Without a name the key would be the list of installed programs itself.
    if (systemName.empty()) return;
    if (DeleteRegistryTree(HKEY_LOCAL_MACHINE, kUninstallEntries + systemName)) Log(" uninstall entry deleted");
}

}  // namespace kor
