// Driving the windows of another process as a user's keyboard and mouse do: finding its
// dialogs, reading their titles, Enter to the focused control, a click on a tree item's icon.
// Shared by the end-to-end tests and the screenshot driver.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/TextConv.h"

namespace kor::remote {

inline std::string WindowText(HWND window) {
    wchar_t buffer[1024] = {};
    GetWindowTextW(window, buffer, 1024);
    return WideToUtf8(buffer);
}

struct TFindDialog {
    DWORD ProcessId;
    bool MessageBox;  // a message box (it has the static text 0xFFFF), or another dialog
    HWND Except;
    HWND Found;
};

inline BOOL CALLBACK FindDialogOfProcess(HWND hwnd, LPARAM param) {
    auto* find = reinterpret_cast<TFindDialog*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t className[32] = {};
    GetClassNameW(hwnd, className, 32);
    const bool ofProcess = find->ProcessId ? pid == find->ProcessId : pid != GetCurrentProcessId();
    if (ofProcess && hwnd != find->Except && IsWindowVisible(hwnd) && std::wstring(className) == L"#32770" &&
        (GetDlgItem(hwnd, 0xFFFF) != nullptr) == find->MessageBox) {
        find->Found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// A visible dialog of the process (of any other process when processId is 0), or null.
inline HWND FindDialog(DWORD processId, bool messageBox, HWND except = nullptr) {
    TFindDialog find{processId, messageBox, except, nullptr};
    EnumWindows(FindDialogOfProcess, reinterpret_cast<LPARAM>(&find));
    return find.Found;
}

// Waits up to 10 s for such a dialog.
inline HWND WaitForDialog(DWORD processId, bool messageBox, HWND except = nullptr) {
    for (int i = 0; i < 200; ++i) {
        if (HWND found = FindDialog(processId, messageBox, except)) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
}

// Waits up to 10 s until the window's title is caption.
inline bool WaitForCaption(HWND window, const std::string& caption) {
    for (int i = 0; i < 200; ++i) {
        if (WindowText(window) == caption) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Enter, as the keyboard gives it to the control with the focus (the program's message loop
// lets the dialog turn it into a press of the default button).
inline void PressEnter(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    HWND target =
        GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && info.hwndFocus ? info.hwndFocus : window;
    PostMessageW(target, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    PostMessageW(target, WM_KEYUP, VK_RETURN, 0xC01C0001);
}

// A click of the left button on the icon of a tree item of another process; false when the
// item's place cannot be read.
inline bool ClickTreeIcon(HWND tree, HTREEITEM item, HANDLE process) {
    void* remote = VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE);
    if (!remote) return false;
    RECT rect{};
    std::memcpy(&rect, &item, sizeof item);  // the item goes in where the rectangle comes back
    WriteProcessMemory(process, remote, &rect, sizeof rect, nullptr);
    const bool found = SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(remote)) != 0;
    ReadProcessMemory(process, remote, &rect, sizeof rect, nullptr);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    if (!found) return false;
    const LPARAM point = MAKELPARAM(rect.left - 3 - 8, (rect.top + rect.bottom) / 2);
    PostMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, point);
    PostMessageW(tree, WM_LBUTTONUP, 0, point);
    return true;
}

inline HTREEITEM TreeItem(HWND tree, UINT relation, HTREEITEM from) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(from)));
}

// The text of a tree item of another process (read through a buffer in that process).
inline std::string TreeItemText(HWND tree, HTREEITEM item, HANDLE process) {
    struct TRemote {
        TVITEMW Item;
        wchar_t Text[256];
    };
    auto* remote = static_cast<TRemote*>(VirtualAllocEx(process, nullptr, sizeof(TRemote), MEM_COMMIT, PAGE_READWRITE));
    if (!remote) return {};
    TRemote local{};
    local.Item.mask = TVIF_TEXT;
    local.Item.hItem = item;
    local.Item.pszText = remote->Text;
    local.Item.cchTextMax = 256;
    WriteProcessMemory(process, remote, &local, sizeof local, nullptr);
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&remote->Item));
    ReadProcessMemory(process, remote, &local, sizeof local, nullptr);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    local.Text[255] = 0;
    return WideToUtf8(local.Text);
}

// The first item, depth first, whose text is text; null when there is none.
inline HTREEITEM FindTreeItem(HWND tree, const std::string& text, HANDLE process, HTREEITEM from = nullptr) {
    for (HTREEITEM item = from ? from : TreeItem(tree, TVGN_ROOT, nullptr); item;
         item = TreeItem(tree, TVGN_NEXT, item)) {
        if (TreeItemText(tree, item, process) == text) return item;
        if (HTREEITEM child = TreeItem(tree, TVGN_CHILD, item))
            if (HTREEITEM found = FindTreeItem(tree, text, process, child)) return found;
    }
    return nullptr;
}

// A click on a button of another process's dialog, as the mouse gives it.
inline void ClickButton(HWND dialog, int id) { PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

}  // namespace kor::remote
