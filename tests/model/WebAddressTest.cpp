// The web addresses the wizard lets the shell open.
#include <gtest/gtest.h>

#include <string>

#include "model/WebAddress.h"

namespace kor::test {
namespace {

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
    for (const auto& c : cases) EXPECT_EQ(IsOpenableWebAddress(c.address), c.openable) << c.address;
}

}  // namespace
}  // namespace kor::test
