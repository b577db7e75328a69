// Writing the list-of-installed-programs entry into the registry (see UninstallEntry.h).
#include <windows.h>

#include <cstdio>

#include "platform/LogFiles.h"
#include "platform/Registry.h"
#include "shell/SystemKey.h"
#include "shell/UninstallEntry.h"

namespace kor {

bool WriteUninstallEntry(const TUninstallEntry& entry) {
    TRegKey key;
    // Opens the entry's key, or makes it when missing. The system's name is appended to the
    // Uninstall path.
    if (!key.Create(HKEY_LOCAL_MACHINE, kUninstallEntries + entry.SystemName)) return false;
    const std::vector<TUninstallEntryValue> values = UninstallEntryValues(entry);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const TUninstallEntryValue& value = values[i];
        const bool written =
            value.Number ? key.WriteDword(value.Name, *value.Number) : key.WriteString(value.Name, value.Text);
        if (written) continue;
        // This relies on UninstallEntryValues putting DisplayName and UnInstallString first;
        // reordering that list changes which refusals are fatal.
        if (i < 2) return false;  // the name and the command: the entry is no use without them
        // Any later value that is refused is only logged, and the loop goes on to the rest.
        Log(" cannot write the uninstall entry's " + value.Name);
    }
    return true;
}

void RefreshEstimatedSize(const std::string& systemName, std::uint64_t installedBytes) {
    TRegKey key;
    // The key is only opened, never created, so a missing entry stays missing. An empty name is
    // refused, since it would name the Uninstall key itself.
    if (systemName.empty() || !key.Open(HKEY_LOCAL_MACHINE, kUninstallEntries + systemName, KEY_SET_VALUE)) return;
    if (!key.WriteDword("EstimatedSize", EstimatedKilobytes(installedBytes)))
        Log(" cannot write the uninstall entry's EstimatedSize");
}

std::string InstallDateToday() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char text[16] = {};
    // Zero-padded fields: month 3 and day 7 end the text in "0307".
    std::snprintf(text, sizeof text, "%04u%02u%02u", static_cast<unsigned>(now.wYear),
                  static_cast<unsigned>(now.wMonth), static_cast<unsigned>(now.wDay));
    return text;
}

}  // namespace kor
