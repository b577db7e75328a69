// Entry point of setup.exe: start-up with its stages, the wizard wired to the installation
// thread, the thread given the progress window and the dialogs its steps show.
#include <windows.h>

#include <memory>

#include "app/SETUP.h"
#include "app/WindowStage.h"
#include "engine/InstThrd.h"
#include "engine/Restart.h"
#include "platform/SystemLibraries.h"
#include "wizard/InstProc.h"
#include "wizard/SelDir.h"
#include "wizard/search.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    kor::LimitLibrarySearchToSystem();
    kor::TStartupStages stages;
    stages.RemoveContinuationShortcut = kor::RemoveContinuationShortcut;
    stages.RunWindows = [](kor::TRunSettings& settings) {
        kor::TThreadWatch watch;
        kor::TWizardServices services;
        services.StartInstall = kor::ProgressThreadStarter(
            settings, [](kor::TStepContext& context) { return std::make_unique<kor::TfmInstProc>(context); },
            kor::ShowSearchForm, kor::SelectDirectory, &watch);
        services.AskToCancel = [&watch] { watch.AskToCancel(); };
        kor::RunWindowStage(settings, services, &watch);
    };
    stages.RestartWindows = [] { kor::RestartWindows(kor::SystemExitWindows); };
    return kor::RunSetup(kor::SplitCommandLine(GetCommandLineA()), stages);
}
