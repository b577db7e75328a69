// Tests of the directory skeleton, the extraction step with its uninstall file, and the
// destination form of the reader: real archives made by the test builder, extracted into a
// scratch installation directory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "ZipTestTools.h"  // from tests/archive
#include "engine/DirTools.h"
#include "engine/InstallRecord.h"
#include "engine/Steps.h"
#include "platform/FileIO.h"

#ifdef _WIN32
#include <windows.h>

#include "../AccessLists.h"
#include "platform/AccessRights.h"
#endif

namespace kor {
namespace {

namespace fs = std::filesystem;
using test::TMemberSpec;

TMemberSpec Member(std::string name, std::string data, std::uint32_t attributes = 0x20, std::uint16_t method = 0) {
    TMemberSpec spec = test::Stored(std::move(name), std::move(data));
    spec.Attributes = attributes;
    spec.Method = method;
    return spec;
}

TMemberSpec DirectoryMember(std::string name) { return Member(std::move(name), "", 0x10); }

bool ReadOnly(const std::string& path) {
#ifdef _WIN32
    return (GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY) != 0;
#else
    return (fs::status(path).permissions() & fs::perms::owner_write) == fs::perms::none;
#endif
}

class ExtractStep : public ::testing::Test, public test::TEngineFixture {
protected:
    void WriteZip(const std::string& name, const std::vector<TMemberSpec>& members) {
        test::WriteFile(*this / name, test::BuildZip(members));
    }
    std::string Installed(const std::string& relative) const { return InstallDir + "\\" + relative; }
    std::string UninstallFile() const { return SystemPath(InstallDir + "\\uninst.inf"); }
    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const auto& shown : Messages.Shown) texts.push_back(shown.Text);
        return texts;
    }
};

