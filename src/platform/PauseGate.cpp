// The cooperative pause gate.
#include "platform/PauseGate.h"

namespace kor {

void TPauseGate::Close() {
    std::lock_guard<std::mutex> lock(lock_);
    closed_ = true;
}

void TPauseGate::Open() {
    {
        std::lock_guard<std::mutex> lock(lock_);
        closed_ = false;
    }
    // Notified only after the lock is released. Pass's predicate reads closed_ again, so a
    // spurious wake-up cannot let a worker through while the gate is still closed.
    changed_.notify_all();
}

bool TPauseGate::IsClosed() const {
    std::lock_guard<std::mutex> lock(lock_);
    return closed_;
}

void TPauseGate::Pass() {
    std::unique_lock<std::mutex> lock(lock_);
    if (!closed_) return;
    ++waiting_;
    // The same condition variable serves both directions. This notification wakes a controller in
    // WaitForWorkerStopped, whose predicate waits for waiting_ to rise above zero.
    changed_.notify_all();
    changed_.wait(lock, [this] { return !closed_; });
    --waiting_;
}

bool TPauseGate::WorkerWaiting() const {
    std::lock_guard<std::mutex> lock(lock_);
    return waiting_ > 0;
}

bool TPauseGate::WaitForWorkerStopped(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(lock_);
    return changed_.wait_for(lock, timeout, [this] { return waiting_ > 0; });
}

}  // namespace kor
