// The installation thread's view of its progress window. The engine never includes the
// wizard: whoever starts the thread hands it a factory, and the wizard's TfmInstProc
// implements the view. Every call is made on the UI thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace kor {

struct TStepContext;

class TProgressView {
public:
    virtual ~TProgressView() = default;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // False while the window cannot go away yet (its Cancel question is open); the thread then
    // waits with WaitUntilClosable and asks again. The object is destroyed after a true answer.
    virtual bool CanClose() const = 0;
    // Called on the installation thread: waits until CanClose may be true, or the time is up.
    virtual bool WaitUntilClosable(std::chrono::milliseconds timeout) = 0;
    // A request from outside to end the run (a window of the program asked to close): the same
    // question as the window's own Cancel. A view without one lets the run go on.
    virtual void AskToCancel() {}
};

// Creates the progress window for a run; called on the UI thread by InitProgress.
using TProgressViewFactory = std::function<std::unique_ptr<TProgressView>(TStepContext& context)>;

}  // namespace kor
