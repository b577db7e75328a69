// The demo product's uninstaller, the program the Windows list of installed programs starts:
//   zidaveru.exe [/SILENT | /VERYSILENT | /S] [/LOG="file"] [/NORESTART] <install dir>\uninst.idf
// The switches go on to the installer, whose exit code it returns; with a silent one it shows
// nothing either, and the installer is told to remove the system (nobody is there to choose).
// It runs the installer copy that the installation left in the install directory, from a
// temporary folder (a running program cannot delete its own file), with the arguments the
// uninstall description names, waits for it, and when the installer reports a completed
// uninstallation (the system's name under HKEY_CURRENT_USER\SOFTWARE\VIZUVIROZIDO) removes
// what is left of the installation directory and the system's entry in the list of installed
// programs, which would otherwise outlive the system it names.
// Deployment tools run it as SYSTEM, whose temporary folder every user may write to: the
// folder it runs the installer from is a new private one, and it deletes only the directory
// the system's registry key records, never one the uninstall description alone names.
#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "model/ChoiceRules.h"
#include "model/InstIDF.h"
#include "model/LibraryPlaces.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/FileTree.h"
#include "platform/FolderGuard.h"
#include "platform/Handles.h"
#include "platform/LogFiles.h"
#include "platform/PrivateFolder.h"
#include "platform/Registry.h"
#include "platform/SystemLibraries.h"
#include "platform/TextConv.h"
#include "shell/SystemKey.h"

