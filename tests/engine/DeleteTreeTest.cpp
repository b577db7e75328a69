// Tests of the deletion of directory trees: links inside a tree are removed, never followed;
// a file that cannot be deleted ends the deletion of its directory with false, shown or not.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "EngineFixture.h"
#include "engine/DirTools.h"
#include "platform/FileIO.h"
#include "ZipTestTools.h"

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

// Under Wine a link is one made on the Unix side: Wine shows it as a directory reparse point
// but cannot remove it through the Windows calls (RemoveDirectory, DeleteFile and a handle
// deleted on close all fail), so there the link and the directories above it stay, logged as
// not deleted. What must hold everywhere: the link's target is never touched.
TEST_F(DeleteTree, NeverDescendsIntoALinkAndLeavesItsTarget) {
    ASSERT_TRUE(ForceDirectories(Path("outside")));
    const std::string kept = Path("outside") + PathDelimiter() + "keep.txt";
    test::WriteFile(kept, "not the tree's");
    ASSERT_TRUE(ForceDirectories(Path("tree") + PathDelimiter() + "sub"));
    test::WriteFile(Path("tree") + PathDelimiter() + "sub" + PathDelimiter() + "gone.txt", "the tree's");
    const std::string link = Path("tree") + PathDelimiter() + "sub" + PathDelimiter() + "link";
    const std::string topLink = Path("toplink");
    if (!test::MakeDirectoryLink(link, Path("outside")) || !test::MakeDirectoryLink(topLink, Path("outside")))
        GTEST_SKIP() << "this system cannot make a directory link here";

    bool treeDeleted = DeleteDirectory(Path("tree"), &Messages);
    bool topLinkDeleted = DeleteDirectory(topLink, &Messages);  // a link given as the directory itself

    EXPECT_EQ(test::ReadFile(kept), "not the tree's");
    EXPECT_FALSE(FileExists(Path("tree") + PathDelimiter() + "sub" + PathDelimiter() + "gone.txt"));
    EXPECT_EQ(treeDeleted, !DirectoryExists(Path("tree")));
    EXPECT_TRUE(Messages.Shown.empty());
#ifdef _WIN32
    // Wine cannot remove the links; the scratch directory's clean-up could not either.
    test::RemoveDirectoryLink(link, dir_.Path());
    test::RemoveDirectoryLink(topLink, dir_.Path());
    (void)topLinkDeleted;
#else
    EXPECT_TRUE(treeDeleted);
    EXPECT_TRUE(topLinkDeleted);
#endif
}

TEST_F(DeleteTree, AnEmptyDirectoryNameDeletesNothing) {
    EXPECT_FALSE(DeleteDirectory("", &Messages));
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
        TReporter* reporter = showErrors ? &Messages : nullptr;
        EXPECT_FALSE(DeleteFiles(Path("busy"), "*.*", reporter));
        EXPECT_EQ(Messages.Shown.size(), showErrors ? 1u : 0u);
        EXPECT_FALSE(DeleteDirectory(Path("busy"), reporter));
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
