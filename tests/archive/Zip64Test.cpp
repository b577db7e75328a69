// ZIP64: more members than a 16-bit count holds, members and archives beyond 4 GiB, and
// damaged ZIP64 records, on archives the test builder writes.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "ZipTestTools.h"
#include "archive/Archives.h"
#include "archive/InstZip.h"
#include "archive/ZipReader.h"

namespace fs = std::filesystem;

namespace kor::test {
namespace {

constexpr std::uint64_t kGiB = 1ull << 30;

template <class E>
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const E& e) {
        return std::string(e.ClassName()) + ": " + e.what();
    }
    return "no error";
}

std::vector<TMemberSpec> ManyMembers(int count) {
    std::vector<TMemberSpec> members;
    for (int i = 0; i < count; ++i)
        members.push_back(Stored("d" + std::to_string(i / 1000) + "/f" + std::to_string(i), std::to_string(i % 7)));
    return members;
}

// 65,540 members: their count is in the ZIP64 end record, or (written by a tool that gives
// up on the 16-bit count) only in the directory itself, which is then read to its end.
TEST(Zip64, MoreMembersThanA16BitCountHolds) {
    constexpr int kCount = 65540;
    std::vector<TMemberSpec> members = ManyMembers(kCount);
    struct TCase {
        const char* Label;
        bool Zip64End;
        bool Extract;
    } cases[] = {{"ZIP64 end record", true, true}, {"count 0xFFFF, no ZIP64 record", false, false}};
    for (const TCase& c : cases) {
        TBuildOptions options;
        options.Zip64End = c.Zip64End;
        options.EndEntries = 0xFFFF;
        TScratchDir dir;
        WriteFile(dir / "many.zip", BuildZip(members, options));
        TZipReader reader;
        reader.SetZipName(dir / "many.zip");
        reader.ReadDirectory();
        ASSERT_EQ(reader.MemberCount(), kCount) << c.Label;
        EXPECT_EQ(reader.MemberFileName(kCount - 1), "f" + std::to_string(kCount - 1)) << c.Label;
        if (!c.Extract) continue;
        ApplyInstallerSettings(reader, dir / "out");
        int expected = kCount;
#ifdef _WIN32
        // Under Wine every file created costs a few milliseconds: the last directory, which
        // holds the members past the 16-bit count, stands for the rest.
        reader.DoAll = false;
        reader.FilesList = {"d65\\*"};
        expected = kCount - 65000;
#endif
        int done = 0;
        reader.OnEndUnZip = [&](TZipReader&, int, const std::string&) { ++done; };
        EXPECT_EQ(reader.Extract(), expected) << c.Label;
        EXPECT_EQ(done, expected) << c.Label;
        EXPECT_EQ(ReadFile(dir / "out/d65/f65539"), std::to_string(65539 % 7)) << c.Label;
    }
}

// Sizes and offsets in the ZIP64 extra fields are also what the recovery scan of the local
// headers must use to step from one member to the next.
TEST(Zip64, ExtraFieldsGiveSizesAndOffsetsInTheDirectoryAndTheScan) {
    std::vector<TMemberSpec> members = {Stored("a.txt", "first"), Stored("b.bin", MixedData(30000, 3)),
                                        Stored("c.txt", "third")};
    members[1].Method = 8;
    for (TMemberSpec& m : members) m.Zip64 = true;
    for (std::int64_t delta : {0, 7}) {  // 7: the end record misses the directory
        TBuildOptions options;
        options.Zip64End = true;
        options.CentralOffsetDelta = delta;
        TScratchDir dir;
        WriteFile(dir / "a.zip", BuildZip(members, options));
        TZipReader reader;
        reader.SetZipName(dir / "a.zip");
        ApplyInstallerSettings(reader, dir / "out");
        EXPECT_EQ(reader.Extract(), 3) << delta;
        ASSERT_EQ(reader.MemberCount(), 3) << delta;
        EXPECT_EQ(reader.MemberUncompressedSize(1), 30000u) << delta;
        EXPECT_EQ(ReadFile(dir / "out/b.bin"), MixedData(30000, 3)) << delta;
        EXPECT_EQ(ReadFile(dir / "out/c.txt"), "third") << delta;
    }
}

