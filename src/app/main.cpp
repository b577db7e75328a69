// Entry point of setup.exe.
#include <windows.h>

#include "app/SETUP.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    kor::TStartupStages stages;   // the windows and the restart join as they are built
    stages.RemoveContinuationShortcut = kor::RemoveContinuationShortcut;
    return kor::RunSetup(kor::SplitCommandLine(GetCommandLineA()), stages);
}
