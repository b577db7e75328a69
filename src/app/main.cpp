// Entry point of setup.exe: start-up with its stages; the windows wired to the installation
// thread (see RunInstallerWindows); the run's exit code returned to whoever started it.
#include <windows.h>

#include "app/SETUP.h"
#include "app/WindowStage.h"
#include "engine/Restart.h"
#include "platform/SystemLibraries.h"
#include "wizard/BoxReporter.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    kor::LimitLibrarySearchToSystem();
    // A person's messages are message boxes owned by the application window.
    kor::TBoxReporter boxes;
    kor::TStartupStages stages;
    stages.Reporter = &boxes;
    stages.RemoveContinuationShortcut = kor::RemoveContinuationShortcut;
    stages.RunWindows = [&boxes](kor::TRunSettings& settings) { kor::RunInstallerWindows(settings, boxes); };
    stages.RestartWindows = [] { kor::RestartWindows(kor::SystemExitWindows); };
    return kor::RunSetup(kor::SplitCommandLine(GetCommandLineA()), stages);
}
