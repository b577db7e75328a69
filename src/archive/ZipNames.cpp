// Member names, their place under the destination directory, and their UTF-8 forms.
#include "archive/ZipNames.h"

#include <algorithm>
#include <array>
#include <string_view>

#include <zlib.h>

#include "platform/TextUtil.h"

namespace kor {

std::string StripRoot(const std::string& dirPart) {
    std::string::size_type start = 0;
    if (dirPart.size() >= 2 && dirPart[0] != '\\' && dirPart[1] == ':') start = 2;
    while (start < dirPart.size() && dirPart[start] == '\\') ++start;
    return dirPart.substr(start);
}

namespace {

bool IsDeviceName(std::string_view component) {
    std::string base = UpperAscii(component.substr(0, component.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    static const std::array<std::string_view, 6> kNames = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    if (std::find(kNames.begin(), kNames.end(), base) != kNames.end()) return true;
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '1' && base[3] <= '9';
}

bool IsSafeComponent(std::string_view component) {
    if (component.find_first_of(std::string_view(":\0", 2)) != std::string_view::npos) return false;
    bool onlyDotsAndBlanks = component.find_first_not_of(". ") == std::string_view::npos;
    if (onlyDotsAndBlanks && std::count(component.begin(), component.end(), '.') >= 2) return false;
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
