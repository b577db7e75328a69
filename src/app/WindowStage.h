// Start-up's window stage: the backdrop and the wizard, the message loop, the wait for the
// installation thread and the wizard's destruction after the loop (Win32 only).
#pragma once

#include "engine/InstThrd.h"
#include "wizard/InstDlg.h"

namespace kor {

// Creates the backdrop (the main window) and the wizard, runs the message loop until the
// backdrop closes, waits for the installation thread that watch follows (when given), then
// destroys the wizard. services go to the wizard, their reporter to the backdrop too. While the thread runs, a close
// request to the backdrop or the wizard asks the Cancel question instead, and the session's end is refused.
void RunWindowStage(const TWizardServices& services, TThreadWatch* watch = nullptr);

}  // namespace kor
