// The values of the list-of-installed-programs entry (see UninstallEntry.h).
#include "shell/UninstallEntry.h"

#include "shell/SystemKey.h"

namespace kor {

namespace {

// A path on the target machine: "\"-separated whatever system composes it.
std::string InDirectory(const std::string& dir, const char* name) {
    return dir + (dir.empty() || dir.back() == '\\' ? "" : "\\") + name;
}

}  // namespace

TUninstallEntry UninstallEntryOf(const std::string& systemName, const std::string& uninstaller,
                                 const std::string& installDir, const TSetupParams& params) {
    TUninstallEntry entry;
    entry.SystemName = systemName;
    entry.UninstallCommand = uninstaller + " " + InDirectory(installDir, kUninstallDescription);
    // The uninstaller hands its leading switches to the installer it starts.
    entry.QuietUninstallCommand = uninstaller + " /VERYSILENT " + InDirectory(installDir, kUninstallDescription);
    entry.InstallLocation = installDir;
    entry.DisplayIcon = InDirectory(installDir, "EXE\\setup.exe");
    entry.Publisher = params.CompanyName;
    entry.DisplayVersion = params.Version;
    return entry;
}

std::uint32_t EstimatedKilobytes(std::uint64_t bytes) {
    const std::uint64_t kilobytes = (bytes + 1023) / 1024;
    return kilobytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(kilobytes);
}

std::vector<TUninstallEntryValue> UninstallEntryValues(const TUninstallEntry& entry) {
    std::vector<TUninstallEntryValue> values{
        {"DisplayName", entry.SystemName, std::nullopt},
        {"UnInstallString", entry.UninstallCommand, std::nullopt},
        {"QuietUninstallString", entry.QuietUninstallCommand, std::nullopt},
        {"InstallLocation", entry.InstallLocation, std::nullopt},
        {"DisplayIcon", entry.DisplayIcon, std::nullopt},
    };
    if (entry.Publisher && !entry.Publisher->empty()) values.push_back({"Publisher", *entry.Publisher, std::nullopt});
    if (entry.DisplayVersion) values.push_back({"DisplayVersion", *entry.DisplayVersion, std::nullopt});
    values.push_back({"InstallDate", entry.InstallDate, std::nullopt});
    values.push_back({"EstimatedSize", "", EstimatedKilobytes(entry.InstalledBytes)});
    // The installer has no repair: the list offers none.
    values.push_back({"NoRepair", "", 1});
    return values;
}

}  // namespace kor
