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
        if (address.size() >= scheme.size() && SameNameAsciiCase(address.substr(0, scheme.size()), scheme))
            return true;
    return false;
}

}  // namespace kor
