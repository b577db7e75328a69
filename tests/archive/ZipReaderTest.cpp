// The reader's directory, extraction rules, events and errors, on archives made here: by the
// test builder where a layout must be exact or hostile, by the zip tool where a real archiver's
// output matters (directory entries, data descriptors, split archives).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "ZipTestTools.h"
#include "archive/InstZip.h"
#include "archive/ZipNames.h"
#include "archive/ZipReader.h"
#include "platform/FileIO.h"
#include "platform/LogFiles.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace kor::test {
namespace {

// A reader on an archive in a scratch directory, extracting into "out" with the installer's
// settings, and recording its events.
struct TReaderFixture {
    // The scratch directory holding the archive and the "out" folder; the paths recorded in events
    // are made relative to it.
    TScratchDir Dir;
    TZipReader Reader;
    // One string per event, in the order the reader raised them, in the forms "done i path",
    // "badcrc i" and "refused i name", so a test can compare the whole sequence at once.
    std::vector<std::string> Events;
    // Stays -1 until the reader reports progress; afterwards it holds the last total percentage
    // reported.
    int LastPercent = -1;

    // With no archive given, nothing is written, so the reader points at a file that does not
    // exist; the `missing` fixture relies on this to get an open error.
    explicit TReaderFixture(const std::string& archive = {}, const std::string& name = "a.zip") {
        if (!archive.empty()) WriteFile(Dir / name, archive);
        Reader.SetZipName(Dir / name);
        ApplyInstallerSettings(Reader, Dir / "out");
        // The path is made relative to the scratch directory, so a member "long.txt" is recorded
        // as "done 1 out/long.txt" wherever the scratch directory lives.
        Reader.OnEndUnZip = [this](TZipReader&, int i, const std::string& name) {
            Events.push_back("done " + std::to_string(i) + " " +
                             fs::path(name).lexically_relative(Dir.Path()).generic_string());
        };
        Reader.OnBadCRC = [this](TZipReader&, std::uint32_t, std::uint32_t, int i) {
            Events.push_back("badcrc " + std::to_string(i));
        };
        Reader.OnUnsafeName = [this](TZipReader&, int i, const std::string& name) {
            Events.push_back("refused " + std::to_string(i) + " " + name);
        };
        Reader.OnTotalPercentDone = [this](TZipReader&, int percent) { LastPercent = percent; };
    }
    // Out("") yields the output folder itself, which several tests create before extracting or
    // remove between runs.
    std::string Out(const std::string& relative) const { return Dir / ("out/" + relative); }
};

// Runs the action and catches only exceptions of type E, rendering them as "ClassName: message";
// any other exception passes through to the test, and a clean run gives "no error".
template <class E>
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const E& e) {
        return std::string(e.ClassName()) + ": " + e.what();
    }
    return "no error";
}

unsigned AnsiCodePage() {
#ifdef _WIN32
    return GetACP();
#else
    return 65001;  // names are UTF-8
#endif
}

// Looks for the zip tool through the shell; tests that need a real archiver skip themselves when
// this fails.
bool ZipToolAvailable() {
    TScratchDir dir;
    return RunShell("command -v zip >/dev/null\n", dir.Path()) == 0;
}

// A tree of files zipped by the zip tool; returns the archive's path.
std::string ZipTree(const TScratchDir& dir, const std::string& options) {
    // The empty folder gives the archive a directory entry with no files under it, and zero.txt
    // gives a file member of size 0.
    fs::create_directories(dir / "tree/sub/deeper");
    fs::create_directories(dir / "tree/empty");
    WriteFile(dir / "tree/readme.txt", "hello\n");
    WriteFile(dir / "tree/sub/data.bin", MixedData(300000, 7));
    WriteFile(dir / "tree/sub/deeper/zero.txt", "");
    // touch fixes readme.txt's time so the member's DOS time can be checked after extraction; -X
    // leaves out extra file attributes, and -r takes the whole tree into t.zip.
    std::string script = "cd '" + UnixPath(dir / "tree") + "' && touch -t 200102030405.06 readme.txt && zip -q -X -r " +
                         options + " ../t.zip .\n";
    if (RunShell(script, dir.Path()) != 0) throw std::runtime_error("zip failed");
    return dir / "t.zip";
}

