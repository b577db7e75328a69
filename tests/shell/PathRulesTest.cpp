// The PATH editing rules on text: the system's stored Path, the process's own Path, and the
// PATH lines of autoexec.bat.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/PathRules.h"

namespace kor {
namespace {

// Every case adds or removes this directory, and the cases show that a match ignores letter case,
// so "c:\sys\system" counts as a copy of it.
constexpr char kDir[] = "C:\\Sys\\SYSTEM";

// The stored form also drops empty entries. "C:\A;;c:\sys\system;C:\B" with an add loses both the
// empty entry and the lower-case copy and becomes "C:\Sys\SYSTEM;C:\A;C:\B". An add to an empty
// value keeps a trailing separator, giving "C:\Sys\SYSTEM;".
TEST(PathRules, StoredPathDropsEmptyEntriesAndEveryCopyAndPutsAnAddedDirectoryFirst) {
    struct {
        const char* value;
        bool add;
        const char* expected;
    } cases[] = {
        {"C:\\A;;c:\\sys\\system;C:\\B", true, "C:\\Sys\\SYSTEM;C:\\A;C:\\B"},
        {"", true, "C:\\Sys\\SYSTEM;"},
        {"C:\\A;C:\\Sys\\SYSTEM", true, "C:\\Sys\\SYSTEM;C:\\A"},
        {"C:\\SYS\\SYSTEM;%SystemRoot%\\system32;c:\\sys\\system;", false, "%SystemRoot%\\system32"},
        {"C:\\Sys\\SYSTEM", false, ""},
        // Only the directory's own text matches: neighbours and other spellings stay.
        {"C:\\Sys\\SYSTEM2;C:\\Sys\\SYSTEM\\; C:\\Sys\\SYSTEM", false,
         "C:\\Sys\\SYSTEM2;C:\\Sys\\SYSTEM\\; C:\\Sys\\SYSTEM"},
    };
    for (const auto& c : cases) EXPECT_EQ(EditPathValue(c.value, kDir, c.add), c.expected) << c.value;
}

TEST(PathRules, ALongPathSurvivesAnAddAndARemoveByteForByte) {
    std::string path;
    // Entries are added until the text reaches 9000 bytes, and each holds bytes above 0x7F, so the
    // edit must neither cut long text nor alter non-ASCII bytes.
    for (int i = 0; path.size() < 9000; ++i) {
        if (!path.empty()) path += ';';
        path += "%ProgramFiles%\\Vendor " + std::to_string(i) + "\\\xcf\xf0\xee\xe3\xf0\xe0\xec\xec\xe0\\bin";
    }
    std::string added = EditPathValue(path, kDir, true);
    EXPECT_EQ(added, std::string(kDir) + ";" + path);
    EXPECT_EQ(EditPathValue(added, kDir, false), path);
    std::string process = EditProcessPathValue(path, kDir, true);
    EXPECT_EQ(process, std::string(kDir) + ";" + path);
    EXPECT_EQ(EditProcessPathValue(process, kDir, false), path);
}

// Unlike the stored form, the process form keeps empty entries. Removing the copy from
// "C:\WIN;;c:\sys\system" leaves "C:\WIN;", and an add to an empty value has no trailing
// separator.
TEST(PathRules, ProcessPathKeepsEveryOtherEntryAsItStands) {
    struct {
        const char* value;
        bool add;
        const char* expected;
    } cases[] = {
        {"C:\\WIN;;c:\\sys\\system", true, "C:\\Sys\\SYSTEM;C:\\WIN;"},
        {"", true, "C:\\Sys\\SYSTEM"},
        {"C:\\Sys\\SYSTEM;C:\\WIN;", false, "C:\\WIN;"},
        {"C:\\Sys\\SYSTEM", false, ""},
        {"C:\\WIN", false, "C:\\WIN"},
    };
    for (const auto& c : cases) EXPECT_EQ(EditProcessPathValue(c.value, kDir, c.add), c.expected) << c.value;
}

TEST(PathRules, InstallDirectoriesGoInFrontOfTheProcessPath) {
    // The EXE, SYSTEM and USER folders under the root go first, each ending in a backslash. A root
    // that already ends in one does not get it doubled, and an empty process Path leaves no
    // trailing separator.
    EXPECT_EQ(ProcessPathWithInstallDirs("C:\\Sys", "C:\\WIN"),
              "C:\\Sys\\EXE\\;C:\\Sys\\SYSTEM\\;C:\\Sys\\USER\\;C:\\WIN");
    EXPECT_EQ(ProcessPathWithInstallDirs("C:\\Sys\\", ""), "C:\\Sys\\EXE\\;C:\\Sys\\SYSTEM\\;C:\\Sys\\USER\\");
}

// A nullopt content means no file, and a nullopt result means nothing to write. An add appends a
// SET PATH line that puts the directory before %PATH% in an existing file, or after it in a new
// one, unless the directory is already there in any letter case or in its short form. A removal
// drops the lines it empties, and output lines are trimmed and joined with CRLF without a final
// one.
TEST(PathRules, AutoexecLines) {
    const std::string shortDir = "C:\\SYS~1\\SYSTEM";
    struct {
        const char* name;
        std::optional<std::string> content;
        bool add;
        std::optional<std::string> expected;
    } cases[] = {
        {"already there in another spelling", "@echo off\r\npath c:\\windows;C:\\SYS\\system\r\n", true, std::nullopt},
        {"already there in its short form", "SET PATH=C:\\SYS~1\\SYSTEM", true, std::nullopt},
        {"appended before %PATH%", "@echo off\r\nPATH C:\\WINDOWS\r\n", true,
         "@echo off\r\nPATH C:\\WINDOWS\r\nSET PATH=C:\\Sys\\SYSTEM;%PATH%"},
        {"created after %PATH%", std::nullopt, true, "SET PATH=%PATH%;C:\\Sys\\SYSTEM"},
        {"nothing to remove from", std::nullopt, false, std::nullopt},
        {"emptied SET PATH line dropped", "@ECHO OFF\r\nSET PATH=%PATH%;C:\\Sys\\SYSTEM\r\nREM end\r\n", false,
         "@ECHO OFF\r\nREM end"},
        {"emptied PATH line dropped", "PATH C:\\Sys\\SYSTEM;", false, ""},
        {"short form removed by the long name", "PATH C:\\WINDOWS;c:\\sys~1\\system;C:\\DOS", false,
         "PATH C:\\WINDOWS;C:\\DOS"},
        {"comments never change, trimmed", "  rem PATH C:\\Sys\\SYSTEM  \r\nREMARK C:\\Sys\\SYSTEM", true,
         "rem PATH C:\\Sys\\SYSTEM\r\nREMARK C:\\Sys\\SYSTEM\r\nSET PATH=C:\\Sys\\SYSTEM;%PATH%"},
        {"entries trimmed, empty ones passed over, prefix kept as written", "set path= C:\\A ; ;C:\\B;\nSet Path C:\\C",
         false, "set path=C:\\A;C:\\B\r\nSet Path C:\\C"},
        {"line ends of every kind, other bytes kept", "a\rb\n\xcf\xf3\xf2\xfc \x1b[1m\r\n\r\nPATH C:\\\xcf\xf0\xee\xe3",
         false, "a\r\nb\r\n\xcf\xf3\xf2\xfc \x1b[1m\r\n\r\nPATH C:\\\xcf\xf0\xee\xe3"},
        {"lines without a PATH prefix stay", "PATH=C:\\Sys\\SYSTEM\r\nSETPATH C:\\Sys\\SYSTEM", false,
         "PATH=C:\\Sys\\SYSTEM\r\nSETPATH C:\\Sys\\SYSTEM"},
    };
    for (const auto& c : cases) EXPECT_EQ(EditAutoexecText(c.content, kDir, shortDir, c.add), c.expected) << c.name;
}

}  // namespace
}  // namespace kor
