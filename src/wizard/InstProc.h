// TfmInstProc: the progress window of the installation thread. It shows the thread's step
// text and position, refreshed five times a second, and its Cancel button asks whether to
// stop: the thread is held at its next report (the pause gate) and the libraries are
// suspended while the question is open, and on Yes the thread is told to stop (Win32 only).
#pragma once

#include <chrono>
#include <string>

#include "engine/ProgressView.h"
#include "engine/StepContext.h"
#include "platform/CommonControls.h"
#include "platform/Handles.h"
#include "platform/Window.h"

namespace kor {

class TfmInstProc : public TWindow, public TProgressView {
public:
    // Creates the window (hidden) on the UI thread; no owner, so it stays on screen when the
    // wizard hides itself.
    explicit TfmInstProc(TStepContext& context);
    ~TfmInstProc() override;

    void Show() override;
    void Hide() override;
    bool CanClose() const override { return !questionOpen_; }
    bool WaitUntilClosable(std::chrono::milliseconds timeout) override;
    // A close request that reached another window of the program asks the Cancel question.
    void AskToCancel() override { BtnCancelClick(); }

    void Timer1Timer();
    void BtnCancelClick();

protected:
    void Created() override;

private:
    TStepContext& context_;
    TCommonControls controls_;  // the progress bar's class
    bool questionOpen_ = false;
    TKernelHandle closable_;  // set while no question is open
    std::string shownText_;
    int shownPosition_ = -1;
};

}  // namespace kor
