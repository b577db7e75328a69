// Stands in for the installer the uninstaller starts: writes to the file its first argument
// names where it runs, the switches it was given after its two arguments, what the library file beside it holds (what a load by name would get)
// and its folder's access list, then hands over the system's name (its second argument) as
// a completed uninstallation does.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    char module[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(nullptr, module, MAX_PATH);
    std::string dir(module, n);
    dir.erase(dir.find_last_of('\\'));

    std::ifstream libraryFile(dir + "\\plant.dll", std::ios::binary);
    const std::string library =
        libraryFile ? std::string(std::istreambuf_iterator<char>(libraryFile), {}) : std::string("(none)");

    std::string sddl = "(unreadable)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoA(dir.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                              nullptr, &descriptor) == ERROR_SUCCESS) {
        char* text = nullptr;
        if (ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                                 &text, nullptr)) {
            sddl = text;
            LocalFree(text);
        }
        LocalFree(descriptor);
    }

    std::string switches;
    for (int i = 3; i < argc; ++i) switches += std::string(i > 3 ? "|" : "") + argv[i];
    std::ofstream(argv[1], std::ios::binary) << "dir=" << dir << "\nlibrary=" << library << "\nsddl=" << sddl
                                             << "\nswitches=" << switches << "\n";

    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\VIZUVIROZIDO", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return 1;
    RegSetValueExA(key, "SystemName", 0, REG_SZ, reinterpret_cast<const BYTE*>(argv[2]),
                   static_cast<DWORD>(std::strlen(argv[2]) + 1));
    RegCloseKey(key);
    // The exit code a test asks for, as an installer's would be.
    char code[16] = {};
    return GetEnvironmentVariableA("KOR_PROBE_EXIT_CODE", code, sizeof code) ? std::atoi(code) : 0;
}
