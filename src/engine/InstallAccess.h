// Protected access lists on what an elevated uninstallation or an administrator's console later
// trusts in an installation: SYSTEM and USER (first on the machine's PATH), EXE with the
// installer copy the uninstallation runs, and the records uninst.inf and uninst.idf. The other
// folders keep what they inherit, since the product's own programs may write there (DATA).
#pragma once

#include <string>

namespace kor {

class TIDFTextFile;

// The folders of installDir whose lists are protected, as "\SYSTEM"-style suffixes.
inline constexpr const char* kProtectedFolders[] = {"\\SYSTEM", "\\USER", "\\EXE"};

// Protects SYSTEM, USER and EXE of installDir where the installation wants protected lists;
// each one the system refuses is named in the log with the reason. Nothing else is affected.
void ProtectTrustedFolders(const std::string& installDir);

// Protects folder (a PATH entry of installDir) before it goes on the machine's PATH; false with
// the reason in why when it cannot be protected. True without a change where the installation
// wants no protected lists (the 9x family, Program Files).
bool ProtectPathFolder(const std::string& installDir, const std::string& folder, std::string& why);

// Protects the file path of installDir (the installer copy); a refusal is logged.
void ProtectTrustedFile(const std::string& installDir, const std::string& path);

// Saves a record of installDir (uninst.inf, uninst.idf) at path, with the protected list where
// the installation wants one; a list the system refuses is logged and the save goes on.
bool SaveInstallationRecord(const TIDFTextFile& record, const std::string& path, const std::string& installDir);

}  // namespace kor
