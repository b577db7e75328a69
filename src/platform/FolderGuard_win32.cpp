// The Win32 side of recognising guarded folders: every spelling is resolved by the system to
// its long full path before it is compared, and the folders are read from the system itself.
#include <windows.h>

#include <shlobj.h>

#include <vector>

#include "platform/FileIO.h"
#include "platform/FolderGuard.h"
#include "platform/Registry.h"

namespace kor {
namespace {

constexpr char kProfileList[] = "\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
constexpr char kCurrentVersion[] = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// The part of a path the system resolves: a "\\?\" or "\\.\" prefix is taken as the plain
// path it stands for, since GetFullPathName leaves such paths as they are.
std::string WithoutDevicePrefix(const std::string& path) {
    for (const char* prefix : {"\\\\?\\UNC\\", "\\\\.\\UNC\\"})
        if (path.compare(0, 8, prefix) == 0) return "\\\\" + path.substr(8);
    for (const char* prefix : {"\\\\?\\", "\\\\.\\"})
        if (path.compare(0, 4, prefix) == 0) return path.substr(4);
    return path;
}

// What the system opens at an existing folder's path: a junction, symbolic link or mount point
// on the way is followed, so a "C:\x" linked to a user's profile is that profile. The path itself
// where the folder does not exist or the system cannot say (systems before GetFinalPathNameByHandle).
std::string FinalPath(const std::string& path) {
    using TGetFinalPath = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
    static const auto getFinal = reinterpret_cast<TGetFinalPath>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA")));
    if (!getFinal) return path;
    // No access asked: the handle only names the folder, whoever may read it.
    const TFileHandle folder(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.IsValid()) return path;
    char final[MAX_PATH * 2] = {};
    const DWORD n = getFinal(folder.Get(), final, sizeof final, 0);
    return n > 0 && n < sizeof final ? WithoutDevicePrefix(std::string(final, n)) : path;
}

// The long full path in the comparable form, links followed where the folder exists; short
// names become long ones where the system knows GetLongPathName and the folder exists.
std::string Resolved(const std::string& path) {
    const std::string plain = WithoutDevicePrefix(path);
    char full[MAX_PATH * 2] = {};
    DWORD n = GetFullPathNameA(plain.c_str(), sizeof full, full, nullptr);
    std::string result = FinalPath(n > 0 && n < sizeof full ? std::string(full, n) : plain);
    using TGetLongPathName = DWORD(WINAPI*)(LPCSTR, LPSTR, DWORD);
    // Looked up at run time: the first systems of the 9x family lack it.
    static const auto getLong = reinterpret_cast<TGetLongPathName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetLongPathNameA")));
    if (getLong) {
        char longer[MAX_PATH * 2] = {};
        n = getLong(result.c_str(), longer, sizeof longer);
        if (n > 0 && n < sizeof longer) result.assign(longer, n);
    }
    // Upper case in the ANSI code page, so names beyond ASCII compare as the system compares them.
    if (!result.empty()) CharUpperBuffA(result.data(), static_cast<DWORD>(result.size()));
    return ComparableFolderForm(result);
}

std::string Expanded(const std::string& text) {
    char buffer[MAX_PATH * 2] = {};
    DWORD n = ExpandEnvironmentStringsA(text.c_str(), buffer, sizeof buffer);
    return n > 0 && n <= sizeof buffer ? std::string(buffer) : text;
}

std::string Environment(const char* name) {
    char buffer[MAX_PATH * 2] = {};
    DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

void AddValue(std::vector<std::string>& list, HKEY root, const char* path, const char* name) {
    TRegKey key;
    if (key.Open(root, path))
        if (auto value = key.ReadString(name); value && !value->empty()) list.push_back(Expanded(*value));
}

bool Matches(const std::string& resolved, const std::vector<std::string>& folders) {
    for (const std::string& folder : folders)
        if (!folder.empty() && Resolved(folder) == resolved) return true;
    return false;
}

std::vector<std::string> ProgramFilesFolders() {
    std::vector<std::string> folders;
    for (const char* name : {"ProgramFilesDir", "ProgramFilesDir (x86)", "ProgramW6432Dir"})
        AddValue(folders, HKEY_LOCAL_MACHINE, kCurrentVersion, name);
    for (const char* name : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) folders.push_back(Environment(name));
    for (int csidl : {CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86}) {
        char folder[MAX_PATH] = {};
        if (SUCCEEDED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder))) folders.push_back(folder);
    }
    return folders;
}

std::vector<std::string> ProfileFolders() {
    std::vector<std::string> folders;
    TRegKey list;
    if (!list.Open(HKEY_LOCAL_MACHINE, kProfileList)) return folders;
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD length = sizeof name;
        if (RegEnumKeyExA(list.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        AddValue(folders, HKEY_LOCAL_MACHINE, (std::string(kProfileList) + "\\" + std::string(name, length)).c_str(),
                 "ProfileImagePath");
    }
    return folders;
}

}  // namespace

bool LiesInProgramFiles(const std::string& dir) {
    if (dir.empty()) return false;
    std::vector<std::string> roots;
    for (const std::string& folder : ProgramFilesFolders())
        if (!folder.empty()) roots.push_back(Resolved(folder));
    // Each folder above dir is resolved on its own: a directory not made yet has no long name
    // for the system, though a short name of a folder above it does ("C:\PROGRA~1\New").
    const std::string full = ComparableFolderForm(WithoutDevicePrefix(dir));
    for (std::size_t end = full.find('\\', 3); end != std::string::npos && end + 1 < full.size();
         end = full.find('\\', end + 1)) {
        const std::string above = Resolved(full.substr(0, end));
        for (const std::string& root : roots)
            if (above == root) return true;
    }
    return false;
}

TGuardedFolder GuardedFolderKind(const std::string& dir) {
    if (dir.empty()) return TGuardedFolder::None;
    // "C:" alone is the drive's current directory to the system, and its root to a reader.
    const std::string resolved = Resolved(dir);
    if (IsVolumeRootForm(resolved) || IsVolumeRootForm(ComparableFolderForm(WithoutDevicePrefix(dir))))
        return TGuardedFolder::VolumeRoot;
    char windows[MAX_PATH + 1] = {};
    const UINT n = GetWindowsDirectoryA(windows, sizeof windows);
    if (n > 0 && n < sizeof windows && Matches(resolved, {std::string(windows, n)}))
        return TGuardedFolder::WindowsFolder;
    if (Matches(resolved, ProgramFilesFolders())) return TGuardedFolder::ProgramFiles;
    std::vector<std::string> profilesRoot;
    AddValue(profilesRoot, HKEY_LOCAL_MACHINE, kProfileList, "ProfilesDirectory");
    if (Matches(resolved, profilesRoot)) return TGuardedFolder::ProfilesFolder;
    std::vector<std::string> profiles = ProfileFolders();
    profiles.push_back(Environment("USERPROFILE"));
    if (Matches(resolved, profiles)) return TGuardedFolder::UserProfile;
    return TGuardedFolder::None;
}

}  // namespace kor
