// The wizard's painted left panel.
#include "wizard/LogoPanel.h"

#include <algorithm>

#include "platform/TextConv.h"

namespace kor {
namespace {

constexpr char kDefaultCompanyName[] = "© Korvelane Software";
constexpr char kDefaultUrl[] = "URL:  www.korvelane.example";

}  // namespace

// Starts from the window's own font when WM_GETFONT returns one, and changes only size, weight and
// italics; face and charset change only when a face is given. The height is negative so GDI
// matches the character height: 10 pt at 96 dpi gives -MulDiv(10, 96, 72) = -13.
TGdiObject FontLike(HWND window, int points, int weight, bool italic, const wchar_t* face, BYTE charset) {
    LOGFONTW font{};
    if (HFONT base = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)))
        GetObjectW(base, sizeof font, &font);
    font.lfHeight = -MulDiv(points, GetDeviceCaps(TWindowDC(nullptr).Get(), LOGPIXELSY), 72);
    font.lfWidth = 0;
    font.lfWeight = weight;
    font.lfItalic = italic ? TRUE : FALSE;
    if (face) {
        lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
        font.lfCharSet = charset;
    }
    return TGdiObject(CreateFontIndirectW(&font));
}

TLogoPanel::TLogoPanel() : companyText_(kDefaultCompanyName), urlText_(kDefaultUrl) {}

// A null bitmap keeps whatever logo was loaded before.
void TLogoPanel::LoadLogo(HBITMAP bitmap) {
    if (bitmap) logo_.Reset(bitmap);
}

// The panel's client rectangle is moved by origin, so the drawing lands in dc's coordinates rather
// than the panel's. The face colour is filled first, then the logo is stretched over the whole
// panel.
void TLogoPanel::Paint(HDC dc, POINT origin, HWND panel, HWND urlLabel) const {
    RECT area;
    GetClientRect(panel, &area);
    OffsetRect(&area, origin.x, origin.y);
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    if (logo_) {
        BITMAP info{};
        GetObjectW(logo_.Get(), sizeof info, &info);
        TMemoryDC memory(CreateCompatibleDC(dc));
        TSelectedObject logo(memory.Get(), logo_.Get());
        // HALFTONE averages pixels when the logo is scaled, instead of dropping rows and columns.
        SetStretchBltMode(dc, HALFTONE);
        StretchBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, memory.Get(), 0, 0,
                   info.bmWidth, info.bmHeight, SRCCOPY);
    }
    // The address label's place, in panel coordinates.
    RECT url;
    GetWindowRect(urlLabel, &url);
    // The two POINTs of the RECT are mapped together, which turns screen coordinates into panel
    // client coordinates.
    MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&url), 2);
    OffsetRect(&url, origin.x, origin.y);
    SetBkMode(dc, TRANSPARENT);
    const HWND fontSource = GetParent(panel);
    // 10 pt as a rule; a longer text steps down to 7 pt rather than being cut off.
    auto fittingFont = [&](const std::wstring& text, LONG width, int lines) {
        // Tries 10, 9, 8 and 7 pt in turn. The 7 pt font is returned even if the text still does
        // not fit.
        for (int points = 10;; --points) {
            TGdiObject font = FontLike(fontSource, points, FW_NORMAL, false);
            if (!font) return font;  // no size fits better than another in the DC's own font
            TEXTMETRICW metrics{};
            RECT measure{0, 0, width, 0};
            {
                TSelectedObject selected(dc, font.Get());
                DrawTextW(dc, text.c_str(), -1, &measure, DT_CALCRECT | (lines > 1 ? DT_WORDBREAK : DT_SINGLELINE));
                GetTextMetricsW(dc, &metrics);
            }
            // The text fits when its measured width is within the limit and its height is within
            // lines rows: two lines with a tmHeight of 13 allow 26 px.
            if (points == 7 || (measure.right <= width && measure.bottom <= lines * metrics.tmHeight)) return font;
        }
    };
    auto shadowed = [&](const std::wstring& text, RECT box, UINT format) {
        RECT shadow = box;
        OffsetRect(&shadow, 1, 1);
        // White is drawn 1 px down and right first, then blue on top, so the text looks shadowed.
        SetTextColor(dc, RGB(255, 255, 255));
        DrawTextW(dc, text.c_str(), -1, &shadow, format);
        SetTextColor(dc, RGB(0, 0, 255));
        DrawTextW(dc, text.c_str(), -1, &box, format);
    };
    if (UrlShown()) {
        std::wstring text = Utf8ToWide(urlText_);
        TGdiObject font = fittingFont(text, url.right - url.left - 2, 1);
        TSelectedObject selected(dc, font.Get());
        shadowed(text, url, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    if (companyVisible_ && !companyText_.empty()) {
        // At most two lines, ending just above the address.
        std::wstring text = Utf8ToWide(companyText_);
        const LONG width = area.right - area.left - 8;
        TGdiObject font = fittingFont(text, width, 2);
        TSelectedObject selected(dc, font.Get());
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        RECT measure{0, 0, width, 0};
        DrawTextW(dc, text.c_str(), -1, &measure, DT_CENTER | DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
        // The height is capped at two rows, so a longer text cannot push the box above the panel's
        // layout.
        const LONG height = std::min<LONG>(measure.bottom - measure.top, 2 * metrics.tmHeight);
        // Inset 4 px on each side, which matches the 8 px taken off width. The bottom sits 2 px
        // above the address label's top.
        RECT company{area.left + 4, url.top - 2 - height, area.right - 4, url.top - 2};
        shadowed(text, company, DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
}

}  // namespace kor
