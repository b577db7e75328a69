// The schemes the wizard's web address may carry.
#include "model/WebAddress.h"

#include <array>

#include "platform/TextUtil.h"

namespace kor {

bool IsOpenableWebAddress(std::string_view address) {
    for (char c : address)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    constexpr std::array<std::string_view, 3> kSchemes{"http://", "https://", "mailto:"};
    for (std::string_view scheme : kSchemes)
        if (address.size() >= scheme.size() && SameNameAsciiCase(address.substr(0, scheme.size()), scheme)) return true;
    return false;
}

std::string WebAddressOfLabel(std::string_view labelText) {
    std::string text(labelText);
    if (UpperAscii(text.substr(0, 4)) == "URL:") text = std::string(TrimControl(text.substr(4)));
    // Scheme name, colon, two slashes.
    const std::size_t colon = text.find("://");
    bool hasScheme = colon != std::string::npos && colon > 0;
    for (std::size_t i = 0; hasScheme && i < colon; ++i) {
        char c = text[i];
        hasScheme = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    }
    // A mail address carries no slashes after its scheme.
    if (!hasScheme && !IsOpenableWebAddress(text)) text = "http://" + text;
    return text;
}

}  // namespace kor
