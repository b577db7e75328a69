// Code-page conversions (Win32: MultiByteToWideChar/WideCharToMultiByte) and the portable
// rules for UTF-8.
#include "platform/TextConv.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kor {

#ifdef _WIN32
namespace {

// Works in two passes: the first asks only for the length in wide characters, the second fills a
// buffer of exactly that length. The input length is given explicitly, so no terminator is read or
// written.
std::wstring ToWide(std::string_view text, UINT codePage) {
    // Empty input returns at once, since a zero input length makes the conversion call fail.
    if (text.empty()) return {};
    int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // When the first pass fails, n is 0 and the result is empty.
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

std::string FromWide(std::wstring_view wide, UINT codePage) {
    if (wide.empty()) return {};
    int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr, nullptr);
    return text;
}

}  // namespace

// Both steps go through UTF-16, since Windows converts between a code page and UTF-16, not between
// two code pages.
std::string AnsiToUtf8(std::string_view ansi) { return FromWide(ToWide(ansi, CP_ACP), CP_UTF8); }
std::string Utf8ToAnsi(std::string_view utf8) { return FromWide(ToWide(utf8, CP_UTF8), CP_ACP); }
std::wstring Utf8ToWide(std::string_view utf8) { return ToWide(utf8, CP_UTF8); }
std::string ConvertOemToAnsi(std::string_view oem) { return FromWide(ToWide(oem, CP_OEMCP), CP_ACP); }
std::string WideToUtf8(std::wstring_view wide) { return FromWide(wide, CP_UTF8); }

std::optional<std::string> Utf8ToAnsiExact(std::string_view utf8) {
    if (!IsValidUtf8(utf8)) return std::nullopt;
    // When the ANSI code page is UTF-8, valid input already is its own ANSI form.
    if (GetACP() == CP_UTF8) return std::string(utf8);
    std::wstring wide = ToWide(utf8, CP_UTF8);
    // Valid non-empty UTF-8 always gives wide characters, so only empty input arrives here empty.
    if (wide.empty()) return std::string();
    BOOL usedDefault = FALSE;
    // With WC_NO_BEST_FIT_CHARS and usedDefault, a character the code page lacks is reported
    // instead of silently becoming a look-alike.
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                nullptr, &usedDefault);
    if (n <= 0 || usedDefault) return std::nullopt;
    std::string ansi(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), ansi.data(), n,
                        nullptr, &usedDefault);
    // The way back must give the same characters: no substitute slipped through.
    if (usedDefault || ToWide(ansi, CP_ACP) != wide) return std::nullopt;
    return ansi;
}
#else
// Outside Windows the text stays UTF-8, so only its validity decides.
std::optional<std::string> Utf8ToAnsiExact(std::string_view utf8) {
    if (!IsValidUtf8(utf8)) return std::nullopt;
    return std::string(utf8);
}
std::string AnsiToUtf8(std::string_view ansi) { return std::string(ansi); }
std::string Utf8ToAnsi(std::string_view utf8) { return std::string(utf8); }
std::string ConvertOemToAnsi(std::string_view oem) { return std::string(oem); }
#endif

bool IsValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    // Each step consumes one whole sequence, so i always lands on a lead byte.
    for (std::size_t i = 0; i < size;) {
        unsigned lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        // Only the second byte gets a narrowed range; the later bytes only need the 10xxxxxx form.
        unsigned low = 0x80, high = 0xBF;  // the range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // E0 80 80 would be an overlong U+0000. With A0 as the floor, E0 A0 80 (U+0800) is the
            // smallest three-byte form.
            if (lead == 0xE0)
                low = 0xA0;  // overlong
            else if (lead == 0xED)
                high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // F4 90 80 80 would exceed U+10FFFF, while F4 8F BF BF is the largest form allowed.
            if (lead == 0xF0)
                low = 0x90;  // overlong
            else if (lead == 0xF4)
                high = 0x8F;  // above U+10FFFF
        } else {
            return false;  // a continuation byte, an overlong two-byte lead, or 0xF5 and up
        }
        // size - i < length catches a sequence cut off at the end before any continuation byte
        // past the text is read.
        if (size - i < length || p[i + 1] < low || p[i + 1] > high) return false;
        for (std::size_t k = 2; k < length; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

}  // namespace kor
