// The directory skeleton of an installed system, and the engine's view of the tree deleter:
// its messages and log lines.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/DirTools.h"
#include "engine/InstallAccess.h"
#include "engine/InstallRecord.h"
#include "engine/Steps.h"
#include "model/InstIDF.h"
#include "model/LibraryPlaces.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/FileTree.h"
#include "platform/LogFiles.h"
#include "platform/Messages.h"
#include "platform/TextConv.h"

namespace kor {
namespace {

// Error messages from this file are task-modal and show the error icon.
constexpr unsigned kErrorFlags = kMbTaskModal | kMbIconError;
// Folders made under the root in this order, each appended to it as written: root "C:\App" gives
// "C:\App\SYSTEM".
const char* const kSkeleton[] = {"\\SYSTEM", "\\USER", "\\DATA", "\\EXE", "\\SOURCE", "\\SUBSYS"};

bool CreateDirectoryTree(const std::string& dir) { return ForceDirectories(SystemPath(dir)); }

// Rethrows the captured error to sort it by type: a kor Exception logs its own class name, a
// standard one "Exception", anything else "Unknown"; texts go from UTF-8 to ANSI for the log.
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

// The path arrives in ANSI and is converted to UTF-8 for the message.
void ShowDeleteError(TReporter& reporter, const std::string& path) {
    const std::string name = AnsiToUtf8(path);
    reporter.Bilingual("Ошибка удаления файла" + name, "Error deleting file " + name, "Error", kErrorFlags);
}

}  // namespace

// Trace for "C:\": the backslash is popped, leaving "C:", which ends in ':' so the backslash is
// put back.
std::string NormalizeDir(const std::string& dir) {
    std::string result = dir;
    if (!result.empty() && result.back() == '\\') result.pop_back();
    if (!result.empty() && result.back() == ':') result += '\\';
    return result;
}

bool DeleteFiles(const std::string& directory, const std::string& mask, TReporter* reporter) {
    // One listing, then the deletions: the same files as searching again after each deletion,
    // without reading a large directory once per file.
    for (const TDirEntry& entry : ListDirectory(directory, mask)) {
        // A subdirectory that matches the mask is skipped, never entered.
        if (entry.Directory) continue;
        std::string path = directory + PathDelimiter() + entry.Name;
        // The first file that cannot be deleted ends the loop; files already deleted stay deleted.
        if (!DeleteAnyFile(path)) {
            if (reporter) ShowDeleteError(*reporter, path);
            return false;
        }
    }
    return true;
}

std::vector<std::string> DeleteWhatCanBeDeleted(const std::string& directory) {
    std::vector<std::string> remaining;
    // An empty or absent directory yields an empty list: nothing remains.
    if (directory.empty() || !DirectoryExists(SystemPath(directory))) return remaining;
    try {
        remaining = DeleteTree(SystemPath(directory));
    } catch (...) {
        LogError(std::current_exception());
        remaining.push_back(directory);
    }
    return remaining;
}

bool DeleteDirectory(const std::string& directory, TReporter* reporter) {
    // An empty path deletes nothing and counts as not removed.
    if (directory.empty()) {
        Log(" deleting directory ");
        return false;
    }
    // Stays false unless the callback for the requested directory itself reports it removed;
    // nested folders only log.
    bool result = false;
    TTreeDeletion how;
    how.StopAtUndeletableFile = true;
    how.Entering = [](const std::string& dir) { Log(" deleting directory " + dir); };
    if (reporter) how.FileNotDeleted = [reporter](const std::string& path) { ShowDeleteError(*reporter, path); };
    // Captures by reference; it is only called during the DeleteTree call below.
    how.DirectoryDone = [&](const std::string& dir, bool removed) {
        Log(" directory " + dir + (removed ? " was deleted" : " was not deleted"));
        if (dir == directory) result = removed;
    };
    try {
        DeleteTree(directory, how);
    } catch (...) {
        LogError(std::current_exception());
    }
    return result;
}

// Nothing that is there already is deleted: an existing directory and its folders are installed
// into as they are (the directory may be anybody's: a documents folder, a whole drive's
// programs). Only the files an earlier installation's uninstall file there records go first.
TStepResult MAKEDIRSTRUCT(TStepContext& context, const std::string& installDir) {
    Log(" IN funtion MAKEDIRSTRUCT");
    TProgress& progress = context.Progress;
    bool result = true;
    const std::string text =
        CurrentLanguage == 0 ? "Создание структуры каталогов" : "Creation of structure of the directories";
    const std::string root = installDir;
    TRunCreations& created = context.Created;
    // Adds raise to the current position, keeping the extra progress text; false means the user
    // cancelled.
    auto report = [&](std::int32_t raise) {
        TProgressSnapshot now = progress.Snapshot();
        return progress.SetProgress(now.Position + raise, text, now.ProgressExtra);
    };
    auto cannotCreate = [&](const std::string& dir) {
        result = false;
        std::string name = AnsiToUtf8(dir);
        context.Reporter.Bilingual("Не могу создать каталог " + name, "error of creation of the directory " + name, "",
                                   kErrorFlags);
    };

    // A new root adds 20 here, so a fresh run adds 20 + 20 + 6 × 20 = 160 in all, an existing root
    // 140.
    std::int32_t raise = 0;
    if (DirectoryExists(SystemPath(root))) {
        Log(" directory " + root + " exists: installing into it as it is");
        const std::vector<std::string> libraries = context.Settings.SetupDescription
                                                       ? DescribedLibraryFiles(*context.Settings.SetupDescription)
                                                       : std::vector<std::string>();
        context.DirRecord = ClearLeftoverInstallation(root, context.Choices.Registered, OwnFileNames(libraries));
    } else {
        raise = 20;
    }
    if (!report(raise)) return TStepResult::Cancelled;
    // Taken before creation, so RootMade records whether this run made the root and a rollback
    // leaves an existing root alone.
    const bool rootMissing = !DirectoryExists(SystemPath(root));
    if (!CreateDirectoryTree(root)) {
        cannotCreate(root);
    } else {
        created.RootMade = rootMissing;
        Log(" directory " + root + " created");
        if (!report(20)) return TStepResult::Cancelled;
        for (const char* name : kSkeleton) {
            std::string dir = root + name;
            // Only folders this run makes are listed in created.Folders; one that existed is still
            // counted for progress.
            if (!DirectoryExists(SystemPath(dir))) {
                if (!CreateDirectoryTree(dir)) {
                    cannotCreate(dir);
                    // The first folder that cannot be made stops the loop; the later ones are not
                    // tried.
                    break;
                }
                created.Folders.push_back(dir);
            }
            Log(" directory " + root + "was created");
            if (!report(20)) return TStepResult::Cancelled;
        }
    }
    // Before anything is extracted into them: a file planted in between would keep its own list.
    if (result) ProtectTrustedFolders(root);
    // A failure takes back the root and folders this run recorded as made.
    if (!result) RemoveRunCreations(created, root);
    Log(" OUT funtion MAKEDIRSTRUCT");
    return result ? TStepResult::Done : TStepResult::Failed;
}

}  // namespace kor