TEST(ZipReader, ExtractsWhatTheZipToolMadeWithDirectoriesTimesAndProgress) {
    if (!ZipToolAvailable()) GTEST_SKIP() << "the zip tool is not installed";
    // -0 stores every member and -9 deflates them, so both decoding paths see the same tree.
    for (std::string options : {"-0", "-9"}) {
        TReaderFixture f;
        f.Reader.SetZipName(ZipTree(f.Dir, options));
        f.Reader.Extract();
        EXPECT_EQ(ReadFile(f.Out("readme.txt")), "hello\n") << options;
        EXPECT_EQ(ReadFile(f.Out("sub/data.bin")), MixedData(300000, 7)) << options;
        EXPECT_EQ(ReadFile(f.Out("sub/deeper/zero.txt")), "") << options;
        EXPECT_TRUE(fs::is_directory(f.Out("empty"))) << options;
        // Only the three files raise an end event; the directory entries create folders but report
        // nothing.
        EXPECT_EQ(f.Events.size(), 3u) << options;  // files only
        EXPECT_EQ(f.LastPercent, 100);
        TFile file;
        ASSERT_TRUE(file.Open(f.Out("readme.txt"), TOpenMode::Read));
        TFile expected;
        WriteFile(f.Dir / "stamp", "");
        // Stamping a second file through the same DOS time conversion gives a time to compare
        // with, whatever the local time zone.
        ASSERT_TRUE(expected.Open(f.Dir / "stamp", TOpenMode::ReadWriteDenyWrite));
        // DOS time bits: year minus 1980 from bit 25, month from bit 21, day from bit 16, hour
        // from bit 11, minute from bit 5, seconds halved in the low bits; here 21, 2, 3, 4, 5 and
        // 3 make 2001-02-03 04:05:06.
        ASSERT_TRUE(expected.SetDosDateTime((21u << 25) | (2u << 21) | (3u << 16) | (4u << 11) | (5u << 5) | 3u));
        EXPECT_EQ(file.TimeStamp(), expected.TimeStamp()) << "the member's time, 03.02.2001 04:05:06";
    }
    // Streamed input makes the tool write data descriptors (flag bit 3).
    TReaderFixture f;
    fs::create_directories(f.Dir / "tree");
    WriteFile(f.Dir / "tree/in.txt", "streamed\n");
    // Reading stdin and writing stdout ("zip - -") names the single member "-", which is why its
    // output is read from out/-.
    ASSERT_EQ(
        RunShell("cd '" + UnixPath(f.Dir / "tree") + "' && cat in.txt | zip -q - - | cat > ../t.zip\n", f.Dir.Path()),
        0);
    f.Reader.SetZipName(f.Dir / "t.zip");
    f.Reader.Extract();
    EXPECT_NE(f.Reader.Member(0).Flags & 8, 0);
    EXPECT_EQ(ReadFile(f.Out("-")), "streamed\n");
}

TEST(ZipReader, ListsMembersInDataOrderWithConvertedNamesAndClampedDates) {
    std::vector<TMemberSpec> members = {Stored("dir/a.txt", "a"), Stored("b.txt", "bb"), Stored("dir/sub/", ""),
                                        Stored("c.txt", "ccc")};
    members[1].DosDateTime = 0;  // day and month 0
    members[2].DosDateTime = (45u << 25) | (13u << 21) | (31u << 16) | (25u << 11) | (61u << 5) | 31u;
    members[3].DosDateTime = (44u << 25) | (2u << 21) | (30u << 16);  // 30 February
    TBuildOptions options;
    // With the central records written in reverse, the index order the test expects can only come
    // from the order of the data in the file.
    options.ReverseCentral = true;
    TReaderFixture f(BuildZip(members, options));
    f.Reader.ReadDirectory();
    ASSERT_EQ(f.Reader.MemberCount(), 4);
    // Forward slashes come back as backslashes, and the name is split into its folder part and its
    // file part; a directory entry has an empty file part.
    EXPECT_EQ(f.Reader.MemberPathName(0), "dir\\");
    EXPECT_EQ(f.Reader.MemberFileName(0), "a.txt");
    EXPECT_EQ(f.Reader.MemberFileName(1), "b.txt");
    EXPECT_EQ(f.Reader.MemberPathName(2), "dir\\sub\\");
    EXPECT_EQ(f.Reader.MemberFileName(2), "");
    EXPECT_EQ(f.Reader.MemberUncompressedSize(3), 3u);
    EXPECT_EQ(f.Reader.MemberAttributes(3), 0x20u);
    EXPECT_EQ(f.Reader.Member(1).DosDateTime, 0x00210000u);
    TLocalTime clamped = f.Reader.MemberDateTime(2);
    EXPECT_EQ(
        std::vector<int>({clamped.Year, clamped.Month, clamped.Day, clamped.Hour, clamped.Minute, clamped.Second}),
        std::vector<int>({2025, 12, 31, 23, 59, 58}));
    EXPECT_EQ(f.Reader.Member(3).DosDateTime, members[3].DosDateTime) << "in-range fields are kept bit for bit";
    // February 30 is kept in the stored field but cannot become a date, so the reader reports the
    // current time instead.
    EXPECT_EQ(f.Reader.MemberDateTime(3).Year, CurrentLocalTime().Year) << "no valid date: the current time";
    // Indexes outside 0 to MemberCount()-1 throw EListError, both past the end and below zero.
    EXPECT_EQ(ErrorOf<EListError>([&] { f.Reader.MemberFileName(4); }), "EListError: Index 4 is out of range");
    EXPECT_EQ(ErrorOf<EListError>([&] { f.Reader.MemberAttributes(-1); }), "EListError: Index -1 is out of range");
}

