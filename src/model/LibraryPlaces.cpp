// Where extension libraries are looked for.
#include "model/LibraryPlaces.h"

#include "model/InstIDF.h"
#include "platform/TextUtil.h"

namespace kor {

namespace {

// Every trailing "\" or "/" is stripped, but a single character is kept. "C:\dir\\" gives
// "C:\dir", and "C:\" gives "C:", so a joined path still reads "C:\SYSTEM".
std::string WithoutTrailingBackslash(std::string_view folder) {
    while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.remove_suffix(1);
    return std::string(folder);
}

// Only a folder that names its drive or share: a relative one would be resolved against the
// current directory, which is no place of the installer's own.
bool IsAbsoluteFolder(std::string_view folder) {
    // The drive form needs a separator after the colon, because "C:dir" depends on that drive's
    // current directory. The share form needs two leading backslashes and at least one more
    // character.
    const bool drive = folder.size() >= 3 && folder[1] == ':' && (folder[2] == '\\' || folder[2] == '/');
    const bool share = folder.size() >= 3 && folder[0] == '\\' && folder[1] == '\\';
    return drive || share;
}

}  // namespace

std::vector<std::string> LibraryFolders(std::string_view programFolder, std::string_view installDir) {
    std::vector<std::string> folders;
    // The order pushed here is the order of search, so a copy beside the running program is found
    // before one in the installation's folders.
    if (IsAbsoluteFolder(programFolder)) folders.push_back(WithoutTrailingBackslash(programFolder));
    if (IsAbsoluteFolder(installDir)) {
        const std::string dir = WithoutTrailingBackslash(installDir);
        folders.push_back(dir + "\\SYSTEM");
        folders.push_back(dir + "\\USER");
    }
    return folders;
}

bool IsPlainLibraryName(std::string_view name) {
    // A name holding any of "\", "/" or ":" is refused, so it can never lead outside the listed
    // folders.
    return !name.empty() && name.find_first_of("\\/:") == std::string_view::npos;
}

std::string LibraryFileName(std::string_view name) {
    std::string file(name);
    // "kor" becomes "kor.dll"; "kor.v2" and "kor." hold a dot and stay as they are.
    if (file.find('.') == std::string::npos) file += ".dll";
    return file;
}

std::optional<std::string> FindLibrary(std::string_view name, const std::vector<std::string>& folders,
                                       const std::function<bool(const std::string&)>& exists) {
    // The name is checked before any path is built, so exists() is only ever asked about a file
    // inside one of the folders.
    if (!IsPlainLibraryName(name)) return std::nullopt;
    const std::string file = LibraryFileName(name);
    for (const std::string& folder : folders) {
        std::string path = folder + "\\" + file;
        // The first folder that holds the file wins; an empty folder list gives nothing.
        if (exists(path)) return path;
    }
    return std::nullopt;
}

std::vector<std::string> DescribedLibraryFiles(const TIDFTextFile& description) {
    std::vector<std::string> files;
    for (int s = 0; s < description.SectionCount(); ++s) {
        // Only sections are visited, and in each one only the first "Library" parameter is read; a
        // missing or unacceptable name skips the section.
        const TIDFParam* library = description.GetSection(s)->ParamByName("Library");
        const std::string name = library ? std::string(TrimControl(library->AsString())) : std::string();
        if (!IsPlainLibraryName(name)) continue;
        const std::string file = LibraryFileName(name);
        bool known = false;
        // Whole file names are compared with a-z case ignored after ".dll" is added. So "Kor"
        // ("Kor.dll") and a later "kor.DLL" count as one, and the first spelling is kept.
        for (const std::string& other : files) known = known || SameNameAsciiCase(other, file);
        if (!known) files.push_back(file);
    }
    return files;
}

}  // namespace kor
