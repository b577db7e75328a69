// The common controls library loaded from the system directory: see CommonControls.h.
#include "platform/CommonControls.h"

#include "platform/Errors.h"
#include "platform/SystemLibraries.h"

namespace kor {
namespace {

// Looks up the export by name and stores it in the member pointer of type F, passing through void*
// to convert the generic procedure address to that type. A missing export throws EOSError naming
// it, so a constructed object always holds every pointer.
template <typename F>
void Resolve(HMODULE module, const char* name, F& function) {
    function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (!function) throw EOSError(std::string("The common controls library has no ") + name);
}

}  // namespace

// When a Resolve throws, module_ is already constructed, so its destructor releases the library
// reference before the exception leaves.
TCommonControls::TCommonControls() : module_(LoadSystemLibrary(L"comctl32.dll")) {
    if (!module_) throw EOSError("Cannot load the common controls library: " + LastSystemErrorText());
    Resolve(module_.Get(), "InitCommonControlsEx", init_);
    Resolve(module_.Get(), "ImageList_LoadImageW", loadImageList_);
    Resolve(module_.Get(), "ImageList_Destroy", destroyImageList_);
    Resolve(module_.Get(), "SetWindowSubclass", setSubclass_);
    Resolve(module_.Get(), "RemoveWindowSubclass", removeSubclass_);
    Resolve(module_.Get(), "DefSubclassProc", defSubclass_);
}

void TCommonControls::InitClasses(DWORD classes) const {
    // The structure's size must be its first field; classes is the ICC_* mask passed straight
    // through.
    INITCOMMONCONTROLSEX controls{sizeof controls, classes};
    init_(&controls);
}

HIMAGELIST TCommonControls::LoadImageList(HINSTANCE instance, const wchar_t* name, int width, int grow, COLORREF mask,
                                          UINT type, UINT flags) const {
    return loadImageList_(instance, name, width, grow, mask, type, flags);
}

}  // namespace kor
