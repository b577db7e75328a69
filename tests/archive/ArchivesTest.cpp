// Archives of a subsystem tree and the space a selection needs.
#include <gtest/gtest.h>

#include <limits>

#include "TestSupport.h"
#include "ZipTestTools.h"
#include "archive/Archives.h"
#include "archive/ZipReader.h"
#include "model/SysTree.h"

namespace kor::test {
namespace {

// Gives the node its number, its comma-separated archive text and its mark. AddChild takes
// ownership, and the returned pointer lets callers add children beneath it.
TSysNode* AddNode(TCustomSysNode& parent, std::int32_t number, const std::string& archive, bool marked) {
    auto node = std::make_unique<TSysNode>();
    node->Info.Number = number;
    node->Info.Archive = archive;
    node->Info.Marked = marked;
    return parent.AddChild(std::move(node));
}

// Renders each archive as its quoted name followed by the numbers of its nodes in order, e.g.
// "'base.zip': 1 2".
std::vector<std::string> Describe(const TArchiveList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) {
        std::string text = "'" + list.GetArchive(i)->Name + "':";
        for (int j = 0; j < list.GetArchive(i)->Count(); ++j)
            text += " " + std::to_string(list.GetArchive(i)->GetNode(j)->Info.Number);
        out.push_back(text);
    }
    return out;
}

// Names are split at commas and trimmed, and case is ignored: "BASE.ZIP" joins base.zip under the
// first spelling. Nodes are visited depth first, so child 2 comes before 4. "a.zip," and "" add
// nothing further. The empty piece in "a.zip,,b.zip" and the all-blank "   " both add an archive
// named ''. The third argument picks marked or unmarked nodes. Indexes past the end give nullptr.
TEST(Archives, CollectGroupsMarkedNodesByArchiveDepthFirst) {
    TSysTree tree;
    TSysNode* a = AddNode(tree, 1, "base.zip, doc.zip", true);
    AddNode(*a, 2, "BASE.ZIP", true);
    AddNode(*a, 3, "skip.zip", false);
    AddNode(tree, 4, "a.zip,", true);
    AddNode(tree, 5, "a.zip,,b.zip", true);
    AddNode(tree, 6, "   ", true);
    AddNode(tree, 7, "", true);
    TArchiveList list;
    CollectArchives(tree, list, true);
    EXPECT_EQ(Describe(list),
              (std::vector<std::string>{"'base.zip': 1 2", "'doc.zip': 1", "'a.zip': 4 5", "'': 5 6", "'b.zip': 5"}));
    EXPECT_EQ(list.GetArchive(5), nullptr);
    EXPECT_EQ(list.GetArchive(0)->GetNode(2), nullptr);
    // CollectArchives adds to the list it is given, so the list is cleared before it is reused.
    list.Clear();
    CollectArchives(tree, list, false);
    EXPECT_EQ(Describe(list), std::vector<std::string>{"'skip.zip': 3"});
}

TEST(Archives, RemoveDuplicatesKeepsTheFirstOfEachTrimmedName) {
    TSysTree tree;
    TSysNode* node = AddNode(tree, 1, "", true);
    TArchiveList list;
    // The names differ only in case and surrounding blanks, so after trimming they fall into two
    // pairs.
    for (const char* name : {"x.zip", " X.ZIP", "y.zip", "Y.zip "}) list.AddArchive(name, node);
    list.RemoveDuplicates();
    EXPECT_EQ(Describe(list), (std::vector<std::string>{"'x.zip': 1", "'y.zip': 1"}));
}

// A missing archive counts as 0. "HUGE.ZIP " is taken as huge.zip again, so Count stays 3. Three
// members of 4,000,000,000 bytes total 12,000,000,000. On bad.zip, ReadSizes throws, and index 4
// keeps the 77 it was given.
TEST(Archives, SizesAreTheMembersUncompressedSizesIn64Bits) {
    TScratchDir dir;
    WriteFile(dir / "three.zip", BuildZip({Stored("a", std::string(1000, 'a')), Stored("b", std::string(2000, 'b')),
                                           Stored("c", std::string(3000, 'c'))}));
    // A directory that claims 4,000,000,000 bytes per member: too much for 32 bits, and no
    // need to extract anything to measure it.
    std::vector<TMemberSpec> huge(3, Stored("h", "x"));
    for (std::size_t i = 0; i < huge.size(); ++i) {
        huge[i].Name = "h" + std::to_string(i);
        // Makes the directory state this size, whatever data the member really holds.
        huge[i].OverrideSize = true;
        huge[i].UncompressedSize = 4000000000u;
    }
    WriteFile(dir / "huge.zip", BuildZip(huge));
    WriteFile(dir / "bad.zip", "not an archive at all");
    TArchiveSize sizes;
    sizes.Directory = dir.Path();
    for (const char* name : {"three.zip", "missing.zip", "huge.zip", "HUGE.ZIP "}) sizes.AddName(name);
    ASSERT_EQ(sizes.Count(), 3);
    sizes.ReadSizes();
    EXPECT_EQ(sizes[0].Size, 6000);
    EXPECT_EQ(sizes[1].Size, 0);
    EXPECT_EQ(sizes[2].Size, 12000000000);

    sizes.AddName("bad.zip");
    sizes.AddName("three.zip2");
    sizes[4].Size = 77;
    EXPECT_THROW(sizes.ReadSizes(), EIncompleteZip);
    EXPECT_EQ(sizes[4].Size, 77) << "the archives after a bad one are not measured";
}

// Only marked nodes count, and each archive counts once: m.zip is named twice. The total grows by
// a tenth and is divided by 1024, with halves rounded to even.
TEST(Archives, RequiredSpaceHasTheReserveRoundsHalvesToEvenAndNeverGoesBelowZero) {
    TSysTree tree;
    AddNode(tree, 1, "m.zip", true);
    AddNode(tree, 2, "k.zip, M.ZIP", true);
    AddNode(tree, 3, "big.zip", false);
    TArchiveSize sizes;
    for (const char* name : {"m.zip", "k.zip", "big.zip"}) sizes.AddName(name);
    sizes[0].Size = 1000000;
    sizes[1].Size = 500000;
    sizes[2].Size = 9000000000;
    EXPECT_EQ(RequiredSpace(tree, sizes), 1611);  // 1,500,000 x 1.1 / 1024 = 1611.33
    tree.GetChild(2)->Info.Marked = true;
    EXPECT_EQ(RequiredSpace(tree, sizes), 9669580);  // 9,001,500,000 x 1.1 / 1024 = 9669580.08
    // 5120 x 11 / 10240 = 5.5 rounds up to 6, while 15360 x 11 / 10240 = 16.5 rounds down to the
    // even 16.
    for (auto [total, k] : std::vector<std::pair<std::int64_t, std::int64_t>>{{5120, 6}, {15360, 16}, {0, 0}})
        EXPECT_EQ(RoundHalfToEven(total * 11, 10240), k) << total;
    // The second value is subtracted from the first, and a result below zero prints as "0".
    EXPECT_EQ(RequiredSpaceText(1611, 0), "1611");
    EXPECT_EQ(RequiredSpaceText(1611, 1611), "0");
    EXPECT_EQ(RequiredSpaceText(100, 1611), "0");
}

// A directory claiming more than 64 bits of signed size can count must read as "never
// enough space", not wrap round to a small or negative total.
TEST(Archives, HugeClaimsSaturateInsteadOfWrapping) {
    // Each archive claims more than the int64_t maximum or exactly it: 2^63, all bits set, 2^62 +
    // 2^62 + 1, and the maximum plus the two bytes of "yy". Both the archive size and the required
    // space must come out as the maximum.
    TScratchDir dir;
    auto claim = [](const std::string& name, std::uint64_t size) {
        TMemberSpec member = Stored(name, "x");
        member.OverrideSize = true;
        member.UncompressedSize = size;
        member.Zip64 = true;
        return member;
    };
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const std::uint64_t half = std::uint64_t{1} << 62;
    struct TCase {
        const char* Name;
        std::vector<TMemberSpec> Members;
    };
    for (const TCase& c : std::vector<TCase>{{"top.zip", {claim("a", std::uint64_t{1} << 63)}},
                                             {"all.zip", {claim("a", ~std::uint64_t{0})}},
                                             {"wrap.zip", {claim("a", half), claim("b", half), claim("c", 1)}},
                                             {"one.zip", {claim("a", kMax), Stored("b", "yy")}}}) {
        WriteFile(dir / c.Name, BuildZip(c.Members));
        TSysTree tree;
        AddNode(tree, 1, c.Name, true);
        TArchiveSize sizes;
        sizes.Directory = dir.Path();
        ComputeArchiveSizes(tree, sizes);
        EXPECT_EQ(sizes[0].Size, kMax) << c.Name;
        EXPECT_EQ(RequiredSpace(tree, sizes), kMax) << c.Name;
    }

    // Archives each of a sensible claim whose sum wraps, and a sum whose reserve would.
    TSysTree tree;
    AddNode(tree, 1, "p.zip, q.zip", true);
    TArchiveSize sizes;
    for (const char* name : {"p.zip", "q.zip"}) sizes.AddName(name);
    sizes[0].Size = kMax - 5;
    sizes[1].Size = 10;
    // The list comes from a lambda called on the spot. kMax - 5 + 10 would pass the maximum, so
    // the sum stops at it.
    EXPECT_EQ(sizes.SumSizes([&] {
        TArchiveList list;
        CollectArchives(tree, list, true);
        return list;
    }()),
              kMax);
    EXPECT_EQ(RequiredSpace(tree, sizes), kMax);
    // kMax / 10 fits on its own, but adding a tenth as reserve would pass the maximum.
    sizes[0].Size = kMax / 10;
    sizes[1].Size = 0;
    EXPECT_EQ(RequiredSpace(tree, sizes), kMax);
}

// ComputeArchiveSizes registers each archive named anywhere in the tree, marked or not, once and
// in first-seen order, and measures it from Directory.
TEST(Archives, ComputeMeasuresEveryArchiveOfTheTreeOnce) {
    TScratchDir dir;
    WriteFile(dir / "a.zip", BuildZip({Stored("x", std::string(300, 'x'))}));
    WriteFile(dir / "b.zip", BuildZip({Stored("y", std::string(50, 'y'))}));
    TSysTree tree;
    AddNode(tree, 1, "a.zip", false);
    AddNode(tree, 2, "b.zip, A.ZIP", true);
    TArchiveSize sizes;
    sizes.Directory = dir.Path();
    ComputeArchiveSizes(tree, sizes);
    ASSERT_EQ(sizes.Count(), 2);
    EXPECT_EQ(sizes[0].Name, "a.zip");
    EXPECT_EQ(sizes[0].Size, 300);
    EXPECT_EQ(sizes[1].Size, 50);
    EXPECT_EQ(RequiredSpace(tree, sizes), 0);  // 350 x 1.1 / 1024 = 0.38
}

}  // namespace
}  // namespace kor::test
