// Which web addresses the wizard hands to the shell. The wizard runs with administrator
// rights, and the shell opens whatever a name designates (a program, a share, a document), so
// only addresses a browser or mail program opens are let through.
#pragma once

#include <string>
#include <string_view>

namespace kor {

// True for an address beginning "http://", "https://" or "mailto:" (letter case ignored) that
// holds no control character.
bool IsOpenableWebAddress(std::string_view address);

// The address the wizard's address label stands for: without its "URL:" heading, and with
// "http://" before a bare host name (an address with a scheme or a mail address stays as it is).
std::string WebAddressOfLabel(std::string_view labelText);

}  // namespace kor
