// The system's entry in the Windows list of installed programs: beside its name and uninstall
// command, what the system's settings pages and deployment tools read (maker, version, place,
// size, date). The values are composed in one place, for the step that writes them and for
// `setupcheck plan`, which lists them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/SetupParams.h"

namespace kor {

struct TUninstallEntry {
    std::string SystemName;  // the entry's key and DisplayName; never empty
    std::string UninstallCommand;
    std::string QuietUninstallCommand;  // the same, nothing shown and nothing asked
    std::string InstallLocation;
    std::string DisplayIcon;
    std::optional<std::string> Publisher;
    std::optional<std::string> DisplayVersion;
    std::uint64_t InstalledBytes = 0;  // shown rounded up to whole KB
    std::string InstallDate;           // YYYYMMDD
};

// The entry of the system params describe, installed into installDir (with or without a
// trailing backslash), with the uninstaller program at uninstaller. Size and date are left
// to the caller.
TUninstallEntry UninstallEntryOf(const std::string& systemName, const std::string& uninstaller,
                                 const std::string& installDir, const TSetupParams& params);

// One value of the entry: a string, or a DWORD where Number is set.
struct TUninstallEntryValue {
    std::string Name;
    std::string Text;
    std::optional<std::uint32_t> Number;
};

// EstimatedSize: bytes in whole KB, rounded up, at most what a DWORD holds.
std::uint32_t EstimatedKilobytes(std::uint64_t bytes);

// The entry's values in the order they are written; the first two (DisplayName,
// UnInstallString) are the ones without which the system cannot be uninstalled from the list.
std::vector<TUninstallEntryValue> UninstallEntryValues(const TUninstallEntry& entry);

// Writes the values under HKLM (Windows only). False, with the system's reason as the thread's
// last error, when the key, the name or the uninstall command cannot be written. A refused
// descriptive value is only logged.
[[nodiscard]] bool WriteUninstallEntry(const TUninstallEntry& entry);

// A change of the subsystems changes the size the entry gives; an entry that is not there is
// left so (Windows only).
void RefreshEstimatedSize(const std::string& systemName, std::uint64_t installedBytes);

// Today's local date as the list wants it (YYYYMMDD; Windows only).
std::string InstallDateToday();

}  // namespace kor
