// The demo product's uninstaller, the program the Windows list of installed programs starts:
//   zidaveru.exe <install dir>\uninst.idf
// It runs the installer copy that the installation left in the install directory, from a
// temporary folder (a running program cannot delete its own file), with the arguments the
// uninstall description names, waits for it, and when the installer reports a completed
// uninstallation (the system's name under HKEY_CURRENT_USER\SOFTWARE\VIZUVIROZIDO) removes
// what is left of the directories the description lists and the system's entry in the list of
// installed programs, which would otherwise outlive the system it names.
#include <windows.h>

#include <optional>
#include <string>

#include "model/InstIDF.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/FileTree.h"
#include "platform/FolderGuard.h"
#include "platform/Handles.h"
#include "platform/Messages.h"
#include "platform/Registry.h"
#include "platform/SystemLibraries.h"
#include "platform/TextConv.h"

namespace kor {
namespace {

constexpr char kHandOverKey[] = "\\SOFTWARE\\VIZUVIROZIDO";
constexpr char kUninstallEntries[] = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

std::string DirectoryOf(const std::string& path) {
    std::string::size_type slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string TempFolder() {
    char buffer[MAX_PATH + 1] = {};
    DWORD n = GetTempPathA(sizeof buffer, buffer);
    if (n == 0 || n > MAX_PATH) throw EOSError("Cannot find the temporary folder: " + LastSystemErrorText());
    return IncludeTrailingBackslash(std::string(buffer, n)) + "kor-uninstall-" + std::to_string(GetCurrentProcessId());
}

void CopyOrThrow(const std::string& from, const std::string& to) {
    if (!CopyFileA(from.c_str(), to.c_str(), FALSE))
        throw EInOutError("Cannot copy \"" + AnsiToUtf8(from) + "\": " + LastSystemErrorText());
}

// Removes a directory tree; what cannot be removed stays (a file still in use, for example),
// and a link in it is removed, never followed. A root or a system folder the description may
// name is never removed.
void RemoveTree(const std::string& dir) {
    if (GuardedFolderKind(dir) == TGuardedFolder::None) DeleteTree(dir);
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

// The installer loads the subsystems' libraries by name, and runs here from a folder of its
// own: put beside it every library the product's description names, from the installation's
// SYSTEM or EXE folder, where the product installed them.
void CopyLibraries(const std::string& temp, const TIDFTextFile& uninstallDescription) {
    TIDFTextFile product;
    if (!product.LoadFromFile(temp + "\\setup.idf")) return;
    const TIDFSection* dirs = uninstallDescription.SectionByName("Directories");
    if (!dirs) return;
    for (int s = 0; s < product.SectionCount(); ++s) {
        const TIDFParam* library = product.GetSection(s)->ParamByName("Library");
        const std::string name = library ? library->AsString() : std::string();
        if (name.empty() || FileExists(temp + "\\" + name)) continue;
        for (int d = 0; d < dirs->ParamCount(); ++d)
            for (const char* folder : {"\\SYSTEM\\", "\\EXE\\"}) {
                const std::string from = dirs->GetParam(d)->Name + folder + name;
                if (!FileExists(temp + "\\" + name) && FileExists(from))
                    CopyFileA(from.c_str(), (temp + "\\" + name).c_str(), FALSE);
            }
    }
}

void Uninstall(const std::string& descriptionPath) {
    TIDFTextFile description;
    if (!description.LoadFromFile(descriptionPath))
        throw EInOutError("Not an uninstall description: \"" + AnsiToUtf8(descriptionPath) + "\"");
    const TIDFSection* uninstall = description.SectionByName("Uninstall");
    const TIDFParam* fileName = uninstall ? uninstall->ParamByName("FileName") : nullptr;
    if (!fileName || fileName->AsString().empty())
        throw EInOutError("The uninstall description names no installer: \"" + AnsiToUtf8(descriptionPath) + "\"");
    const TIDFParam* arguments = uninstall->ParamByName("ParamStr");

    // The installer takes its description from its current folder: copy both out of the way.
    const std::string installer = fileName->AsString();
    const std::string temp = TempFolder();
    if (!ForceDirectories(temp)) throw EInOutError("Cannot create \"" + AnsiToUtf8(temp) + "\"");
    CopyOrThrow(installer, temp + "\\setup.exe");
    CopyOrThrow(DirectoryOf(installer) + "\\setup.idf", temp + "\\setup.idf");

    CopyLibraries(temp, description);

    DeleteRegistryTree(HKEY_CURRENT_USER, kHandOverKey);
    RunAndWait(temp + "\\setup.exe", arguments ? arguments->AsString() : "", temp);

    TRegKey handOver;
    std::optional<std::string> systemName;
    if (handOver.Open(HKEY_CURRENT_USER, kHandOverKey)) systemName = handOver.ReadString("SystemName");
    handOver.Close();
    if (systemName) {
        if (const TIDFSection* dirs = description.SectionByName("Directories"))
            for (int i = 0; i < dirs->ParamCount(); ++i)
                if (DirectoryExists(dirs->GetParam(i)->Name)) RemoveTree(dirs->GetParam(i)->Name);
        // An empty name would make the entry's key the whole list.
        if (!systemName->empty()) DeleteRegistryTree(HKEY_LOCAL_MACHINE, kUninstallEntries + *systemName);
        DeleteRegistryTree(HKEY_CURRENT_USER, kHandOverKey);
    }
    RemoveTree(temp);
}

}  // namespace
}  // namespace kor

// The description's path is the whole rest of the command line: the uninstall entry names it
// unquoted, and an installation directory with a blank ("C:\Program Files\...") would
// otherwise arrive in pieces.
std::string DescriptionArgument() {
    std::wstring line = GetCommandLineW();
    std::size_t at = 0;
    if (!line.empty() && line[0] == L'"') {
        at = line.find(L'"', 1);
        at = at == std::wstring::npos ? line.size() : at + 1;
    } else {
        at = line.find_first_of(L" \t");
        if (at == std::wstring::npos) at = line.size();
    }
    std::wstring rest = line.substr(at);
    const std::size_t first = rest.find_first_not_of(L" \t");
    if (first == std::wstring::npos) return {};
    rest = rest.substr(first, rest.find_last_not_of(L" \t") - first + 1);
    if (rest.size() >= 2 && rest.front() == L'"' && rest.back() == L'"') rest = rest.substr(1, rest.size() - 2);
    return kor::Utf8ToAnsi(kor::WideToUtf8(rest));
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    kor::LimitLibrarySearchToSystem();
    const std::string description = DescriptionArgument();
    try {
        if (description.empty()) throw kor::EInOutError("usage: zidaveru.exe <install directory>\\uninst.idf");
        kor::Uninstall(description);
    } catch (const kor::Exception& e) {
        kor::RouteMessage({std::string(e.ClassName()) + " : " + e.Message(), "", kor::kMbIconError});
        return 1;
    }
    return 0;
}
