// The mode procedures of the installation thread: a first installation and its second half,
// the addition and removal of subsystems, the framing of the libraries' run with its
// follow-ups, and the outcome the wizard shows. Each runs on the installation thread and stops
// at the first step that fails.
#pragma once

#include "engine/StepContext.h"
#include "model/LibraryMode.h"

namespace kor {

void INSTALL(TStepContext& context);
void INSTALLCONTINUE(TStepContext& context);
bool AddDeleteComponents(TStepContext& context);
[[nodiscard]] bool ADDCOMP(TStepContext& context);
// Install runs the libraries of InstallTree, Removal those of RemoveTree.
[[nodiscard]] bool PROCDLLS(TStepContext& context, TLibraryMode mode);
void RollbackInstall(TStepContext& context);
void ReportResult(TStepContext& context);
// Runs the procedure of the wizard's ActionMode (INSTALL, INSTALLCONTINUE after a restart,
// AddDeleteComponents or UNINSTALL).
void DispatchActionMode(TStepContext& context);

}  // namespace kor
