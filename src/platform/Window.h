// The base of every window of the program. It owns its HWND, finds its object again from the
// window procedure, and dispatches messages to typed handlers registered by the derived class
// (OnClick(IDC_NEXT, [this] { BtnNextClick(); }) and the like). Whatever a handler throws is
// caught in the window procedure and handed to the one application-wide error handler.
//
// A window is destroyed only when none of its handlers is running: Destroy() called from
// inside a handler (or from a synchronised call served while a handler of this window waits in
// a modal loop) takes effect when the outermost handler returns.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "platform/Errors.h"

namespace kor {

// The application-wide handler for errors that escape a window's handlers. The default logs
// " AppExcept    class : message"; the window layer installs its own, which also shows the
// error as a box (LogException). Returns the previous handler.
using TApplicationErrorHandler = std::function<void(const std::exception_ptr&)>;
TApplicationErrorHandler SetApplicationErrorHandler(TApplicationErrorHandler handler);
// Passes an error to the current handler; never throws.
void HandleApplicationError(const std::exception_ptr& error) noexcept;

class TWindow {
public:
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;
    virtual ~TWindow();

    HWND Handle() const { return handle_; }
    bool Exists() const { return handle_ != nullptr; }
    // Destroys the window now, or, while one of its handlers is running, once the outermost
    // handler has returned.
    void Destroy();
    // True between a deferred Destroy() and the actual destruction.
    bool DestroyPending() const { return destroyPending_; }

    HWND Item(int id) const { return GetDlgItem(handle_, id); }
    // Texts on screen are UTF-8 in the program and wide in the system.
    void SetItemText(int id, const std::string& utf8) const;
    std::string ItemText(int id) const;
    void SetText(const std::string& utf8) const;

protected:
    TWindow() = default;

    // Creates a window of a class this base registers under className (once per process).
    void CreateAsWindow(const wchar_t* className, DWORD style, DWORD exStyle, HWND owner, int x, int y, int width,
                        int height, const std::string& utf8Text = {});
    // Creates a modeless dialog from a template of the executable's resources.
    void CreateAsDialog(int templateId, HWND owner);
    // Runs a modal dialog from a template; returns the value passed to EndModal.
    INT_PTR RunModal(int templateId, HWND owner);
    void EndModal(INT_PTR result);

    // Typed handlers: a click (BN_CLICKED, menu or accelerator command) of a control, any
    // WM_COMMAND notification of a control, a WM_NOTIFY code of a control, a timer, a message.
    void OnClick(int id, std::function<void()> handler);
    void OnCommand(int id, WORD code, std::function<void()> handler);
    void OnNotify(int id, UINT code, std::function<LRESULT(NMHDR*)> handler);
    void OnTimer(UINT_PTR id, std::function<void()> handler);
    void OnMessage(UINT message, std::function<LRESULT(WPARAM, LPARAM)> handler);

    // Called once the HWND exists (WM_CREATE or WM_INITDIALOG), before it is shown.
    virtual void Created() {}
    // Called after the window is gone (WM_NCDESTROY); Handle() is null from then on.
    virtual void Destroyed() {}

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static void Attach(HWND window, TWindow* self);
    // Runs the handler of a message, if any; false when there is none.
    bool Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void LeaveHandler();
    // The window is gone (WM_NCDESTROY): forget it and tell the derived class.
    void Detach();

    HWND handle_ = nullptr;
    bool isDialog_ = false;
    bool isModal_ = false;
    int handlerDepth_ = 0;
    bool destroyPending_ = false;
    std::map<std::pair<int, WORD>, std::function<void()>> commands_;
    std::map<std::pair<int, UINT>, std::function<LRESULT(NMHDR*)>> notifies_;
    std::map<UINT_PTR, std::function<void()>> timers_;
    std::map<UINT, std::function<LRESULT(WPARAM, LPARAM)>> messages_;
};

}  // namespace kor
