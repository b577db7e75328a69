// TProgressThread: the installation thread. It carries out the wizard's choice on a thread of
// its own, runs the mode procedure between the progress window's creation and destruction
// (both on the UI thread), and reports the outcome back through the choices. The wizard
// starts it through the function ProgressThreadStarter returns; that function's finished
// callback runs on the UI thread after the thread's body has returned (Win32 only).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "archive/InstZip.h"
#include "engine/InstallChoices.h"
#include "engine/ProgressView.h"
#include "engine/StepContext.h"

namespace kor {

class TProgressThread {
public:
    TProgressThread(TInstallChoices& choices, TProgressViewFactory viewFactory, std::function<void()> finished);
    ~TProgressThread();
    TProgressThread(const TProgressThread&) = delete;
    TProgressThread& operator=(const TProgressThread&) = delete;

    // Starts the thread. The object then belongs to the thread; it is freed on the UI thread
    // right after the finished callback has run.
    static void Start(std::unique_ptr<TProgressThread> thread);

    // The thread body: EXTERNALPERFORM, with an escaping error reported as "class: message".
    void Execute();
    TStepContext& Context() { return context_; }
    // Runs the finished callback (on the UI thread).
    void RunFinished();

private:
    void EXTERNALPERFORM();
    // The progress-window steps; each runs on the UI thread.
    void InitProgress();
    void HideProgress();
    void ShowProgress();
    void DoneProgress();

    TStepContext context_;
    TProgressViewFactory viewFactory_;
    std::function<void()> finished_;
    std::unique_ptr<TProgressView> view_;
    std::unique_ptr<TSetupUnZip> unzipper_;
};

// What the wizard calls on its last page: starts a thread on the choices; finished runs on the
// UI thread once the thread's body has returned.
using TStartProgressThread = std::function<void(TInstallChoices& choices, std::function<void()> finished)>;
// The dialogs the steps show (the same-named file warning, the directory dialog) come with it.
TStartProgressThread ProgressThreadStarter(TProgressViewFactory viewFactory,
                                           std::function<int(const std::string& message)> showSearchForm = {},
                                           std::function<bool(std::string& directory)> selectDirectory = {});

}  // namespace kor