TEST(ZipReader, RereadsTheDirectoryOnlyWhenTheArchiveChanges) {
    TReaderFixture f(BuildZip({Stored("one", "1")}));
    std::string path = f.Dir / "a.zip";
    // Whole seconds, which every file system and the Windows build's file clock keep exactly.
    auto stamp =
        fs::file_time_type(std::chrono::floor<std::chrono::seconds>(fs::last_write_time(path) - std::chrono::hours(1)));
    fs::last_write_time(path, stamp);
    f.Reader.ReadDirectory();
    // The file now holds two members, but its time stamp is put back unchanged, so the reader has
    // no reason to read it again.
    WriteFile(path, BuildZip({Stored("one", "1"), Stored("two", "2")}));
    fs::last_write_time(path, stamp);
    f.Reader.ReadDirectory();
    EXPECT_EQ(f.Reader.MemberCount(), 1) << "same time stamp: the list is kept";
    fs::last_write_time(path, stamp + std::chrono::seconds(10));
    f.Reader.ReadDirectory();
    EXPECT_EQ(f.Reader.MemberCount(), 2);
    // On a case-sensitive file system A.ZIP may not exist at all; the list is kept because the
    // names compare equal without regard to case.
    f.Reader.SetZipName(f.Dir / "A.ZIP");
    EXPECT_EQ(f.Reader.MemberCount(), 2) << "a name differing only in case keeps the list";
    // A different archive name drops the list, and MemberCount reads 0 without an error even
    // though b.zip was never written.
    f.Reader.SetZipName(f.Dir / "b.zip");
    EXPECT_EQ(f.Reader.MemberCount(), 0);
}

TEST(ZipReader, FailuresGiveTheirErrors) {
    std::string good = BuildZip({Stored("one", "1"), Stored("two", "22")});
    TBuildOptions duplicate;
    // Central record 0 is written twice, so two directory records point to one local header.
    duplicate.DuplicateCentral = 0;
    TMemberSpec truncated = Stored("big", MixedData(50000, 4));
    std::string cut = BuildZip({truncated});
    // Cutting a 50000-byte stored member at byte 30000 removes its tail together with the central
    // directory and end record; the member is still listed (MembersAfter 1) but its data runs out
    // during extraction.
    cut = cut.substr(0, 30000);
    struct TCase {
        std::string Label, Archive;
        TIncompleteZipMode Mode;
        std::string Expected;
        int MembersAfter;  // a failed directory read leaves no list behind
    } cases[] = {
        {"short file, assume bad", "PK\x05\x06", TIncompleteZipMode::izAssumeBad, "EBadZipFile: Not a valid zip file!",
         0},
        {"short file, assume multi", "PK\x05\x06", TIncompleteZipMode::izAssumeMulti,
         "EIncompleteZip: Incomplete Zip File", 0},
        {"no header anywhere", std::string(100000, 'x'), TIncompleteZipMode::izAssumeBad,
         "EBadZipFile: Not a valid zip file!", 0},
        {"two records, one header", BuildZip({Stored("one", "1")}, duplicate), TIncompleteZipMode::izAssumeBad,
         "EListError: Duplicate Object index", 0},
        {"data cut short", cut, TIncompleteZipMode::izAssumeBad, "EFatalUnzipError: Premature end of file reached", 1},
    };
    for (const TCase& c : cases) {
        TReaderFixture f(c.Archive);
        f.Reader.IncompleteZipMode = c.Mode;
        EXPECT_EQ(ErrorOf<Exception>([&] { f.Reader.Extract(); }), c.Expected) << c.Label;
        EXPECT_EQ(f.Reader.MemberCount(), c.MembersAfter) << c.Label;
    }
    // No archive is written for this fixture, so the directory read fails to open the file; only
    // the start of the message is compared.
    TReaderFixture missing;
    EXPECT_EQ(ErrorOf<EFOpenError>([&] { missing.Reader.ReadDirectory(); }).rfind("EFOpenError: Cannot open file", 0),
              0u);

    // The incomplete-archive event may change the mode before it is consulted.
    TReaderFixture f(std::string(100, 'x') + good.substr(0, good.size() - 22));
    f.Reader.IncompleteZipMode = TIncompleteZipMode::izAssumeMulti;
    // The handler switches the mode to izAssumeBad before the reader acts on it, so instead of
    // EIncompleteZip the reader goes on and member "two" is still extracted.
    f.Reader.OnInCompleteZip = [](TZipReader&, TIncompleteZipMode& mode) { mode = TIncompleteZipMode::izAssumeBad; };
    f.Reader.Extract();
    EXPECT_EQ(ReadFile(f.Out("two")), "22");
}

