// TSearchForm, the warning about same-named files found on the search path.
#pragma once

#include <string>

#include "platform/Window.h"

namespace kor {

class TSearchForm : public TWindow {
public:
    explicit TSearchForm(std::string text) : text_(std::move(text)) {}
    // Yes (6): continue; OK (1): continue and do not warn again; Cancel (2): abort.
    int ShowModal(HWND owner);

private:
    void Created() override;
    std::string text_;  // UTF-8
};

// Shows the warning with the text (UTF-8) on the UI thread, from any thread; the modal result.
int ShowSearchForm(const std::string& text);

}  // namespace kor
