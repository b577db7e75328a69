// The installer's own names: those under which an installation is recorded in the registry (the
// system's key with its settings, the "SubSystems" key with one value per installed subsystem,
// the keys of the shortcuts made) and the files it reads and writes by a fixed name. Portable, so
// the checker's installation plan names exactly what the steps write.
#pragma once

namespace kor {

// All under HKEY_LOCAL_MACHINE.
inline constexpr char kSystemKey[] = "\\Software\\Korvelane";
inline constexpr char kSubSystemsKey[] = "\\Software\\Korvelane\\SubSystems";

// The system key's values: the installation directory, the program group, and the directory
// the installer ran from.
inline constexpr char kPathValue[] = "Path";
inline constexpr char kProgramGroupValue[] = "Program Group";
inline constexpr char kDestDirValue[] = "DestDir";
// "1" when the installation directory was there before the first installation (so it is the
// user's, and its removal takes only what the installations recorded), "0" when the installer
// made it. Kept beside the same mark in uninst.inf, which any user may delete on a FAT volume.
inline constexpr char kExistedBeforeValue[] = "ExistedBefore";
// The data of a subsystem's record.
inline constexpr char kInstalledRecord[] = "Installed";
// The shortcuts the installation made in the program group's folders, one string value per
// shortcut under the key of its folder (the menu's or the desktop's), named by the shortcut's name
// (its .lnk file's name without the extension), its target as the data. The removal deletes these
// and no other shortcut: a group's folder may be a shared one. Older installations have no such
// key, and older readers pass over it.
inline constexpr char kShortcutsKey[] = "\\Software\\Korvelane\\Shortcuts";
inline constexpr char kMenuShortcutsKey[] = "\\Software\\Korvelane\\Shortcuts\\Menu";
inline constexpr char kDesktopShortcutsKey[] = "\\Software\\Korvelane\\Shortcuts\\Desktop";
// The registry file the system's registry tool imports after an installation.
inline constexpr char kRegistryImportFile[] = "VAD_ADA_3.reg";

// The entry in the Windows list of installed programs (HKEY_LOCAL_MACHINE; the system's name is
// appended) and the uninstaller program it runs from the Windows directory.
inline constexpr char kUninstallEntries[] = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
inline constexpr char kUninstallerFile[] = "zidaveru.exe";
// The uninstall description in the installation directory that the entry's command names.
inline constexpr char kUninstallDescription[] = "uninst.idf";

// The description beside setup.exe, the licence the wizard shows, and the uninstall file that
// records an installation's archives and their use counts in the installation directory.
inline constexpr char kDescriptionFile[] = "setup.idf";
inline constexpr char kLicenceFile[] = "licence.txt";
inline constexpr char kUninstallFile[] = "uninst.inf";

}  // namespace kor
