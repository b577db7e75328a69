// TfmBackGrnd, the full-screen backdrop behind the wizard: the program's main window (its
// closing ends the message loop), the picture with the system's name, the start timer that
// shows the wizard, and LogException, the handler of errors escaping the windows' handlers.
#pragma once

#include <exception>
#include <functional>

#include "platform/Handles.h"
#include "platform/Window.h"

namespace kor {

// Logs " AppExcept    class : message" and shows "class : message" as an error box; the
// program goes on.
void LogException(const std::exception_ptr& error);

class TfmBackGrnd : public TWindow {
public:
    // Runs once, shortly after the message loop has started (shows the wizard).
    explicit TfmBackGrnd(std::function<void()> onStart);
    ~TfmBackGrnd() override;
    void FormCreate();
    // Closing ends the message loop.
    void Close();
    bool HasPicture() const { return static_cast<bool>(picture_); }
    // The picture's own size (before stretching); 0 x 0 without one.
    SIZE PictureSize() const;

private:
    void Created() override;
    void Destroyed() override;
    void StartTimerTimer();
    void Paint();
    void LoadPicture();

    std::function<void()> onStart_;
    TGdiObject picture_;
    TGdiObject titleFont_;
    TApplicationErrorHandler previousHandler_;
    bool handlerInstalled_ = false;
};

}  // namespace kor
