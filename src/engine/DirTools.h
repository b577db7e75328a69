// Deletion of directory trees and the destination form the archive reader expects. Used by
// the directory skeleton, the removal steps and the program-group operation.
#pragma once

#include <string>
#include <vector>

// The folders no deletion may take, whatever their spelling; every caller of these deletes asks it.
#include "platform/FolderGuard.h"
#include "platform/Messages.h"

namespace kor {

// The directory as the reader's destination: a trailing "\" dropped, except after a drive
// ("C:\" stays, "C:\Dir\" becomes "C:\Dir"); an empty text stays empty.
std::string NormalizeDir(const std::string& dir);

// Deletes the directory with everything in it; true when the directory itself was removed.
// Never follows a junction or symbolic link: the link is removed, its target left alone.
// A file it cannot delete stops it; the reporter, when given, is told of that file.
bool DeleteDirectory(const std::string& directory, TReporter* reporter);
// Deletes what can be deleted of the directory tree, going on past every file or directory that
// cannot be (DeleteDirectory stops at the first file); returns the paths that remain, the
// directory itself last. Links are removed, never followed.
std::vector<std::string> DeleteWhatCanBeDeleted(const std::string& directory);
// Deletes the files of the directory that match the mask (read-only, hidden and system ones
// too); true when every one was deleted. Stops at the first file it cannot delete, reporting it
// to the reporter when one is given.
bool DeleteFiles(const std::string& directory, const std::string& mask, TReporter* reporter);

}  // namespace kor
