// The installation thread, its main procedure and the progress-window steps.
#include "engine/InstThrd.h"

#include <windows.h>

#include <chrono>

#include "engine/ModeSteps.h"
#include "platform/AppWindow.h"
#include "platform/Errors.h"
#include "platform/Handles.h"
#include "platform/LogFiles.h"
#include "platform/Messages.h"
#include "platform/Window.h"

namespace kor {
namespace {

// Flags for the task-modal error box that Execute shows when an error escapes the run.
constexpr unsigned kErrorFlags = kMbTaskModal | kMbIconError;
// How long DoneProgress waits between attempts to close a window whose Cancel question is still
// open.
constexpr auto kClosableWait = std::chrono::milliseconds(500);

// A log line that cannot be written must not end the thread's own error handling.
void LogQuietly(const std::string& text) {
    try {
        Log(text);
    } catch (...) {
    }
}

// Entry point of the worker thread. It takes back the object that Start released, runs the body
// here, then hands the finished callback and the object's destruction to the UI thread. The lambda
// captures the owner by reference, so the object is freed inside that call. If Synchronize throws,
// the owner frees it when this function returns.
DWORD WINAPI RunThread(void* parameter) {
    std::unique_ptr<TProgressThread> thread(static_cast<TProgressThread*>(parameter));
    thread->Execute();
    try {
        // The end handler and the object's end both happen on the UI thread, in this order.
        Synchronize([&thread] {
            // An error from the callback goes to the application's handler, so the reset below
            // still runs.
            try {
                thread->RunFinished();
            } catch (...) {
                HandleApplicationError(std::current_exception());
            }
            // The destructor clears the watch's pointer, so Running turns false here, on the UI
            // thread.
            thread.reset();
        });
    } catch (...) {
        LogQuietly(" the end of the install thread could not be reported: no UI thread");
    }
    return 0;
}

}  // namespace

void TThreadWatch::AskToCancel() {
    // Does nothing when no thread is followed or its window does not exist yet or any more.
    if (thread_ && thread_->view_) thread_->view_->AskToCancel();
}

void TThreadWatch::WaitForEnd() {
    HANDLE thread = handle_.Get();
    // The loop starts out ended when no handle is held, for example after an earlier wait has
    // reset it.
    for (bool ended = !thread; !ended;) {
        // WAIT_OBJECT_0 means the thread has ended and WAIT_OBJECT_0 + 1 means input is queued.
        // Any other result throws below. The queue is drained after either result, so the end's
        // synchronised call is served before the function returns.
        const DWORD result = MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT);
        ended = result == WAIT_OBJECT_0;
        if (!ended && result != WAIT_OBJECT_0 + 1)
            throw EOSError("Cannot wait for the installation thread: " + LastSystemErrorText());
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) continue;  // the loop has ended already; the thread has not
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // Dropping the handle makes a second call return at once.
    handle_.Reset();
}

TProgressThread::TProgressThread(TInstallChoices& choices, TRunSettings& settings, TReporter& reporter,
                                 TProgressViewFactory viewFactory, std::function<void()> finished, TThreadWatch* watch)
    : context_(choices, settings, stoppingReporter_),
      stoppingReporter_(reporter, context_.Progress),
      viewFactory_(std::move(viewFactory)),
      finished_(std::move(finished)),
      watch_(watch) {
    // Steps call these hooks from the worker thread; each one moves its work to the UI thread.
    context_.HideProgress = [this] { HideProgress(); };
    context_.ShowProgress = [this] { ShowProgress(); };
}

int TProgressThread::TStoppingReporter::Report(const TMessageRequest& request) {
    const int answer = reporter_.Report(request);
    // Stopping the progress ends the run as a cancel would, and the caller still gets the answer.
    if (answer == kIdStopRun) progress_.Terminate();
    return answer;
}

TProgressThread::~TProgressThread() {
    // Clears the watch only while it still follows this object, so a newer thread's entry is kept.
    if (watch_ && watch_->thread_ == this) watch_->thread_ = nullptr;
}

void TProgressThread::RunFinished() {
    if (finished_) finished_();
}

