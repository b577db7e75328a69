// The web addresses the wizard lets the shell open.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "model/WebAddress.h"

namespace kor::test {
namespace {

// The table traces each rule by example: only http or https followed by "//", or mailto, are
// accepted, with the scheme in any letter case. Other schemes, local and share paths, a bare file
// name, "http:" without the slashes, a leading space, a line break, an embedded NUL byte (hence
// the explicit length 23) and a DEL byte are all refused.
TEST(WebAddress, OnlyBrowserAndMailAddressesAreOpened) {
    struct {
        std::string address;
        bool openable;
    } cases[] = {
        {"http://www.example.org", true},
        {"HTTPS://example.org/a?b=c", true},
        {"Http://x", true},
        {"mailto:sales@example.org", true},
        {"MailTo:sales@example.org", true},
        {"ftp://example.org/", false},
        {"file:///C:/Windows/System32/cmd.exe", false},
        {"C:\\Windows\\System32\\cmd.exe", false},
        {"\\\\server\\share\\tool.exe", false},
        {"setup.exe", false},
        {"javascript:alert(1)", false},
        {"ms-settings:", false},
        {"http:example.org", false},
        {"http:/", false},
        {" http://example.org", false},
        {"", false},
        {"http://example.org\n\\\\server\\x", false},
        {std::string("http://example.org\0.exe", 23), false},
        {"https://example.org/\x7F", false},
    };
    // The address is streamed into the failure message so that a failing row names itself.
    for (const auto& c : cases) EXPECT_EQ(IsOpenableWebAddress(c.address), c.openable) << c.address;
}

TEST(WebAddress, TheLabelNamesItsAddressWithoutTheHeading) {
    const std::pair<std::string, std::string> cases[] = {
        {"URL:  www.example.org", "http://www.example.org"},
        {"url:https://example.org/a", "https://example.org/a"},
        {"mailto:sales@example.org", "mailto:sales@example.org"},
        {"ftp://example.org", "ftp://example.org"},  // a scheme of its own: refused, not made http
        {"\\\\server\\share", "http://\\\\server\\share"},
    };
    for (const auto& [label, address] : cases) EXPECT_EQ(WebAddressOfLabel(label), address) << label;
}

}  // namespace
}  // namespace kor::test
