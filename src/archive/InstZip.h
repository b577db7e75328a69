// The installer's use of the ZIP reader: the settings every extraction of a subsystem's
// archive runs with. The checker, the tests and the fuzzer apply the same function, so they
// exercise the reader exactly as an installation does.
#pragma once

#include <string>

#include "archive/ZipReader.h"

namespace kor {

// Extract everything, recreate the members' directories under destDir, replace existing
// files, keep the stored attributes, and treat an archive without an end record as damaged
// (scanning its local headers) rather than as one part of a multi-part set.
void ApplyInstallerSettings(TZipReader& reader, const std::string& destDir);

}  // namespace kor
