// Work trees: copying and shaping, collecting, and the wizard's recipes on real descriptions.
#include <gtest/gtest.h>

#include <set>

#include "ModelFixtures.h"
#include "TestSupport.h"
#include "platform/Errors.h"

namespace kor::test {
namespace {

// Marks exactly the named nodes (no rules), and recomputes FullyMarked.
void MarkOnly(TSysTree& tree, const std::set<std::string>& names) {
    // Because set::count returns 0 or 1, each node's Marked becomes exactly "its ShortName is in
    // the set". FullyMarked depends on the marks, so it is recomputed last.
    for (TSysNode* node : tree.AllNodes()) node->Info.Marked = names.count(node->Info.ShortName) > 0;
    UpdateFullyMarked(tree);
}

// The shape is A over B(B1), C(C1) and D(E), with parents referenced by number. D is ViewOnly.
const std::vector<TSub> kFamily = {
    {"A", "1", {}},           {"B", "2", {"Parent=1"}},   {"B1", "21", {"Parent=2"}},
    {"C", "3", {"Parent=1"}}, {"C1", "31", {"Parent=3"}}, {"D", "4", {"Parent=1", "ViewOnly=true"}},
    {"E", "5", {"Parent=4"}}};

TEST(WorkTrees, CopyMarkedLeavesOutUnmarkedAndViewOnlySubtrees) {
    auto loaded = Load(DescriptionText(kFamily));
    // C and C1 stay unmarked. D and E are marked, yet the expectations leave them out because D is
    // ViewOnly.
    MarkOnly(loaded->Tree, {"A", "B", "B1", "D", "E"});
    loaded->Node("B").Info.SavedMark = true;
    TSysTree target;
    // A node already sits in the target, yet the expectations below name only A, B and B1.
    target.AddChild(std::make_unique<TSysNode>());
    CopyMarked(target, loaded->Tree);
    EXPECT_EQ(Shape(target), "A(B(B1))");
    EXPECT_EQ(AllNodeNames(target), "A B B1");
    EXPECT_EQ(FullyMarkedNames(target), "A B B1");
    // The copy takes SectionName but not SavedMark: B's saved mark stays behind.
    EXPECT_FALSE(target.FindByNumber(2)->Info.SavedMark);
    EXPECT_EQ(target.FindByNumber(2)->Info.SectionName, "B");
}

TEST(WorkTrees, CopyUnmarkedLiftsTopmostUnmarkedSubtrees) {
    auto loaded = Load(DescriptionText(kFamily));
    // Only B and C1 are unmarked. B comes over with its marked child B1, and C1 rises to the top
    // level. A "-" in Shape denotes an unmarked node.
    MarkOnly(loaded->Tree, {"A", "B1", "C", "D", "E"});
    TSysTree target;
    CopyUnmarked(loaded->Tree, target);
    EXPECT_EQ(Shape(target), "-B(B1) -C1");
}

TEST(WorkTrees, CopyWithAncestorsCopiesOneChain) {
    auto loaded = Load(DescriptionText(kFamily));
    TSysTree target;
    // Only A, B's one ancestor, is copied with B, together with B's subtree B1. The siblings C and
    // D are not copied. The return value points at the copy of B.
    TSysNode* copy = CopyWithAncestors(loaded->Node("B"), target);
    EXPECT_EQ(copy, target.FindByNumber(2));
    EXPECT_EQ(Shape(target), "A(B(B1))");
    EXPECT_EQ(AllNodeNames(target), "A B B1");
}

TEST(WorkTrees, MergeIntoMatchesByNumberAlongThePath) {
    auto loaded = Load(DescriptionText(kFamily));
    TSysTree target;
    MarkAll(loaded->Tree);
    CopyWithAncestors(loaded->Node("B"), target);
    TSysTree source;
    CopyWithAncestors(loaded->Node("C1"), source);
    source.GetChild(0)->Info.Marked = false;               // A
    source.GetChild(0)->GetChild(0)->Info.Marked = false;  // C
    // A matches by number, so the result holds a single A, and C(C1) is added beside B. The merged
    // A and C show unmarked, as they are in the source.
    MergeInto(source, &target);
    EXPECT_EQ(Shape(target), "-A(B(B1),-C(C1))");
    EXPECT_EQ(AllNodeNames(target), "A B B1 C C1");
    // A null target is only called here, with no result checked.
    MergeInto(source, nullptr);
}

TEST(WorkTrees, MarkCommonPruneAndRemove) {
    auto loaded = Load(DescriptionText(kFamily));
    MarkAll(loaded->Tree);
    TSysTree tree;
    CopyMarked(tree, loaded->Tree);  // A(B(B1),C(C1),...) without the ViewOnly D
    TSysTree other;
    CopyWithAncestors(loaded->Node("B1"), other);
    // With no other tree the result is false. Against A(B(B1)), C and C1 lose their marks and A
    // keeps its own, but A is no longer fully marked.
    EXPECT_FALSE(MarkCommon(tree, nullptr));
    EXPECT_TRUE(MarkCommon(tree, &other));
    EXPECT_EQ(Shape(tree), "A(B(B1),-C(-C1))");
    EXPECT_EQ(FullyMarkedNames(tree), "B B1");

    TSysTree pruned;
    CopyMarked(pruned, loaded->Tree);
    MarkCommon(pruned, &other);
    // The fully marked B(B1) is removed, leaving A and the unmarked C branch.
    PruneFullyMarked(pruned);
    EXPECT_EQ(Shape(pruned), "A(-C(-C1))");

    loaded->Node("C1").Info.Marked = false;
    TSysTree top;
    CopyUnmarked(loaded->Tree, top);
    // The new holder is marked, as its shape shows, and the copied A hangs below it.
    CopyMarked(*top.AddChild(std::make_unique<TSysNode>()), loaded->Tree);  // a marked holder with A below
    top.GetChild(1)->Info.ShortName = "H";
    EXPECT_EQ(Shape(top), "-C1 H(A(B(B1),C))");
    top.GetChild(1)->GetChild(0)->GetChild(0)->Info.Marked = false;  // B
    // With false, unmarked B stays because its child B1 is marked, while the unmarked top-level C1
    // goes. With true, B is removed together with B1.
    RemoveUnmarked(top, false);
    EXPECT_EQ(Shape(top), "H(A(-B(B1),C))");
    RemoveUnmarked(top, true);
    EXPECT_EQ(Shape(top), "H(A(C))");
    EXPECT_EQ(AllNodeNames(top), "H A C");
}

TEST(WorkTrees, PruneDependenciesKeepsNumbersOfTheTree) {
    auto loaded = Load(DescriptionText(
        {{"P", "1", {"Depend= 3, 7 ,5"}}, {"Q", "3", {}}, {"R", "5", {"Depend=1"}}, {"S", "7", {"Depend=1"}}}));
    // S is left unmarked, so its number 7 is not in the copied tree.
    MarkOnly(loaded->Tree, {"P", "Q", "R"});
    TSysTree tree;
    CopyMarked(tree, loaded->Tree);
    PruneDependencies(tree);
    // From " 3, 7 ,5" the spaces and the missing 7 are dropped. Of P's dependents R and S, only R
    // (5) is in the tree.
    EXPECT_EQ(tree.FindByNumber(1)->Info.Depend, "3,5");
    EXPECT_EQ(tree.FindByNumber(1)->Info.Dependents, "5");
    EXPECT_EQ(tree.FindByNumber(3)->Info.Depend, "");

    tree.FindByNumber(3)->Info.Depend = "1,x";
    // A list item that is not a number makes the pruning throw.
    EXPECT_THROW(PruneDependencies(tree), EConvertError);
}

TEST(WorkTrees, CollectorsTakeTheUnmarkedNodesInTreeOrder) {
    auto loaded = Load(DescriptionText({
        {"A", "1", {"MenuLink1=a.exe|App", "DesktopLink2=a.exe|App", "CheckFile1=x.dll", "ReqFile1= r.cfg "}},
        {"B", "2", {"Parent=1", "MenuLink1=b.exe", "CheckFile1=y.dll,,x.dll", "ReqFile1=,"}},
        {"C", "3", {"MenuLink1=c.exe", "DesktopLink1=c.exe"}},
        {"D", "4", {}},
    }));
    // Only C is marked, so C's links and files are never collected.
    MarkOnly(loaded->Tree, {"C"});
    std::vector<std::string> names, menu, desktop, checks, reqs;
    ListUnmarkedNames(loaded->Tree, names);
    CollectLinks(loaded->Tree, menu, lkMenu);
    CollectLinks(loaded->Tree, desktop, lkDesktop);
    CollectCheckFiles(loaded->Tree, checks);
    CollectReqFiles(loaded->Tree, reqs);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "D"}));
    // Index 2 is collected for A even though there is no DesktopLink1.
    EXPECT_EQ(menu, (std::vector<std::string>{"a.exe|App", "b.exe"}));
    EXPECT_EQ(desktop, (std::vector<std::string>{"a.exe|App"}));  // nothing for nodes without links
    // Empty items are skipped and duplicates are kept in the order met.
    EXPECT_EQ(checks, (std::vector<std::string>{"x.dll", "y.dll", "x.dll"}));
    // " r.cfg " is trimmed, and "," yields no item.
    EXPECT_EQ(reqs, (std::vector<std::string>{"r.cfg"}));

    // SaveMarks copies each node's Marked into SavedMark.
    SaveMarks(loaded->Tree);
    EXPECT_TRUE(loaded->Node("C").Info.SavedMark);
    EXPECT_FALSE(loaded->Node("A").Info.SavedMark);
}

