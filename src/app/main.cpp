// Entry point of setup.exe: its whole run (start-up, the windows wired to the installation thread)
// with the exit code returned to whoever started it; see RunSetupProgram.
#include <windows.h>

#include "app/WindowStage.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return kor::RunSetupProgram(); }
