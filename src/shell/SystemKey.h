// The names under which an installation is recorded in the registry: the system's key with
// its settings and the "SubSystems" key with one value per installed subsystem. Portable, so
// the checker's installation plan names exactly what the registry steps write.
#pragma once

namespace kor {

// Both under HKEY_LOCAL_MACHINE.
inline constexpr char kSystemKey[] = "\\Software\\Korvelane";
inline constexpr char kSubSystemsKey[] = "\\Software\\Korvelane\\SubSystems";

// The system key's values: the installation directory, the program group, and the directory
// the installer ran from.
inline constexpr char kPathValue[] = "Path";
inline constexpr char kProgramGroupValue[] = "Program Group";
inline constexpr char kDestDirValue[] = "DestDir";
// The data of a subsystem's record.
inline constexpr char kInstalledRecord[] = "Installed";
// The registry file the system's registry tool imports after an installation.
inline constexpr char kRegistryImportFile[] = "VAD_ADA_3.reg";

// The entry in the Windows list of installed programs (HKEY_LOCAL_MACHINE; the system's name is
// appended) and the uninstaller program it runs from the Windows directory.
inline constexpr char kUninstallEntries[] = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
inline constexpr char kUninstallerFile[] = "zidaveru.exe";
// The uninstall description in the installation directory that the entry's command names.
inline constexpr char kUninstallDescription[] = "uninst.idf";

}  // namespace kor
