// The answer to the end of the session.
#include "wizard/SessionEnd.h"

#include "platform/LogFiles.h"
#include "platform/Messages.h"

namespace kor {

LRESULT TSessionEndAnswer::Query(HWND window, bool busy) {
    if (!busy) {
        reason_.reset();
        return TRUE;
    }
    try {
        Log(" the end of the session is refused: the install thread runs");
    } catch (...) {
        // The refusal matters more than its log line.
    }
    if (!reason_)
        reason_.emplace(window, LanguageText("Идёт установка. Дождитесь её окончания.",
                                             "Setup is running. Wait until it has finished."));
    return FALSE;
}

}  // namespace kor
