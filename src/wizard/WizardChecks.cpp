// The wizard's checks and registry look-ups.
#include "wizard/WizardChecks.h"

#include <windows.h>

#include <utility>

#include "archive/Archives.h"
#include "platform/FileIO.h"
#include "platform/FolderGuard.h"
#include "platform/LogFiles.h"
#include "platform/Handles.h"
#include "platform/Messages.h"
#include "platform/Registry.h"
#include "platform/TextConv.h"
#include "platform/TextUtil.h"
#include "shell/SystemKey.h"

namespace kor {

namespace {

// The key path is used below both HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER.
constexpr char kShellFolders[] = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

bool AskYes(TReporter& reporter, const std::string& russian, const std::string& english, const char* question) {
    // True only when the answer is Yes. The box is task-modal.
    return reporter.Bilingual(russian, english, "", kMbTaskModal | kMbYesNo, question) == kIdYes;
}

// What the folder is, in the words of the refusal (Russian, English).
std::pair<std::string, std::string> GuardedFolderReason(TGuardedFolder kind) {
    switch (kind) {
    case TGuardedFolder::VolumeRoot: return {"является корневым каталогом диска", "is the root of a disk"};
    case TGuardedFolder::WindowsFolder: return {"является каталогом Windows", "is the Windows folder"};
    case TGuardedFolder::ProgramFiles: return {"является каталогом программ", "is a Program Files folder"};
    case TGuardedFolder::ProfilesFolder:
        return {"является каталогом профилей пользователей", "is the folder of the users' profiles"};
    case TGuardedFolder::UserProfile: return {"является профилем пользователя", "is a user's profile folder"};
    case TGuardedFolder::None: break;
    }
    // An empty pair for None; CheckInstallDir never asks for it, because it tests for None first.
    return {};
}

// Says why the folder cannot be the installation folder; the reason in both languages.
void RefuseInstallDir(TReporter& reporter, const std::string& name, const std::pair<std::string, std::string>& reason) {
    // The sentence is "Folder NAME " + reason + " and cannot be…", so each reason must read as a
    // predicate, for example "is the root of a disk".
    reporter.Bilingual(
        "Директория " + name + " " + reason.first + " и не может быть директорией установки. " +
            "Выберите другую директорию",
        "Folder " + name + " " + reason.second + " and cannot be the installation folder. " + "Choose another folder",
        "", kMbTaskModal | kMbIconExclamation);
}

}  // namespace

std::string ExecutableDir() {
    wchar_t path[MAX_PATH + 1] = {};
    // At most MAX_PATH characters are taken, and the returned count n fixes the string's length.
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::string full = Utf8ToAnsi(WideToUtf8(std::wstring(path, n)));
    std::size_t slash = full.rfind('\\');
    // Keeps the trailing backslash, so "C:\Setup\setup.exe" gives "C:\Setup\". A path with no
    // backslash gives an empty string.
    return slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
}

// The checks run in order: the PATH separator, then the guarded folders, then existence. A
// directory that does not exist yet passes without any question.
bool CheckInstallDir(const std::string& dir, bool onlyNewDir, TReporter& reporter) {
    const std::string name = AnsiToUtf8(dir);
    // A semicolon would split the directory in two wherever it is added to a PATH-style list.
    if (HoldsPathListSeparator(dir)) {
        RefuseInstallDir(reporter, name,
                         {"содержит точку с запятой, разделитель каталогов в PATH,",
                          "contains a semicolon, the separator of the folders in the PATH,"});
        return false;
    }
    // An installation deletes and replaces its directory, and its removal deletes it again:
    // a root or a folder of the system or of the users is never one.
    if (const TGuardedFolder kind = GuardedFolderKind(dir); kind != TGuardedFolder::None) {
        RefuseInstallDir(reporter, name, GuardedFolderReason(kind));
        return false;
    }
    if (!DirectoryExists(dir)) return true;
    // When only a new directory is allowed, an existing one is refused outright. Otherwise the
    // person decides.
    if (onlyNewDir) {
        reporter.Bilingual("Директория " + name + " уже существует. Выберите другую директорию",
                           "Folder " + name + " already exists. Choose any folder", "",
                           kMbTaskModal | kMbIconExclamation);
        return false;
    }
    if (!AskYes(reporter, "Директория " + name + " уже существует.\r\n Продолжить?",
                "Directory " + name + " exists.\r\n Continue?", question::kExistingDirectory))
        return false;
    return true;
}

std::string DriveOf(const std::string& path) {
    // "C:\dir" gives "C:". A relative path or any other form gives an empty string.
    if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        // \\server\share: up to the backslash after the share name.
        std::size_t server = path.find('\\', 2);
        if (server == std::string::npos) return path;
        std::size_t share = path.find('\\', server + 1);
        // "\\srv\share\dir" gives "\\srv\share". "\\srv" and "\\srv\share" come back whole.
        return share == std::string::npos ? path : path.substr(0, share);
    }
    return {};
}

