// The application window and the UI thread. The hidden top-level application window owns
// every window and message box of the program, and it serves the synchronised call: work
// another thread hands to the UI thread arrives as a posted message, so it is run by the
// message loop and by every modal loop (message boxes, dialogs) alike (Win32 only).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "platform/Handles.h"

namespace kor {

// The current application window, or null before start-up created it.
HWND ApplicationWindow();

// Creates the hidden application window for its lifetime and makes it ApplicationWindow();
// the creating thread is the UI thread from then on. A close request (WM_CLOSE) does not end it.
class TApplicationWindow {
public:
    TApplicationWindow();
    ~TApplicationWindow();
    TApplicationWindow(const TApplicationWindow&) = delete;
    TApplicationWindow& operator=(const TApplicationWindow&) = delete;
    HWND Handle() const { return handle_.Get(); }

private:
    TWindowHandle handle_;
    HWND previous_ = nullptr;
};

// True on the thread that created the current application window.
bool IsUiThread();

// Runs work on the UI thread and returns when it is done: directly when the caller is the UI
// thread, otherwise handed to the UI thread while the caller waits. What the work throws is
// thrown again in the caller. Throws EOSError when there is no UI thread to run it (no
// application window, or it is being destroyed).
void Synchronize(const std::function<void()>& work);

// The reason Windows shows while the end of the session waits for this program: given to the
// window for the object's lifetime. The call exists from Vista on and is looked up at run time;
// on older systems the object does nothing. reason is UTF-8.
class TShutdownBlock {
public:
    TShutdownBlock(HWND window, const std::string& reason);
    ~TShutdownBlock();
    TShutdownBlock(const TShutdownBlock&) = delete;
    TShutdownBlock& operator=(const TShutdownBlock&) = delete;

private:
    HWND window_ = nullptr;  // not owned; set only while the reason is given
};

// Waits for a kernel object; on the UI thread it keeps dispatching messages meanwhile, so
// synchronised calls of the thread being waited for are served. True when the object was
// signalled, false after timeoutMs (INFINITE waits for ever).
bool WaitServingMessages(HANDLE object, DWORD timeoutMs);

}  // namespace kor
