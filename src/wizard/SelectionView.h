// The selection page's tree view: the items the selection rules fill (the view interface of
// the model), the four tick icons, and the icon hit test that ticks and unticks.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>

#include "model/Selection.h"
#include "platform/CommonControls.h"

namespace kor {

// Icon numbers of the image list.
enum TTickIcon : int { tiTicked = 0, tiPartlyTicked = 1, tiEmpty = 2, tiEmptyGrey = 3 };
// The icon an item of the node shows.
int TickIconOf(const TSysNode& node);

class TComponentTreeView : public TTreeViewItems {
public:
    // Takes over the tree view control: its icons and its mouse presses. afterPress runs
    // after every press on an icon (the wizard shows the new requirement there).
    TComponentTreeView(HWND tree, std::function<void()> afterPress);
    ~TComponentTreeView() override;
    TComponentTreeView(const TComponentTreeView&) = delete;
    TComponentTreeView& operator=(const TComponentTreeView&) = delete;

    void BeginUpdate() override;
    void EndUpdate() override;
    TViewItem AddChildObject(TViewItem parent, const std::string& text, TSysNode* node) override;
    void Clear();
    // Shows every item's children (after filling).
    void ExpandAll();

    // The node of an item, or null.
    TSysNode* NodeOf(HTREEITEM item) const;
    // Answers TVN_GETDISPINFO: the icon of the item's node.
    LRESULT GetDispInfo(NMHDR* header) const;

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR self);
    // True when the press was on an item's icon.
    bool MousePress(UINT message, LPARAM lParam);
    // Ticks or unticks the item's subsystem with the marking rules.
    void Toggle(HTREEITEM item);

    HWND tree_;
    std::function<void()> afterPress_;
    TCommonControls controls_;  // before images_: the list is destroyed through it
    TImageList images_;
    int updateDepth_ = 0;
};

}  // namespace kor
