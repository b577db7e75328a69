// Entry point of setup.exe.
#include <windows.h>

#include "app/SETUP.h"
#include "app/WindowStage.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    kor::TStartupStages stages;   // the shortcut removal and the restart join as they are built
    stages.RunWindows = [] { kor::RunWindowStage({}); };
    return kor::RunSetup(kor::SplitCommandLine(GetCommandLineA()), stages);
}
