// Where extension libraries are looked for: the installer's own folders in a fixed order, a
// library taken from the first that holds it, and no name that could point anywhere else.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/LibraryPlaces.h"

namespace kor::test {
namespace {

using Folders = std::vector<std::string>;

TEST(LibraryPlaces, TheProgramsFolderThenTheInstallationsSystemAndUserFolders) {
    struct {
        const char* program;
        const char* installDir;
        Folders expected;
    } cases[] = {
        {"D:\\Media", "C:\\Demo", {"D:\\Media", "C:\\Demo\\SYSTEM", "C:\\Demo\\USER"}},
        {"D:\\Media\\", "C:\\Demo\\", {"D:\\Media", "C:\\Demo\\SYSTEM", "C:\\Demo\\USER"}},
        {"\\\\server\\share\\kit", "C:\\", {"\\\\server\\share\\kit", "C:\\SYSTEM", "C:\\USER"}},
        // Before the installation directory is known only the program's folder counts.
        {"D:\\Media", "", {"D:\\Media"}},
        // A relative folder would be taken from the current directory: it is no place.
        {"D:\\Media", "Demo", {"D:\\Media"}},
        {"", "C:\\Demo", {"C:\\Demo\\SYSTEM", "C:\\Demo\\USER"}},
        {".", "\\Demo", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LibraryFolders(c.program, c.installDir), c.expected) << c.program << " | " << c.installDir;
}

TEST(LibraryPlaces, ALibraryComesFromTheFirstFolderThatHoldsIt) {
    const Folders folders = LibraryFolders("D:\\Media", "C:\\Demo");
    struct {
        std::set<std::string> present;
        const char* name;
        std::optional<std::string> expected;
    } cases[] = {
        {{"D:\\Media\\a.dll", "C:\\Demo\\SYSTEM\\a.dll"}, "a.dll", "D:\\Media\\a.dll"},
        {{"C:\\Demo\\SYSTEM\\a.dll", "C:\\Demo\\USER\\a.dll"}, "a.dll", "C:\\Demo\\SYSTEM\\a.dll"},
        {{"C:\\Demo\\USER\\a.dll"}, "a.dll", "C:\\Demo\\USER\\a.dll"},
        // Only the installer's folders: a copy anywhere else (the current directory, the
        // PATH, the installation's EXE folder) is never taken.
        {{"C:\\Work\\a.dll", "C:\\Demo\\EXE\\a.dll", "C:\\Demo\\a.dll"}, "a.dll", std::nullopt},
        // The system's loader reads a name without an extension as a DLL.
        {{"C:\\Demo\\SYSTEM\\a.dll"}, "a", "C:\\Demo\\SYSTEM\\a.dll"},
        {{"D:\\Media\\a.bpl"}, "a.bpl", "D:\\Media\\a.bpl"},
        // A name with a path is refused even where the file it names exists.
        {{"C:\\Work\\a.dll"}, "C:\\Work\\a.dll", std::nullopt},
        {{"D:\\Media\\..\\Work\\a.dll"}, "..\\Work\\a.dll", std::nullopt},
        {{"D:\\Media\\sub/a.dll"}, "sub/a.dll", std::nullopt},
        {{"D:\\Media\\a.dll:x"}, "a.dll:x", std::nullopt},
        {{"D:\\Media\\"}, "", std::nullopt},
    };
    for (const auto& c : cases) {
        std::vector<std::string> asked;
        const auto exists = [&](const std::string& path) {
            asked.push_back(path);
            return c.present.count(path) > 0;
        };
        EXPECT_EQ(FindLibrary(c.name, folders, exists), c.expected) << c.name;
        // Looked for in order, stopping at the first: no folder is even asked about after it.
        if (c.expected) {
            EXPECT_EQ(asked.back(), *c.expected) << c.name;
        }
    }
}

TEST(LibraryPlaces, OnlyAFileNameIsALibraryName) {
    for (const char* name : {"demoask.dll", "vcontain.bpl", "my lib.dll", "..", "lib"})
        EXPECT_TRUE(IsPlainLibraryName(name)) << name;
    for (const char* name : {"", "sub\\a.dll", "sub/a.dll", "C:a.dll", "a.dll:stream", "\\\\server\\a.dll"})
        EXPECT_FALSE(IsPlainLibraryName(name)) << name;
}

}  // namespace
}  // namespace kor::test
