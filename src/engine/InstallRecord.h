// What an installation owes a directory that was there before it, by the record its uninstall
// file keeps (model/UninstallRecord.h): the leftover of an earlier installation cleared before a
// first installation, what a failed first installation made, and the uninstallation of a
// directory that is not the installer's own. Portable, so it is tested natively as well as under
// Windows.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/InstallChoices.h"
#include "model/UninstallRecord.h"

namespace kor {

class TIDFTextFile;

// What one run of a first installation made, for taking back exactly that when the run fails.
struct TRunCreations {
    bool RootMade = false;
    std::vector<std::string> Folders;  // in the order made
    std::vector<std::string> Files;    // written by the extraction
};

enum class TUninstallFileState { Missing, Loaded, Unreadable };
// Loads the uninstall file of the directory; Unreadable when it exists but cannot be read or is
// no uninstall file (uninstall is then left empty).
TUninstallFileState LoadUninstallFile(const std::string& dir, TIDFTextFile& uninstall);

// The folders inside a root that extracting files would make: noted before the extraction,
// those that exist after it are the ones it made.
class TFolderWatch {
public:
    explicit TFolderWatch(std::string root) : root_(std::move(root)) {}
    // Notes the missing folders between the root and the file (a path ending in a delimiter
    // names a folder, which is noted too).
    void Expect(const std::string& path);
    // The noted folders that exist now, parents before children.
    std::vector<std::string> Made() const;

private:
    std::string root_;
    std::set<std::string> seen_;  // every folder looked at, so each is asked about once
    std::vector<std::string> missing_;
};

// Before a first installation into the existing root: where the registry's record of an earlier
// installation of this system names the root, deletes the files the earlier installation's
// uninstall file there records (only those strictly inside the root) and the file itself, and
// carries its record over (whether the directory was there before it, the folders it made).
// An uninstall file the registry does not vouch for may be anybody's (a shared folder's, planted):
// its files stay and the file is moved aside under a new name, so the new installation starts a
// file of its own. ownNames are the installer's own files (relative to the root) it will write
// there; those not there yet are recorded as the installation's. Every deletion is logged.
TInstallRecord ClearLeftoverInstallation(const std::string& root, const TRegisteredInstallation& registered,
                                         const std::vector<std::string>& ownNames);
// The installer's own files written into an installation beside the archives' members, relative
// to it: the uninstall description, the installer copy with its description, and each library
// the product's description names, kept beside the copy.
std::vector<std::string> OwnFileNames(const std::vector<std::string>& libraries);

// Takes back what a failed run of a first installation made: the files it wrote, the folders it
// made when they are empty, and the root with everything in it only when the run made it.
void RemoveRunCreations(const TRunCreations& created, const std::string& root);

// The uninstallation of a root that existed before the first installation: deletes every file
// the uninstall file records, the record's own files, the uninstall file, then the recorded
// folders and the root when each is empty. Returns what stays of the root (its entries, the
// user's own), to be logged; empty when the root is gone.
std::vector<std::string> DeleteRecordedInstallation(const std::string& root, const TIDFTextFile& uninstall,
                                                    const TInstallRecord& record);

}  // namespace kor