TEST(ZipReader, DamagedMembersAreReportedDeletedAndTheRestExtracted) {
    TMemberSpec badCrc = Stored("bad.txt", "data");
    badCrc.OverrideCrc = true;
    badCrc.Crc = 1;
    // Attribute bit 0x01 is read-only; a member that fails its check must be removed even though
    // its attributes are applied.
    badCrc.Attributes = 0x21;  // read-only: must still be deleted
    // Twenty bytes of data, but the declared size is 10 and the checksum covers "0123456789", so
    // the output is cut at 10 bytes and still passes its check.
    TMemberSpec longer = Stored("long.txt", "0123456789abcdefghij");
    longer.OverrideSize = true;
    longer.UncompressedSize = 10;
    longer.OverrideCrc = true;
    longer.Crc = Crc32Of("0123456789");
    // Method 9 with three bytes of payload; its content "" has a matching checksum, so an empty
    // file counts as extracted, while unknownBad's checksum 7 fails and its file is removed.
    TMemberSpec unknown = Stored("m9.txt", "");
    unknown.Method = 9;
    unknown.UseCompressed = true;
    unknown.Compressed = "xyz";
    TMemberSpec unknownBad = unknown;
    unknownBad.Name = "m9bad.txt";
    unknownBad.OverrideCrc = true;
    unknownBad.Crc = 7;
    TMemberSpec encrypted = Stored("secret.txt", "s");
    // Flag bit 0 marks the member encrypted; it raises no event and writes no file.
    encrypted.Flags = 1;
    TScriptedMessages messages;
    TReaderFixture f(BuildZip({badCrc, longer, unknown, unknownBad, encrypted, Stored("ok.txt", "ok")}));
    ReportThrough(f.Reader, messages);
    // Three members count: long.txt, m9.txt and ok.txt; encrypted and failed ones do not.
    EXPECT_EQ(f.Reader.Extract(), 3);
    EXPECT_EQ(f.Events, (std::vector<std::string>{"badcrc 0", "done 1 out/long.txt", "done 2 out/m9.txt", "badcrc 3",
                                                  "done 5 out/ok.txt"}));
    EXPECT_FALSE(fs::exists(f.Out("bad.txt")));
    EXPECT_EQ(ReadFile(f.Out("long.txt")), "0123456789") << "cut at the stored size";
    EXPECT_EQ(ReadFile(f.Out("m9.txt")), "");
    EXPECT_FALSE(fs::exists(f.Out("m9bad.txt")));
    EXPECT_FALSE(fs::exists(f.Out("secret.txt")));
    // Two messages were shown; only the first is checked, the one for the unknown method.
    ASSERT_EQ(messages.Shown.size(), 2u);
    EXPECT_EQ(messages.Shown[0].Text, "Unknown Compression Method");
    EXPECT_EQ(messages.Shown[0].Caption, "Zip Error");
}

TEST(ZipReader, RefusesNamesThatLeadOutsideTheDestination) {
    std::vector<TMemberSpec> members;
    // Each of these eleven names leaves the destination, names a device, or has a colon or dot
    // segment the reader rejects; each raises a refused event and writes nothing.
    for (const char* name :
         {"../escape1.txt", "a/../../escape2.txt", "C:../escape3.txt", "..\\escape4.txt", "sub/.. ./escape5.txt",
          "a/...", "CON", "lpt1.txt", "a/b:escape6.txt", "../", "fine/../../"})
        members.push_back(Stored(name, "evil"));
    for (const char* name : {"/abs/x.txt", "C:/x/y.txt", "\\\\server\\share\\z.txt"})
        members.push_back(Stored(name, name));
    TReaderFixture f(BuildZip(members));
    fs::create_directories(f.Out(""));
    int result = f.Reader.Extract();
    int refused = 0;
    for (const std::string& e : f.Events) refused += e.rfind("refused ", 0) == 0;
    EXPECT_EQ(refused, 11);
    // 14 members less the 11 refused gives 3, the rooted ones.
    EXPECT_EQ(result, static_cast<int>(members.size()) - 11);
    EXPECT_EQ(ReadFile(f.Out("abs/x.txt")), "/abs/x.txt");
    EXPECT_EQ(ReadFile(f.Out("x/y.txt")), "C:/x/y.txt");
    EXPECT_EQ(ReadFile(f.Out("server/share/z.txt")), "\\\\server\\share\\z.txt");
    // Walks the whole scratch directory: besides a.zip, only entries under out may exist, and no
    // path may contain "escape", wherever it was written.
    for (const auto& entry : fs::recursive_directory_iterator(f.Dir.Path())) {
        std::string relative = entry.path().lexically_relative(f.Dir.Path()).generic_string();
        EXPECT_TRUE(relative == "a.zip" || relative.rfind("out", 0) == 0) << relative;
        EXPECT_EQ(relative.find("escape"), std::string::npos) << relative;
    }
}

