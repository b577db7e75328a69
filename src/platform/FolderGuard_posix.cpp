// The POSIX side of recognising guarded folders: only roots, "/" and a drive's or share's
// spelling, are known here (the native build has no Windows folders to protect).
#include <filesystem>
#include <system_error>

#include "platform/FolderGuard.h"

namespace kor {

TGuardedFolder GuardedFolderKind(const std::string& dir) {
    if (dir.empty()) return TGuardedFolder::None;
    if (IsVolumeRootForm(ComparableFolderForm(dir))) return TGuardedFolder::VolumeRoot;
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(dir, error).lexically_normal();
    return !error && full == full.root_path() ? TGuardedFolder::VolumeRoot : TGuardedFolder::None;
}

bool LiesInProgramFiles(const std::string&) { return false; }

}  // namespace kor
