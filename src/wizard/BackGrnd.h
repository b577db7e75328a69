// TfmBackGrnd, the full-screen backdrop behind the wizard: the program's main window (its
// closing ends the message loop), the picture with the system's name, the start timer that
// shows the wizard, and LogException, the handler of errors escaping the windows' handlers.
#pragma once

#include <exception>
#include <functional>

#include "model/RunValues.h"
#include "platform/AppWindow.h"
#include "platform/Handles.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "wizard/SessionEnd.h"

namespace kor {

// Logs " AppExcept    class : message" and reports "class : message" as an error; the
// program goes on.
void LogException(TReporter& reporter, const std::exception_ptr& error);

class TfmBackGrnd : public TWindow {
public:
    // Runs once, shortly after the message loop has started (shows the wizard).
    // Shows the system's name of settings; in a continuation the wizard is not shown. Errors
    // escaping the windows' handlers go to reporter while the backdrop exists.
    TfmBackGrnd(const TRunSettings& settings, TReporter& reporter, std::function<void()> onStart);
    ~TfmBackGrnd() override;
    void FormCreate();
    // Closing ends the message loop.
    void Close();
    // Asked when a close request reaches the backdrop (from the title bar, or from outside: a
    // task list's End task); false keeps it. Empty: the backdrop closes.
    std::function<bool()> OnCloseQuery;
    // True while work runs that the end of the Windows session would cut off; the session's end
    // is then refused, with a reason Windows shows. Empty: never busy.
    std::function<bool()> IsBusy;
    bool HasPicture() const { return static_cast<bool>(picture_); }
    // The picture's own size (before stretching); 0 x 0 without one.
    SIZE PictureSize() const;

private:
    void Created() override;
    void Destroyed() override;
    void StartTimerTimer();
    void Paint();
    void LoadPicture();

    const TRunSettings& settings_;
    TReporter& reporter_;
    std::function<void()> onStart_;
    TGdiObject picture_;
    TGdiObject titleFont_;
    TSessionEndAnswer sessionEnd_;
    TApplicationErrorHandler previousHandler_;
    bool handlerInstalled_ = false;
};

}  // namespace kor
