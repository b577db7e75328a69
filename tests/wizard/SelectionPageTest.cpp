// The selection page: the tree of subsystems ticked and unticked by presses on the icons,
// the icons themselves, the description of the focused subsystem and the sizes shown.
#include "WizardFixture.h"

#include <commctrl.h>

#include "model/RunValues.h"
#include "platform/TextConv.h"
#include "wizard/SelectionView.h"
#include "wizard/WizardIds.h"

namespace kor::test {
namespace {

class TSelectionPage : public TWizardTest {
protected:
    HWND Tree() { return Item(IDC_COMPONENTTREE); }
    void ToCustomPage() {
        CreateWizard(WizardDescription(false, {"System path=" + (dir_ / "new")}));
        Next();
        Next();
        Click(IDC_TYPECUSTOM);
        ASSERT_EQ(Next(), 4);
    }
    HTREEITEM ItemNamed(const std::string& name) {
        std::vector<HTREEITEM> pending{TreeView_GetRoot(Tree())};
        while (!pending.empty()) {
            HTREEITEM item = pending.back();
            pending.pop_back();
            for (; item; item = TreeView_GetNextSibling(Tree(), item)) {
                wchar_t text[64] = {};
                TVITEMW tv{};
                tv.mask = TVIF_TEXT;
                tv.hItem = item;
                tv.pszText = text;
                tv.cchTextMax = 64;
                SendMessageW(Tree(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
                if (WideToUtf8(text) == name) return item;
                pending.push_back(TreeView_GetChild(Tree(), item));
            }
        }
        return nullptr;
    }
    // The icon the view shows for the item (asked of the wizard as when drawing).
    int Icon(const std::string& name) {
        TVITEMW tv{};
        tv.mask = TVIF_IMAGE;
        tv.hItem = ItemNamed(name);
        SendMessageW(Tree(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
        return tv.iImage;
    }
    // A press of a mouse button on the item's icon or its text.
    void Press(const std::string& name, UINT down, UINT up, bool onIcon) {
        HTREEITEM item = ItemNamed(name);
        ASSERT_NE(item, nullptr) << name;
        RECT text{};
        ASSERT_TRUE(TreeView_GetItemRect(Tree(), item, &text, TRUE));
        const int y = (text.top + text.bottom) / 2;
        const int x = onIcon ? text.left - 3 - 8 : (text.left + text.right) / 2;
        TVHITTESTINFO hit{};
        hit.pt = {x, y};
        TreeView_HitTest(Tree(), &hit);
        ASSERT_EQ((hit.flags & TVHT_ONITEMICON) != 0, onIcon) << "the test's point is not where it should be";
        // The view tracks the button until it is released: the release is already waiting.
        PostMessageW(Tree(), up, 0, MAKELPARAM(x, y));
        SendMessageW(Tree(), down, down == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON, MAKELPARAM(x, y));
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
};

TEST_F(TSelectionPage, PressesOnIconsTickAndUntickWithAnyButton) {
    ToCustomPage();
    EXPECT_EQ(Text(IDC_LABEL15), "1100 K");
    EXPECT_EQ(Icon("Viewer"), tiTicked);
    Press("Samples", WM_LBUTTONDOWN, WM_LBUTTONUP, true);
    EXPECT_EQ(Icon("Samples"), tiEmpty);
    EXPECT_EQ(Icon("Viewer"), tiPartlyTicked);
    EXPECT_EQ(Text(IDC_LABEL15), "770 K");
    Press("Samples", WM_RBUTTONDOWN, WM_RBUTTONUP, true);
    EXPECT_EQ(Icon("Samples"), tiTicked);
    EXPECT_EQ(Icon("Viewer"), tiTicked);
    EXPECT_EQ(Text(IDC_LABEL15), "1100 K");
    // A press on the text only focuses.
    Press("Tools", WM_LBUTTONDOWN, WM_LBUTTONUP, false);
    EXPECT_EQ(Icon("Tools"), tiTicked);
    EXPECT_EQ(TreeView_GetSelection(Tree()), ItemNamed("Tools"));
    EXPECT_EQ(Text(IDC_DESCRMEMO), "Command-line tools");
    // A right press focuses the item too.
    Press("Core", WM_RBUTTONDOWN, WM_RBUTTONUP, false);
    EXPECT_EQ(Text(IDC_DESCRMEMO), "The core of the system");
    // Unticking Core unticks Tools, which depends on it; everything off needs nothing.
    Press("Core", WM_LBUTTONDOWN, WM_LBUTTONUP, true);
    EXPECT_EQ(Icon("Tools"), tiEmpty);
    Press("Viewer", WM_LBUTTONDOWN, WM_LBUTTONUP, true);
    EXPECT_EQ(Icon("Samples"), tiEmpty);
    EXPECT_EQ(Text(IDC_LABEL15), "0 K");
}

TEST_F(TSelectionPage, SpaceTicksTheFocusedItem) {
    ToCustomPage();
    TreeView_SelectItem(Tree(), ItemNamed("Tools"));
    SendMessageW(Tree(), WM_CHAR, L' ', 0);
    EXPECT_EQ(Icon("Tools"), tiEmpty);
    EXPECT_EQ(Text(IDC_LABEL15), "660 K");
    SendMessageW(Tree(), WM_CHAR, L' ', 0);
    EXPECT_EQ(Icon("Tools"), tiTicked);
    EXPECT_EQ(Text(IDC_LABEL15), "1100 K");
}

TEST_F(TSelectionPage, BackClearsTheViewAndTheMarksComeBackFull) {
    ToCustomPage();
    Press("Viewer", WM_LBUTTONDOWN, WM_LBUTTONUP, true);
    EXPECT_EQ(Back(), 3);
    EXPECT_EQ(TreeView_GetCount(Tree()), 0u);
    EXPECT_EQ(Next(), 4);
    EXPECT_EQ(Icon("Viewer"), tiTicked);
    EXPECT_EQ(Text(IDC_LABEL15), "1100 K");
    // A full installation after a visit to the selection page installs everything.
    Press("Viewer", WM_LBUTTONDOWN, WM_LBUTTONUP, true);
    Back();
    Click(IDC_TYPEFULL);
    EXPECT_EQ(Next(), 5);
    EXPECT_EQ(Wizard().Choices().InstallTree.AllNodes().size(), 5u);
}

TEST_F(TSelectionPage, AddRemoveNeverShowsANegativeRequirement) {
    RecordInstalled({"Core", "Viewer", "Samples"});
    CreateWizard(WizardDescription(false));
    Next();
    ASSERT_EQ(Next(), 7);
    EXPECT_EQ(Icon("Tools"), tiEmpty);
    EXPECT_EQ(Icon("Viewer"), tiPartlyTicked);  // Docs is not installed
    Press("Tools", WM_LBUTTONDOWN, WM_LBUTTONUP, true);
    EXPECT_EQ(Text(IDC_LABEL15), "440 K");  // everything (1100 K) above the installed 660 K
    Press("Viewer", WM_LBUTTONDOWN, WM_LBUTTONUP, true);
    EXPECT_EQ(Text(IDC_LABEL15), "0 K");  // Core and Tools (550 K) need less than is installed
}

TEST(TickIcons, FollowTheMarks) {
    TSysTree tree;
    TSysNode* parent = tree.AddChild(std::make_unique<TSysNode>());
    TSysNode* child = parent->AddChild(std::make_unique<TSysNode>());
    EXPECT_EQ(TickIconOf(*parent), tiTicked);
    child->Info.FullyMarked = false;
    EXPECT_EQ(TickIconOf(*parent), tiPartlyTicked);
    parent->Info.ViewOnly = true;
    EXPECT_EQ(TickIconOf(*parent), tiTicked);  // a view group follows its own FullyMarked
    parent->Info.FullyMarked = false;
    EXPECT_EQ(TickIconOf(*parent), tiPartlyTicked);
    parent->Info.Marked = false;
    EXPECT_EQ(TickIconOf(*parent), tiEmpty);
}

}  // namespace
}  // namespace kor::test
