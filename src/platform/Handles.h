// Owning handles for every kind of Win32 handle the program holds: the kinds' traits (invalid
// value and close call) for TUniqueHandle, the owner of COM interface pointers, and COM
// initialisation of a thread.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <utility>

#include "platform/UniqueHandle.h"

namespace kor {

// Events, threads, processes, mutexes: null when there is none.
struct TKernelHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { CloseHandle(h); }
};
struct TFindHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { FindClose(h); }
};
struct TRegKeyTraits {
    using Handle = HKEY;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { RegCloseKey(h); }
};
struct TModuleTraits {
    using Handle = HMODULE;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { FreeLibrary(h); }
};
struct TWindowTraits {
    using Handle = HWND;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { DestroyWindow(h); }
};
struct TGdiObjectTraits {
    using Handle = HGDIOBJ;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { DeleteObject(h); }
};
struct TIconTraits {
    using Handle = HICON;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { DestroyIcon(h); }
};
// A device context of the program's own making (CreateCompatibleDC).
struct TMemoryDCTraits {
    using Handle = HDC;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { DeleteDC(h); }
};
// Memory the system allocated for the caller with LocalAlloc (message texts, security
// descriptors, string SIDs).
struct TLocalMemoryTraits {
    using Handle = HLOCAL;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { LocalFree(h); }
};

using TKernelHandle = TUniqueHandle<TKernelHandleTraits>;
using TFindHandle = TUniqueHandle<TFindHandleTraits>;
using TRegKeyHandle = TUniqueHandle<TRegKeyTraits>;
using TModuleHandle = TUniqueHandle<TModuleTraits>;
using TWindowHandle = TUniqueHandle<TWindowTraits>;
using TGdiObject = TUniqueHandle<TGdiObjectTraits>;
using TIconHandle = TUniqueHandle<TIconTraits>;
using TMemoryDC = TUniqueHandle<TMemoryDCTraits>;
using TLocalMemory = TUniqueHandle<TLocalMemoryTraits>;

// A window's device context for the scope: GetDC, released by the destructor.
class TWindowDC {
public:
    explicit TWindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~TWindowDC() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    TWindowDC(const TWindowDC&) = delete;
    TWindowDC& operator=(const TWindowDC&) = delete;
    HDC Get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
};

// A WM_PAINT's painting for the scope: BeginPaint, ended by the destructor.
class TPaintDC {
public:
    explicit TPaintDC(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {}
    ~TPaintDC() { EndPaint(window_, &paint_); }
    TPaintDC(const TPaintDC&) = delete;
    TPaintDC& operator=(const TPaintDC&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// An object selected into a device context for the scope; the destructor selects back the one
// it replaced, so the DC never holds it when it is deleted. A null object (a font that could not
// be made) selects nothing and the DC keeps what it has.
class TSelectedObject {
public:
    TSelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(dc && object ? SelectObject(dc, object) : nullptr) {}
    ~TSelectedObject() {
        if (old_) SelectObject(dc_, old_);
    }
    TSelectedObject(const TSelectedObject&) = delete;
    TSelectedObject& operator=(const TSelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// An owned COM interface pointer: released by the destructor.
template <typename T>
class TComPtr {
public:
    TComPtr() = default;
    TComPtr(const TComPtr&) = delete;
    TComPtr& operator=(const TComPtr&) = delete;
    TComPtr(TComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    TComPtr& operator=(TComPtr&& other) noexcept {
        if (this != &other) {
            Reset();
            ptr_ = std::exchange(other.ptr_, nullptr);
        }
        return *this;
    }
    ~TComPtr() { Reset(); }

    T* Get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    void Reset() {
        if (T* old = std::exchange(ptr_, nullptr)) old->Release();
    }
    // For calls that return a new interface through an out parameter: releases what is held.
    T** Put() {
        Reset();
        return &ptr_;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }
    // Asks the object for another of its interfaces; an empty pointer when it has none.
    template <typename U>
    TComPtr<U> As(REFIID iid) const {
        TComPtr<U> other;
        if (ptr_) ptr_->QueryInterface(iid, other.PutVoid());
        return other;
    }

private:
    T* ptr_ = nullptr;
};

// COM initialised on the calling thread for the object's lifetime (apartment-threaded, as the
// shell's link objects need). Initialised() is false when the thread could not be initialised;
// an already initialised thread counts and is balanced as the API requires.
class TComInit {
public:
    TComInit() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~TComInit() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    TComInit(const TComInit&) = delete;
    TComInit& operator=(const TComInit&) = delete;
    bool Initialised() const { return SUCCEEDED(result_); }
    HRESULT Result() const { return result_; }

private:
    HRESULT result_;
};

}  // namespace kor
