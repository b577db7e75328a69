// The system's entry in the Windows list of installed programs: beside its name and uninstall
// command, what the system's settings pages and deployment tools read (maker, version, place,
// size, date).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kor {

struct TUninstallEntry {
    std::string SystemName;  // the entry's key and DisplayName; never empty
    std::string UninstallCommand;
    std::string InstallLocation;
    std::string DisplayIcon;
    std::optional<std::string> Publisher;
    std::optional<std::string> DisplayVersion;
    std::uint64_t InstalledBytes = 0;  // shown rounded up to whole KB
    std::string InstallDate;           // YYYYMMDD
};

// Writes the entry under HKLM. False, with the system's reason as the thread's last error,
// when the key, the name or the uninstall command cannot be written: without them the system
// cannot be uninstalled from the list. A refused descriptive value is only logged.
[[nodiscard]] bool WriteUninstallEntry(const TUninstallEntry& entry);

// Today's local date as the list wants it (YYYYMMDD).
std::string InstallDateToday();

}  // namespace kor
