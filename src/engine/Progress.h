// The installation thread's progress record and its reporting and cancellation point. The
// engine writes the step text and position under ProgressLock; the progress window reads them
// under the same lock every 200 ms. Cancelling sets the terminated flag, which every step
// tests at its reporting points through SetProgress. While the user is asked whether to
// cancel, the window closes the pause gate: the engine stops at its next SetProgress, after it
// has released the lock, so neither the lock nor the log is held while the question is open.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "platform/PauseGate.h"

namespace kor {

struct TProgressSnapshot {
    std::int32_t Position = 0;
    std::string ProgressText;
    std::int32_t ProgressExtra = 0;
};

class TProgress {
public:
    // Stores the three values under ProgressLock, then waits at the pause gate while it is
    // closed. True while the run has not been cancelled; every step stops when it is false.
    bool SetProgress(std::int32_t position, const std::string& text, std::int32_t extra);
    // The same report; with mayPause false it never waits at the gate (a report made on the UI
    // thread, which is the thread that would open it).
    bool Report(std::int32_t position, const std::string& text, std::int32_t extra, bool mayPause);
    // The same report with the current text and extra value (the extraction's percentage).
    bool SetPosition(std::int32_t position);
    // A new step text at the position, keeping the extra value (the extraction's figure).
    bool SetStep(std::int32_t position, const std::string& text);
    // The record as it stands, reported again: a reporting point that moves nothing.
    bool ReportAgain();
    // Raises the position by delta under the lock, without reporting.
    void AddPosition(std::int32_t delta);
    // A copy of the record taken under the lock (for the progress window's refresh).
    TProgressSnapshot Snapshot() const;

    // Cancellation: the thread's terminated flag.
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }

    // The cooperative pause used while the Cancel question is open.
    void Pause() { gate_.Close(); }
    void Resume() { gate_.Open(); }
    bool Paused() const { return gate_.IsClosed(); }
    // True once the engine waits at the gate (for the window and for tests).
    bool WaitUntilHeld(std::chrono::milliseconds timeout) const { return gate_.WaitForWorkerStopped(timeout); }

    // Called on the reporting thread at every report, after the record is stored and before
    // the cancellation is answered; set before the run starts (tests cancel at a chosen point).
    std::function<void()> OnReport;

    // Guards Position, ProgressText and ProgressExtra. Readers copy under it and make no window
    // call while holding it.
    mutable std::mutex ProgressLock;

private:
    TProgressSnapshot record_;
    std::atomic<bool> terminated_{false};
    TPauseGate gate_;
};

}  // namespace kor
