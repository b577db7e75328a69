// Protected access lists on the trusted parts of an installation, and the log lines that name
// what stayed unprotected.
#include "engine/InstallAccess.h"

#include "model/InstIDF.h"
#include "platform/AccessRights.h"
#include "platform/FileIO.h"
#include "platform/LogFiles.h"

namespace kor {

namespace {

void LogRefusal(const std::string& path, const std::string& why) {
    Log(" access list of " + path + " not protected: " + why);
}

}  // namespace

// Each folder is installDir plus a suffix, for example "C:\App" + "\SYSTEM". A refusal is logged
// and the remaining folders are still tried.
void ProtectTrustedFolders(const std::string& installDir) {
    if (!WantsProtectedAccess(installDir)) return;
    for (const char* name : kProtectedFolders) {
        const std::string folder = installDir + name;
        std::string why;
        if (!ApplyProtectedAccess(SystemPath(folder), TAccessTarget::Folder, why)) LogRefusal(folder, why);
    }
}

// Unlike the other calls, this one returns the refusal to the caller instead of logging it.
bool ProtectPathFolder(const std::string& installDir, const std::string& folder, std::string& why) {
    if (!WantsProtectedAccess(installDir)) return true;
    return ApplyProtectedAccess(SystemPath(folder), TAccessTarget::Folder, why);
}

void ProtectTrustedFile(const std::string& installDir, const std::string& path) {
    if (!WantsProtectedAccess(installDir)) return;
    std::string why;
    if (!ApplyProtectedAccess(SystemPath(path), TAccessTarget::File, why)) LogRefusal(path, why);
}

// A failed save returns false without logging. A refused protection alone is logged and still
// returns true.
bool SaveInstallationRecord(const TIDFTextFile& record, const std::string& path, const std::string& installDir) {
    TSaveAccess access;
    access.Protect = WantsProtectedAccess(installDir);
    if (!record.SaveToFile(SystemPath(path), &access)) return false;
    if (!access.ProtectionError.empty()) LogRefusal(path, access.ProtectionError);
    return true;
}

}  // namespace kor