namespace kor {
namespace {

constexpr char kHandOverKey[] = "\\SOFTWARE\\VIZUVIROZIDO";

std::string DirectoryOf(const std::string& path) {
    std::string::size_type slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string TempPath() {
    char buffer[MAX_PATH + 1] = {};
    DWORD n = GetTempPathA(sizeof buffer, buffer);
    if (n == 0 || n > MAX_PATH) throw EOSError("Cannot find the temporary folder: " + LastSystemErrorText());
    return std::string(buffer, n);
}

void CopyOrThrow(const std::string& from, const std::string& to) {
    if (!CopyFileA(from.c_str(), to.c_str(), FALSE))
        throw EInOutError("Cannot copy \"" + AnsiToUtf8(from) + "\": " + LastSystemErrorText());
}

// The installation directory the system's registry key records, when it is one a removal may
// take (a full path, not a root nor a folder of the system or of the users), and whether the key
// says it was there before the first installation; no directory otherwise, with the reason in the
// log. Read before the installer runs: its uninstallation deletes the key.
struct TRecordedInstallation {
    std::string Dir;
    std::optional<bool> ExistedBefore;
};

TRecordedInstallation RecordedInstallation() {
    TRegKey key;
    std::optional<std::string> path, existed;
    if (key.Open(HKEY_LOCAL_MACHINE, kSystemKey)) {
        path = key.ReadString(kPathValue);
        existed = key.ReadString(kExistedBeforeValue);
    }
    if (!path || path->empty()) {
        Log(" uninstaller: the registry records no installation directory: no directory will be deleted");
        return {};
    }
    if (!IsRootedDirectory(*path) || GuardedFolderKind(*path) != TGuardedFolder::None) {
        Log(" uninstaller: the registry's installation directory \"" + *path +
            "\" is not the system's own: no directory will be deleted");
        return {};
    }
    TRecordedInstallation recorded{*path, std::nullopt};
    if (existed == "0" || existed == "1") recorded.ExistedBefore = existed == "1";
    return recorded;
}

// What is left of a directory that was there before the first installation: the installer has
// deleted what the installations recorded; the rest is the user's. The directory goes only when
// nothing is left in it.
void RemoveIfEmpty(const std::string& dir) {
    if (RemoveDirectoryOrLink(dir)) return;
    for (const TDirEntry& entry : ListDirectory(dir))
        Log(" uninstaller: kept " + IncludeTrailingBackslash(dir) + entry.Name);
}

// Removes what is left of the directories the description lists that are the installation
// directory the registry recorded; what cannot be removed stays (a file still in use, for
// example), and a link in it is removed, never followed. A directory the installer made goes
// whole; one that was there before goes only when empty; where the registry does not say which
// it is (an installation of an older installer), it stays. Any other directory stays, said in
// the log: the description is a file in that directory, and whoever can write there could name
// any folder in it.
void RemoveInstallDirs(const TIDFTextFile& description, const TRecordedInstallation& recorded) {
    const TIDFSection* dirs = description.SectionByName("Directories");
    for (int i = 0; dirs && i < dirs->ParamCount(); ++i) {
        const std::string& dir = dirs->GetParam(i)->Name;
        if (recorded.Dir.empty() || !IsSameFolder(dir, recorded.Dir)) {
            Log(" uninstaller: \"" + dir + "\" is not the installation directory the registry records: not deleted");
            continue;
        }
        if (!DirectoryExists(dir)) continue;
        if (!recorded.ExistedBefore) {
            Log(" uninstaller: the registry does not say whether \"" + dir +
                "\" was there before the installation: what is left of it stays");
        } else if (*recorded.ExistedBefore) {
            RemoveIfEmpty(dir);
        } else {
            for (const std::string& path : DeleteTree(dir)) Log(" uninstaller: not deleted " + path);
        }
    }
}

DWORD RunAndWait(const std::string& program, const std::string& arguments, const std::string& dir) {
    std::string commandLine = "\"" + program + "\"" + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &startup,
                        &process))
        throw EOSError("Cannot start \"" + AnsiToUtf8(program) + "\": " + LastSystemErrorText());
    TKernelHandle processHandle(process.hProcess), threadHandle(process.hThread);
    WaitForSingleObject(processHandle.Get(), INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(processHandle.Get(), &exitCode);
    return exitCode;
}

// The installer looks for the subsystems' libraries beside itself, then in the installation's
// SYSTEM and USER folders, and runs here from a folder of its own: put beside it every library
// the product's description names, from the installation's SYSTEM or EXE folder (where the
// installation keeps those shipped beside setup.exe). Only plain file names: a name with a path
// would copy from and to anywhere; the installer refuses it itself and says so.
void CopyLibraries(const std::string& temp, const std::string& installDir) {
    TIDFTextFile product;
    if (installDir.empty() || !product.LoadFromFile(temp + "\\setup.idf")) return;
    for (const std::string& name : DescribedLibraryFiles(product)) {
        const std::string to = temp + "\\" + name;
        for (const char* folder : {"SYSTEM\\", "EXE\\"}) {
            const std::string from = IncludeTrailingBackslash(installDir) + folder + name;
            if (!FileExists(to) && FileExists(from)) CopyFileA(from.c_str(), to.c_str(), FALSE);
        }
    }
}

DWORD Uninstall(const std::string& descriptionPath, const std::string& switches, bool silent) {
    TIDFTextFile description;
    if (!description.LoadFromFile(descriptionPath))
        throw EInOutError("Not an uninstall description: \"" + AnsiToUtf8(descriptionPath) + "\"");
    const TIDFSection* uninstall = description.SectionByName("Uninstall");
    const TIDFParam* fileName = uninstall ? uninstall->ParamByName("FileName") : nullptr;
    if (!fileName || fileName->AsString().empty())
        throw EInOutError("The uninstall description names no installer: \"" + AnsiToUtf8(descriptionPath) + "\"");
    const TIDFParam* arguments = uninstall->ParamByName("ParamStr");

    const TRecordedInstallation recorded = RecordedInstallation();
    const std::string& installDir = recorded.Dir;

    // The installer takes its description from its current folder: copy both out of the way.
    const std::string installer = fileName->AsString();
    TPrivateFolder folder(TempPath(), "kor-uninstall-");
    const std::string& temp = folder.Path();
    CopyOrThrow(installer, temp + "\\setup.exe");
    CopyOrThrow(DirectoryOf(installer) + "\\setup.idf", temp + "\\setup.idf");

    CopyLibraries(temp, installDir);

    DeleteRegistryTree(HKEY_CURRENT_USER, kHandOverKey);
    std::string installerArguments = arguments ? arguments->AsString() : "";
    // Without arguments a person chooses the removal on the installer's first page; without a
    // person, the uninstaller's run can only mean the removal, which the installer is told.
    if (silent && installerArguments.empty()) installerArguments = "UNINSTALL";
    if (!switches.empty()) installerArguments += (installerArguments.empty() ? "" : " ") + switches;
    const DWORD exitCode = RunAndWait(temp + "\\setup.exe", installerArguments, temp);

    TRegKey handOver;
    std::optional<std::string> systemName;
    if (handOver.Open(HKEY_CURRENT_USER, kHandOverKey)) systemName = handOver.ReadString("SystemName");
    handOver.Close();
    if (systemName) {
        RemoveInstallDirs(description, recorded);
        // An empty name would make the entry's key the whole list.
        if (!systemName->empty()) DeleteRegistryTree(HKEY_LOCAL_MACHINE, kUninstallEntries + *systemName);
        DeleteRegistryTree(HKEY_CURRENT_USER, kHandOverKey);
    }
    if (!folder.Remove()) Log(" uninstaller: cannot remove " + temp);
    return exitCode;
}

}  // namespace
}  // namespace kor