TEST(WorkTrees, ListItemReadsOneItem) {
    struct TCase {
        const char* List;
        int K;
        std::int32_t Item;
    };
    // Items are counted from 1, and k of 0 or past the end gives -1. A space before the number is
    // accepted (" 4,x"), but one before the comma ("4 ,5") or a non-number gives -1.
    const std::vector<TCase> cases = {
        {"3,5", 1, 3},   {"3,5", 2, 5},   {"3,5", 3, -1}, {"3,", 2, -1},  {" 4,x", 1, 4},
        {" 4,x", 2, -1}, {"4 ,5", 1, -1}, {"", 1, -1},    {"3,5", 0, -1},
    };
    for (const TCase& c : cases) EXPECT_EQ(ListItem(c.List, c.K), c.Item) << c.List << " " << c.K;
}

// The thread's follow-up after failed library runs: the dependents of the failed subsystems,
// and of every one the user agrees to remove, are asked about once each.
TEST(WorkTrees, DependentsOfFailedSubsystemsReachDependentsOfDependents) {
    auto loaded = Load(DescriptionText(
        {{"A", "1", {}}, {"B", "2", {"Depend=1"}}, {"C", "3", {"Depend=2"}}, {"D", "4", {"Parent=3", "Depend=1,2"}}}));
    MarkAll(loaded->Tree);
    TSysTree install, noRemoval;
    BuildInstallTrees(loaded->Tree, install, noRemoval);
    MarkAll(install);
    install.FindByNumber(1)->Info.Marked = false;  // A's library failed

    TSysTree failed, remove;
    CopyUnmarked(install, failed);
    RemoveUnmarked(install, false);
    std::string list;
    // B (2) and D (4) list A's number 1 in Depend.
    CollectDependents(failed, list);
    EXPECT_EQ(list, "2,4");
    std::vector<std::int32_t> asked;
    // The list grows during the loop, so k keeps reading until ListItem returns -1. B appends its
    // dependent C (3) but not D, which is already listed. That gives "2,4,3", and each number is
    // asked about once.
    for (int k = 1; ListItem(list, k) != -1; ++k) {
        TSysNode* node = install.FindNode(ListItem(list, k));
        // A number whose node is gone from install or is unmarked is skipped, not asked about.
        if (!node || !node->Info.Marked) continue;
        asked.push_back(node->Info.Number);
        TSysTree chain;
        CollectDependents(*CopyWithAncestors(*node, chain), list);
        // The chains B, C(D) from D, and C(D) again from C merge by number into "B C(D)".
        MergeInto(chain, &remove);
    }
    EXPECT_EQ(asked, (std::vector<std::int32_t>{2, 4, 3}));
    EXPECT_EQ(list, "2,4,3");
    EXPECT_EQ(Shape(remove), "B C(D)");
}

