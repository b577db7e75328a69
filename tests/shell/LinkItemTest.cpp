// The fields of a shortcut item.
#include <gtest/gtest.h>

#include "shell/LinkItem.h"

namespace kor {
namespace {

// Bars split the text into Target, Arguments, IconFile, Name and Description in that order. Absent
// trailing fields come back empty, so three fields give an empty Name and Description, and
// anything past the fifth field is dropped.
TEST(LinkItem, FieldsSplitAtBarsWithMissingOnesEmpty) {
    struct {
        const char* text;
        TLinkItem expected;
    } cases[] = {
        {"c:\\app\\x.exe|-a|c:\\app\\x.ico|X|Run X", {"c:\\app\\x.exe", "-a", "c:\\app\\x.ico", "X", "Run X"}},
        {"c:\\app\\x.exe|-a|c:\\app\\x.ico", {"c:\\app\\x.exe", "-a", "c:\\app\\x.ico", "", ""}},
        {"|||continue KOR Setup", {"", "", "", "continue KOR Setup", ""}},
        {"t|a|i|n|d|more|fields", {"t", "a", "i", "n", "d"}},
        {"x.exe", {"x.exe", "", "", "", ""}},
    };
    // Each field is compared on its own, and the input text is streamed with it so a failure names
    // its case.
    for (const auto& c : cases) {
        TLinkItem item = SplitLinkItem(c.text);
        EXPECT_EQ(item.Target, c.expected.Target) << c.text;
        EXPECT_EQ(item.Arguments, c.expected.Arguments) << c.text;
        EXPECT_EQ(item.IconFile, c.expected.IconFile) << c.text;
        EXPECT_EQ(item.Name, c.expected.Name) << c.text;
        EXPECT_EQ(item.Description, c.expected.Description) << c.text;
    }
}

TEST(LinkItem, WorkingDirectoryIsTheTargetUpToItsLastBackslash) {
    // The trailing backslash stays, and a target with no backslash at all gives an empty
    // directory.
    EXPECT_EQ(LinkWorkingDirectory("c:\\app\\x.exe"), "c:\\app\\");
    EXPECT_EQ(LinkWorkingDirectory("c:\\x.exe"), "c:\\");
    EXPECT_EQ(LinkWorkingDirectory("x.exe"), "");
}

}  // namespace
}  // namespace kor