// Windows opens "./DATA/x", "DATA//x" and "DATA/x" as one file: the reader keeps one spelling of
// each name, so the uninstall file records the file once however an archive spells it. A name
// Windows would open under another one (a trailing dot or blank) or as a device (COM¹ as COM1)
// is refused.
TEST(ZipReader, AMemberNameHasOneSpellingOrIsRefused) {
    constexpr std::uint16_t kUtf8Flag = 0x800;  // the superscripts reach the reader as UTF-8
    const struct {
        const char* Stored;
        const char* Name;  // null: refused
    } cases[] = {
        {"./DATA/a.txt", "DATA\\a.txt"},
        {"DATA//b.txt", "DATA\\b.txt"},
        {".//DATA/./sub//./c.txt", "DATA\\sub\\c.txt"},
        {"DATA\\.\\d.txt", "DATA\\d.txt"},
        {"/./e.txt", "\\e.txt"},
        {"DATA/./", "DATA\\"},
        {"a..b.txt", "a..b.txt"},
        {".profile", ".profile"},
        {"COMMON.DLL", "COMMON.DLL"},
        {"LPT.txt", "LPT.txt"},
        {"DATA/x.", nullptr},
        {"DATA/x ", nullptr},
        {"DATA./y", nullptr},
        {"DATA /y", nullptr},
        {"COM\xC2\xB9", nullptr},
        {"com\xC2\xB2.txt", nullptr},
        {"LPT\xC2\xB3", nullptr},
        {"lpt\xC2\xB9 .log", nullptr},
        {"DATA/Com\xC2\xB3.dat", nullptr},
    };
    std::vector<TMemberSpec> members;
    for (const auto& c : cases) {
        members.push_back(Stored(c.Stored, "data"));
        members.back().Flags = kUtf8Flag;
    }
    TReaderFixture f(BuildZip(members));
    f.Reader.ReadDirectory();
    // Refused names still appear in the directory; MemberFate decides their fate per member.
    ASSERT_EQ(f.Reader.MemberCount(), static_cast<int>(std::size(cases)));
    int refused = 0;
    for (int i = 0; i < f.Reader.MemberCount(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.Stored);
        const TZipHeaderInfo& member = f.Reader.Member(i);
        const TMemberFate fate = MemberFate(member, true);
        if (!c.Name) {
            EXPECT_EQ(fate, TMemberFate::Refused);
            ++refused;
            continue;
        }
        EXPECT_NE(fate, TMemberFate::Refused);
        EXPECT_EQ(member.DirPart + member.NamePart, c.Name);
    }
    // Of the 19 rows, 9 have no name, so 10 members are extracted.
    EXPECT_EQ(f.Reader.Extract(), f.Reader.MemberCount() - refused);
    EXPECT_EQ(ReadFile(f.Out("DATA/sub/c.txt")), "data");

    // Names in the ANSI code page: its bytes 0xB9, 0xB2, 0xB3 are the superscripts in 1252 only
    // (in 1251 they are letters, "COM№" is a plain name; natively the names are UTF-8).
    const bool superscriptPage = AnsiCodePage() == 1252;
    // The same device check applied to raw ANSI bytes: refused only where code page 1252 makes
    // those bytes superscript digits.
    for (const char* name : {"COM\xB9", "lpt\xB2.txt", "DATA\\LPT\xB3 .x"})
        EXPECT_EQ(IsSafeRelativeName(name), !superscriptPage) << name;
}

// Without a destination the current directory receives the members, rooted names included;
// nothing goes to the root of the drive.
TEST(ZipReader, AnEmptyDestinationMeansTheCurrentDirectory) {
    TReaderFixture f(BuildZip({Stored("rel/a.txt", "a"), Stored("/rooted/b.txt", "b")}));
    // An empty destination means the current directory, so the test moves into cwd for the
    // extraction.
    f.Reader.SetDestDir("");
    fs::create_directories(f.Dir / "cwd");
    const fs::path saved = fs::current_path();
    fs::current_path(f.Dir / "cwd");
    const int extracted = f.Reader.Extract();
    // The working directory is put back before the checks, so later code in the process resolves
    // paths as before.
    fs::current_path(saved);
    EXPECT_EQ(extracted, 2);
    // The rooted name loses its leading slash and lands under cwd like a relative one.
    EXPECT_EQ(ReadFile(f.Dir / "cwd/rel/a.txt"), "a");
    EXPECT_EQ(ReadFile(f.Dir / "cwd/rooted/b.txt"), "b");
}

