// The wizard's checks and look-ups that are not about its controls: the installation
// directory's questions, the disk space, the names that later steps delete, the system's
// registry settings and installed list, and the program folders of the Start menu.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/ChoiceRules.h"
#include "platform/Messages.h"

namespace kor {

// The directory of the running program with a trailing backslash (ANSI bytes).
std::string ExecutableDir();

// Whether the wizard may install into dir: refuses, saying why, a directory holding ";"
// (HoldsPathListSeparator), a root or a folder of the system or of the users
// (GuardedFolderKind), asks the user about an existing directory, and
// refuses an existing directory when onlyNewDir. The refusals and the question go to reporter.
bool CheckInstallDir(const std::string& dir, bool onlyNewDir, TReporter& reporter);

// The drive part of a path: "C:" or "\\server\share"; empty when it has none.
std::string DriveOf(const std::string& path);
// Free space of the disk holding path, in K rounded to the nearest (halves to even); 0 when
// the system cannot tell.
std::int64_t FreeSpaceK(const std::string& path);

// Reads "Path", "Program Group" and "DestDir" of the system's key where they exist (the first
// two into the arguments, the last into DestDirSetting); true when the system is installed.
bool ReadRegistrySettings(std::string& installDir, std::string& programGroup, std::string& destDir);
// The short names recorded as installed; empty when nothing is.
std::vector<std::string> ReadInstalledList();

// The all-users Programs folder of the Start menu, else the current user's; none when neither
// is recorded.
std::optional<std::string> ProgramsFolder();
// Appends the plain subfolders of path (attribute exactly "directory") that the list does not
// hold yet (compared trimmed and upper-cased).
void AddSubfolders(std::vector<std::string>& list, const std::string& path);

}  // namespace kor
