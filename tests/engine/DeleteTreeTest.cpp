// Tests of the deletion of directory trees: links inside a tree are removed, never followed;
// a file that cannot be deleted ends the deletion of its directory with false, shown or not.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "EngineFixture.h"
#include "engine/DirTools.h"
#include "platform/FileIO.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/Handles.h"
#endif

namespace kor {
namespace {

namespace fs = std::filesystem;

class DeleteTree : public ::testing::Test, public test::TEngineFixture {
protected:
    std::string Path(const std::string& name) const { return dir_.Path() + PathDelimiter() + name; }
};

// Makes a directory link; false (the test is skipped) where the system cannot.
bool MakeDirectoryLink(const std::string& link, const std::string& target) {
#ifdef _WIN32
    // Looked up at run time: the program is built for systems older than symbolic links.
    using TCreateLink = BOOLEAN(WINAPI*)(LPCSTR, LPCSTR, DWORD);
    constexpr DWORD kDirectoryLink = 1;
    auto create = reinterpret_cast<TCreateLink>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CreateSymbolicLinkA")));
    if (!create || !create(link.c_str(), target.c_str(), kDirectoryLink)) return false;
    DWORD attributes = GetFileAttributesA(link.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    std::error_code error;
    fs::create_directory_symlink(target, link, error);
    return !error;
#endif
}

TEST_F(DeleteTree, RemovesALinkInsideTheTreeAndLeavesItsTarget) {
    ASSERT_TRUE(ForceDirectories(Path("outside")));
    test::WriteFile(Path("outside") + PathDelimiter() + "keep.txt", "not the tree's");
    ASSERT_TRUE(ForceDirectories(Path("tree") + PathDelimiter() + "sub"));
    test::WriteFile(Path("tree") + PathDelimiter() + "sub" + PathDelimiter() + "gone.txt", "the tree's");
    const std::string link = Path("tree") + PathDelimiter() + "sub" + PathDelimiter() + "link";
    if (!MakeDirectoryLink(link, Path("outside")))
        GTEST_SKIP() << "this system cannot make a directory link here";

    EXPECT_TRUE(DeleteDirectory(Path("tree"), true));
    EXPECT_FALSE(DirectoryExists(Path("tree")));
    EXPECT_EQ(test::ReadFile(Path("outside") + PathDelimiter() + "keep.txt"), "not the tree's");

    // A link given as the directory itself is removed as a link too.
    const std::string topLink = Path("toplink");
    ASSERT_TRUE(MakeDirectoryLink(topLink, Path("outside")));
    EXPECT_TRUE(DeleteDirectory(topLink, true));
    EXPECT_TRUE(FileExists(Path("outside") + PathDelimiter() + "keep.txt"));
    EXPECT_TRUE(Messages.Shown.empty());
}

TEST_F(DeleteTree, AnEmptyDirectoryNameDeletesNothing) {
    EXPECT_FALSE(DeleteDirectory("", true));
    EXPECT_EQ(LogLines(), std::vector<std::string>{" deleting directory "});
}

#ifdef _WIN32
// A file held open without delete sharing cannot be deleted: DeleteFiles stops with false
// whether or not it shows the error, and the directory stays.
TEST_F(DeleteTree, AnUndeletableFileEndsWithFalseShownOrNot) {
    ASSERT_TRUE(ForceDirectories(Path("busy")));
    const std::string held = Path("busy") + "\\held.txt";
    test::WriteFile(held, "in use");
    TKernelHandle open(CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(open);
    for (bool showErrors : {false, true}) {
        SCOPED_TRACE(showErrors);
        Messages.Shown.clear();
        EXPECT_FALSE(DeleteFiles(Path("busy"), "*.*", showErrors));
        EXPECT_EQ(Messages.Shown.size(), showErrors ? 1u : 0u);
        EXPECT_FALSE(DeleteDirectory(Path("busy"), showErrors));
    }
    ASSERT_FALSE(Messages.Shown.empty());
    EXPECT_EQ(Messages.Shown[0].Text, "Error deleting file " + held);
    EXPECT_EQ(Messages.Shown[0].Caption, "Error");
    EXPECT_EQ(LogLinesStarting(" directory " + Path("busy") + " was not deleted").size(), 2u);
    EXPECT_TRUE(FileExists(held));
}
#endif

}  // namespace
}  // namespace kor
