// A cooperative pause for a worker thread. The controlling thread closes the gate; the worker
// stops at its next Pass() (a point where it holds no lock and no open file) and stays there
// until the gate opens again. Unlike suspending a thread at an arbitrary instruction, this
// cannot freeze the worker inside a lock, the log file or the heap.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kor {

class TPauseGate {
public:
    void Close();
    void Open();
    bool IsClosed() const;
    // Called by the worker at its reporting points: returns at once while the gate is open,
    // otherwise waits until it opens.
    void Pass();
    // True while the worker waits in Pass(); for the controlling side and for tests.
    bool WorkerWaiting() const;
    // Waits until the worker has stopped in Pass() or the time is up; true when it has.
    bool WaitForWorkerStopped(std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    bool closed_ = false;
    int waiting_ = 0;
};

}  // namespace kor