// Each folder is checked once per extraction; one that disappears in between (here: removed
// by a handler) is made again for the member that needs it, and again in the next extraction.
TEST(ZipReader, AFolderRemovedDuringTheExtractionIsMadeAgain) {
    TReaderFixture f(BuildZip({Stored("a/1.txt", "1"), Stored("b/2.txt", "2"), Stored("a/3.txt", "3")}));
    // This replaces the fixture's handler, so Events stays empty; after member 1 (b/2.txt) folder
    // a is deleted with 1.txt in it, while a/3.txt still has to be written.
    f.Reader.OnEndUnZip = [&f](TZipReader&, int index, const std::string&) {
        if (index == 1) fs::remove_all(f.Out("a"));
    };
    // The second run checks that the record of folders already made does not last from one
    // extraction to the next.
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(f.Reader.Extract(), 3);
        EXPECT_EQ(ReadFile(f.Out("a/3.txt")), "3");
        EXPECT_FALSE(fs::exists(f.Out("a/1.txt")));
        fs::remove_all(f.Out(""));
    }
}

TEST(ZipReader, OverwriteModesAndPrompt) {
    std::string archive = BuildZip({Stored("f.txt", "new")});
    struct TCase {
        TOverwriteMode Mode;
        int Answer;  // -1: no handler
        std::string Expected;
    } cases[] = {{TOverwriteMode::Always, -1, "new"},
                 {TOverwriteMode::Never, -1, "old"},
                 {TOverwriteMode::Prompt, -1, "old"},
                 {TOverwriteMode::Prompt, 0, "old"},
                 {TOverwriteMode::Prompt, 1, "new"}};
    for (const TCase& c : cases) {
        TReaderFixture f(archive);
        fs::create_directories(f.Out(""));
        WriteFile(f.Out("f.txt"), "old");
        f.Reader.OverwriteMode = c.Mode;
        int asked = 0;
        // Answer -1 installs no handler; in Prompt mode the existing file is then kept, as the
        // third case shows.
        if (c.Answer >= 0)
            f.Reader.OnPromptForOverwrite = [&](TZipReader&, bool& overwrite, int index, std::string& name) {
                ++asked;
                EXPECT_EQ(index, 0);
                // The handler receives overwrite as false and decides by changing it; asked counts
                // that it ran exactly once.
                EXPECT_FALSE(overwrite);
                overwrite = c.Answer == 1;
            };
        f.Reader.Extract();
        EXPECT_EQ(ReadFile(f.Out("f.txt")), c.Expected);
        EXPECT_EQ(asked, c.Answer >= 0 ? 1 : 0);
    }
}

TEST(ZipReader, SelectsByMaskWithoutDoAll) {
    TReaderFixture f(BuildZip({Stored("a.txt", "a"), Stored("b.dat", "b"), Stored("d/", ""), Stored("D/C.TXT", "c")}));
    f.Reader.DoAll = false;
    // The mask "*.txt" also selects D/C.TXT: the match ignores case and crosses the folder part.
    f.Reader.FilesList = {"*.txt"};
    EXPECT_EQ(f.Reader.Extract(), 2);
    EXPECT_EQ(f.Events, (std::vector<std::string>{"done 0 out/a.txt", "done 3 out/D/C.TXT"}));
    // Without RecreateDirs the mask "d*" still selects D/C.TXT, which lands directly in out as
    // C.TXT, while the directory entry "d/" is left out.
    f.Reader.RecreateDirs = false;
    f.Reader.FilesList = {"d*"};
    f.Events.clear();
    EXPECT_EQ(f.Reader.Extract(), 1) << "a directory member is not selected without RecreateDirs";
    EXPECT_EQ(f.Events, (std::vector<std::string>{"done 3 out/C.TXT"}));
}

TEST(ZipReader, AttributesAreRetainedOnRequest) {
    TMemberSpec readOnly = Stored("ro.txt", "r");
    readOnly.Attributes = 0x21;
    for (bool retain : {true, false}) {
        TReaderFixture f(BuildZip({readOnly}));
        f.Reader.RetainAttributes = retain;
        f.Reader.Extract();
        // Retained attributes make the file read-only; otherwise the owner can still write it.
        bool writable = (fs::status(f.Out("ro.txt")).permissions() & fs::perms::owner_write) != fs::perms::none;
        EXPECT_EQ(writable, !retain);
        // Write permission is given back before the fixture's scratch directory is removed.
        fs::permissions(f.Out("ro.txt"), fs::perms::owner_write, fs::perm_options::add);
    }
}

