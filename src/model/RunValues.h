// The process-wide values of a run: set by start-up and the wizard, read by the engine and
// the windows. They live below every layer that reads them.
#pragma once

#include <memory>
#include <string>

#include "model/InstIDF.h"

namespace kor {

// Set by start-up.
extern std::string DescriptionFileName;  // "setup.idf", or the state file of a continuation
extern std::string LicenceFileName;      // "licence.txt"
extern std::string UninstInfName;        // "uninst.inf"
extern std::string TempDir;              // the Windows temporary directory; holds the log
extern std::string StartDir;             // the current directory at start
extern std::unique_ptr<TIDFTextFile> SetupDescription;
extern bool ContinueMode;        // the command line carried a state file
extern bool UninstallRequested;  // the command line was UNINSTALL
extern bool RestartRequested;    // set by the engine: restart Windows at the end
extern std::string SystemName;   // "System name" of section "Params"

// Set by the wizard from the description and the registry.
extern bool InstallTypeCheck;       // false when "Install type" is "0"
extern int SetupType;               // 1: an installed system is installed anew
extern std::string DestDirSetting;  // "DestDir" of the system's registry key

// Gives every value its initial state (start-up does this first; tests between runs).
void ResetRunValues();

}  // namespace kor
