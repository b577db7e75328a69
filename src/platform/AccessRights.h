// The protected access list of what an elevated process later trusts: the folders that go on
// the machine's PATH, the installer copy the uninstallation runs and the uninstall records.
// SYSTEM and Administrators have full control, Users read and execute, nothing is inherited
// from the parent and the owner is Administrators. Win32 only; elsewhere nothing is applied.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kor {

// A folder's list is inherited by everything made in it later; a file's is its own.
enum class TAccessTarget { Folder, File };

// True when the installation in installDir (ANSI bytes) gets protected lists: on the NT
// family, outside the Program Files folders (which protect what lies in them already).
bool WantsProtectedAccess(const std::string& installDir);

// Gives path (ANSI bytes) the protected list and owner; false with the system's reason in
// errorText when the system refuses (a volume without access lists, a run without the rights).
bool ApplyProtectedAccess(const std::string& path, TAccessTarget target, std::string& errorText);

#ifdef _WIN32
// Test seam: while one lives, ApplyProtectedAccess on the creating thread hands each
// descriptor to it instead of the system, and answers as Refuse says (nothing refused by
// default). Wine keeps no file descriptors to read back, so this is where they are seen.
class TScopedAccessSeam {
public:
    struct TApplied {
        std::string Path;
        std::uint32_t Information = 0;          // the SECURITY_INFORMATION flags given
        std::vector<unsigned char> Descriptor;  // self-relative SECURITY_DESCRIPTOR
    };
    explicit TScopedAccessSeam(std::function<bool(const std::string& path)> refuse = {});
    ~TScopedAccessSeam();
    TScopedAccessSeam(const TScopedAccessSeam&) = delete;
    TScopedAccessSeam& operator=(const TScopedAccessSeam&) = delete;

    std::vector<TApplied> Applied;
    std::function<bool(const std::string& path)> Refuse;

private:
    TScopedAccessSeam* previous_;
};
#endif

}  // namespace kor
