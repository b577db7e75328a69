// The bookkeeping of the uninstall file when subsystems go away: counts lowered by the
// subsystems removed, files deleted only when no subsystem uses their archive any more, and a
// cancel that leaves the file on disk as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "ZipTestTools.h"
#include "engine/Steps.h"
#include "engine/UseCounts.h"
#include "platform/FileIO.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kor {
namespace {

class UseCounts : public ::testing::Test, public test::TEngineFixture {
protected:
    UseCounts() { ForceDirectories(SystemPath(InstallDir)); }
    std::string Installed(const std::string& name) const { return InstallDir + "\\" + name; }
    std::string UninstallFile() const { return SystemPath(Installed("uninst.inf")); }
    void Put(const std::string& name) { test::WriteFile(SystemPath(Installed(name)), name); }
    bool Exists(const std::string& name) const { return FileExists(SystemPath(Installed(name))); }
    // An archive list as CollectArchives makes it: the archive once per subsystem using it.
    static TArchiveList Archives(const std::vector<std::string>& names) {
        TArchiveList list;
        for (const std::string& name : names) list.AddArchive(name, nullptr);
        return list;
    }
};

TEST_F(UseCounts, CountsGoDownAndOnlyArchivesNoLongerUsedLoseTheirFiles) {
    for (const char* name : {"a1", "b1", "b2", "ro"}) Put(name);
    ASSERT_TRUE(SetFileAttributesTo(SystemPath(Installed("ro")), 0x07));  // read-only, hidden, system
    test::WriteFile(UninstallFile(),
                    "IDF-CPS-text\r\n\r\n"
                    "[a.zip]\r\nUsesCount=2\r\n" +
                        Installed("a1") +
                        "=\r\n"
                        "[B.ZIP]\r\nUsesCount=2\r\n" +
                        Installed("b1") + "=\r\n" + Installed("gone") + "=\r\n" + Installed("b2") + "=\r\n" +
                        Installed("ro") +
                        "=\r\n"
                        "[empty.zip]\r\n"
                        "[count.zip]\r\nUsesCount=1\r\n"
                        "[kept.zip]\r\nUsesCount=1\r\n");

    // a.zip used by one removed subsystem of two; b.zip by both of its two; count.zip by its only one.
    const TReleaseOutcome outcome = ReleaseArchiveUses(
        *Context, InstallDir, Archives({"a.zip", " b.zip", "b.zip", "empty.zip", "count.zip"}), true);

    EXPECT_EQ(outcome, TReleaseOutcome::Saved);
    EXPECT_EQ(test::ReadFile(UninstallFile()),
              "IDF-CPS-text\r\n\r\n"
              "[a.zip]\r\nUsesCount=1\r\n" +
                  Installed("a1") +
                  "=\r\n"
                  "[empty.zip]\r\n"
                  "[kept.zip]\r\nUsesCount=1\r\n");
    EXPECT_TRUE(Exists("a1"));
    for (const char* name : {"b1", "b2", "ro"}) EXPECT_FALSE(Exists(name)) << name;
    EXPECT_TRUE(Messages.Shown.empty());  // the file already gone is passed over silently
}

TEST_F(UseCounts, AnUnreadableFileDeletesNothing) {
    Put("a1");
    const TReleaseOutcome outcome = ReleaseArchiveUses(*Context, InstallDir, Archives({"a.zip"}), true);
    EXPECT_EQ(outcome, TReleaseOutcome::Unreadable);
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_EQ(Messages.Shown[0].Text, "error of reading uninst.inf");
    EXPECT_EQ(Messages.Shown[0].Flags, 0x2010u);
    EXPECT_FALSE(FileExists(UninstallFile()));
}

// Cancelled: the file on disk keeps its counts, so a later removal still
// knows the archive; without reporting (after a cancelled run) the same work goes to its end.
TEST_F(UseCounts, ACancelLeavesTheFileAsItWasUnlessNotReporting) {
    const std::string recorded =
        "IDF-CPS-text\r\n\r\n[a.zip]\r\nUsesCount=1\r\n" + Installed("a1") + "=\r\n" + Installed("a2") + "=\r\n";
    for (bool reporting : {true, false}) {
        SCOPED_TRACE(reporting ? "reporting" : "not reporting");
        Put("a1");
        Put("a2");
        test::WriteFile(UninstallFile(), recorded);
        TStepContext context(Choices, Settings, Messages);
        context.Progress.Terminate();

        const TReleaseOutcome outcome = ReleaseArchiveUses(context, InstallDir, Archives({"a.zip"}), reporting);

        if (reporting) {
            EXPECT_EQ(outcome, TReleaseOutcome::Cancelled);
            EXPECT_EQ(test::ReadFile(UninstallFile()), recorded);
            EXPECT_TRUE(Exists("a1") && Exists("a2"));  // cancelled before the first deletion
        } else {
            EXPECT_EQ(outcome, TReleaseOutcome::Saved);
            EXPECT_EQ(test::ReadFile(UninstallFile()), "IDF-CPS-text\r\n\r\n");
            EXPECT_FALSE(Exists("a1") || Exists("a2"));
        }
    }
}

// uninst.inf is a text file anyone can edit: only what lies inside the installation directory,
// reached without a link, is deleted; the rest stays and is logged.
TEST_F(UseCounts, OnlyFilesInsideTheInstallationDirectoryAreDeleted) {
    const std::string outside = dir_ / "outside";
    ASSERT_TRUE(ForceDirectories(outside));
    ASSERT_TRUE(ForceDirectories(dir_ / "instx"));
    ASSERT_TRUE(ForceDirectories(SystemPath(Installed("sub"))));
    test::WriteFile(outside + PathDelimiter() + "f.txt", "not the installation's");
    test::WriteFile(dir_ / "instx" + PathDelimiter() + "f.txt", "not the installation's");
    const bool linked = test::MakeDirectoryLink(SystemPath(Installed("link")), outside);
    Put("own");
    const std::vector<std::string> recorded{
        outside + PathDelimiter() + "f.txt",  // elsewhere altogether
        Installed("..\\outside\\f.txt"),      // climbing out
        Installed("sub\\..\\..\\outside\\f.txt"),
        InstallDir + "x\\f.txt",   // a sibling whose name starts like it
        Installed("link\\f.txt"),  // through a link
    };
    std::string text = "IDF-CPS-text\r\n\r\n[a.zip]\r\nUsesCount=1\r\n" + Installed("own") + "=\r\n";
    for (const std::string& path : recorded) text += path + "=\r\n";
    test::WriteFile(UninstallFile(), text);

    EXPECT_EQ(ReleaseArchiveUses(*Context, InstallDir, Archives({"a.zip"}), true), TReleaseOutcome::Saved);

    EXPECT_FALSE(Exists("own"));
    EXPECT_EQ(test::ReadFile(outside + PathDelimiter() + "f.txt"), "not the installation's");
    EXPECT_EQ(test::ReadFile(dir_ / "instx" + PathDelimiter() + "f.txt"), "not the installation's");
    EXPECT_EQ(LogLinesStarting(" not deleted (").size(), linked ? recorded.size() : recorded.size() - 1);
    EXPECT_TRUE(Messages.Shown.empty());
    if (linked) test::RemoveDirectoryLink(SystemPath(Installed("link")), dir_.Path());
}

// Two archives may hold the same member: removing one keeps the file while the other is still
// used (names compared without regard to case), and the last removal deletes it.
TEST_F(UseCounts, AFileAnotherArchiveStillUsesStays) {
    ASSERT_TRUE(ForceDirectories(SystemPath(Installed("SYSTEM"))));
#ifdef _WIN32
    const std::string otherSpelling = "system\\COMMON.DLL";  // one file to Windows
#else
    const std::string otherSpelling = "SYSTEM\\common.dll";
#endif
    for (const char* name : {"SYSTEM\\common.dll", "core.exe", "tools.exe"}) Put(name);
    test::WriteFile(UninstallFile(),
                    "IDF-CPS-text\r\n\r\n"
                    "[core.zip]\r\nUsesCount=1\r\n" +
                        Installed("SYSTEM\\common.dll") + "=\r\n" + Installed("core.exe") +
                        "=\r\n"
                        "[tools.zip]\r\nUsesCount=1\r\n" +
                        Installed(otherSpelling) + "=\r\n" + Installed("tools.exe") + "=\r\n");

    ASSERT_EQ(ReleaseArchiveUses(*Context, InstallDir, Archives({"tools.zip"}), true), TReleaseOutcome::Saved);
    EXPECT_TRUE(Exists("SYSTEM\\common.dll"));
    EXPECT_TRUE(Exists("core.exe"));
    EXPECT_FALSE(Exists("tools.exe"));

    ASSERT_EQ(ReleaseArchiveUses(*Context, InstallDir, Archives({"core.zip"}), true), TReleaseOutcome::Saved);
    EXPECT_FALSE(Exists("SYSTEM\\common.dll"));
    EXPECT_FALSE(Exists("core.exe"));
}

// Two archives spell one file differently ("DATA/x", "./DATA/x"): the file is recorded once in
// each, so removing either subsystem keeps it for the other, and the last removal deletes it.
TEST_F(UseCounts, AFileTwoArchivesSpellDifferentlyStaysWhileEitherIsUsed) {
    test::WriteFile(dir_ / "core.zip",
                    test::BuildZip({test::Stored("DATA/x", "shared"), test::Stored("core.exe", "")}));
    test::WriteFile(dir_ / "tools.zip",
                    test::BuildZip({test::Stored("./DATA/x", "shared"), test::Stored("tools.exe", "")}));
    AddSubsystem(1, "Core", "core.zip");
    AddSubsystem(2, "Tools", "tools.zip");
    ASSERT_TRUE(EXTRACTCOMPONENTSFILES(*Context));
    EXPECT_EQ(test::ReadFile(UninstallFile()),
              "IDF-CPS-text\r\n\r\n"
              "[core.zip]\r\nUsesCount=1\r\n" +
                  Installed("DATA\\x") + "=\r\n" + Installed("core.exe") +
                  "=\r\n"
                  "[tools.zip]\r\nUsesCount=1\r\n" +
                  Installed("DATA\\x") + "=\r\n" + Installed("tools.exe") + "=\r\n");

    ASSERT_EQ(ReleaseArchiveUses(*Context, InstallDir, Archives({"tools.zip"}), true), TReleaseOutcome::Saved);
    EXPECT_EQ(test::ReadFile(SystemPath(Installed("DATA\\x"))), "shared");
    EXPECT_FALSE(Exists("tools.exe"));
    ASSERT_EQ(ReleaseArchiveUses(*Context, InstallDir, Archives({"core.zip"}), true), TReleaseOutcome::Saved);
    EXPECT_FALSE(Exists("DATA\\x"));
}

// An uninstall file an earlier installer wrote may hold one file in several spellings: the one
// the removed archive records is still the file the other archive uses.
TEST_F(UseCounts, RecordsOfOneFileInOtherSpellingsAreOneFile) {
    ASSERT_TRUE(ForceDirectories(SystemPath(Installed("DATA"))));
    std::size_t kept = 0;
    for (const char* spelling : {".\\DATA\\x", "DATA\\\\x", "DATA\\.\\x", "DATA/x", "\\DATA\\x"}) {
        SCOPED_TRACE(spelling);
        Put("DATA\\x");
        test::WriteFile(UninstallFile(),
                        "IDF-CPS-text\r\n\r\n"
                        "[core.zip]\r\nUsesCount=1\r\n" +
                            Installed("DATA\\x") +
                            "=\r\n"
                            "[tools.zip]\r\nUsesCount=1\r\n" +
                            Installed(spelling) + "=\r\n");
        ASSERT_EQ(ReleaseArchiveUses(*Context, InstallDir, Archives({"tools.zip"}), true), TReleaseOutcome::Saved);
        EXPECT_TRUE(Exists("DATA\\x"));
        EXPECT_EQ(LogLinesStarting(" not deleted (another archive still uses it): ").size(), ++kept);
    }
}

#ifdef _WIN32
// A file that cannot be deleted is shown and passed over; the archive's record still goes.
TEST_F(UseCounts, AFileInUseIsReportedAndTheRestStillGoes) {
    Put("busy");
    Put("free");
    test::WriteFile(UninstallFile(), "IDF-CPS-text\r\n\r\n[a.zip]\r\nUsesCount=1\r\n" + Installed("busy") + "=\r\n" +
                                         Installed("free") + "=\r\n");
    HANDLE busy =
        CreateFileA(Installed("busy").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(busy, INVALID_HANDLE_VALUE);

    const TReleaseOutcome outcome = ReleaseArchiveUses(*Context, InstallDir, Archives({"a.zip"}), true);
    CloseHandle(busy);

    EXPECT_EQ(outcome, TReleaseOutcome::Saved);
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_EQ(Messages.Shown[0].Text, "error of deleting of the file " + Installed("busy"));
    EXPECT_TRUE(Exists("busy"));
    EXPECT_FALSE(Exists("free"));
    EXPECT_EQ(test::ReadFile(UninstallFile()), "IDF-CPS-text\r\n\r\n");
}
#endif

}  // namespace
}  // namespace kor