// Returns free space in KiB, rounded half to even, and 0 when the query fails. For example, 1000
// free clusters × 8 sectors × 512 bytes = 4,096,000 bytes, which gives 4000.
std::int64_t FreeSpaceK(const std::string& path) {
    const std::string root = IncludeTrailingBackslash(path);
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    // Early 9x systems lack the extended call.
    if (GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS &&
        (version.dwBuildNumber & 0xFFFF) <= 1000) {
        DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
        if (!GetDiskFreeSpaceA(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters)) return 0;
        std::int64_t bytes = std::int64_t(freeClusters) * sectorsPerCluster * bytesPerSector;
        return RoundHalfToEven(bytes, 1024);
    }
    ULARGE_INTEGER available{}, total{}, totalFree{};
    if (!GetDiskFreeSpaceExA(root.c_str(), &available, &total, &totalFree)) return 0;
    // Uses the volume's total free bytes rather than the part available to the caller.
    return RoundHalfToEven(static_cast<std::int64_t>(totalFree.QuadPart), 1024);
}

// Each out-parameter changes only when its value is present, and the path loses a trailing
// backslash. The result reports whether the subsystems key exists, whether or not the system key
// opened.
bool ReadRegistrySettings(std::string& installDir, std::string& programGroup, std::string& destDir) {
    Log(" search of settings KOR in the registry");
    TRegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kSystemKey)) {
        Log(" read of settings from the registry");
        if (auto path = key.ReadString(kPathValue)) installDir = WithoutTrailingBackslash(*path);
        if (auto group = key.ReadString(kProgramGroupValue)) programGroup = *group;
        if (auto saved = key.ReadString(kDestDirValue)) destDir = *saved;
    }
    return RegistryKeyExists(HKEY_LOCAL_MACHINE, kSubSystemsKey);
}

std::vector<std::string> ReadInstalledList() {
    std::vector<std::string> names;
    TRegKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, kSubSystemsKey)) return names;
    // Enumeration stops at the first call that does not succeed, including the end of the values.
    for (DWORD index = 0;; ++index) {
        // 16384 characters holds the registry's longest value name and its null.
        char name[16384];
        DWORD length = sizeof name;
        LONG result = RegEnumValueA(key.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS || result != ERROR_SUCCESS) break;
        // length comes back without the null, so each name is copied exactly.
        names.emplace_back(name, length);
    }
    return names;
}

// The machine-wide "Common Programs" folder is preferred, then the user's "Programs". The result
// is empty when neither can be read.
std::optional<std::string> ProgramsFolder() {
    TRegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kShellFolders))
        if (auto folder = key.ReadString("Common Programs")) return folder;
    if (key.Open(HKEY_CURRENT_USER, kShellFolders))
        if (auto folder = key.ReadString("Programs")) return folder;
    return std::nullopt;
}

// Appends folder names of path that are not already in list. The match ignores ASCII case and
// whatever TrimControl removes, so with "Tools" already listed, "TOOLS" is skipped. New names keep
// their own spelling.
void AddSubfolders(std::vector<std::string>& list, const std::string& path) {
    WIN32_FIND_DATAA found{};
    TFindHandle find(FindFirstFileA((IncludeTrailingBackslash(path) + "*.*").c_str(), &found));
    if (!find) return;
    do {
        const std::string name = found.cFileName;
        // Folders that are also read-only, hidden, system or archived are left out.
        if (found.dwFileAttributes != FILE_ATTRIBUTE_DIRECTORY || name == "." || name == "..") continue;
        const std::string key = UpperAscii(TrimControl(name));
        bool known = false;
        for (const std::string& item : list)
            if (UpperAscii(TrimControl(item)) == key) known = true;
        if (!known) list.push_back(name);
    } while (FindNextFileA(find.Get(), &found));
}

}  // namespace kor
