// A folder of the process's own under a temporary folder other users may write to (under
// SYSTEM that is the Windows temporary folder): a new one with a name nobody can guess in
// advance, open only to the current user, the Administrators and SYSTEM, checked to be a plain
// directory and held open so that it cannot be renamed or replaced while it is used (Win32).
#pragma once

#include <string>

#include "platform/FileIO.h"

namespace kor {

class TPrivateFolder {
public:
    // Creates "<parent>\<prefix><random digits>"; another name when that exists (an existing
    // folder is never taken over). Throws EOSError or EInOutError when none can be made, or when
    // what was made is not a plain directory.
    TPrivateFolder(const std::string& parent, const std::string& prefix);
    // Removes the folder with what is in it (see Remove).
    ~TPrivateFolder();
    TPrivateFolder(const TPrivateFolder&) = delete;
    TPrivateFolder& operator=(const TPrivateFolder&) = delete;

    const std::string& Path() const { return path_; }
    // Deletes what is in the folder (a link in it as a link, never what it points to) while the
    // checked handle still holds it, then the folder. True when it is gone; what is still in
    // use stays, with the folder.
    bool Remove();

private:
    std::string path_;
    TFileHandle handle_;  // the checked directory, not shared for deletion or renaming
};

}  // namespace kor
