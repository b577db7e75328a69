// Driving the windows of another process as a user's keyboard and mouse do: finding its
// dialogs, reading their titles, Enter to the focused control, a click on a tree item's icon,
// and waiting until what was done shows. Shared by the end-to-end tests and the screenshot
// driver.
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

// How long a wait for another process's window gives it. The program answers within a second
// anywhere but on a loaded machine under Wine, where a step can take many; the wait ends as
// soon as what it waits for shows, so only a run that has gone wrong waits this long.
constexpr std::chrono::seconds kWindowWait{60};

// Polls the condition until it holds (true) or the deadline passes (false). Never a fixed
// pause instead: a pause long enough on a loaded machine is far too long on any other.
template <class TCondition>
bool WaitUntil(TCondition condition, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

template <class TCondition>
bool WaitUntil(TCondition condition) {
    return WaitUntil(condition, std::chrono::steady_clock::now() + kWindowWait);
}

struct TFindDialog {
    DWORD ProcessId;
    bool MessageBox;  // a message box (it has the static text 0xFFFF), or another dialog
    HWND Except;
    HWND Found;
    int Control = 0;  // when not 0, only a dialog with a control of this id
};

inline BOOL CALLBACK FindDialogOfProcess(HWND hwnd, LPARAM param) {
    auto* find = reinterpret_cast<TFindDialog*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t className[32] = {};
    GetClassNameW(hwnd, className, 32);
    const bool ofProcess = find->ProcessId ? pid == find->ProcessId : pid != GetCurrentProcessId();
    if (ofProcess && hwnd != find->Except && IsWindowVisible(hwnd) && std::wstring(className) == L"#32770" &&
        (GetDlgItem(hwnd, 0xFFFF) != nullptr) == find->MessageBox &&
        (find->Control == 0 || GetDlgItem(hwnd, find->Control) != nullptr)) {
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

// A visible dialog of the process (of any other when processId is 0) that has the control.
inline HWND FindDialogWith(DWORD processId, int control) {
    TFindDialog find{processId, false, nullptr, nullptr, control};
    EnumWindows(FindDialogOfProcess, reinterpret_cast<LPARAM>(&find));
    return find.Found;
}

// Waits up to kWindowWait for such a dialog.
inline HWND WaitForDialog(DWORD processId, bool messageBox, HWND except = nullptr) {
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindDialog(processId, messageBox, except)) != nullptr; });
    return found;
}

// Waits up to kWindowWait until the window's title is caption.
inline bool WaitForCaption(HWND window, const std::string& caption) {
    return WaitUntil([&] { return WindowText(window) == caption; });
}

// Waits up to kWindowWait until the window is gone or hidden (a message box answered).
inline bool WaitUntilGone(HWND window) {
    return WaitUntil([&] { return !IsWindow(window) || !IsWindowVisible(window); });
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

// A click on a radio button, then the wait until the program has it checked (the click is
// posted: whatever is sent to the program meanwhile would be handled before it).
inline bool ChooseRadioButton(HWND dialog, int id,
                              std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() +
                                                                               kWindowWait) {
    ClickButton(dialog, id);
    return WaitUntil([&] { return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }, deadline);
}

// The icon a tree item of another process shows now (its owner is asked when it supplies the
// icons itself); -1 when it cannot be read.
inline int TreeItemImage(HWND tree, HTREEITEM item, HANDLE process) {
    auto* remote = static_cast<TVITEMW*>(VirtualAllocEx(process, nullptr, sizeof(TVITEMW), MEM_COMMIT, PAGE_READWRITE));
    if (!remote) return -1;
    TVITEMW local{};
    local.mask = TVIF_IMAGE;
    local.hItem = item;
    local.iImage = -1;
    WriteProcessMemory(process, remote, &local, sizeof local, nullptr);
    const bool read = SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote)) != 0;
    ReadProcessMemory(process, remote, &local, sizeof local, nullptr);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    return read ? local.iImage : -1;
}

}  // namespace kor::remote