struct TAddRemoveCase {
    const char* Name;
    std::vector<std::string> Installed;
    std::vector<std::string> Clicks;
    const char* Install;
    const char* Remove;
    std::vector<std::string> ToInstall;
    std::vector<std::string> ToRemove;
};

// Recipes 3 to 5: the description shown and reduced to the installed set, the user's clicks,
// the trees of what to add and what to remove, the summary, and stepping back.
TEST(WorkTreesRecipes, AddingAndDeletingSubsystems) {
    const std::vector<TAddRemoveCase> cases = {
        {"swap a child", {"A", "B"}, {"-B", "+C"}, "A(-C)", "A(-B)", {"C"}, {"B"}},
        {"nothing changed", {"A", "B"}, {}, "", "", {}, {}},
        {"everything removed", {"A", "B"}, {"-A"}, "", "-A(-B)", {}, {"A", "B"}},
        {"a new top-level subsystem", {"A"}, {"+D"}, "-D", "", {"D"}, {}},
    };
    for (const TAddRemoveCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto loaded = Load(DescriptionText(
            {{"A", "1", {}}, {"B", "2", {"Parent=1"}}, {"C", "3", {"Parent=1"}}, {"D", "4", {"Depend=1"}}}));
        TRecordingTreeView view;
        ASSERT_TRUE(ShowInstalledSet(loaded->Tree, view, c.Installed));
        TSysTree install, remove, backup;
        // The remove and backup trees take the installed set. Its shape is kept so that the
        // restore can be checked.
        KeepInstalledSet(loaded->Tree, remove, backup);
        const std::string installedShape = Shape(remove);
        for (const std::string& click : c.Clicks) {
            TSysNode& node = loaded->Node(click.substr(1));
            click[0] == '+' ? Mark(node) : Unmark(node);
        }
        // In both trees a "-" denotes a subsystem to act on, and a marked node is an installed
        // ancestor that only holds it. For example, "swap a child" gives A(-C) to add and A(-B) to
        // remove.
        BuildAddRemoveTrees(loaded->Tree, install, remove);
        EXPECT_EQ(Shape(install), c.Install);
        EXPECT_EQ(Shape(remove), c.Remove);
        TSummaryNames summary = SummaryNames(install, remove);
        EXPECT_EQ(summary.ToInstall, c.ToInstall);
        EXPECT_EQ(summary.ToRemove, c.ToRemove);
        // Stepping back rebuilds remove from the backup, fully marked throughout.
        RestoreInstalledSet(backup, remove);
        EXPECT_EQ(Shape(remove), installedShape);
        EXPECT_EQ(FullyMarkedNames(remove), AllNodeNames(remove));
    }
}

