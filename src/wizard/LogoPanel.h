// The wizard's left panel: the product's picture with the maker's name and web address drawn
// over it in shadowed letters, and the fonts the wizard derives from its dialog font.
#pragma once

#include <windows.h>

#include <string>

#include "platform/Handles.h"

namespace kor {

// A font like the window's own, at the given size in points (at the screen's resolution);
// empty when the system cannot make it, and what would be drawn in it keeps the DC's font.
[[nodiscard]] TGdiObject FontLike(HWND window, int points, int weight, bool italic, const wchar_t* face = nullptr,
                                  BYTE charset = DEFAULT_CHARSET);

class TLogoPanel {
public:
    TLogoPanel();

    // Takes the picture; a null one leaves the picture there was.
    void LoadLogo(HBITMAP bitmap);
    // The description's texts (UTF-8); an empty text is not drawn.
    void SetCompanyText(std::string text) { companyText_ = std::move(text); }
    void SetUrlText(std::string text) { urlText_ = std::move(text); }
    const std::string& CompanyText() const { return companyText_; }
    const std::string& UrlText() const { return urlText_; }
    // A picture of the product's own carries its texts only where they are given.
    void HideEmptyTexts() {
        companyVisible_ = !companyText_.empty();
        urlVisible_ = !urlText_.empty();
    }
    bool UrlShown() const { return urlVisible_ && !urlText_.empty(); }

    // Paints the panel window's picture into dc, moved by origin (the address label, which
    // lies over the panel, paints the panel's picture of its own place).
    void Paint(HDC dc, POINT origin, HWND panel, HWND urlLabel) const;

private:
    TGdiObject logo_;
    std::string companyText_;
    std::string urlText_;
    bool companyVisible_ = true;
    bool urlVisible_ = true;
};

}  // namespace kor
