// Start-up's window stage: the backdrop and the wizard, the message loop, the wait for the
// installation thread and the wizard's destruction after the loop (Win32 only).
#pragma once

#include <functional>

#include "engine/InstThrd.h"
#include "engine/Progress.h"
#include "wizard/InstDlg.h"

namespace kor {

// Creates the backdrop (the main window) and the wizard, runs the message loop until the
// backdrop closes, waits for the installation thread that watch follows (when given), then
// destroys the wizard. The windows read and fill settings; services go to the wizard, their
// reporter to the backdrop too. While the thread runs, a close request to the backdrop or the
// wizard asks the Cancel question instead, and the session's end is refused. A run without a
// person at the screen (settings.Unattended) has no backdrop: the wizard goes through its pages
// unseen, refuses the session's end while the thread runs, and the loop ends with it.
void RunWindowStage(TRunSettings& settings, const TWizardServices& services, TThreadWatch* watch = nullptr);

// The run's windows wired to the installation thread. A person gets the wizard, its questions as
// boxes and the answers kept for /SAVEINF; a run without one gets the answers of the command line
// and the answer file instead, the progress window only (or nothing, settings.ProgressHidden),
// and an exit code that says when a question stopped the run or an answer cancelled it.
// watchProgress, when given, is handed the installation thread's progress record before the
// thread's first step (a test program holds the thread at a chosen report through it).
void RunInstallerWindows(TRunSettings& settings, TReporter& boxes,
                         const std::function<void(TProgress& progress)>& watchProgress = {});

// setup.exe's whole run from its command line: the library search limited to the system, start-up
// with the shipped stages (message boxes, these windows, the system's restart), the exit code.
// watchProgress goes on to RunInstallerWindows (the test build of setup.exe holds the copying).
int RunSetupProgram(const std::function<void(TProgress& progress)>& watchProgress = {});

}  // namespace kor
