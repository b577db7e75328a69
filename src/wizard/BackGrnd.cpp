// The backdrop.
#include "wizard/BackGrnd.h"

#include "platform/AppWindow.h"
#include "platform/FileIO.h"
#include "platform/LogFiles.h"
#include "platform/Messages.h"
#include "platform/TextConv.h"
#include "wizard/WizardChecks.h"

namespace kor {

namespace {

// The start timer's id. Created arms it with a 1 ms period and StartTimerTimer kills it on its
// first tick, so the start callback runs once, after the message loop has begun dispatching.
constexpr UINT_PTR kStartTimer = 1;

}  // namespace

// The log gets the ANSI form of "class : message" and the box gets the text as it is. A failure to
// convert or log is swallowed so the report is still made.
void LogException(TReporter& reporter, const std::exception_ptr& error) {
    auto [className, message] = ErrorClassAndMessage(error);
    const std::string text = className + " : " + message;
    try {
        Log(" AppExcept    " + Utf8ToAnsi(text));
    } catch (...) {
        // The box still tells the user.
    }
    reporter.Report({text, "", kMbTaskModal | kMbIconError});
}

TfmBackGrnd::TfmBackGrnd(const TRunSettings& settings, TReporter& reporter, std::function<void()> onStart)
    : settings_(settings), reporter_(reporter), onStart_(std::move(onStart)) {}

TfmBackGrnd::~TfmBackGrnd() {
    // The handler replaced in Created is put back only if Created installed one, so a backdrop
    // that was never created leaves the application's handler as it found it.
    if (handlerInstalled_) SetApplicationErrorHandler(previousHandler_);
}

void TfmBackGrnd::FormCreate() {
    const std::string name = AnsiToUtf8(settings_.SystemName);
    // The window covers the whole primary screen and is disabled, so it takes no input. The title
    // is English when CurrentLanguage is 1 and Russian otherwise.
    CreateAsWindow(L"TfmBackGrnd", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_DISABLED, 0, nullptr,
                   0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                   CurrentLanguage == 1 ? "Installation of system " + name : "Установка системы " + name);
    ShowWindow(Handle(), SW_SHOWMAXIMIZED);
    UpdateWindow(Handle());
}

void TfmBackGrnd::Created() {
    // The previous handler is kept for the destructor. reporter_ must stay alive for as long as
    // this handler is installed.
    previousHandler_ =
        SetApplicationErrorHandler([this](const std::exception_ptr& error) { LogException(reporter_, error); });
    handlerInstalled_ = true;
    OnTimer(kStartTimer, [this] { StartTimerTimer(); });
    OnMessage(WM_PAINT, [this](WPARAM, LPARAM) {
        Paint();
        return LRESULT(0);
    });
    // Answering 1 marks the background as erased. Paint covers the whole client area, so nothing
    // is drawn twice.
    OnMessage(WM_ERASEBKGND, [](WPARAM, LPARAM) { return LRESULT(1); });
    OnMessage(WM_SIZE, [this](WPARAM, LPARAM) {
        // The picture is stretched to the client size, so every resize repaints all of it. FALSE
        // skips erasing because Paint fills everything.
        InvalidateRect(Handle(), nullptr, FALSE);
        return LRESULT(0);
    });
    OnMessage(WM_CLOSE, [this](WPARAM, LPARAM) {
        // Without an OnCloseQuery the backdrop closes, and closing it ends the program.
        if (!OnCloseQuery || OnCloseQuery()) Close();
        return LRESULT(0);
    });
    OnMessage(WM_QUERYENDSESSION, [this](WPARAM, LPARAM) { return sessionEnd_.Query(Handle(), IsBusy && IsBusy()); });
    LOGFONTW font{};
    font.lfHeight = -24;
    font.lfWeight = FW_BOLD;
    font.lfItalic = TRUE;
    font.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(font.lfFaceName, L"MS Shell Dlg", LF_FACESIZE);
    titleFont_.Reset(CreateFontIndirectW(&font));
    LoadPicture();
    // Arms the one-shot start timer last, after the handler, the messages, the font and the
    // picture are all in place.
    SetTimer(Handle(), kStartTimer, 1, nullptr);
}

void TfmBackGrnd::LoadPicture() {
    const std::string file = ExecutableDir() + "logo.bmp";
    // A logo.bmp beside the executable comes first. If it is missing or fails to load, the
    // built-in BACKGROUND bitmap is used. If both fail, picture_ stays empty and Paint fills the
    // client with the button face colour.
    if (FileExists(file)) picture_.Reset(LoadImageA(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (!picture_) picture_.Reset(LoadImageW(GetModuleHandleW(nullptr), L"BACKGROUND", IMAGE_BITMAP, 0, 0, 0));
}

SIZE TfmBackGrnd::PictureSize() const {
    BITMAP info{};
    // Gives 0 x 0 both with no picture and when GetObjectW cannot describe it.
    if (!picture_ || !GetObjectW(picture_.Get(), sizeof info, &info)) return {0, 0};
    return {info.bmWidth, info.bmHeight};
}

void TfmBackGrnd::StartTimerTimer() {
    // The timer is killed before the callback so the 1 ms timer cannot run the start a second
    // time.
    KillTimer(Handle(), kStartTimer);
    // A continuation after a restart does not start the wizard from here.
    if (!settings_.ContinueMode && onStart_) onStart_();
}

void TfmBackGrnd::Paint() {
    TPaintDC painting(Handle());
    HDC dc = painting.Get();
    RECT client;
    GetClientRect(Handle(), &client);
    if (picture_) {
        BITMAP info{};
        GetObjectW(picture_.Get(), sizeof info, &info);
        TMemoryDC memory(CreateCompatibleDC(dc));
        TSelectedObject picture(memory.Get(), picture_.Get());
        // HALFTONE stretching needs the brush origin reset after the mode is set.
        SetStretchBltMode(dc, HALFTONE);
        SetBrushOrgEx(dc, 0, 0, nullptr);
        // The aspect ratio is not kept: a 640 x 480 bitmap fills a 1920 x 1080 client.
        StretchBlt(dc, 0, 0, client.right, client.bottom, memory.Get(), 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    } else {
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    }
    // TopLabel: the system's name at the top left, navy; in the system's font when the title's
    // own could not be made.
    TSelectedObject font(dc, titleFont_ ? titleFont_.Get() : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 128));
    std::wstring name = Utf8ToWide(AnsiToUtf8(settings_.SystemName));
    // The name is placed 7 pixels from the left edge, at the top.
    RECT box{7, 0, client.right, client.bottom};
    DrawTextW(dc, name.c_str(), -1, &box, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
}

void TfmBackGrnd::Close() {
    // Exists makes a second Close after the window is gone do nothing.
    if (Exists()) Destroy();
}

void TfmBackGrnd::Destroyed() {
    // The backdrop is the main window, so its destruction posts the quit that ends the message
    // loop.
    sessionEnd_.Release();
    PostQuitMessage(0);
}

}  // namespace kor
