// The installation directory's record in the uninstall file and the deletions it allows.
#include "engine/InstallRecord.h"

#include <algorithm>

#include "engine/DirTools.h"
#include "engine/UseCounts.h"
#include "model/InstIDF.h"
#include "shell/SystemKey.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/FileTree.h"
#include "platform/FolderGuard.h"
#include "platform/LogFiles.h"
#include "platform/TextUtil.h"

namespace kor {

namespace {

bool IsDelimiter(char c) { return c == '\\' || c == '/'; }

std::string Join(const std::string& dir, const std::string& name) {
    return (!dir.empty() && IsDelimiter(dir.back()) ? dir : dir + "\\") + name;
}

void AddOnce(std::vector<std::string>& list, const std::string& item) {
    const bool known = std::any_of(list.begin(), list.end(),
                                   [&item](const std::string& other) { return SameNameAsciiCase(other, item); });
    if (!known) list.push_back(item);
}

// Deletes one file, whatever its attributes; true when it is gone (or was never there).
bool DeleteOne(const std::string& path) {
    const std::string local = SystemPath(path);
    if (!FileExists(local)) return true;
    if (DeleteAnyFile(local)) {
        Log(" file " + path + " was deleted");
        return true;
    }
    Log(" file " + path + " was not deleted");
    return false;
}

// A recorded file, deleted only when it is the installation's by the removal's own rule.
void DeleteRecorded(const std::string& path, const std::string& root) {
    if (std::optional<std::string> why = WhyNotInstallationPath(root, path))
        Log(" not deleted (" + *why + "): " + path);
    else
        DeleteOne(path);
}

// Removes the folders when empty, the deepest first; a folder with anything left in it stays.
void RemoveEmptyFolders(std::vector<std::string> folders, const std::string& root) {
    std::stable_sort(folders.begin(), folders.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& folder : folders) {
        if (WhyNotInstallationPath(root, folder)) continue;
        const std::string local = SystemPath(folder);
        if (DirectoryExists(local) && RemoveDirectoryOrLink(local)) Log(" directory " + folder + " was deleted");
    }
}

std::string UninstallFilePath(const std::string& root) { return Join(root, kUninstallFile); }

}  // namespace

TUninstallFileState LoadUninstallFile(const std::string& dir, TIDFTextFile& uninstall) {
    const std::string path = UninstallFilePath(dir);
    if (!FileExists(SystemPath(path))) return TUninstallFileState::Missing;
    bool loaded = false;
    try {
        loaded = uninstall.LoadFromFile(SystemPath(path));
    } catch (const Exception&) {
        loaded = false;
    }
    if (loaded) return TUninstallFileState::Loaded;
    uninstall.ClearParams();
    uninstall.ClearSections();
    Log(" error loading file" + path);
    return TUninstallFileState::Unreadable;
}

void TFolderWatch::Expect(const std::string& path) {
    if (!IsStrictlyInside(path, root_)) return;
    // The folders between the root and the path: every prefix ending before a delimiter.
    for (std::size_t at = path.find_first_of("\\/", root_.size() + 1); at != std::string::npos;
         at = path.find_first_of("\\/", at + 1)) {
        std::string folder = path.substr(0, at);
        if (!IsStrictlyInside(folder, root_) || !seen_.insert(folder).second) continue;
        if (!DirectoryExists(SystemPath(folder))) missing_.push_back(std::move(folder));
    }
}

std::vector<std::string> TFolderWatch::Made() const {
    std::vector<std::string> made;
    for (const std::string& folder : missing_)
        if (DirectoryExists(SystemPath(folder))) made.push_back(folder);
    std::stable_sort(made.begin(), made.end(),
                     [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    return made;
}

std::vector<std::string> OwnFileNames(const std::vector<std::string>& libraries) {
    std::vector<std::string> names = {kUninstallDescription, "EXE\\setup.exe", "EXE\\setup.idf"};
    for (const std::string& library : libraries) AddOnce(names, "EXE\\" + library);
    return names;
}

namespace {

// Moves a file the installation must not take over out of its way, under a name of its own
// beside it; nothing is deleted. False when it could not be moved (the name stays taken).
bool MoveAside(const std::string& path) {
    for (int n = 1; n < 100; ++n) {
        const std::string aside = path + ".unknown" + (n == 1 ? std::string() : std::to_string(n));
        if (FileExists(SystemPath(aside)) || DirectoryExists(SystemPath(aside))) continue;
        if (!RenameWithoutReplacing(SystemPath(path), SystemPath(aside))) break;
        Log(" file " + path + " was moved to " + aside);
        return true;
    }
    Log(" file " + path + " cannot be moved aside");
    return false;
}

}  // namespace

TInstallRecord ClearLeftoverInstallation(const std::string& root, const TRegisteredInstallation& registered,
                                         const std::vector<std::string>& ownNames) {
    TInstallRecord record;
    const bool registeredHere = IsSameFolder(registered.InstallDir, root);
    // The directory is this system's own only where the registry says the installer made it.
    record.ExistedBefore = !registeredHere || registered.ExistedBefore.value_or(true);
    const std::string path = UninstallFilePath(root);
    TIDFTextFile leftover;
    const TUninstallFileState state = LoadUninstallFile(root, leftover);
    if (state != TUninstallFileState::Missing) {
        Log(" earlier uninstall file " + path + " found");
        if (!registeredHere) {
            // Anyone who can write the directory could have put it there, naming other users' files.
            Log(" the registry records no installation of this system in " + root + ": the files " + path +
                " records are left alone");
            MoveAside(path);
        } else if (state == TUninstallFileState::Loaded) {
            for (const std::string& file : RecordedFiles(leftover)) DeleteRecorded(file, root);
            if (std::optional<TInstallRecord> earlier = ReadInstallRecord(leftover)) {
                record.ExistedBefore = earlier->ExistedBefore || registered.ExistedBefore.value_or(false);
                for (const std::string& folder : earlier->Folders)
                    if (IsStrictlyInside(folder, root)) AddOnce(record.Folders, folder);
            }
            // Its counts belong to an installation that is gone: the new one starts its own file.
            DeleteOne(path);
        } else {
            // Unread, it tells nothing of what is whose: it stays, and the extraction says so.
            Log(" the earlier uninstall file " + path + " cannot be read: it stays");
        }
    }
    for (const std::string& name : ownNames) {
        const std::string own = Join(root, name);
        if (name == kUninstallDescription || !FileExists(SystemPath(own))) record.OwnFiles.push_back(own);
    }
    return record;
}

void RemoveRunCreations(const TRunCreations& created, const std::string& root) {
    Log(" taking back what the installation made in " + root);
    if (created.RootMade) {
        // Nothing in a root the run made is anybody else's.
        if (!DeleteDirectory(SystemPath(root), nullptr))
            for (const std::string& path : DeleteWhatCanBeDeleted(root)) Log(" not deleted " + path);
        return;
    }
    for (const std::string& file : created.Files) DeleteRecorded(file, root);
    RemoveEmptyFolders(created.Folders, root);
}

std::vector<std::string> DeleteRecordedInstallation(const std::string& root, const TIDFTextFile& uninstall,
                                                    const TInstallRecord& record) {
    Log(" deleting what the installations recorded in " + root);
    for (const std::string& file : RecordedFiles(uninstall)) DeleteRecorded(file, root);
    DeleteOne(UninstallFilePath(root));
    RemoveEmptyFolders(record.Folders, root);
    std::vector<std::string> kept;
    const std::string local = SystemPath(root);
    if (!DirectoryExists(local)) return kept;
    if (RemoveDirectoryOrLink(local)) {
        Log(" directory " + root + " was deleted");
        return kept;
    }
    for (const TDirEntry& entry : ListDirectory(local)) kept.push_back(Join(root, entry.Name));
    return kept;
}

}  // namespace kor
