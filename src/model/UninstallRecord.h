// What the uninstall file records beside its archives' sections: whether the installation
// directory was there before the first installation, and the folders and files the
// installations made in it. Read by the engine (what an uninstallation may delete) and by the
// checker (what a first installation would remove beforehand).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kor {

class TIDFTextFile;

// The record's section. "<" and ">" cannot stand in a file name, so no archive's section is
// ever called so: every reader that looks sections up by archive name passes it over, and one
// that loads and saves the file keeps it as it is.
extern const char kInstallRecordSection[];

struct TInstallRecord {
    bool ExistedBefore = false;
    // Folders the installations made inside the directory, in the order made.
    std::vector<std::string> Folders;
    // Files of the installer's own (not an archive's) it writes there where none was before.
    std::vector<std::string> OwnFiles;
};

// The record of the uninstall file; none in a file written without one (by an installation
// that made its directory, or by an earlier version of the installer).
std::optional<TInstallRecord> ReadInstallRecord(const TIDFTextFile& uninstall);
// Writes the record's section, replacing an earlier one; the archives' sections are untouched.
void WriteInstallRecord(TIDFTextFile& uninstall, const TInstallRecord& record);

// The digests (SHA-256, hexadecimal) of the files a first installation was made from: each
// archive of the description and the registry file, by file name as the description names them,
// in a section of their own. A later run takes an archive or file only when it still has its
// digest. None in a file written by an older installer.
extern const char kSourcesSection[];
using TSourceDigests = std::map<std::string, std::string>;
TSourceDigests ReadSourceDigests(const TIDFTextFile& uninstall);
// Writes the section, replacing an earlier one.
void WriteSourceDigests(TIDFTextFile& uninstall, const TSourceDigests& digests);
// True for a section that records an archive: the installer's own sections are named in "<>",
// which no file name holds.
bool IsArchiveSection(std::string_view name);

// Every file the uninstall file records: each archive section's files, then the record's own
// files, as recorded (where they lie is the caller's to check).
std::vector<std::string> RecordedFiles(const TIDFTextFile& uninstall);

// True when path names something below dir: never dir itself, a path elsewhere, or one that
// climbs out through "..". Either delimiter counts; letters compare without regard to case.
bool IsStrictlyInside(const std::string& path, const std::string& dir);

}  // namespace kor
