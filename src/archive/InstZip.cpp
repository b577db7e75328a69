// The installer's reader settings.
#include "archive/InstZip.h"

namespace kor {

void ApplyInstallerSettings(TZipReader& reader, const std::string& destDir) {
    reader.SetDestDir(destDir);
    reader.RecreateDirs = true;
    reader.OverwriteMode = TOverwriteMode::Always;
    reader.FilesList.push_back("*.*");
    reader.DoAll = true;
    reader.IncompleteZipMode = TIncompleteZipMode::izAssumeBad;
    reader.RetainAttributes = true;
}

}  // namespace kor
