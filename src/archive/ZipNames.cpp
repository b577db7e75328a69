// Member names, their place under the destination directory, and their UTF-8 forms.
#include "archive/ZipNames.h"

#include <algorithm>
#include <array>
#include <string_view>

#include <zlib.h>

#include "platform/TextConv.h"
#include "platform/TextUtil.h"

namespace kor {

std::string StripRoot(const std::string& dirPart) {
    std::string::size_type start = 0;
    if (dirPart.size() >= 2 && dirPart[0] != '\\' && dirPart[1] == ':') start = 2;
    while (start < dirPart.size() && dirPart[start] == '\\') ++start;
    return dirPart.substr(start);
}

std::string CanonicalName(std::string_view name) {
    const std::size_t rootEnd = std::min(name.find_first_not_of('\\'), name.size());
    std::string canonical(name.substr(0, rootEnd));
    std::string_view rest = name.substr(rootEnd);
    bool endsInSeparator = false;
    for (bool first = true; !rest.empty();) {
        const std::size_t slash = rest.find('\\');
        const std::string_view component = rest.substr(0, slash);
        rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
        // "x\." and "x\" both name the folder x.
        endsInSeparator = slash != std::string_view::npos || component == ".";
        if (component.empty() || component == ".") continue;
        if (!first) canonical += '\\';
        canonical += component;
        first = false;
    }
    if (endsInSeparator && canonical.size() > rootEnd) canonical += '\\';
    return canonical;
}

namespace {

// Windows takes COM and LPT with a superscript 1, 2 or 3 for devices as it takes COM1. The name
// is in the ANSI code page under Windows (UTF-8 natively), where the digit has a byte of its own
// on some pages only (0xB9, 0xB2, 0xB3 in 1252; in 1251 those bytes are other letters): it is
// recognised by its UTF-8 form.
bool IsSuperscriptOneToThree(std::string_view digit) {
    if (digit.empty() || digit.size() > 2) return false;
    const std::string utf8 = AnsiToUtf8(digit);
    return utf8 == "\xC2\xB9" || utf8 == "\xC2\xB2" || utf8 == "\xC2\xB3";  // U+00B9, U+00B2, U+00B3
}

bool IsDeviceName(std::string_view component) {
    std::string base = UpperAscii(component.substr(0, component.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    static const std::array<std::string_view, 6> kNames = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    if (std::find(kNames.begin(), kNames.end(), base) != kNames.end()) return true;
    if (!base.starts_with("COM") && !base.starts_with("LPT")) return false;
    const std::string_view number = std::string_view(base).substr(3);
    return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || IsSuperscriptOneToThree(number);
}

bool IsSafeComponent(std::string_view component) {
    if (component.find_first_of(std::string_view(":\0", 2)) != std::string_view::npos) return false;
    bool onlyDotsAndBlanks = component.find_first_not_of(". ") == std::string_view::npos;
    if (onlyDotsAndBlanks && std::count(component.begin(), component.end(), '.') >= 2) return false;
    // Windows drops trailing dots and blanks: "x." and "x " are the file x under another name.
    if (component != "." && (component.ends_with('.') || component.ends_with(' '))) return false;
    return !IsDeviceName(component);
}

}  // namespace

bool IsSafeRelativeName(const std::string& name) {
    std::string_view rest(name);
    for (;;) {
        std::string_view::size_type slash = rest.find('\\');
        if (!IsSafeComponent(rest.substr(0, slash))) return false;
        if (slash == std::string_view::npos) return true;
        rest.remove_prefix(slash + 1);
    }
}

std::optional<std::string> UnicodePathFromExtra(std::string_view extra, std::string_view storedName) {
    constexpr unsigned kUnicodePathId = 0x7075;
    const auto* p = reinterpret_cast<const unsigned char*>(extra.data());
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        unsigned id = p[at] | (p[at + 1] << 8), length = p[at + 2] | (p[at + 3] << 8);
        if (at + 4 + length > extra.size()) break;
        if (id == kUnicodePathId && length >= 5 && p[at + 4] == 1) {
            std::uint32_t stored =
                p[at + 5] | (p[at + 6] << 8) | (p[at + 7] << 16) | (static_cast<std::uint32_t>(p[at + 8]) << 24);
            uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(storedName.data()),
                              static_cast<uInt>(storedName.size()));
            if (crc == stored) return std::string(extra.substr(at + 9, length - 5));
            return std::nullopt;
        }
        at += 4 + length;
    }
    return std::nullopt;
}

}  // namespace kor
