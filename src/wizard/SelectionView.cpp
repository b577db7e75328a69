// The selection page's tree view.
#include "wizard/SelectionView.h"

#include <windowsx.h>

#include "platform/Errors.h"
#include "platform/TextConv.h"
#include "platform/Window.h"
#include "platform/ScopeGuard.h"

namespace kor {

int TickIconOf(const TSysNode& node) {
    const TSubsystemInfo& info = node.Info;
    // An unmarked node always shows the empty box. Nothing here returns tiEmptyGrey.
    if (!info.Marked) return tiEmpty;
    // View-only nodes rely on their own FullyMarked flag. Other nodes count as ticked only when
    // AllChildrenFullyMarked holds and as partly ticked otherwise.
    if (info.ViewOnly) return info.FullyMarked ? tiTicked : tiPartlyTicked;
    return AllChildrenFullyMarked(node) ? tiTicked : tiPartlyTicked;
}

TComponentTreeView::TComponentTreeView(HWND tree, std::function<void()> afterPress)
    : tree_(tree),
      afterPress_(std::move(afterPress)),
      images_(controls_, controls_.LoadImageList(GetModuleHandleW(nullptr), L"CHECKICONS", 16, 4, RGB(255, 0, 255),
                                                 IMAGE_BITMAP, LR_CREATEDIBSECTION)) {
    // If the list cannot be loaded, the tree shows no icons but still fills and toggles.
    if (images_) TreeView_SetImageList(tree_, images_.Get(), TVSIL_NORMAL);
    TreeView_SetIndent(tree_, 19);
    // The subclass has id 1 and carries this as its reference data, which SubclassProc casts back.
    // The object must therefore stay at one address while the subclass is in place, which is why
    // copying is deleted.
    controls_.SetSubclass(tree_, SubclassProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

TComponentTreeView::~TComponentTreeView() {
    // If the control has already been destroyed, there is no subclass or image list left to
    // detach.
    if (IsWindow(tree_)) {
        controls_.RemoveSubclass(tree_, SubclassProc, 1);
        TreeView_SetImageList(tree_, nullptr, TVSIL_NORMAL);
    }
}

void TComponentTreeView::BeginUpdate() {
    // Calls nest: only the outermost BeginUpdate stops redrawing.
    if (updateDepth_++ == 0) SendMessageW(tree_, WM_SETREDRAW, FALSE, 0);
}

void TComponentTreeView::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored. The last matching one redraws the
    // whole tree once.
    if (updateDepth_ > 0 && --updateDepth_ == 0) {
        SendMessageW(tree_, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(tree_, nullptr, TRUE);
    }
}

// text is in ANSI bytes. The node pointer is kept in lParam for NodeOf and GetDispInfo, and the
// callback images make the control ask for the icon whenever it draws, so the ticks follow the
// model without updating items.
TViewItem TComponentTreeView::AddChildObject(TViewItem parent, const std::string& text, TSysNode* node) {
    std::wstring wide = Utf8ToWide(AnsiToUtf8(text));
    TVINSERTSTRUCTW insert{};
    // A null parent adds a top-level item.
    insert.hParent = parent ? reinterpret_cast<HTREEITEM>(parent) : TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = wide.data();
    insert.item.lParam = reinterpret_cast<LPARAM>(node);
    insert.item.iImage = I_IMAGECALLBACK;
    insert.item.iSelectedImage = I_IMAGECALLBACK;
    auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    // A failed insert throws rather than return a null item.
    if (!item) throw EOSError("Cannot add an item to the subsystem tree");
    return reinterpret_cast<TViewItem>(item);
}

void TComponentTreeView::Clear() { TreeView_DeleteAllItems(tree_); }

void TComponentTreeView::ExpandAll() {
    // Depth-first over every item, so nested groups open too.
    std::function<void(HTREEITEM)> expand = [&](HTREEITEM item) {
        for (; item; item = TreeView_GetNextSibling(tree_, item)) {
            TreeView_Expand(tree_, item, TVE_EXPAND);
            expand(TreeView_GetChild(tree_, item));
        }
    };
    expand(TreeView_GetRoot(tree_));
    // Scrolls back to the first item after expanding.
    if (HTREEITEM first = TreeView_GetRoot(tree_)) TreeView_EnsureVisible(tree_, first);
}

TSysNode* TComponentTreeView::NodeOf(HTREEITEM item) const {
    if (!item) return nullptr;
    TVITEMW tv{};
    tv.mask = TVIF_PARAM;
    tv.hItem = item;
    // If the item cannot be read, NodeOf returns null, just as it does for a null item.
    if (!TreeView_GetItem(tree_, &tv)) return nullptr;
    return reinterpret_cast<TSysNode*>(tv.lParam);
}

LRESULT TComponentTreeView::GetDispInfo(NMHDR* header) const {
    auto* info = reinterpret_cast<NMTVDISPINFOW*>(header);
    if (info->item.mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE)) {
        TSysNode* node = reinterpret_cast<TSysNode*>(info->item.lParam);
        // An item with no node shows the empty box.
        int icon = node ? TickIconOf(*node) : tiEmpty;
        info->item.iImage = icon;
        info->item.iSelectedImage = icon;
    }
    return 0;
}

bool TComponentTreeView::MousePress(UINT message, LPARAM lParam) {
    TVHITTESTINFO hit{};
    // The press point is in the tree's client coordinates, taken from the mouse message's lParam.
    hit.pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    HTREEITEM item = TreeView_HitTest(tree_, &hit);
    if (message == WM_RBUTTONDOWN && item) TreeView_SelectItem(tree_, item);  // a right click focuses too
    // Only a press on the icon toggles; a press on the text or the button only selects. afterPress
    // runs after every button press, on an icon or not.
    const bool onIcon = item && (hit.flags & TVHT_ONITEMICON);
    if (onIcon) Toggle(item);
    if (afterPress_) afterPress_();
    return onIcon;
}

void TComponentTreeView::Toggle(HTREEITEM item) {
    TSysNode* node = NodeOf(item);
    if (!node) return;
    BeginUpdate();
    // The guard pairs BeginUpdate with EndUpdate even if Mark or Unmark throws.
    const TScopeGuard update([this] { EndUpdate(); });
    if (node->Info.Marked)
        Unmark(*node);
    else
        Mark(*node);
}

LRESULT CALLBACK TComponentTreeView::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                                  DWORD_PTR self) {
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
        message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK) {
        // Exceptions must not leave the window procedure, so they go to HandleApplicationError,
        // and the message still reaches the default handling.
        bool onIcon = false;
        try {
            onIcon = reinterpret_cast<TComponentTreeView*>(self)->MousePress(message, lParam);
        } catch (...) {
            HandleApplicationError(std::current_exception());
        }
        // Single presses pass on, so the control still selects and focuses. Only a left double
        // click on an icon is swallowed.
        if (onIcon && message == WM_LBUTTONDBLCLK) return 0;  // a double click on an icon must not also fold the group
    }
    // The keyboard's way to tick: Space on the focused item, as in any list of check boxes.
    if (message == WM_CHAR && wParam == L' ') {
        auto* view = reinterpret_cast<TComponentTreeView*>(self);
        try {
            if (HTREEITEM item = TreeView_GetSelection(window)) {
                view->Toggle(item);
                if (view->afterPress_) view->afterPress_();
            }
        } catch (...) {
            HandleApplicationError(std::current_exception());
        }
        // Space is swallowed even when no item is selected, so the control never handles it
        // itself.
        return 0;
    }
    return reinterpret_cast<TComponentTreeView*>(self)->controls_.DefSubclass(window, message, wParam, lParam);
}

}  // namespace kor
