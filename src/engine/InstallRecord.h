// What an installation owes a directory that was there before it: the record kept beside the
// archives' sections of the uninstall file (that the directory existed, the folders and files the
// installations made in it), and the deletions that follow from it: the leftover of an earlier
// installation cleared before a first installation, what a failed first installation made, and
// the uninstallation of a directory that is not the installer's own. Portable, so the bookkeeping
// is tested natively as well as under Windows.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kor {

class TIDFTextFile;

// The record's section in the uninstall file. "<" and ">" cannot stand in a file name, so no
// archive's section is ever called so; every reader that looks sections up by archive name
// passes it over, and one that loads and saves the file keeps it as it is.
extern const char kInstallRecordSection[];

struct TInstallRecord {
    bool ExistedBefore = false;
    // Folders the installations made inside the directory, in the order made.
    std::vector<std::string> Folders;
    // Files of the installer's own (not an archive's) it writes there where none was before.
    std::vector<std::string> OwnFiles;
};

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

// The record of the uninstall file; none in a file written without one (by an installation
// that made its directory, or by an earlier version of the installer).
std::optional<TInstallRecord> ReadInstallRecord(const TIDFTextFile& uninstall);
// Writes the record's section, replacing an earlier one; the archives' sections are untouched.
void WriteInstallRecord(TIDFTextFile& uninstall, const TInstallRecord& record);

// True when path names something below dir: never dir itself, a path elsewhere, or one that
// climbs out through "..". Either delimiter counts; letters compare without regard to case.
bool IsStrictlyInside(const std::string& path, const std::string& dir);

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
    std::vector<std::string> missing_;
};

// Before a first installation into the existing root: deletes the files an earlier
// installation's uninstall file there records (only those strictly inside the root) and the
// file itself, and returns the record the new installation starts from (the directory existed;
// the folders the earlier one made are carried over). Every deletion is logged.
TInstallRecord ClearLeftoverInstallation(const std::string& root);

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