TEST(WorkTreesRecipes, NewInstallationAndRemoval) {
    auto loaded = Load(DescriptionText({{"A", "1", {}},
                                        {"B", "2", {"Parent=1", "Depend=9,3"}},
                                        {"G", "9", {"ViewOnly=true"}},
                                        {"C", "3", {"ViewParent=9"}}}));
    MarkAll(loaded->Tree);
    TSysTree install, remove;
    // This pre-filled node is gone afterwards, so the count expected below is 0.
    remove.AddChild(std::make_unique<TSysNode>());
    BuildInstallTrees(loaded->Tree, install, remove);  // recipe 1: the full installation
    // G is ViewOnly and is left out, so C, shown under G through ViewParent, becomes top level.
    // B's Depend drops 9 and keeps 3.
    EXPECT_EQ(Shape(install), "-A(-B) -C");
    EXPECT_EQ(install.FindByNumber(2)->Info.Depend, "3");
    EXPECT_EQ(remove.ChildCount(), 0);
    EXPECT_EQ(SummaryNames(install, remove).ToInstall, (std::vector<std::string>{"A", "B", "C"}));

    TRecordingTreeView view;  // recipe 3: removal of the installed set {A, C}
    ASSERT_TRUE(ShowInstalledSet(loaded->Tree, view, {"A", "C"}));
    BuildUninstallTree(loaded->Tree, remove);
    // B is not in the installed set, so only A and C are to be removed.
    EXPECT_EQ(Shape(remove), "-A -C");
    EXPECT_EQ(SummaryNames(install, remove).ToRemove, (std::vector<std::string>{"A", "C"}));
}

}  // namespace
}  // namespace kor::test
