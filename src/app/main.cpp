// Entry point of setup.exe.
#include <windows.h>

#include "app/SETUP.h"
#include "app/WindowStage.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    kor::TStartupStages stages;   // the restart joins as it is built
    stages.RemoveContinuationShortcut = kor::RemoveContinuationShortcut;
    stages.RunWindows = [] { kor::RunWindowStage({}); };
    return kor::RunSetup(kor::SplitCommandLine(GetCommandLineA()), stages);
}
