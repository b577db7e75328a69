// The rules the wizard applies to the directory and program group a user chooses, and the
// defaults it starts from. Portable, so the checker's installation plan applies the same ones.
#pragma once

#include <string>

namespace kor {

// What the wizard offers when the description's "Params" name no directory or group.
inline constexpr char kDefaultInstallDir[] = "C:\\Korvelane";
inline constexpr char kDefaultProgramGroup[] = "Korvelane";

// One trailing backslash removed.
std::string WithoutTrailingBackslash(const std::string& path);
// "C:", "C:\" as written; the roots themselves are recognised by GuardedFolderKind.
bool LooksLikeDriveRoot(const std::string& dir);
// Begins with a drive letter and a colon (followed by nothing or a backslash) or with two
// backslashes: a directory later steps can delete without depending on a current directory.
bool IsRootedDirectory(const std::string& dir);
// Holds ";", which separates the entries of the PATH: the installation's folders put on the
// machine's PATH would be split into pieces its removal never finds, so the wizard, the
// switches, the answer file and the plan refuse such an installation directory.
bool HoldsPathListSeparator(const std::string& dir);
// A program group name the shortcut steps can delete safely: not blank, and no part of it
// (between backslashes) empty, blank, only dots, or holding a colon or a slash.
bool IsAcceptableGroupName(const std::string& name);

}  // namespace kor
