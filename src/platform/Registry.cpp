// Thin RAII access to the Windows registry.
#include "platform/Registry.h"

#include <shlwapi.h>

namespace kor {

bool TRegKey::Open(HKEY root, const std::string& path, REGSAM access) {
    Close();
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, RegistryPath(path).c_str(), 0, access, &key) != ERROR_SUCCESS) return false;
    key_.Reset(key);
    return true;
}

std::optional<std::string> TRegKey::ReadString(const std::string& name) const {
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key_.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    std::string value(size, '\0');
    if (RegQueryValueExA(key_.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    value.resize(size);
    while (!value.empty() && value.back() == '\0') value.pop_back();
    return value;
}

bool TRegKey::Create(HKEY root, const std::string& path, REGSAM access) {
    Close();
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, RegistryPath(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    key_.Reset(key);
    return true;
}

bool TRegKey::ValueExists(const std::string& name) const {
    return RegQueryValueExA(key_.Get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

namespace {

bool WriteText(HKEY key, const std::string& name, const std::string& value, DWORD type) {
    // The stored size counts the terminating zero, as the system's own writers do.
    return RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

}  // namespace

bool TRegKey::WriteString(const std::string& name, const std::string& value) {
    return WriteText(key_.Get(), name, value, REG_SZ);
}

bool TRegKey::WriteExpandString(const std::string& name, const std::string& value) {
    return WriteText(key_.Get(), name, value, REG_EXPAND_SZ);
}

bool TRegKey::DeleteValue(const std::string& name) {
    return RegDeleteValueA(key_.Get(), name.c_str()) == ERROR_SUCCESS;
}

std::string RegistryPath(const std::string& path) {
    return !path.empty() && path.front() == '\\' ? path.substr(1) : path;
}

bool RegistryKeyExists(HKEY root, const std::string& path) {
    TRegKey key;
    return key.Open(root, path);
}

bool DeleteRegistryTree(HKEY root, const std::string& path) {
    return SHDeleteKeyA(root, RegistryPath(path).c_str()) == ERROR_SUCCESS;
}

}  // namespace kor
