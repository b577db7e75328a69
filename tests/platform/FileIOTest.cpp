// Tests of the file layer: open modes, the writer exclusion the log relies on, seeking, and
// the replacement of a file's content in one step.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "TestSupport.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kor {
namespace {

TEST(FileIO, CreateWriteSeekRead) {
    test::TScratchDir dir;
    std::string path = dir / "f.bin";
    {
        TFile file = TFile::OpenOrThrow(path, TOpenMode::Create);
        file.WriteAll("hello world");
        EXPECT_EQ(file.Size(), 11);
        EXPECT_EQ(file.Seek(6, TSeekOrigin::Begin), 6);
        char buf[16] = {};
        EXPECT_EQ(file.Read(buf, sizeof buf), 5u);
        EXPECT_EQ(std::string(buf), "world");
        EXPECT_EQ(file.Read(buf, sizeof buf), 0u);  // end of file
        EXPECT_EQ(file.Seek(-5, TSeekOrigin::End), 6);
    }
    TFile again = TFile::OpenOrThrow(path, TOpenMode::Create);  // Create truncates
    EXPECT_EQ(again.Size(), 0);
}

TEST(FileIO, ExistenceAndOpenErrors) {
    test::TScratchDir dir;
    EXPECT_TRUE(DirectoryExists(dir.Path()));
    EXPECT_FALSE(FileExists(dir.Path()));
    EXPECT_FALSE(FileExists(dir / "none"));
    TFile file;
    EXPECT_FALSE(file.Open(dir / "none", TOpenMode::Read));
    EXPECT_FALSE(file.ErrorText().empty());
    EXPECT_THROW(TFile::OpenOrThrow(dir / "none", TOpenMode::ReadDenyWrite), EFOpenError);
    EXPECT_THROW(TFile::OpenOrThrow(dir / "none/x", TOpenMode::Create), EFCreateError);
}

TEST(FileIO, AWriterWithWritersDeniedExcludesOtherWritersButNotReaders) {
    test::TScratchDir dir;
    std::string path = dir / "shared.log";
    test::WriteFile(path, "abc");
    TFile holder = TFile::OpenOrThrow(path, TOpenMode::ReadWriteDenyWrite);
    TFile second;
    EXPECT_FALSE(second.Open(path, TOpenMode::ReadWriteDenyWrite));
    EXPECT_EQ(test::ReadFile(path), "abc");
    holder.Close();
    EXPECT_TRUE(second.Open(path, TOpenMode::ReadWriteDenyWrite));
}

// The names in a folder.
std::set<std::string> Names(const test::TScratchDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.insert(entry.path().filename().string());
    return names;
}

bool ReadOnly(const std::string& path) {
#ifdef _WIN32
    return (GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY) != 0;
#else
    namespace fs = std::filesystem;
    return (fs::status(path).permissions() & fs::perms::owner_write) == fs::perms::none;
#endif
}

// A replacement that fails half-way (a full disk) leaves the old content and nothing beside
// it; a complete one gives the new content and keeps the read-only mark it replaced.
TEST(FileIO, AReplacementIsAllOrNothingAndKeepsTheReadOnlyMark) {
    test::TScratchDir dir;
    const std::string target = dir / "records.inf";
    for (std::size_t fits : {std::size_t{0}, std::size_t{4}}) {
        test::WriteFile(target, "old records");
        TScopedWriteLimit fullDisk(fits);
        EXPECT_THROW(ReplaceFileContent(target, "new records, longer than the old"), EInOutError);
        EXPECT_EQ(test::ReadFile(target), "old records");
        EXPECT_EQ(Names(dir), std::set<std::string>{"records.inf"});
    }
    ASSERT_TRUE(SetFileAttributesTo(target, 1 | 2));  // read-only, hidden (Windows only)
    ReplaceFileContent(target, "new");
    EXPECT_EQ(test::ReadFile(target), "new");
    EXPECT_TRUE(ReadOnly(target));
#ifdef _WIN32
    EXPECT_TRUE(GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_HIDDEN);
#endif
    ReplaceFileContent(dir / "fresh", "made");
    EXPECT_EQ(test::ReadFile(dir / "fresh"), "made");
    EXPECT_EQ(Names(dir), (std::set<std::string>{"fresh", "records.inf"}));
    SetFileAttributesTo(target, 0);
}

// The file written first is one the replacement creates: a name prepared beside the target by
// someone who may write the folder (a hard link or a symbolic link to a file elsewhere) or
// left by an interrupted save is never written through.
TEST(FileIO, AReplacementNeverWritesThroughAPreparedName) {
    namespace fs = std::filesystem;
    test::TScratchDir dir, elsewhere;
    const std::string target = dir / "records.inf";
    const std::string prepared = dir / "records.$$$";
    const std::string precious = elsewhere / "precious.dat";
    test::WriteFile(precious, "precious");
    std::error_code error;
    for (bool hardLink : {true, false}) {
        test::WriteFile(target, "old records");
        if (hardLink)
            fs::create_hard_link(precious, prepared, error);
        else
            fs::create_symlink(precious, prepared, error);
        if (error) continue;  // Wine makes no symbolic links for an unprivileged test
        ReplaceFileContent(target, "new records");
        EXPECT_EQ(test::ReadFile(target), "new records") << hardLink;
        EXPECT_EQ(test::ReadFile(precious), "precious") << hardLink;
        EXPECT_EQ(Names(dir), std::set<std::string>{"records.inf"}) << hardLink;
    }
    test::WriteFile(prepared, "left by an interrupted save");
    ReplaceFileContent(target, "newer");
    EXPECT_EQ(test::ReadFile(target), "newer");
    EXPECT_EQ(Names(dir), std::set<std::string>{"records.inf"});
}

#ifdef _WIN32
// A reinstallation replaces files an earlier one left hidden or system (Windows refuses to
// create over them as they are).
TEST(FileIO, CreateReplacesHiddenAndSystemFiles) {
    test::TScratchDir dir;
    std::string path = dir / "kept.dll";
    test::WriteFile(path, "old");
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    TFile::OpenOrThrow(path, TOpenMode::Create).WriteAll("new");
    EXPECT_EQ(test::ReadFile(path), "new");
}
#endif

}  // namespace
}  // namespace kor