TEST_F(ExtractStep, ExtractsEveryArchiveOnceAndRecordsItsFilesAndUses) {
    WriteZip("base.zip",
             {DirectoryMember("SYSTEM/"), Member("SYSTEM/a.dll", "library", 0x21),
              Member("/USER/b.txt", "user file", 0x22), Member("readme.txt", std::string(5000, 'r'), 0x20, 8)});
    WriteZip("doc.zip", {Member("DATA/doc.txt", "documentation")});
    AddSubsystem(1, "Base", "base.zip");
    AddSubsystem(2, "Tools", " BASE.ZIP , doc.zip");

    ASSERT_TRUE(EXTRACTCOMPONENTSFILES(*Context));

    EXPECT_EQ(test::ReadFile(UninstallFile()),
              "IDF-CPS-text\r\n\r\n"
              "[base.zip]\r\nUsesCount=2\r\n" +
                  Installed("SYSTEM\\a.dll") + "=\r\n" + Installed("USER\\b.txt") + "=\r\n" + Installed("readme.txt") +
                  "=\r\n"
                  "[doc.zip]\r\nUsesCount=1\r\n" +
                  Installed("DATA\\doc.txt") + "=\r\n");
    EXPECT_EQ(test::ReadFile(SystemPath(Installed("SYSTEM\\a.dll"))), "library");
    EXPECT_EQ(test::ReadFile(SystemPath(Installed("readme.txt"))), std::string(5000, 'r'));
    EXPECT_FALSE(ReadOnly(SystemPath(Installed("SYSTEM\\a.dll"))));  // stored read-only, installed writable
#ifdef _WIN32
    DWORD user = GetFileAttributesA(Installed("USER\\b.txt").c_str());
    EXPECT_TRUE(user & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(GetFileAttributesA(Installed("SYSTEM\\a.dll").c_str()) & FILE_ATTRIBUTE_ARCHIVE);
#endif

    std::vector<std::string> unzipped = LogLinesStarting(" file ");
    std::vector<std::string> expected;
    for (const char* name : {"SYSTEM\\a.dll", "USER\\b.txt", "readme.txt", "DATA\\doc.txt"})
        expected.push_back(" file " + SystemPath(Installed(name)) + " was unzipped successful");
    EXPECT_EQ(unzipped, expected);
    EXPECT_EQ(LogLinesStarting(" IN funtion EXTRACTCOMPONENTSFILES").size(), 1u);
    EXPECT_EQ(LogLinesStarting(" OUT funtion EXTRACTCOMPONENTFILES").size(), 1u);
    EXPECT_EQ(LogLinesStarting(" get list of archive files").size(), 1u);
    EXPECT_EQ(LogLinesStarting(" add to uninstall file ").size(), 4u);
    EXPECT_TRUE(Messages.Shown.empty()) << ::testing::PrintToString(MessageTexts());
    TProgressSnapshot progress = Context->Progress.Snapshot();
    EXPECT_EQ(progress.Position, 100);
    EXPECT_EQ(progress.ProgressText, "Copy files of subsystem \"Tools\"");
}

TEST_F(ExtractStep, AnArchiveRecordedEarlierIsCountedNotExtractedAgain) {
    ASSERT_TRUE(ForceDirectories(SystemPath(InstallDir)));
    const std::string earlier = "IDF-CPS-text\r\n\r\n[base.zip]\r\nUsesCount=1\r\n" + Installed("a.txt") +
                                "=\r\n[old.zip]\r\n" + Installed("old.txt") + "=\r\n";
    test::WriteFile(UninstallFile(), earlier);
    test::WriteFile(SystemPath(Installed("a.txt")), "a");
    test::WriteFile(SystemPath(Installed("old.txt")), "old");
    AddSubsystem(3, "Extra", "Base.zip");  // the archive itself is not even here
    AddSubsystem(4, "Older", "old.zip");
    TSysNode& parent = AddSubsystem(5, "Parent", "");
    AddSubsystem(6, "Child", "BASE.zip", &parent);

    ASSERT_TRUE(EXTRACTCOMPONENTSFILES(*Context));

    EXPECT_EQ(test::ReadFile(UninstallFile()), "IDF-CPS-text\r\n\r\n[base.zip]\r\nUsesCount=3\r\n" +
                                                   Installed("a.txt") + "=\r\n[old.zip]\r\nUsesCount=1\r\n" +
                                                   Installed("old.txt") + "=\r\n");
    EXPECT_EQ(LogLinesStarting(" increment uninstall file").size(), 2u);
    EXPECT_EQ(LogLinesStarting(" loading file" + InstallDir + "\\uninst.inf").size(), 1u);
    EXPECT_TRUE(LogLinesStarting(" file ").empty());
    EXPECT_TRUE(Messages.Shown.empty());
}

// A removal cancelled half-way deletes some of an archive's files but keeps its record: the
// next subsystem that needs the archive brings the files back, recorded afresh.
TEST_F(ExtractStep, AnArchiveWhoseRecordedFilesAreMissingIsExtractedAgain) {
    WriteZip("base.zip", {Member("a.txt", "new a"), Member("EXE/b.txt", "new b")});
    ASSERT_TRUE(ForceDirectories(SystemPath(InstallDir)));
    test::WriteFile(SystemPath(Installed("a.txt")), "old a");  // b.txt is gone
    test::WriteFile(UninstallFile(), "IDF-CPS-text\r\n\r\n[base.zip]\r\nUsesCount=1\r\n" + Installed("a.txt") +
                                         "=\r\n" + Installed("gone.txt") + "=\r\n");
    AddSubsystem(3, "Extra", "base.zip");

    ASSERT_TRUE(EXTRACTCOMPONENTSFILES(*Context));

    EXPECT_EQ(test::ReadFile(UninstallFile()), "IDF-CPS-text\r\n\r\n[base.zip]\r\nUsesCount=2\r\n" +
                                                   Installed("a.txt") + "=\r\n" + Installed("EXE\\b.txt") + "=\r\n");
    EXPECT_EQ(test::ReadFile(SystemPath(Installed("EXE\\b.txt"))), "new b");
    EXPECT_EQ(test::ReadFile(SystemPath(Installed("a.txt"))), "new a");
    EXPECT_TRUE(Messages.Shown.empty());
}

// Every way a member can fail leaves the step failed and the earlier uninstall file as it was.
TEST_F(ExtractStep, AnArchiveWithAFailedMemberFailsTheStepAndSavesNothing) {
    TMemberSpec bad = Member("b.txt", "damaged");
    bad.OverrideCrc = true;
    bad.Crc = 0x12345678;
    WriteZip("bad.zip", {Member("a.txt", "fine"), bad, Member("c.txt", "also fine")});
    WriteZip("hostile.zip", {Member("../evil.txt", "outside"), Member("ok.txt", "inside")});
    struct TCase {
        const char* Archive;
        std::vector<std::string> Messages;
        std::vector<std::string> Recorded;  // " add to uninstall file " lines
    };
    const TCase cases[] = {
        {"bad.zip", {"Invalid archive", "Invalid archive bad.zip"}, {"a.txt", "c.txt"}},
        {"hostile.zip", {"Invalid archive hostile.zip"}, {"ok.txt"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Archive);
        test::TEngineFixture run;
        ASSERT_TRUE(ForceDirectories(SystemPath(run.InstallDir)));
        fs::copy_file(*this / c.Archive, run / c.Archive);
        const std::string earlier = "IDF-CPS-text\r\n\r\n[other.zip]\r\nUsesCount=1\r\n";
        test::WriteFile(SystemPath(run.InstallDir + "\\uninst.inf"), earlier);
        run.AddSubsystem(1, "Broken", c.Archive);

        EXPECT_FALSE(EXTRACTCOMPONENTSFILES(*run.Context));

        std::vector<std::string> texts;
        for (const auto& shown : run.Messages.Shown) texts.push_back(shown.Text);
        EXPECT_EQ(texts, c.Messages);
        EXPECT_EQ(test::ReadFile(SystemPath(run.InstallDir + "\\uninst.inf")), earlier);
        std::vector<std::string> recorded;
        for (const char* name : {"a.txt", "c.txt", "ok.txt"})
            if (std::find(c.Recorded.begin(), c.Recorded.end(), name) != c.Recorded.end())
                recorded.push_back(" add to uninstall file " + run.InstallDir + "\\" + name);
        EXPECT_EQ(run.LogLinesStarting(" add to uninstall file "), recorded);
        EXPECT_FALSE(FileExists(run / "evil.txt"));  // where "..\evil.txt" would have landed
        EXPECT_FALSE(FileExists(SystemPath(run.InstallDir + "\\b.txt")));
        EXPECT_EQ(run.LogLinesStarting(" OUT funtion EXTRACTCOMPONENTFILES").size(), 1u);
    }
}

// An earlier uninstall file that cannot be read, or is no description file, fails the step
// before anything is extracted, and stays as it is: saved over, its records would be lost.
TEST_F(ExtractStep, AnUnreadableUninstallFileFailsTheStepAndStaysAsItIs) {
    WriteZip("base.zip", {Member("a.txt", "A")});
    struct TCase {
        const char* What;
        std::string Bytes;
        bool Locked;
        std::string Reason;  // the start of the reason the message gives
    };
    const std::string records = "IDF-CPS-text\r\n\r\n[other.zip]\r\nUsesCount=3\r\n";
    std::vector<TCase> cases = {
        {"cut short", "IDF-CP", false, "it is not a description file"},
        {"another format", "[other.zip]\r\nUsesCount=3\r\n", false, "it is not a description file"},
        {"empty", "", false, "it is not a description file"},
    };
#ifdef _WIN32
    cases.push_back({"held by another program", records, true, "Cannot open file"});
#endif
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        test::TEngineFixture run;
        ASSERT_TRUE(ForceDirectories(SystemPath(run.InstallDir)));
        fs::copy_file(*this / "base.zip", run / "base.zip");
        const std::string file = SystemPath(run.InstallDir + "\\uninst.inf");
        test::WriteFile(file, c.Bytes);
        run.AddSubsystem(1, "Base", "base.zip");
        {
#ifdef _WIN32
            TFileHandle holder;
            if (c.Locked)
                holder.Reset(
                    CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_EQ(holder.IsValid(), c.Locked);
#endif
            EXPECT_FALSE(EXTRACTCOMPONENTSFILES(*run.Context));
        }
        ASSERT_EQ(run.Messages.Shown.size(), 1u);
        const std::string start = "Cannot read file " + run.InstallDir + "\\uninst.inf: " + c.Reason;
        EXPECT_EQ(run.Messages.Shown[0].Text.substr(0, start.size()), start);
        EXPECT_EQ(run.Messages.Shown[0].Flags, kMbTaskModal | kMbIconError);
        EXPECT_EQ(test::ReadFile(file), c.Bytes);
        EXPECT_FALSE(FileExists(SystemPath(run.InstallDir + "\\a.txt")));
    }
}

TEST_F(ExtractStep, AMissingArchiveIsReportedAndAnEmptyNameSkipped) {
    WriteZip("good.zip", {Member("g.txt", "good")});
    AddSubsystem(1, "Good", " ,good.zip");
    ASSERT_TRUE(EXTRACTCOMPONENTSFILES(*Context));
    EXPECT_EQ(LogLinesStarting(" archive file name is empty").size(), 1u);
    EXPECT_TRUE(FileExists(SystemPath(Installed("g.txt"))));

    test::TEngineFixture run;
    run.AddSubsystem(1, "Gone", "gone.zip");
    EXPECT_FALSE(EXTRACTCOMPONENTSFILES(*run.Context));
    ASSERT_EQ(run.Messages.Shown.size(), 1u);
    EXPECT_EQ(run.Messages.Shown[0].Text, "the open error of archive gone.zip");
    EXPECT_EQ(run.Messages.Shown[0].Flags, kMbTaskModal | kMbIconError);
    EXPECT_FALSE(FileExists(SystemPath(run.InstallDir + "\\uninst.inf")));
}

// Cancelled in the middle of a member: the handler cancels the reader, which stops at its next
// input block; nothing is saved and, the run being cancelled, nothing is shown.
TEST_F(ExtractStep, ACancelDuringAnArchiveStopsItWithoutAMessage) {
    WriteZip("big.zip", {Member("big.bin", std::string(200000, 'b')), Member("after.txt", "never")});
    AddSubsystem(1, "Big", "big.zip");
    Unzipper = std::make_unique<TSetupUnZip>(Messages, [this](int percent) {
        Context->Progress.Terminate();
        return Context->Progress.SetPosition(percent);
    });
    Context->Unzipper = Unzipper.get();

    EXPECT_FALSE(EXTRACTCOMPONENTSFILES(*Context));
    EXPECT_TRUE(Messages.Shown.empty());
    EXPECT_GE(LogLinesStarting(" cancel archive operation").size(), 1u);
    EXPECT_FALSE(FileExists(SystemPath(Installed("after.txt"))));
    EXPECT_FALSE(FileExists(UninstallFile()));
}

TEST(NormalizeDir, KeepsADriveRootAndDropsOtherTrailingBackslashes) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"C:\\", "C:\\"}, {"C:\\Dir\\", "C:\\Dir"}, {"C:\\Dir", "C:\\Dir"}, {"\\", ""}, {"C:", "C:\\"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(NormalizeDir(in), out) << in;
}

class DirStructure : public ::testing::Test, public test::TEngineFixture {};

// An existing directory is installed into as it is: whatever is in it, read-only or deep in a
// skeleton folder, stays; only the missing skeleton folders are made.
TEST_F(DirStructure, BuildsTheSkeletonAroundAnExistingTreeWithoutDeletingIt) {
    const char* kSkeleton[] = {"SYSTEM", "USER", "DATA", "EXE", "SOURCE", "SUBSYS"};
    struct TCase {
        bool Existing;
        int FinalPosition;
    };
    for (TCase c : {TCase{true, 140}, TCase{false, 160}}) {
        SCOPED_TRACE(c.Existing);
        test::TEngineFixture run;
        const std::string root = run.InstallDir;
        if (c.Existing) {
            ASSERT_TRUE(ForceDirectories(SystemPath(root + "\\SYSTEM\\deep\\deeper")));
            test::WriteFile(SystemPath(root + "\\SYSTEM\\deep\\deeper\\old.dll"), "old");
            test::WriteFile(SystemPath(root + "\\stale.txt"), "stale");
            ASSERT_TRUE(SetFileAttributesTo(SystemPath(root + "\\stale.txt"), 0x01));
        }
        ASSERT_EQ(MAKEDIRSTRUCT(*run.Context, root), TStepResult::Done);
        for (const char* name : kSkeleton) EXPECT_TRUE(DirectoryExists(SystemPath(root + "\\" + name))) << name;
        EXPECT_EQ(FileExists(SystemPath(root + "\\SYSTEM\\deep\\deeper\\old.dll")), c.Existing);
        EXPECT_EQ(FileExists(SystemPath(root + "\\stale.txt")), c.Existing);
        // What the run made, for taking it back: the SYSTEM folder that was there is not its own.
        EXPECT_EQ(run.Context->Created.RootMade, !c.Existing);
        EXPECT_EQ(run.Context->Created.Folders.size(), c.Existing ? 5u : 6u);
        EXPECT_EQ(run.Context->DirRecord.has_value(), c.Existing);
        EXPECT_EQ(run.Context->Progress.Snapshot().Position, c.FinalPosition);
        EXPECT_EQ(run.LogLinesStarting(" directory " + root + " created").size(), 1u);
        EXPECT_EQ(run.LogLinesStarting(" directory " + root + "was created").size(), 6u);
        EXPECT_EQ(run.LogLinesStarting(" OUT funtion MAKEDIRSTRUCT").size(), 1u);
        EXPECT_TRUE(run.Messages.Shown.empty());
    }
}

// An earlier installation's uninstall file left in the directory is trusted only where the
// system's registry key records this directory: the files it records inside the directory go,
// with the file itself; a recorded path outside the directory, or one climbing out of it, and the
// user's own files stay. One the registry does not vouch for (planted in a shared folder, say)
// names nothing that is deleted: it is moved aside and the installation starts its own; one that
// cannot be read stays as it is.
TEST_F(DirStructure, ALeftoverInstallationLosesOnlyItsRecordedFilesInsideTheDirectory) {
    struct TCase {
        const char* Name;
        bool Registered;
        std::optional<bool> KeyExistedBefore;
        bool Readable;
        bool FilesGo;
        bool ExistedBefore;  // the new installation's record
    };
    const TCase cases[] = {
        {"recorded by the registry, which made it", true, false, true, true, false},
        {"recorded by the registry, which found it", true, true, true, true, true},
        {"recorded by the registry, not said", true, std::nullopt, true, true, true},
        {"unknown to the registry", false, false, true, false, true},
        {"recorded, unreadable", true, false, false, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        test::TEngineFixture run;
        const std::string root = run.InstallDir;
        const std::string outside = run / "outside.txt";
        ASSERT_TRUE(ForceDirectories(SystemPath(root + "\\EXE")));
        for (const std::string& path : {root + "\\EXE\\old.exe", root + "\\old.dll", root + "\\mine.txt", outside})
            test::WriteFile(SystemPath(path), "x");
        const std::string leftover = c.Readable ? "IDF-CPS-text\r\n\r\n[old.zip]\r\nUsesCount=1\r\n" + root +
                                                      "\\EXE\\old.exe=\r\n" + root + "\\old.dll=\r\n" + outside +
                                                      "=\r\n" + root + "\\..\\outside.txt=\r\n"
                                                : std::string("no description at all");
        test::WriteFile(SystemPath(root + "\\uninst.inf"), leftover);
        if (c.Registered) run.Choices.Registered = {root, "", c.KeyExistedBefore};

        ASSERT_EQ(MAKEDIRSTRUCT(*run.Context, root), TStepResult::Done);

        EXPECT_NE(FileExists(SystemPath(root + "\\EXE\\old.exe")), c.FilesGo);
        EXPECT_NE(FileExists(SystemPath(root + "\\old.dll")), c.FilesGo);
        EXPECT_TRUE(FileExists(SystemPath(root + "\\mine.txt")));
        EXPECT_TRUE(FileExists(SystemPath(outside)));
        // What was not taken stays whole: at its name when it is the system's, else beside it.
        const bool aside = !c.Registered;
        EXPECT_EQ(FileExists(SystemPath(root + "\\uninst.inf")), !c.FilesGo && !aside);
        if (!c.FilesGo) {
            EXPECT_EQ(test::ReadFile(SystemPath(root + (aside ? "\\uninst.inf.unknown" : "\\uninst.inf"))), leftover);
        }
        ASSERT_TRUE(run.Context->DirRecord);
        EXPECT_EQ(run.Context->DirRecord->ExistedBefore, c.ExistedBefore);
        EXPECT_TRUE(run.Messages.Shown.empty());
    }
}

TEST(InstallRecord, OnlyAPathStrictlyInsideTheDirectoryIsInside) {
    const std::pair<const char*, bool> cases[] = {
        {"C:\\Work\\a.txt", true},
        {"c:\\work\\SUB\\a.txt", true},
        {"C:\\Work/sub/a", true},
        {"C:\\Work", false},
        {"C:\\Work\\", false},
        {"C:\\Workshop\\a.txt", false},
        {"C:\\Work\\..\\a.txt", false},
        {"C:\\Work\\sub\\..\\..\\x", false},
        {"C:\\Work\\.\\a", false},
        {"C:\\Work\\\\a.txt", false},
        {"C:\\Work\\D:\\a.txt", false},
        {"D:\\Work\\a.txt", false},
        {"", false},
    };
    for (const auto& [path, inside] : cases) {
        EXPECT_EQ(IsStrictlyInside(path, "C:\\Work"), inside) << path;
        EXPECT_EQ(IsStrictlyInside(path, "C:\\Work\\"), inside) << path;
    }
    EXPECT_FALSE(IsStrictlyInside("C:\\a.txt", ""));
}

TEST_F(DirStructure, ARootThatCannotBeCreatedFailsWithTheMessage) {
    test::WriteFile(*this / "file", "a file where a directory should be");
    const std::string root = dir_.Path() + PathDelimiter() + "file" + PathDelimiter() + "inst";
    EXPECT_EQ(MAKEDIRSTRUCT(*Context, root), TStepResult::Failed);
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_EQ(Messages.Shown[0].Text, "error of creation of the directory " + root);
    EXPECT_EQ(LogLinesStarting(" OUT funtion MAKEDIRSTRUCT").size(), 1u);
}

TEST_F(DirStructure, ACancelledRunEndsTheStepCancelledWithNoOutLine) {
    Context->Progress.Terminate();
    EXPECT_EQ(MAKEDIRSTRUCT(*Context, InstallDir), TStepResult::Cancelled);
    EXPECT_TRUE(LogLinesStarting(" OUT funtion MAKEDIRSTRUCT").empty());
}

#ifdef _WIN32
// SYSTEM, USER and EXE get the protected list of a folder before anything is extracted, and
// uninst.inf that of a file (through the file beside it); DATA, SOURCE, SUBSYS and the root keep
// what they inherit. A folder the system refuses is named in the log and the installation goes on.
TEST_F(ExtractStep, TheSkeletonsTrustedFoldersAndTheUninstallFileGetTheProtectedList) {
    WriteZip("base.zip", {Member("SYSTEM/a.dll", "library"), Member("DATA/d.txt", "data")});
    AddSubsystem(1, "Base", "base.zip");
    TScopedAccessSeam seam([&](const std::string& path) { return path == InstallDir + "\\EXE"; });
    ASSERT_EQ(MAKEDIRSTRUCT(*Context, InstallDir), TStepResult::Done);
    ASSERT_TRUE(EXTRACTCOMPONENTSFILES(*Context));
    std::vector<std::pair<std::string, bool>> applied;  // path, with a folder's inherited entries
    for (const auto& each : seam.Applied) {
        const test::TAccessList list = test::ReadAccessList(const_cast<unsigned char*>(each.Descriptor.data()));
        EXPECT_TRUE(list.Protected);
        const bool folder = list.Entries == test::ProtectedEntries(true);
        EXPECT_TRUE(folder || list.Entries == test::ProtectedEntries(false)) << each.Path;
        applied.emplace_back(each.Path, folder);
    }
    EXPECT_THAT(applied, testing::ElementsAre(testing::Pair(InstallDir + "\\SYSTEM", true),
                                              testing::Pair(InstallDir + "\\USER", true),
                                              testing::Pair(InstallDir + "\\EXE", true),
                                              testing::Pair(InstallDir + "\\uninst.$$$", false)));
    EXPECT_THAT(LogLinesStarting(" access list of "),
                testing::ElementsAre(testing::StartsWith(" access list of " + InstallDir + "\\EXE not protected: ")));
    EXPECT_EQ(test::ReadFile(SystemPath(Installed("SYSTEM\\a.dll"))), "library");
    EXPECT_TRUE(FileExists(UninstallFile()));
}
#endif

}  // namespace
}  // namespace kor
