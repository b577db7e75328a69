// The process-wide values of a run.
#include "model/RunValues.h"

namespace kor {

// These names start empty; only ResetRunValues gives the three file names their fixed defaults, so
// it must run before anything reads them.
std::string DescriptionFileName;
std::string LicenceFileName;
std::string UninstInfName;
std::string TempDir;
std::string StartDir;
std::unique_ptr<TIDFTextFile> SetupDescription;
bool ContinueMode = false;
bool UninstallRequested = false;
bool RestartRequested = false;
std::string SystemName;
bool InstallTypeCheck = true;
int SetupType = 0;
std::string DestDirSetting;

// Puts every value back to its start: the fixed file names, InstallTypeCheck true, everything else
// empty, false or 0, and the description released.
void ResetRunValues() {
    DescriptionFileName = "setup.idf";
    LicenceFileName = "licence.txt";
    UninstInfName = "uninst.inf";
    TempDir.clear();
    StartDir.clear();
    SetupDescription.reset();
    ContinueMode = false;
    UninstallRequested = false;
    RestartRequested = false;
    SystemName.clear();
    InstallTypeCheck = true;
    SetupType = 0;
    DestDirSetting.clear();
}

}  // namespace kor
