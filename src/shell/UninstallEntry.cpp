// Writing the list-of-installed-programs entry (see UninstallEntry.h).
#include "shell/UninstallEntry.h"

#include <windows.h>

#include <cstdio>

#include "platform/LogFiles.h"
#include "platform/Registry.h"
#include "shell/SystemKey.h"

namespace kor {

bool WriteUninstallEntry(const TUninstallEntry& entry) {
    TRegKey key;
    if (!key.Create(HKEY_LOCAL_MACHINE, kUninstallEntries + entry.SystemName) ||
        !key.WriteString("DisplayName", entry.SystemName) ||
        !key.WriteString("UnInstallString", entry.UninstallCommand))
        return false;
    const auto refused = [](const char* name) { Log(std::string(" cannot write the uninstall entry's ") + name); };
    const auto text = [&](const char* name, const std::string& value) {
        if (!key.WriteString(name, value)) refused(name);
    };
    const auto number = [&](const char* name, std::uint32_t value) {
        if (!key.WriteDword(name, value)) refused(name);
    };
    text("InstallLocation", entry.InstallLocation);
    text("DisplayIcon", entry.DisplayIcon);
    if (entry.Publisher && !entry.Publisher->empty()) text("Publisher", *entry.Publisher);
    if (entry.DisplayVersion) text("DisplayVersion", *entry.DisplayVersion);
    text("InstallDate", entry.InstallDate);
    const std::uint64_t kilobytes = (entry.InstalledBytes + 1023) / 1024;
    number("EstimatedSize", kilobytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(kilobytes));
    // The installer has no repair: the list offers none.
    number("NoRepair", 1);
    return true;
}

std::string InstallDateToday() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char text[16] = {};
    std::snprintf(text, sizeof text, "%04u%02u%02u", static_cast<unsigned>(now.wYear), static_cast<unsigned>(now.wMonth),
                  static_cast<unsigned>(now.wDay));
    return text;
}

}  // namespace kor