TEST(Zip64, DamagedRecordsGiveErrorsNotShorterLists) {
    std::vector<TMemberSpec> members = {Stored("a.txt", "a"), Stored("b.txt", "b")};
    for (TMemberSpec& m : members) m.Zip64 = true;
    struct TCase {
        const char* Label;
        TBuildOptions Options;
        std::size_t Cut;
        std::string Expected;
    };
    auto with = [](auto change) {
        TBuildOptions options;
        options.Zip64End = true;
        change(options);
        return options;
    };
    const std::vector<TCase> cases = {
        {"locator outside the file", with([](TBuildOptions& o) { o.LocatorOffsetDelta = 1ll << 40; }), 0,
         "EBadZipFile: ZIP64 end record not found at offset 1099511628046, where its locator points"},
        {"locator beside the record", with([](TBuildOptions& o) { o.LocatorOffsetDelta = -3; }), 0,
         "EBadZipFile: ZIP64 end record not found at offset 267, where its locator points"},
        {"count beyond the file", with([](TBuildOptions& o) { o.Zip64Entries = 1ull << 40; }), 0,
         "EBadZipFile: ZIP64 end record counts 1099511627776 members, more than the archive can hold"},
        {"count beyond the directory", with([](TBuildOptions& o) { o.Zip64Entries = 3; }), 0,
         "EListError: Duplicate Object index"},
        {"part number beyond 16 bits", with([](TBuildOptions& o) { o.Zip64Disk = 70000; }), 0,
         "EBadZipFile: ZIP64 end record names part 70001 of a set that cannot have so many"},
        {"extra field too short", with([](TBuildOptions&) {}), 1,
         "EBadZipFile: Damaged ZIP64 extra field in the central record at offset 191"},
    };
    for (const TCase& c : cases) {
        std::vector<TMemberSpec> damaged = members;
        damaged[1].Zip64ExtraCut = c.Cut;
        TScratchDir dir;
        WriteFile(dir / "a.zip", BuildZip(damaged, c.Options));
        TZipReader reader;
        reader.SetZipName(dir / "a.zip");
        EXPECT_EQ(ErrorOf<Exception>([&] { reader.ReadDirectory(); }), c.Expected) << c.Label;
        EXPECT_EQ(reader.MemberCount(), 0) << c.Label;
    }
}

#ifndef _WIN32
// Natively only: these write and decode gigabytes, which takes seconds here and minutes under
// Wine.

TEST(Zip64, AMemberBeyond4GiBExtractsWholeAndCountsInTheSizes) {
    constexpr std::uint64_t kSize = 4 * kGiB + kGiB / 2;
    TMemberSpec big = Stored("big.bin", "");
    big.Method = 8;
    big.UseCompressed = true;
    big.Compressed = DeflateRepeated('x', kSize);
    big.OverrideSize = true;
    big.UncompressedSize = kSize;
    big.OverrideCrc = true;
    big.Crc = Crc32OfRepeated('x', kSize);
    big.Zip64 = true;
    TScratchDir dir;
    WriteFile(dir / "big.zip", BuildZip({big, Stored("after.txt", "after")}, [] {
                  TBuildOptions options;
                  options.Zip64End = true;
                  return options;
              }()));
    TZipReader reader;
    reader.SetZipName(dir / "big.zip");
    ApplyInstallerSettings(reader, dir / "out");
    int bad = 0;
    reader.OnBadCRC = [&](TZipReader&, std::uint32_t, std::uint32_t, int) { ++bad; };
    EXPECT_EQ(reader.Extract(), 2);
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(reader.MemberUncompressedSize(0), kSize);
    EXPECT_EQ(fs::file_size(dir / "out/big.bin"), kSize);
    EXPECT_EQ(ReadFile(dir / "out/after.txt"), "after");
    fs::remove(dir / "out/big.bin");

    TArchiveSize sizes;
    sizes.Directory = dir.Path();
    sizes.AddName("big.zip");
    sizes.ReadSizes();
    EXPECT_EQ(sizes[0].Size, static_cast<std::int64_t>(kSize + 5));
}

// An archive file beyond 4 GiB, its directory and last member past the 32-bit offsets; the
// zero run is a hole in a sparse file where the file system allows.
TEST(Zip64, AnArchiveBeyond4GiBIsReadPastThe32BitOffsets) {
    TMemberSpec zeros = Stored("zeros.bin", "");
    zeros.ZeroRun = 4 * kGiB + 12345;
    zeros.Zip64 = true;
    TMemberSpec after = Stored("after.txt", "after");
    after.Zip64 = true;
    TBuildOptions options;
    options.Zip64End = true;
    TScratchDir dir;
    BuildZipFile(dir / "huge.zip", {zeros, after}, options);
    TZipReader reader;
    reader.SetZipName(dir / "huge.zip");
    reader.ReadDirectory();
    ASSERT_EQ(reader.MemberCount(), 2);
    EXPECT_EQ(reader.MemberUncompressedSize(0), zeros.ZeroRun);
    EXPECT_GT(reader.Member(1).LocalHeaderOffset, 4 * kGiB);
    EXPECT_GT(reader.EndCentral().CentralOffset, 4 * kGiB);
    ApplyInstallerSettings(reader, dir / "out");
    reader.DoAll = false;  // the zero run would write gigabytes
    reader.FilesList = {"after.txt"};
    EXPECT_EQ(reader.Extract(), 1);
    EXPECT_EQ(ReadFile(dir / "out/after.txt"), "after");
}
#endif

}  // namespace
}  // namespace kor::test