// The command line after the program's name: the switches for the installer, each a word
// beginning with "/" (a value in quotes kept as it stands), then the description's path, which
// is the whole rest: the uninstall entry names it unquoted, and an installation directory with
// a blank ("C:\Program Files\...") would otherwise arrive in pieces.
struct TUninstallerCommand {
    std::string Switches;  // as given, separated by blanks
    std::string Description;
    bool Silent = false;  // /SILENT, /VERYSILENT or /S: no window of the uninstaller's own either
};

TUninstallerCommand ReadCommand() {
    std::wstring line = GetCommandLineW();
    std::size_t at = 0;
    if (!line.empty() && line[0] == L'"') {
        at = line.find(L'"', 1);
        at = at == std::wstring::npos ? line.size() : at + 1;
    } else {
        at = line.find_first_of(L" \t");
        if (at == std::wstring::npos) at = line.size();
    }
    TUninstallerCommand command;
    std::wstring switches;
    while (true) {
        at = line.find_first_not_of(L" \t", at);
        if (at == std::wstring::npos || line[at] != L'/') break;
        std::size_t end = at;
        for (bool quoted = false; end < line.size() && (quoted || (line[end] != L' ' && line[end] != L'\t')); ++end)
            if (line[end] == L'"') quoted = !quoted;
        const std::wstring word = line.substr(at, end - at);
        std::wstring upper;
        for (wchar_t c : word) upper += c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
        command.Silent = command.Silent || upper == L"/SILENT" || upper == L"/VERYSILENT" || upper == L"/S";
        switches += (switches.empty() ? L"" : L" ") + word;
        at = end;
    }
    command.Switches = kor::Utf8ToAnsi(kor::WideToUtf8(switches));
    std::wstring rest = at == std::wstring::npos ? std::wstring() : line.substr(at);
    const std::size_t last = rest.find_last_not_of(L" \t");
    rest = last == std::wstring::npos ? std::wstring() : rest.substr(0, last + 1);
    if (rest.size() >= 2 && rest.front() == L'"' && rest.back() == L'"') rest = rest.substr(1, rest.size() - 2);
    command.Description = kor::Utf8ToAnsi(kor::WideToUtf8(rest));
    return command;
}

// The installer's exit code; 1603 (failed) when the uninstallation could not start it.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    kor::LimitLibrarySearchToSystem();
    const TUninstallerCommand command = ReadCommand();
    // The installer's own log, where its uninstallation has just been written.
    kor::AppLog = std::make_unique<kor::TLogFile>();
    kor::AppLog->WriteHeader = false;
    try {
        kor::AppLog->SetFileName(kor::IncludeTrailingBackslash(kor::TempPath()) + "korinst.log");
        if (command.Description.empty())
            throw kor::EInOutError("usage: zidaveru.exe [/SILENT|/VERYSILENT] <install directory>\\uninst.idf");
        return static_cast<int>(kor::Uninstall(command.Description, command.Switches, command.Silent));
    } catch (const kor::Exception& e) {
        const std::string text = std::string(e.ClassName()) + " : " + e.Message();
        if (command.Silent) {
            kor::Log(" uninstaller: " + text);
        } else {
            // The uninstaller has no window of its own: the box is its only word to the user.
            MessageBoxW(nullptr, kor::Utf8ToWide(text).c_str(), L"", MB_ICONERROR);
        }
        return 1603;
    }
}