TEST(ZipReader, CancelStopsAtTheNextInputBlockAndLeavesThePartialFile) {
    TReaderFixture f(BuildZip({Stored("big.bin", MixedData(200000, 5)), Stored("after.txt", "x")}));
    // Cancels at the first progress report; the reader notices it only at its next input block.
    f.Reader.OnTotalPercentDone = [](TZipReader& reader, int) { reader.Cancel(); };
    EXPECT_EQ(ErrorOf<EUserCanceled>([&] { f.Reader.Extract(); }), "EUserCanceled: Операция прервана пользователем.");
    // 16000 bytes of the 200000 were written before the stop, and the partial file is left on
    // disk.
    EXPECT_EQ(ReadFile(f.Out("big.bin")).size(), 16000u);
    EXPECT_FALSE(fs::exists(f.Out("after.txt")));
    f.Reader.OnTotalPercentDone = nullptr;
    // This second extraction runs to the end, so Cancel's flag does not outlast the run it
    // stopped.
    f.Reader.Extract();  // the flag was cleared: the next extraction runs through
    EXPECT_EQ(ReadFile(f.Out("after.txt")), "x");
}

TEST(ZipReader, ReadsBehindAPrefixThroughTheLocalHeaders) {
    std::vector<TMemberSpec> members = {Stored("one.txt", "1"), Stored("two.txt", "22")};
    members[1].Attributes = 0x01;
    std::string inner = BuildZip(members);
    // A program in front whose first 14000 bytes hold a false local header signature.
    std::string prefix = "MZ" + std::string(100, 'p') + "PK\x03\x04" + std::string(20000, 'q');
    TBuildOptions options;
    options.Prefix = prefix;
    // The central offsets are not shifted by the prefix, so they do not match the file.
    std::string unadjusted = BuildZip(members, options);
    for (const char* name : {"SETUP.EXE", "setup.exe"}) {
        TReaderFixture f(unadjusted, name);
        // The two spellings of the name take the reader down different paths: the lower-case one
        // ends with no members and no error.
        if (std::string(name) == "setup.exe") {
            // The scan starts at 0, meets the false signature and finds nothing after it.
            EXPECT_EQ(ErrorOf<Exception>([&] { f.Reader.ReadDirectory(); }), "no error");
            EXPECT_EQ(f.Reader.MemberCount(), 0);
            continue;
        }
        f.Reader.Extract();
        ASSERT_EQ(f.Reader.MemberCount(), 2);
        EXPECT_EQ(ReadFile(f.Out("two.txt")), "22");
        // Attributes live only in the central records; with offsets that do not match, the reader
        // works from local headers and reports 0.
        EXPECT_EQ(f.Reader.MemberAttributes(1), 0u) << "local header fields only: offsets do not match";
    }
    // Local header offsets that match the file (a prefix whose offsets were adjusted) while
    // the end record's central offset does not: the central records complete the members.
    std::string adjusted = std::string(15000, 'p') + inner;
    // For each central record, the local header offset at byte 42 is shifted by the 15000-byte
    // prefix; only its low two bytes are rewritten, since every offset here fits in them.
    for (std::size_t i = 0; i < inner.size(); ++i)
        if (inner.compare(i, 4, "PK\x01\x02") == 0) {
            std::uint32_t offset = static_cast<std::uint8_t>(adjusted[15000 + i + 42]) |
                                   (static_cast<std::uint8_t>(adjusted[15000 + i + 43]) << 8);
            offset += 15000;
            adjusted[15000 + i + 42] = static_cast<char>(offset & 0xFF);
            adjusted[15000 + i + 43] = static_cast<char>(offset >> 8);
        }
    TReaderFixture f(adjusted, "SETUP.EXE");
    f.Reader.ReadDirectory();
    ASSERT_EQ(f.Reader.MemberCount(), 2);
    // The first local header is 30 bytes plus the 7-byte name "one.txt" plus 1 byte of data, so
    // the second starts at 15000 + 38.
    EXPECT_EQ(f.Reader.Member(1).LocalHeaderOffset, 15000u + 31 + 7);
    EXPECT_EQ(f.Reader.MemberAttributes(1), 0x01u);
    // The version made by comes from the central record, showing the central data completed the
    // member.
    EXPECT_EQ(f.Reader.Member(1).VersionMadeBy, 20u);
}

