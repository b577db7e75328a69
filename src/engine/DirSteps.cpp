// The directory skeleton of an installed system, and the deletion of directory trees.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/DirTools.h"
#include "engine/InstallRecord.h"
#include "engine/Steps.h"
#include "archive/ZipNames.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/LogFiles.h"
#include "platform/Messages.h"
#include "platform/TextConv.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/Handles.h"
#else
#include <filesystem>
#include <system_error>
#endif

namespace kor {
namespace {

constexpr unsigned kErrorFlags = kMbTaskModal | kMbIconError;
const char* const kSkeleton[] = {"\\SYSTEM", "\\USER", "\\DATA", "\\EXE", "\\SOURCE", "\\SUBSYS"};

struct TDirEntry {
    std::string Name;
    bool Directory = false;
    bool Link = false;    // a junction or symbolic link: never descended into
    bool System = false;  // a directory with the system attribute is left, as the mask leaves it
};

std::string Join(const std::string& dir, const std::string& name) { return dir + PathDelimiter() + name; }

#ifdef _WIN32

constexpr DWORD kLinkAttribute = FILE_ATTRIBUTE_REPARSE_POINT;

bool IsLink(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & kLinkAttribute);
}

// Every entry but "." and "..", in the order the system lists them.
std::vector<TDirEntry> ListEntries(const std::string& dir, const std::string& mask) {
    std::vector<TDirEntry> entries;
    WIN32_FIND_DATAA data;
    TFindHandle find(FindFirstFileA(Join(dir, mask).c_str(), &data));
    if (!find) return entries;
    do {
        std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        entries.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                           (data.dwFileAttributes & kLinkAttribute) != 0,
                           (data.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) != 0});
    } while (FindNextFileA(find.Get(), &data));
    return entries;
}

bool DeleteOneFile(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesA(path.c_str(),
                           attributes & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    return DeleteFileA(path.c_str()) != 0;
}

// One level; for a link, the link itself.
bool RemoveOneDirectory(const std::string& path) { return RemoveDirectoryA(path.c_str()) != 0; }

#else

namespace fs = std::filesystem;

bool IsLink(const std::string& path) {
    std::error_code error;
    return fs::is_symlink(fs::symlink_status(path, error));
}

std::vector<TDirEntry> ListEntries(const std::string& dir, const std::string& mask) {
    std::vector<TDirEntry> entries;
    std::error_code error;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (!MatchesMask(LowerAscii(name), LowerAscii(mask))) continue;
        fs::file_status status = it->symlink_status(error);
        bool link = fs::is_symlink(status);
        bool directory = link ? fs::is_directory(it->status(error)) : fs::is_directory(status);
        entries.push_back({name, directory, link, false});
    }
    return entries;
}

bool DeleteOneFile(const std::string& path) { return RemoveFile(path); }

bool RemoveOneDirectory(const std::string& path) {
    std::error_code error;
    return IsLink(path) ? fs::remove(path, error) : ::rmdir(path.c_str()) == 0;
}

#endif

bool CreateDirectoryTree(const std::string& dir) { return ForceDirectories(SystemPath(dir)); }

void LogError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        Log(" " + std::string(e.ClassName()) + " : " + Utf8ToAnsi(e.Message()));
    } catch (const std::exception& e) {
        Log(" Exception : " + Utf8ToAnsi(e.what()));
    } catch (...) {
        Log(" Unknown : unknown error");
    }
}

}  // namespace

std::string NormalizeDir(const std::string& dir) {
    std::string result = dir;
    if (!result.empty() && result.back() == '\\') result.pop_back();
    if (!result.empty() && result.back() == ':') result += '\\';
    return result;
}

bool DeleteFiles(const std::string& directory, const std::string& mask, bool showErrors) {
    // One listing, then the deletions: the same files as searching again after each deletion,
    // without reading a large directory once per file.
    for (const TDirEntry& entry : ListEntries(directory, mask)) {
        if (entry.Directory) continue;
        std::string path = Join(directory, entry.Name);
        if (!DeleteOneFile(path)) {
            if (showErrors) {
                std::string name = AnsiToUtf8(path);
                ShowBilingualMessage("Ошибка удаления файла" + name, "Error deleting file " + name, "Error",
                                     kErrorFlags);
            }
            return false;
        }
    }
    return true;
}

