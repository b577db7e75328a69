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
#include "platform/Handles.h"

namespace kor {

class TProgressThread;

// The installation thread as the window stage sees it while the thread runs: the Cancel
// question of its progress window for a close request from outside, and the wait for its end
// before anything it uses is destroyed. Used on the UI thread only; it must outlive the message
// loop, the thread and the wizard whose choices the thread reads.
class TThreadWatch {
public:
    TThreadWatch() = default;
    TThreadWatch(const TThreadWatch&) = delete;
    TThreadWatch& operator=(const TThreadWatch&) = delete;

    // True from the thread's start until its object is gone.
    bool Running() const { return thread_ != nullptr; }
    // Asks the progress window's Cancel question when the window is there.
    void AskToCancel();
    // Returns once the thread has ended, serving the UI thread's messages meanwhile (the
    // thread's synchronised calls and its end notification); a quit request does not end the
    // wait. Messages the end left queued are handled before it returns.
    void WaitForEnd();

private:
    friend class TProgressThread;
    TKernelHandle handle_;
    TProgressThread* thread_ = nullptr;  // non-owning: the thread owns itself
};

class TProgressThread {
public:
    // The reporter shows the run's messages and questions; it must outlive the thread.
    TProgressThread(TInstallChoices& choices, TRunSettings& settings, TReporter& reporter,
                    TProgressViewFactory viewFactory, std::function<void()> finished, TThreadWatch* watch = nullptr);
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

    // Passes every request on to the run's reporter; an answer that must stop the run (a
    // reporter with nobody at the screen refusing a default) ends it as a cancel does.
    class TStoppingReporter : public TReporter {
    public:
        TStoppingReporter(TReporter& reporter, TProgress& progress) : reporter_(reporter), progress_(progress) {}
        int Report(const TMessageRequest& request) override;

    private:
        TReporter& reporter_;
        TProgress& progress_;
    };

    TStepContext context_;
    TStoppingReporter stoppingReporter_;
    TProgressViewFactory viewFactory_;
    std::function<void()> finished_;
    std::unique_ptr<TProgressView> view_;
    std::unique_ptr<TSetupUnZip> unzipper_;
    TThreadWatch* watch_;
    friend class TThreadWatch;
};

// What the wizard calls on its last page: starts a thread on the choices; finished runs on the
// UI thread once the thread's body has returned.
using TStartProgressThread = std::function<void(TInstallChoices& choices, std::function<void()> finished)>;
// Each thread works on the run's settings; the dialogs the steps show (the same-named file
// warning, the directory dialog) come with it; the watch, when given, follows each thread started.
// Every thread reports its messages and questions to the reporter, which must outlive them.
TStartProgressThread ProgressThreadStarter(TRunSettings& settings, TReporter& reporter,
                                           TProgressViewFactory viewFactory,
                                           std::function<int(const std::string& message)> showSearchForm = {},
                                           std::function<bool(std::string& directory)> selectDirectory = {},
                                           TThreadWatch* watch = nullptr);

}  // namespace kor
