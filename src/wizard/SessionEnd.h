// The answer a window of the program gives when Windows asks whether the session may end: no
// while the installation thread runs, which the end would cut off half-way, with a reason
// Windows shows meanwhile; yes otherwise. The backdrop answers for a person's run, the hidden
// wizard for a run without one (Win32 only).
#pragma once

#include <windows.h>

#include <optional>

#include "platform/AppWindow.h"

namespace kor {

class TSessionEndAnswer {
public:
    // The answer to WM_QUERYENDSESSION sent to window, which carries the reason while busy.
    LRESULT Query(HWND window, bool busy);
    // Takes the reason back; the window is going.
    void Release() { reason_.reset(); }

private:
    std::optional<TShutdownBlock> reason_;
};

}  // namespace kor