TEST(ZipReader, SplitArchivesAreReadAcrossPartsAndMissingPartsEndTheRead) {
    if (!ZipToolAvailable()) GTEST_SKIP() << "the zip tool is not installed";
    TScratchDir dir;
    fs::create_directories(dir / "tree");
    WriteFile(dir / "tree/big.bin", MixedData(200000, 9));
    WriteFile(dir / "tree/small.txt", "small");
    ASSERT_EQ(
        RunShell("cd '" + UnixPath(dir / "tree") + "' && zip -q -0 -s 64k ../s.zip big.bin small.txt\n", dir.Path()),
        0);
    // With -s 64k the 200000 stored bytes span several parts, s.z01 onward, with s.zip last.
    ASSERT_TRUE(fs::exists(dir / "s.z01"));

    // As the zip tool names the parts, the default handler asks for s.001 and gives up.
    {
        TZipReader reader;
        reader.SetZipName(dir / "s.zip");
        reader.SetDestDir(dir / "out0");
        reader.DoAll = true;
        std::string error = ErrorOf<EFOpenError>([&] { reader.Extract(); });
        EXPECT_NE(error.find("s.001"), std::string::npos) << error;
    }
    // Named by part number, every part is found.
    std::vector<std::string> parts;
    // Each part sNN is copied as s.00N, and s.zip becomes the last numbered part, as the reader
    // names them; this covers up to nine parts.
    for (int n = 1; fs::exists(dir / ("s.z0" + std::to_string(n))); ++n) {
        fs::copy_file(dir / ("s.z0" + std::to_string(n)), dir / ("s.00" + std::to_string(n)));
        parts.push_back(dir / ("s.00" + std::to_string(n)));
    }
    fs::copy_file(dir / "s.zip", dir / ("s.00" + std::to_string(parts.size() + 1)));
    {
        TZipReader reader;
        reader.SetZipName(dir / "s.zip");
        reader.SetDestDir(dir / "out1");
        reader.DoAll = true;
        EXPECT_EQ(reader.Extract(), 2);
        EXPECT_EQ(ReadFile(dir / "out1/big.bin"), MixedData(200000, 9));
        EXPECT_EQ(ReadFile(dir / "out1/small.txt"), "small");
    }
    // A handler that names no part cancels.
    {
        TZipReader reader;
        reader.SetZipName(dir / "s.zip");
        reader.SetDestDir(dir / "out2");
        reader.DoAll = true;
        std::vector<int> asked;
        // Clearing the name refuses the part; the reader asks once, for disk 1, then cancels.
        reader.OnGetNextDisk = [&](TZipReader&, int disk, std::string& name) {
            asked.push_back(disk);
            name.clear();
        };
        EXPECT_EQ(ErrorOf<EUserCanceled>([&] { reader.Extract(); }), "EUserCanceled: User canceled loading new disk.");
        EXPECT_EQ(asked, std::vector<int>{1});
    }
}

// The reader asks its caller for the next disk of a spanned set; bound to a reporter, the
// question is shown and logged, and only OK goes on.
TEST(ZipReader, TheDiskPromptIsAnsweredThroughTheReporter) {
    TScratchDir dir;
    // The log writes bare lines with no header and no formatting, so its content can be compared
    // whole.
    AppLog = std::make_unique<TLogFile>();
    AppLog->WriteHeader = false;
    AppLog->FormatString = false;
    AppLog->SetFileName(dir / "korinst.log");
    TZipReader reader;
    // An empty handler: with nothing bound, the reader shows no prompt.
    EXPECT_FALSE(reader.OnInsertDisk);  // unbound: the reader shows nothing and cancels
    // The scripted answers are taken in order: OK for the first prompt, Cancel for the second.
    TScriptedMessages messages({kIdOk, kIdCancel});
    ReportThrough(reader, messages);
    EXPECT_TRUE(reader.OnInsertDisk(reader, 2));
    EXPECT_FALSE(reader.OnInsertDisk(reader, 3));
    // The log is closed before it is read, so both lines are in the file.
    AppLog.reset();
    ASSERT_EQ(messages.Shown.size(), 2u);
    EXPECT_EQ(messages.Shown[0].Text, "Please insert disk 2 of the multi-disk set.");
    EXPECT_EQ(messages.Shown[0].Caption, "");
    EXPECT_EQ(messages.Shown[0].Flags, unsigned(kMbOkCancel | kMbIconQuestion));
    // Both questions are logged, the refused one too, each with a leading blank and a CRLF ending.
    EXPECT_EQ(ReadFile(dir / "korinst.log"),
              " Please insert disk 2 of the multi-disk set.\r\n"
              " Please insert disk 3 of the multi-disk set.\r\n");
}

TEST(ZipReader, AnEndSignatureInTheCommentDoesNotMakeTheReaderWaitForParts) {
    // The comment quotes an end record: it reads as disk 8303 with its directory on part 28531.
    TBuildOptions options;
    // The comment quotes an end record signature followed by bytes that, read as an end record,
    // claim a disk and a directory part.
    options.Comment = std::string("see PK\x05\x06") + "o " + "ro" + std::string(20, ' ');
    TReaderFixture f(BuildZip({Stored("a", "a")}, options));
    // The read ends in an open error naming part 28531, not in a prompt that waits for that part.
    std::string error = ErrorOf<EFOpenError>([&] { f.Reader.ReadDirectory(); });
    EXPECT_NE(error.find("a.28531"), std::string::npos) << error;
}

}  // namespace
}  // namespace kor::test
