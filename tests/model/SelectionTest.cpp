// The marking rules, the filling of the selection view and the reduction to the installed set.
#include <gtest/gtest.h>

#include "ModelFixtures.h"
#include "TestSupport.h"
#include "platform/Errors.h"

namespace kor::test {
namespace {

// A is top-level with children B and C, and D depends on number 2, which is B.
const std::vector<TSub> kParentsAndDepends = {
    {"A", "1", {}}, {"B", "2", {"Parent=1"}}, {"C", "3", {"Parent=1"}}, {"D", "4", {"Depend=2"}}};
// G is a view-only group, and X and Y hang under it only in the view, through ViewParent 10.
const std::vector<TSub> kViewGroup = {
    {"G", "10", {"ViewOnly=true"}}, {"X", "11", {"ViewParent=10"}}, {"Y", "12", {"ViewParent=10"}}};
// The same group, but G carries a library of its own.
const std::vector<TSub> kViewGroupWithLibrary = {
    {"G", "10", {"ViewOnly=true", "Library=g.dll"}}, {"X", "11", {"ViewParent=10"}}, {"Y", "12", {"ViewParent=10"}}};

// Group G2 sits inside group G1 in the view, and X and Y are G2's members.
const std::vector<TSub> kNestedGroups = {{"G1", "1", {"ViewOnly=true"}},
                                         {"G2", "2", {"ViewOnly=true", "ViewParent=1"}},
                                         {"X", "3", {"ViewParent=2"}},
                                         {"Y", "4", {"ViewParent=2"}}};
// Three generations: C under B under A.
const std::vector<TSub> kChain = {{"A", "1", {}}, {"B", "2", {"Parent=1"}}, {"C", "3", {"Parent=2"}}};
// A child numbered 0 has no view children, though every top item has "ViewParent" 0.
const std::vector<TSub> kNumberZero = {{"A", "1", {}}, {"Z", "0", {"Parent=1"}}, {"C", "3", {}}};

// One rule case. The expected Marked and FullyMarked names are given in AllNodes order, separated
// by spaces.
struct TRuleCase {
    const char* Name;
    const std::vector<TSub>* Subs;
    bool StartMarked;                 // MarkAll before the clicks, otherwise as loaded (all unmarked)
    std::vector<std::string> Clicks;  // "+N" marks, "-N" unmarks the node of short name N
    const char* Marked;
    const char* FullyMarked;
};

// The first character chooses the action and the rest is the short name. An unknown name throws
// from Node.
void Click(TLoaded& loaded, const std::string& click) {
    TSysNode& node = loaded.Node(click.substr(1));
    if (click[0] == '+')
        Mark(node);
    else
        Unmark(node);
}

TEST(Selection, ClicksCarryParentsDependenciesAndGroups) {
    // P and Q depend on each other, and marking must stop rather than go round the pair forever.
    const std::vector<TSub> mutual = {{"P", "1", {"Depend=2"}}, {"Q", "2", {"Depend=1"}}};
    // 99 names no subsystem and is skipped, and R is named nowhere, so it stays unmarked.
    const std::vector<TSub> unknownDepend = {{"P", "1", {"Depend=2,99"}}, {"Q", "2", {}}, {"R", "3", {}}};
    const std::vector<TSub> parentWithDependency = {
        {"A", "1", {"Depend=9"}}, {"B", "2", {"Parent=1"}}, {"X", "3", {"ViewParent=1"}}, {"T", "9", {}}};
    // P and Q are each other's view parent.
    const std::vector<TSub> viewLoop = {{"P", "1", {"ViewParent=2"}}, {"Q", "2", {"ViewParent=1"}}};
    // Traced: "+D" marks D, then its dependency B, then B's parent A, so A B D are marked. A is
    // not fully marked because its other child C stays unmarked.
    const std::vector<TRuleCase> cases = {
        {"mark a child marks its parent", &kParentsAndDepends, false, {"+B"}, "A B", "B"},
        {"mark brings dependency and its parent", &kParentsAndDepends, false, {"+D"}, "A B D", "B D"},
        {"unmark takes dependents along", &kParentsAndDepends, true, {"-B"}, "A C", "C"},
        {"unmark takes children along", &kParentsAndDepends, true, {"-A"}, "", ""},
        {"remark completes the parent", &kParentsAndDepends, true, {"-B", "+B"}, "A B C", "A B C"},
        {"mutual dependencies end", &mutual, false, {"+P"}, "P Q", "P Q"},
        {"unknown numbers are ignored", &unknownDepend, false, {"+P"}, "P Q", "P Q"},
        {"group stays while a member is left", &kViewGroup, true, {"-X"}, "G Y", "Y"},
        {"group goes with its last member", &kViewGroup, true, {"-X", "-Y"}, "", ""},
        {"group with a library stays", &kViewGroupWithLibrary, true, {"-X", "-Y"}, "G", ""},
        {"member marks its group", &kViewGroup, false, {"+X"}, "G X", "X"},
        {"group marks its members", &kViewGroup, false, {"+G"}, "G X Y", "G X Y"},
        {"unmarking the group unmarks its members", &kViewGroup, true, {"-G"}, "", ""},
        {"a view loop ends", &viewLoop, false, {"+P"}, "P Q", "P Q"},
        {"a view loop ends on unmark", &viewLoop, true, {"-P"}, "", ""},
        {"nested groups complete upwards", &kNestedGroups, false, {"+X", "+Y"}, "G1 G2 X Y", "G1 G2 X Y"},
        {"nested groups stop being complete upwards", &kNestedGroups, true, {"-X"}, "G1 G2 Y", "Y"},
        {"unmarking clears every ancestor's completeness", &kChain, true, {"-C"}, "A B", ""},
        {"a parent marked from below brings its dependencies, not its view children",
         &parentWithDependency,
         false,
         {"+B"},
         "A B T",
         "B T"},
        {"a node numbered 0 marks only itself and its parent", &kNumberZero, false, {"+Z"}, "A Z", "A Z"},
        {"a node numbered 0 unmarks only itself", &kNumberZero, true, {"-Z"}, "A C", "C"},
    };
    for (const TRuleCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case loads its own tree, so marks never carry from one case to the next.
        auto loaded = Load(DescriptionText(*c.Subs));
        if (c.StartMarked) MarkAll(loaded->Tree);
        for (const std::string& click : c.Clicks) Click(*loaded, click);
        EXPECT_EQ(MarkedNames(loaded->Tree), c.Marked);
        EXPECT_EQ(FullyMarkedNames(loaded->Tree), c.FullyMarked);
    }
}

// The empty item after the comma raises EConvertError, yet the marks already made, P and Q, stay.
TEST(Selection, BadDependItemRaisesAfterTheItemsBeforeIt) {
    auto loaded = Load(DescriptionText({{"P", "1", {"Depend=2,"}}, {"Q", "2", {}}}));
    EXPECT_THROW(Mark(loaded->Node("P")), EConvertError);
    EXPECT_EQ(MarkedNames(loaded->Tree), "P Q");
}

// MarkAll and UnmarkAll on a node change its children but not the node itself. Marking from A
// marks only B and C, and unmarking from A after a full mark leaves A and D fully marked.
TEST(Selection, MarkAllAndUnmarkAllLeaveTheGivenNode) {
    auto loaded = Load(DescriptionText(kParentsAndDepends));
    MarkAll(loaded->Node("A"));
    EXPECT_EQ(MarkedNames(loaded->Tree), "B C");
    MarkAll(loaded->Tree);
    UnmarkAll(loaded->Node("A"));
    EXPECT_EQ(FullyMarkedNames(loaded->Tree), "A D");
}

// The view as a picture: one line per item, indented by depth, "+" when its node is marked.
std::string ViewPicture(const TRecordingTreeView& view) {
    std::string text;
    for (const auto& item : view.Items)
        text += std::string(2 * item.Depth, ' ') + item.Text + (item.Node->Info.Marked ? "+" : "") + "\n";
    return text;
}

struct TFillCase {
    const char* Name;
    std::string Description;
    const char* View;
    const char* Marked;
};

TEST(Selection, FillTreeViewFollowsTheViewHierarchy) {
    // In the second case H (ViewParent -1) and O (ViewParent 77, a number no subsystem has) are
    // left out of the view, though H still ends up marked. B is a top item because the view
    // ignores its tree parent, and S hangs under B by ViewParent 2.
    const std::vector<TFillCase> cases = {
        {"group with members", DescriptionText(kViewGroup), "G+\n  X+\n  Y+\n", "G X Y"},
        {"view ignores the tree; hidden and orphaned items",
         DescriptionText({{"A", "1", {}},
                          {"B", "2", {"Parent=1"}},
                          {"H", "3", {"ViewParent=-1"}},
                          {"O", "4", {"ViewParent=77"}},
                          {"S", "5", {"ViewParent=2"}}}),
         "A+\nB+\n  S+\n", "A B H S"},
        {"members in list order under a later group",
         DescriptionText({{"X", "11", {"ViewParent=10"}}, {"G", "10", {}}, {"Y", "12", {"ViewParent=10"}}}),
         "G+\n  X+\n  Y+\n", "X G Y"},
        // A child whose key differs in case from its header is numbered 0: it must not list the
        // top items (ViewParent 0) below itself, which would contain itself without end.
        {"a node numbered 0 lists no view children",
         IdfText({"[SubSystems]", "A=1", "b=2", "[A]", "Short name=A", "[B]", "Short name=B", "Parent=1"}), "A+\nB+\n",
         "A B"},
    };
    for (const TFillCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto loaded = Load(c.Description);
        TRecordingTreeView view;
        EXPECT_TRUE(FillTreeView(loaded->Tree, view));
        EXPECT_EQ(ViewPicture(view), c.View);
        EXPECT_EQ(MarkedNames(loaded->Tree), c.Marked);
        // UpdateCount 1 and UpdateDepth 0 mean one update round, closed again by the time filling
        // returns.
        EXPECT_EQ(view.UpdateCount, 1);
        EXPECT_EQ(view.UpdateDepth, 0);
    }
}

// The nodes are added by hand, since loading a description with duplicate numbers leaves the tree
// empty.
TEST(Selection, FillTreeViewCutsALoopOfDuplicateNumbers) {
    TSysTree tree;
    auto add = [&](const std::string& name, std::int32_t number, std::int32_t viewParent) {
        auto node = std::make_unique<TSysNode>();
        node->Info.Number = number;
        node->Info.ViewParent = viewParent;
        node->Info.ShortName = name;
        tree.AddChild(std::move(node));
    };
    add("A", 1, 0);
    add("A2", 1, 1);  // a view child of every node numbered 1, itself included
    add("C", 2, 1);
    TRecordingTreeView view;
    EXPECT_TRUE(FillTreeView(tree, view));
    // A2 is listed under A but not again under itself, which cuts the loop. C, a view child of
    // number 1, appears under both A2 and A.
    EXPECT_EQ(ViewPicture(view), "A+\n  A2+\n    C+\n  C+\n");
}

TEST(Selection, FillTreeViewReportsAFailingView) {
    struct TFailingView : TRecordingTreeView {
        TViewItem AddChildObject(TViewItem parent, const std::string& text, TSysNode* node) override {
            // Adding the third item fails, so the view holds two items when the error arrives.
            if (Items.size() == 2) throw EOSError("no more items");
            return TRecordingTreeView::AddChildObject(parent, text, node);
        }
    };
    auto loaded = Load(DescriptionText(kViewGroup));
    TFailingView view;
    // FillTreeView returns false instead of letting the error out, the two items already added
    // stay, and the update round is closed.
    EXPECT_FALSE(FillTreeView(loaded->Tree, view));
    EXPECT_EQ(view.Items.size(), 2u);
    EXPECT_EQ(view.UpdateDepth, 0);

    TSysTree empty;
    EXPECT_TRUE(FillTreeView(empty, view));
    // The count is still 1 after filling the empty tree, so an empty tree opens no update round.
    EXPECT_EQ(view.UpdateCount, 1);
}

TEST(Selection, UnmarkNotInstalledKeepsTheInstalledAndGroups) {
    auto loaded = Load(DescriptionText({{"G", "10", {"ViewOnly=true"}},
                                        {"X", "11", {"ViewParent=10", "Short name=X-Name"}},
                                        {"Y", "12", {"ViewParent=10"}},
                                        {"Z", "13", {"Depend=11"}}}));
    TRecordingTreeView view;
    ASSERT_TRUE(FillTreeView(loaded->Tree, view));
    // Installed names match short names in any letter case. Y is not listed and loses its mark,
    // while group G keeps its mark for its installed member X-Name.
    UnmarkNotInstalled(loaded->Tree, {"x-name", "z"});
    EXPECT_EQ(MarkedNames(loaded->Tree), "G X-Name Z");
    // Now X-Name is missing from the list, and Z, though listed, cannot stay without it.
    UnmarkNotInstalled(loaded->Tree, {"z"});
    EXPECT_EQ(MarkedNames(loaded->Tree), "");  // X takes its dependent Z along, and then its group
}

// The words an answer file keeps for a selection tick the same selection again, and taking them
// changes no mark.
TEST(Selection, SelectionWordsTickTheSameSelectionAgain) {
    // B's short name 7 reads as a number, and C is numbered 7, so B has to be written by its own
    // number 2.
    const std::vector<TSub> numericName = {{"A", "1", {}}, {"B", "2", {"Short name=7"}}, {"C", "7", {}}};
    // B shares the short name A with the first subsystem.
    const std::vector<TSub> sharedName = {{"A", "1", {}}, {"B", "2", {"Short name=A"}}, {"C", "3", {}}};
    struct TCase {
        const std::vector<TSub>* Subs;
        std::vector<std::string> Clicks;
        std::vector<std::string> Words;
    };
    const TCase cases[] = {
        {&kParentsAndDepends, {}, {"A", "B", "C", "D"}},  // tree children are top items of the view
        {&kParentsAndDepends, {"-C"}, {"A", "B", "D"}},
        {&kParentsAndDepends, {"-A", "-B", "-C", "-D"}, {}},
        {&kViewGroup, {"-Y"}, {"X"}},  // a group goes by its members
        {&kNestedGroups, {"-X"}, {"Y"}},
        {&kChain, {"-C"}, {"A", "B"}},
        {&numericName, {"-A"}, {"2", "C"}},  // a short name that reads as a number goes by number
        {&sharedName, {"-C"}, {"A", "2"}},   // the second of two same short names goes by number
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Clicks));
        auto loaded = Load(DescriptionText(*c.Subs));
        TRecordingTreeView view;
        ASSERT_TRUE(FillTreeView(loaded->Tree, view));
        for (const std::string& click : c.Clicks) Click(*loaded, click);
        const std::string marked = MarkedNames(loaded->Tree);
        const std::string fully = FullyMarkedNames(loaded->Tree);
        // Computing the words must not change any mark, and the two checks after it compare with
        // the marks taken just before.
        const std::vector<std::string> words = SelectionWords(loaded->Tree);
        EXPECT_EQ(words, c.Words);
        EXPECT_EQ(MarkedNames(loaded->Tree), marked);
        EXPECT_EQ(FullyMarkedNames(loaded->Tree), fully);
        if (words.empty()) continue;  // no words would mean the whole view to SelectByWords
        // nullopt means the words were taken without complaint, and ticking them again leaves the
        // same subsystems marked.
        ASSERT_EQ(SelectByWords(loaded->Tree, words, {}), std::nullopt);
        EXPECT_EQ(MarkedNames(loaded->Tree), marked);
    }
}

}  // namespace
}  // namespace kor::test
