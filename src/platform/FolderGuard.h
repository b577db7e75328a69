// Folders no installation may take as its own and no removal may delete: a drive or share
// root, the Windows folder, the Program Files folders, the profiles folder and each user's
// profile. They are recognised by what a spelling resolves to, not by how it is written
// ("C:\.", "\\?\C:\", "C:\PROGRA~1" are all roots or system folders).
#pragma once

#include <string>
#include <string_view>

namespace kor {

enum class TGuardedFolder { None, VolumeRoot, WindowsFolder, ProgramFiles, ProfilesFolder, UserProfile };

// The form two spellings of one folder share once the system has resolved them: no "\\?\" or
// "\\.\" prefix ("\\?\UNC\" becomes "\\"), "/" read as "\", "." and ".." components resolved,
// each component without the trailing dots and blanks Windows drops, no trailing "\", ASCII
// letters upper case. Portable: the system's own resolving comes first under Windows.
std::string ComparableFolderForm(std::string_view path);
// True when the two spellings name one folder once each is made a full path and compared in the
// comparable form; never when either is empty.
bool IsSameFolder(const std::string& a, const std::string& b);
// A drive ("C:") or a share ("\\SERVER\SHARE", "\\SERVER") in the comparable form.
bool IsVolumeRootForm(const std::string& comparable);

// What the directory (ANSI bytes) is among the guarded folders, once resolved to its long full
// path; None for any other folder. Natively only roots are known.
TGuardedFolder GuardedFolderKind(const std::string& dir);

// True when dir (ANSI bytes), resolved, lies strictly inside one of the Program Files folders
// (the native and the 32-bit one). Never natively.
bool LiesInProgramFiles(const std::string& dir);

}  // namespace kor
