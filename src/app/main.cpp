// Entry point of setup.exe: start-up with its stages, the wizard wired to the installation
// thread, the thread given the progress window and the dialogs its steps show.
#include <windows.h>

#include <memory>

#include "app/SETUP.h"
#include "app/WindowStage.h"
#include "engine/InstThrd.h"
#include "engine/Restart.h"
#include "platform/SystemLibraries.h"
#include "wizard/BoxReporter.h"
#include "wizard/InstProc.h"
#include "wizard/SelDir.h"
#include "wizard/search.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    kor::LimitLibrarySearchToSystem();
    // Every message of the run, the windows', the installation thread's and start-up's own,
    // is a message box owned by the application window.
    kor::TBoxReporter boxes;
    kor::TStartupStages stages;
    stages.Reporter = &boxes;
    stages.RemoveContinuationShortcut = kor::RemoveContinuationShortcut;
    stages.RunWindows = [&boxes] {
        kor::TThreadWatch watch;
        kor::TWizardServices services;
        services.StartInstall = kor::ProgressThreadStarter(
            boxes, [](kor::TStepContext& context) { return std::make_unique<kor::TfmInstProc>(context); },
            kor::ShowSearchForm, [&boxes](std::string& directory) { return kor::SelectDirectory(directory, boxes); },
            &watch);
        services.Reporter = &boxes;
        services.AskToCancel = [&watch] { watch.AskToCancel(); };
        kor::RunWindowStage(services, &watch);
    };
    stages.RestartWindows = [] { kor::RestartWindows(kor::SystemExitWindows); };
    return kor::RunSetup(kor::SplitCommandLine(GetCommandLineA()), stages);
}