void TProgressThread::Start(std::unique_ptr<TProgressThread> thread) {
    TProgressThread* raw = thread.get();
    // The thread is created suspended so that ownership and the watch are settled before the body
    // can run or end.
    TKernelHandle handle(CreateThread(nullptr, 0, RunThread, raw, CREATE_SUSPENDED, nullptr));
    // On failure the unique_ptr still owns the object and frees it.
    if (!handle) throw EOSError("Cannot start the installation thread: " + LastSystemErrorText());
    thread.release();  // RunThread owns it now
    // Followed before it runs: its end clears the watch on the UI thread, which may be this one
    // or another.
    if (TThreadWatch* watch = raw->watch_) {
        watch->handle_ = std::move(handle);
        watch->thread_ = raw;
        ResumeThread(watch->handle_.Get());
    } else {
        ResumeThread(handle.Get());
    }
}

void TProgressThread::Execute() {
    try {
        LogQuietly(" execute of install thread");
        try {
            EXTERNALPERFORM();
            LogQuietly(" terminate of install thread");
        } catch (...) {
            // Splits the error into its class name and message, for example "EOSError: Cannot …".
            auto [className, message] = ErrorClassAndMessage(std::current_exception());
            context_.Reporter.Plain(className + ": " + message, "", kErrorFlags);
        }
    } catch (...) {
        // Nothing may leave a thread's body; the box above is all the user can be told.
    }
}

void TProgressThread::EXTERNALPERFORM() {
    Log(" IN procedure EXTERNALPERFORM");
    // Resets the progress to zero before the window exists.
    context_.Progress.Report(0, std::string(), 0, false);
    try {
        Synchronize([this] { InitProgress(); });
        context_.Success = true;
        DispatchActionMode(context_);
        HideProgress();
        // The window is hidden before ReportResult writes the outcome.
        ReportResult(context_);
    } catch (...) {
        try {
            DoneProgress();
        } catch (...) {
            // A failure to close is only logged, so the original error is the one rethrown to
            // Execute.
            LogQuietly(" the progress window could not be closed");
        }
        LogQuietly(" OUT procedure EXTERNALPERFORM");
        throw;
    }
    DoneProgress();
    Log(" OUT procedure EXTERNALPERFORM");
}

void TProgressThread::InitProgress() {
    Log(" init progress");
    unzipper_ = std::make_unique<TSetupUnZip>(context_.Reporter,
                                              [this](int percent) { return context_.Progress.SetPosition(percent); });
    context_.Unzipper = unzipper_.get();
    // Without a factory there is no window, and every window step checks for null.
    if (viewFactory_) view_ = viewFactory_(context_);
    if (view_) view_->Show();
}

void TProgressThread::HideProgress() {
    Synchronize([this] {
        Log(" hide progress");
        if (view_) view_->Hide();
    });
}

void TProgressThread::ShowProgress() {
    Synchronize([this] {
        Log(" show progress");
        if (view_) view_->Show();
    });
}

void TProgressThread::DoneProgress() {
    // The window cannot go while its Cancel question is open (the question's own message loop
    // serves this call); the thread then waits for the answer and asks again.
    for (;;) {
        bool closed = false;
        Synchronize([this, &closed] {
            if (view_ && !view_->CanClose()) return;
            Log(" done progress");
            view_.reset();
            // The borrowed pointer is cleared before its owner frees the unzipper.
            context_.Unzipper = nullptr;
            unzipper_.reset();
            closed = true;
        });
        if (closed) return;
        // view_ is non-null here, because closed stays false only when a window exists and refuses
        // to close.
        view_->WaitUntilClosable(kClosableWait);
    }
}

TStartProgressThread ProgressThreadStarter(TRunSettings& settings, TReporter& reporter,
                                           TProgressViewFactory viewFactory,
                                           std::function<int(const std::string& message)> showSearchForm,
                                           std::function<bool(std::string& directory)> selectDirectory,
                                           TThreadWatch* watch) {
    // Each call builds and starts a new thread. The factory, dialogs and watch are copied into the
    // lambda, while settings and reporter are held by reference.
    return [=, &settings, &reporter](TInstallChoices& choices, std::function<void()> finished) {
        auto thread =
            std::make_unique<TProgressThread>(choices, settings, reporter, viewFactory, std::move(finished), watch);
        // The dialogs are set before Start, while no other thread can reach the object.
        thread->Context().ShowSearchForm = showSearchForm;
        thread->Context().SelectDirectory = selectDirectory;
        TProgressThread::Start(std::move(thread));
    };
}

}  // namespace kor
