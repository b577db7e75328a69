// Start-up's window stage: the backdrop and the wizard, the message loop, and the wizard's
// destruction after the loop (Win32 only).
#pragma once

#include "wizard/InstDlg.h"

namespace kor {

// Creates the backdrop (the main window) and the wizard, runs the message loop until the
// backdrop closes, then destroys the wizard. services go to the wizard.
void RunWindowStage(const TWizardServices& services);

}  // namespace kor
