// Start-up's window stage.
#include "app/WindowStage.h"

#include <windows.h>

#include "app/SETUP.h"
#include "engine/Restart.h"
#include "model/AnswerReporter.h"
#include "platform/CommonControls.h"
#include "platform/LogFiles.h"
#include "platform/SystemLibraries.h"
#include "wizard/BackGrnd.h"
#include "wizard/BoxReporter.h"
#include "wizard/InstProc.h"
#include "wizard/SelDir.h"
#include "wizard/search.h"

namespace kor {

namespace {

// Keyboard navigation (Tab, Enter, arrows) of whichever dialog the message is for: the wizard,
// and modeless windows of later stages alike.
bool IsMessageOfDialog(MSG& msg) {
    HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (!root) return false;
    wchar_t className[16] = {};
    GetClassNameW(root, className, 16);
    return lstrcmpW(className, L"#32770") == 0 && IsDialogMessageW(root, &msg);
}

}  // namespace

void RunWindowStage(TRunSettings& settings, const TWizardServices& services, TThreadWatch* watch) {
    // Held for the whole stage: the windows of its classes live as long.
    TCommonControls controls;
    controls.InitClasses(ICC_TREEVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES);
    // An error escaping a window's handler is shown from the first window on, not only once
    // the backdrop has put the same handler in place.
    TBoxReporter boxes;
    TReporter& reporter = services.Reporter ? *services.Reporter : boxes;
    const TApplicationErrorHandler previousHandler =
        SetApplicationErrorHandler([&reporter](const std::exception_ptr& error) { LogException(reporter, error); });
    TfmInstDlg wizard(settings, services);
    std::unique_ptr<TfmBackGrnd> backdrop;
    if (settings.Unattended) {
        wizard.OnClosed = [] { PostQuitMessage(0); };
        wizard.FormCreate();
        if (!settings.ContinueMode) wizard.RunUnattended();
    } else {
        backdrop = std::make_unique<TfmBackGrnd>(settings, reporter, [&wizard] { wizard.ShowWizard(); });
        backdrop->FormCreate();
        wizard.OnClosed = [&backdrop] { backdrop->Close(); };
        backdrop->OnCloseQuery = [&wizard] { return wizard.CloseQuery(); };
        backdrop->IsBusy = [&wizard] { return wizard.Installing(); };
        wizard.FormCreate();
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (IsMessageOfDialog(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // A loop ended from outside (a quit request) must not free the wizard, whose choices the
    // thread reads, under the running thread: its end is awaited and handled first.
    if (watch) watch->WaitForEnd();
    SetApplicationErrorHandler(previousHandler);
    // The backdrop goes first (declared after the wizard), then the wizard, which holds the
    // choices the thread read.
}

void RunInstallerWindows(TRunSettings& settings, TReporter& boxes,
                         const std::function<void(TProgress& progress)>& watchProgress) {
    TAnswerRecorder recorder(boxes);
    TAnswerReporter answers(settings.Answers.Questions);
    TReporter& reporter = settings.Unattended ? static_cast<TReporter&>(answers) : recorder;
    // The view is made on the thread's way in, before its first step: the place for the watch too.
    TProgressViewFactory views = [&settings, watchProgress](TStepContext& context) {
        if (watchProgress) watchProgress(context.Progress);
        std::unique_ptr<TProgressView> view;
        if (!settings.ProgressHidden) view = std::make_unique<TfmInstProc>(context);
        return view;
    };
    std::function<int(const std::string&)> searchForm = [&recorder](const std::string& text) {
        const int answer = ShowSearchForm(text);
        recorder.Note(question::kSameNamedFile, answer);
        return answer;
    };
    std::function<bool(std::string&)> selectDirectory = [&reporter](std::string& directory) {
        return SelectDirectory(directory, reporter);
    };
    if (settings.Unattended) {
        searchForm = [&answers](const std::string& text) {
            return answers.Plain(text, "", kMbTaskModal, question::kSameNamedFile);
        };
        selectDirectory = [](std::string&) {
            Log(" unattended: the directory dialog is not shown");
            return false;
        };
    }
    TThreadWatch watch;
    TWizardServices services;
    services.StartInstall = ProgressThreadStarter(settings, reporter, views, searchForm, selectDirectory, &watch);
    services.Reporter = &reporter;
    services.AskToCancel = [&watch] { watch.AskToCancel(); };
    RunWindowStage(settings, services, &watch);
    if (settings.Unattended) {
        if (answers.Stopped())
            settings.ExitCode = TExitCode::Failed;
        else if (settings.ExitCode != TExitCode::Done && answers.AnsweredToStop())
            settings.ExitCode = TExitCode::Cancelled;
        if (settings.ChosenAnswers) settings.ChosenAnswers->Questions = settings.Answers.Questions;
    } else if (settings.ChosenAnswers) {
        settings.ChosenAnswers->Questions = recorder.Answers();
    }
}

int RunSetupProgram(const std::function<void(TProgress& progress)>& watchProgress) {
    LimitLibrarySearchToSystem();
    // A person's messages are message boxes owned by the application window.
    TBoxReporter boxes;
    TStartupStages stages;
    stages.Reporter = &boxes;
    stages.RemoveContinuationShortcut = RemoveContinuationShortcut;
    stages.RunWindows = [&boxes, &watchProgress](TRunSettings& settings) {
        RunInstallerWindows(settings, boxes, watchProgress);
    };
    stages.RestartWindows = [] { RestartWindows(SystemExitWindows); };
    return RunSetup(SplitCommandLine(GetCommandLineA()), stages);
}

}  // namespace kor
