// The common controls library (comctl32), which is not a KnownDLL: loaded from the system
// directory by each window that needs it, and its few functions called through the loaded
// library, so the program's import table never names it (a comctl32.dll beside setup.exe
// would otherwise run before WinMain). The program's manifest still selects version 6.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "platform/Handles.h"

namespace kor {

class TCommonControls {
public:
    // Loads the library (a reference of its own, freed by the destructor); throws EOSError
    // when the system's copy cannot be loaded or lacks a function.
    TCommonControls();
    TCommonControls(const TCommonControls&) = delete;
    TCommonControls& operator=(const TCommonControls&) = delete;

    // Registers the window classes of the ICC_* set.
    void InitClasses(DWORD classes) const;
    HIMAGELIST LoadImageList(HINSTANCE instance, const wchar_t* name, int width, int grow, COLORREF mask, UINT type,
                             UINT flags) const;
    void DestroyImageList(HIMAGELIST list) const { destroyImageList_(list); }
    BOOL SetSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR data) const {
        return setSubclass_(window, proc, id, data);
    }
    BOOL RemoveSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id) const { return removeSubclass_(window, proc, id); }
    LRESULT DefSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const {
        return defSubclass_(window, message, wParam, lParam);
    }

private:
    TModuleHandle module_;
    decltype(&::InitCommonControlsEx) init_ = nullptr;
    decltype(&::ImageList_LoadImageW) loadImageList_ = nullptr;
    decltype(&::ImageList_Destroy) destroyImageList_ = nullptr;
    decltype(&::SetWindowSubclass) setSubclass_ = nullptr;
    decltype(&::RemoveWindowSubclass) removeSubclass_ = nullptr;
    decltype(&::DefSubclassProc) defSubclass_ = nullptr;
};

// An owned image list; the controls it was made with must outlive it.
class TImageList {
public:
    TImageList() = default;
    TImageList(const TCommonControls& controls, HIMAGELIST list) : controls_(&controls), list_(list) {}
    TImageList(const TImageList&) = delete;
    TImageList& operator=(const TImageList&) = delete;
    ~TImageList() {
        if (list_) controls_->DestroyImageList(list_);
    }
    HIMAGELIST Get() const { return list_; }
    explicit operator bool() const { return list_ != nullptr; }

private:
    const TCommonControls* controls_ = nullptr;
    HIMAGELIST list_ = nullptr;
};

}  // namespace kor