namespace {

void DeleteRemaining(const std::string& directory, std::vector<std::string>& remaining) {
    if (!IsLink(directory)) {
        for (const TDirEntry& entry : ListEntries(directory, "*.*")) {
            const std::string path = Join(directory, entry.Name);
            if (entry.Directory && entry.System && !entry.Link)
                remaining.push_back(path);  // left alone, as DeleteDirectory leaves it
            else if (entry.Directory && !entry.Link)
                DeleteRemaining(path, remaining);
            else if (!(entry.Link ? RemoveOneDirectory(path) : DeleteOneFile(path)))
                remaining.push_back(path);
        }
    }
    if (!RemoveOneDirectory(directory)) remaining.push_back(directory);
}

}  // namespace

std::vector<std::string> DeleteWhatCanBeDeleted(const std::string& directory) {
    std::vector<std::string> remaining;
    if (directory.empty() || !DirectoryExists(SystemPath(directory))) return remaining;
    try {
        DeleteRemaining(SystemPath(directory), remaining);
    } catch (...) {
        LogError(std::current_exception());
        remaining.push_back(directory);
    }
    return remaining;
}

bool DeleteDirectory(const std::string& directory, bool showErrors) {
    bool result = false;
    Log(" deleting directory " + directory);
    if (directory.empty()) return false;
    try {
        // A link is removed as it stands; what it points to is not this tree's.
        if (!IsLink(directory)) {
            DeleteFiles(directory, "*.*", showErrors);
            std::vector<TDirEntry> entries = ListEntries(directory, "*.*");
            for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
                if (!it->Directory || it->System) continue;
                std::string path = Join(directory, it->Name);
                if (it->Link) {
                    if (RemoveOneDirectory(path))
                        Log(" directory " + path + " was deleted");
                    else
                        Log(" directory " + path + " was not deleted");
                } else {
                    DeleteDirectory(path, showErrors);
                }
            }
        }
        if (RemoveOneDirectory(directory)) {
            Log(" directory " + directory + " was deleted");
            result = true;
        } else {
            Log(" directory " + directory + " was not deleted");
        }
    } catch (...) {
        LogError(std::current_exception());
    }
    return result;
}

// Nothing that is there already is deleted: an existing directory and its folders are installed
// into as they are (the directory may be anybody's: a documents folder, a whole drive's
// programs). Only the files an earlier installation's uninstall file there records go first.
bool MAKEDIRSTRUCT(TStepContext& context, const std::string& installDir) {
    Log(" IN funtion MAKEDIRSTRUCT");
    TProgress& progress = context.Progress;
    bool result = true;
    const std::string text =
        CurrentLanguage == 0 ? "Создание структуры каталогов" : "Creation of structure of the directories";
    const std::string root = installDir;
    TRunCreations& created = context.Created;
    auto report = [&](std::int32_t raise) {
        TProgressSnapshot now = progress.Snapshot();
        return progress.SetProgress(now.Position + raise, text, now.ProgressExtra);
    };
    auto cannotCreate = [&](const std::string& dir) {
        result = false;
        std::string name = AnsiToUtf8(dir);
        ShowBilingualMessage("Не могу создать каталог " + name, "error of creation of the directory " + name,
                             MessageCaption, kErrorFlags);
    };

    std::int32_t raise = 0;
    if (DirectoryExists(SystemPath(root))) {
        Log(" directory " + root + " exists: installing into it as it is");
        context.DirRecord = ClearLeftoverInstallation(root);
    } else {
        raise = 20;
    }
    if (!report(raise)) return true;
    const bool rootMissing = !DirectoryExists(SystemPath(root));
    if (!CreateDirectoryTree(root)) {
        cannotCreate(root);
    } else {
        created.RootMade = rootMissing;
        Log(" directory " + root + " created");
        if (!report(20)) return true;
        for (const char* name : kSkeleton) {
            std::string dir = root + name;
            if (!DirectoryExists(SystemPath(dir))) {
                if (!CreateDirectoryTree(dir)) {
                    cannotCreate(dir);
                    break;
                }
                created.Folders.push_back(dir);
            }
            Log(" directory " + root + "was created");
            if (!report(20)) return true;
        }
    }
    if (!result) RemoveRunCreations(created, root);
    Log(" OUT funtion MAKEDIRSTRUCT");
    return result;
}

}  // namespace kor
