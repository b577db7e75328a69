// What the wizard hands to the installation thread, and what the thread gives back. The
// wizard owns this record (it is part of TfmInstDlg); the thread reads the choices and writes
// Succeeded. In continuation mode the thread fills the choices itself from the saved state.
#pragma once

#include <optional>
#include <string>

#include "model/SysTree.h"

namespace kor {

enum TActionMode : int { amInstall = 0, amAddRemove = 1, amUninstall = 2 };

// What the system's registry key said of an earlier installation when the run began: the
// directory and program group it records and whether that directory was there before the
// installer (nothing when the key does not say). A directory's leftover uninst.inf is trusted
// only where this names it.
struct TRegisteredInstallation {
    std::string InstallDir;
    std::string ProgramGroup;
    std::optional<bool> ExistedBefore;
};

struct TInstallChoices {
    TActionMode ActionMode = amInstall;
    std::string InstallDir;  // without a trailing backslash
    std::string ProgramGroup;
    int InstallLevel = 1;  // 1 default parameters, 2 detailed
    TRegisteredInstallation Registered;
    // Work trees: an unmarked node is one still to be processed.
    TSysTree InstallTree;
    TSysTree RemoveTree;
    // The outcome, written by the thread's ReportResult.
    bool Succeeded = false;
    bool Cancelled = false;  // not succeeded because the run was cancelled (a person or an answer)
};

}  // namespace kor
