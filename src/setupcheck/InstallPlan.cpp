// The installation plan. Each part follows the step that does the real thing: the wizard's
// selection recipe and space figure, the extraction's archive walk and member names, the
// registry, PATH and shortcut steps' names, and the loader's choice of libraries. Where the
// outcome depends on the machine (the shell folders, the Windows directory) the plan names
// the place instead of guessing it.
#include "InstallPlan.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>

#include "archive/Archives.h"
#include "archive/InstZip.h"
#include "model/ChoiceRules.h"
#include "model/AnswerReporter.h"
#include "model/InstIDF.h"
#include "model/LibraryPlaces.h"
#include "model/SetupParams.h"
#include "model/Selection.h"
#include "model/SysTree.h"
#include "model/UninstallRecord.h"
#include "model/WorkTrees.h"
#include "platform/FileIO.h"
#include "platform/FolderGuard.h"
#include "platform/Messages.h"
#include "platform/Sha256.h"
#include "platform/TextUtil.h"
#include "shell/PathRules.h"
#include "shell/SystemKey.h"
#include "shell/UninstallEntry.h"

namespace kor::check {

namespace {

// The folder of the running setup.exe as the plan names it: it depends on where the product is
// started from.
constexpr char kProgramFolder[] = "<setup.exe>";

// The plan's reporter: collects the text of every message instead of showing it, and answers OK.
class TMessageCollector : public TReporter {
public:
    // Every message is kept for Joined and answered with OK, so a question raised while loading
    // the description or reading an archive gets a yes and no step waits for a person.
    int Report(const TMessageRequest& request) override {
        texts_.push_back(request.Text);
        return kIdOk;
    }

    // Joins the collected texts with "; ", for example {"a", "b"} gives "a; b" and no texts give
    // "". The separator is skipped while the result is still empty, so an empty first text leaves
    // the second without one.
    std::string Joined() const {
        std::string text;
        for (const std::string& line : texts_) text += (text.empty() ? "" : "; ") + line;
        return text;
    }

private:
    std::vector<std::string> texts_;
};

// A path in the description directory, as the installer finds it relative to its start directory.
std::string InDescription(const TPlanRequest& request, const std::string& name) {
    // IncludeTrailingBackslash makes the join work whether or not DescriptionDir ends in a
    // backslash: "D:\dist" or "D:\dist\" with "a.zip" both give "D:\dist\a.zip".
    return IncludeTrailingBackslash(request.DescriptionDir) + name;
}

// Paths on the target machine are "\"-separated whatever system the plan is made on.
std::string UnderInstallDir(const std::string& installDir, const std::string& name) { return installDir + "\\" + name; }

// The directory setup.exe would run in, as the registry step reads the current directory.
std::string StartDirectory(const std::string& dir) {
    // When the absolute path cannot be formed, the directory is returned as given. Otherwise it is
    // normalised, and trailing separators are dropped except from a lone root or a drive root:
    // "C:\dist\" gives "C:\dist", while "C:\" stays as it is.
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(dir), error);
    if (error) return dir;
    std::string text = absolute.lexically_normal().string();
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\') && !(text.size() == 3 && text[1] == ':'))
        text.pop_back();
    return text;
}

// The load notes reach the collector only when LoadFromIDF returns, so they explain a false
// result. A thrown error is reported by its class name instead, and a tree that loads with no
// child is refused because there is nothing to install.
TSysTree& LoadTree(const TIDFTextFile& description, TSysTree& tree) {
    TMessageCollector messages;
    TTreeLoadNotes notes;
    bool loaded = false;
    try {
        loaded = tree.LoadFromIDF(&description, notes);
        notes.Report(messages);
    } catch (const Exception& error) {
        throw EPlanError(std::string("the subsystems cannot be loaded: ") + error.ClassName() + " : " + error.what());
    }
    if (!loaded) throw EPlanError("the subsystems cannot be loaded: " + messages.Joined());
    if (tree.ChildCount() == 0) throw EPlanError("the description has no subsystem to install");
    return tree;
}

// The wizard's custom page: it shows every subsystem ticked; the user's ticks and unticks
// carry along what the selection rules say.
void ApplySelection(const TPlanRequest& request, TSysTree& tree) {
    // SelectByWords returns a text only when it refuses the words; a "Depend" list it cannot parse
    // arrives as EConvertError and is given the same plan-error form as in BuildInstallTrees.
    std::optional<std::string> refusal;
    try {
        refusal = SelectByWords(tree, request.Select, request.Unselect);
    } catch (const EConvertError& error) {
        throw EPlanError(std::string("a \"Depend\" list cannot be read: ") + error.what());
    }
    if (refusal) throw EPlanError(*refusal);
}

// Depth-first and pre-order: each node is listed before its children, and top-level subsystems are
// at depth 0. This is the order the text output indents by depth.
void ListSubsystems(const TCustomSysNode& holder, int depth, std::vector<TPlannedSubsystem>& out) {
    for (int i = 0; i < holder.ChildCount(); ++i) {
        const TSysNode& node = *holder.GetChild(i);
        out.push_back({depth, node.Info.Number, node.Info.ShortName, node.Info.SectionName});
        ListSubsystems(node, depth + 1, out);
    }
}

// The files the extraction writes from one archive, at the paths it records in uninst.inf.
void ReadArchiveFiles(const TPlanRequest& request, const std::string& installDir, TPlannedArchive& archive) {
    // The reader gets the installer's settings for installDir before the directory is read, so
    // MemberFate's handling of RecreateDirs and InstalledPath give the paths the real extraction
    // would record. Reading the directory asks nothing, so the collector and the null second
    // argument are never consulted.
    const std::string path = InDescription(request, archive.Name);
    if (!FileExists(path))
        throw EPlanError("archive " + archive.Name + " is missing: the installation would stop at it");
    TMessageCollector messages;  // reading the directory asks nothing
    TSetupUnZip reader(messages, nullptr);
    ApplyInstallerSettings(reader, installDir);
    try {
        reader.SetZipName(path);
        reader.ReadDirectory();
    } catch (const Exception& error) {
        throw EPlanError("archive " + archive.Name + " cannot be read: " + error.ClassName() + " : " + error.what());
    }
    for (int i = 0; i < reader.MemberCount(); ++i) {
        const TZipHeaderInfo& member = reader.Member(i);
        // Directory members add no file. A refused or encrypted member ends the whole plan with an
        // error, since the installation would stop at that member too.
        switch (MemberFate(member, reader.RecreateDirs)) {
        case TMemberFate::File:
            archive.Files.push_back({reader.InstalledPath(installDir, i), member.UncompressedSize});
            break;
        case TMemberFate::Directory: break;
        case TMemberFate::Refused:
            throw EPlanError("archive " + archive.Name + ": member " + member.DirPart + member.NamePart +
                             " would be refused: the installation would stop at it");
        case TMemberFate::Encrypted:
            throw EPlanError("archive " + archive.Name + ": member " + member.DirPart + member.NamePart +
                             " is encrypted: the installation would stop at it");
        }
    }
}

// Each archive name has its control characters trimmed; an empty name only adds a note. UsesCount
// is the number of subsystems that use the archive, and Users holds their short names in the
// list's order.
void PlanArchives(const TPlanRequest& request, const TSysTree& install, TInstallPlan& plan) {
    TArchiveList archives;
    CollectArchives(install, archives, false);
    for (int i = 0; i < archives.Count(); ++i) {
        const TArchive& archive = *archives.GetArchive(i);
        TPlannedArchive planned;
        planned.Name = std::string(TrimControl(archive.Name));
        if (planned.Name.empty()) {
            plan.Notes.push_back("an empty archive name is passed over");
            continue;
        }
        planned.UsesCount = archive.Count();
        for (int k = 0; k < archive.Count(); ++k) planned.Users.push_back(archive.GetNode(k)->Info.ShortName);
        ReadArchiveFiles(request, plan.InstallDir, planned);
        plan.Archives.push_back(std::move(planned));
    }
}

// A linear scan over every planned file, comparing names with ASCII case folded. It sees only
// archives already added, so PlanArchives must run first.
bool PlannedFileExists(const TInstallPlan& plan, const std::string& path) {
    for (const TPlannedArchive& archive : plan.Archives)
        for (const TPlannedFile& file : archive.Files)
            if (SameNameAsciiCase(file.Path, path)) return true;
    return false;
}

// The loader looks for the library of every top-level subsystem beside setup.exe, which is
// shipped beside the description, then in the installation's SYSTEM and USER folders, and
// nowhere else; a name holding a path is refused.
void PlanLibraries(const TPlanRequest& request, const TSysTree& install, TInstallPlan& plan) {
    // The folder list always starts with the setup.exe placeholder, followed by the install
    // directory's library folders; the search itself uses only installFolders, because a file
    // beside setup.exe is checked directly in the description directory.
    const std::vector<std::string> installFolders = LibraryFolders("", plan.InstallDir);
    plan.LibraryFolders = {kProgramFolder};
    plan.LibraryFolders.insert(plan.LibraryFolders.end(), installFolders.begin(), installFolders.end());
    for (int i = 0; i < install.ChildCount(); ++i) {
        const TSubsystemInfo& info = install.GetChild(i)->Info;
        // Only top-level subsystems are looked at, and those naming no library are skipped
        // entirely, so they get no line in the library list.
        if (info.Library.empty()) continue;
        TPlannedLibrary library{info.Library, info.ShortName, info.Parameter, ""};
        // A name holding a path is still listed, with FoundAt left empty, so the output shows it
        // as not found beside the note.
        if (!IsPlainLibraryName(info.Library)) {
            plan.Notes.push_back("library " + info.Library +
                                 " is named with a path: the installation refuses it and stops");
        } else if (FileExists(InDescription(request, LibraryFileName(info.Library)))) {
            library.FoundAt = "beside the description";
        } else {
            // A library counts as found in SYSTEM or USER only when some archive will write it
            // there, judged by the predicate over the planned files rather than by the disk; no
            // match leaves FoundAt empty and adds a note.
            const auto planned = [&plan](const std::string& path) { return PlannedFileExists(plan, path); };
            library.FoundAt = FindLibrary(info.Library, installFolders, planned).value_or("");
            if (library.FoundAt.empty())
                plan.Notes.push_back("library " + info.Library +
                                     " is neither beside the description (where setup.exe is shipped) nor among the "
                                     "installed files in SYSTEM or USER: the installation stops");
        }
        plan.Libraries.push_back(std::move(library));
    }
    // The assumption note is added once, and only when at least one library is planned.
    if (!plan.Libraries.empty())
        plan.Notes.push_back("the records and shortcuts assume every library sets up all of its subsystems");
}

// Each shortcut file sits under a placeholder folder plus the group: with group "Tools", a desktop
// link goes under "<Desktop>\Tools". Link targets are prefixed with the install directory before
// they are split.
void PlanShortcuts(const TSysTree& install, TInstallPlan& plan) {
    // The desktop's list first: the shortcut step creates it first.
    for (const bool desktop : {true, false}) {
        std::vector<std::string> links;
        CollectLinks(install, links, desktop ? lkDesktop : lkMenu);
        PrefixLinkTargets(plan.InstallDir, links);
        const std::string folder = std::string(desktop ? "<Desktop>" : "<Programs>") + "\\" + plan.ProgramGroup;
        for (const std::string& link : links) {
            TLinkItem item = SplitLinkItem(link);
            plan.Shortcuts.push_back({desktop, LinkFileName(folder, item), std::move(item)});
        }
    }
}

// The registry step writes the records of the subsystems marked as set up once the libraries
// have run, the shortcut step those of the shortcuts; a name already written is not written again.
void PlanRegistry(const TPlanRequest& request, const TSetupParams& params, TSysTree& install, TInstallPlan& plan) {
    // Four values always go under the system key: the install directory, the program group, the
    // description directory as the start directory, and "1" or "0" for whether the directory
    // already existed.
    const std::string systemKey = std::string("HKLM") + kSystemKey;
    plan.Registry.push_back({systemKey, kPathValue, plan.InstallDir});
    plan.Registry.push_back({systemKey, kProgramGroupValue, plan.ProgramGroup});
    plan.Registry.push_back({systemKey, kDestDirValue, StartDirectory(request.DescriptionDir)});
    plan.Registry.push_back({systemKey, kExistedBeforeValue, plan.DirectoryExists ? "1" : "0"});
    // Every node of the install tree is marked, so every name it lists is recorded. Duplicates are
    // dropped with ASCII case folded: "Core" and "CORE" give one value, the first spelling kept.
    MarkAll(install);
    std::vector<std::string> names;
    ListMarkedNames(install, names);
    std::set<std::string> written;
    for (const std::string& name : names)
        if (written.insert(UpperAscii(name)).second)
            plan.Registry.push_back({std::string("HKLM") + kSubSystemsKey, name, kInstalledRecord});
    // Then the shortcut step records each shortcut it makes (a name it refuses makes none).
    std::set<std::string> recorded[2];
    // recorded is indexed by the bool Desktop, so desktop and menu names are deduplicated
    // separately: the same name may appear once in each key. Unsafe names get no record because
    // they get no shortcut.
    for (const TPlannedShortcut& shortcut : plan.Shortcuts) {
        const std::string& name = shortcut.Item.Name;
        if (!IsSafeLinkName(name) || !recorded[shortcut.Desktop].insert(UpperAscii(name)).second) continue;
        const char* key = shortcut.Desktop ? kDesktopShortcutsKey : kMenuShortcutsKey;
        plan.Registry.push_back({std::string("HKLM") + key, name, shortcut.Item.Target});
    }
    // The uninstall entry exists only when the description names the system. The uninstaller path,
    // the date and the size stand as placeholders, because they depend on the machine and the
    // finished installation; numeric values are printed as decimal text.
    if (!plan.SystemName.empty()) {
        const std::string key = std::string("HKLM") + kUninstallEntries + plan.SystemName;
        TUninstallEntry entry =
            UninstallEntryOf(plan.SystemName, std::string("<Windows>\\") + kUninstallerFile, plan.InstallDir, params);
        entry.InstallDate = "<the installation's date>";
        for (const TUninstallEntryValue& value : UninstallEntryValues(entry)) {
            std::string data = value.Number ? std::to_string(*value.Number) : value.Text;
            // Measured in the directory once the installation is done.
            if (value.Name == "EstimatedSize") data = "<the installation directory's size in KB>";
            plan.Registry.push_back({key, value.Name, data});
        }
    }
    // The import is planned only when the registry file ships beside the description.
    if (FileExists(InDescription(request, kRegistryImportFile))) plan.RegistryImport = kRegistryImportFile;
}

// The digests the installation notes, as the installer computes them: of every archive of the
// whole description, whether installed now or not, and of the registry file.
void PlanSourceDigests(const TPlanRequest& request, const TSysTree& whole, TInstallPlan& plan) {
    // Both CollectArchives calls fill one list, which RemoveDuplicates then cuts down to one of
    // each, so archives not installed now get digests too. The registry file is always tried; a
    // name whose digest cannot be computed, or an empty name, gets no entry. Keys are upper-cased,
    // so two names differing only in case share one entry.
    TArchiveList archives;
    CollectArchives(whole, archives, false);
    CollectArchives(whole, archives, true);
    archives.RemoveDuplicates();
    std::vector<std::string> names;
    for (int i = 0; i < archives.Count(); ++i) names.emplace_back(TrimControl(archives.GetArchive(i)->Name));
    names.push_back(kRegistryImportFile);
    for (const std::string& name : names)
        if (std::optional<std::string> digest = FileSha256Hex(InDescription(request, name)); digest && !name.empty())
            plan.SourceDigests[UpperAscii(name)] = *digest;
}

// An earlier installation's uninst.inf in the existing directory, where the system's registry key
// records this directory: the files it records strictly inside the directory are removed before
// the installation, and the file itself. Where the key does not name the directory, the file may
// be anybody's: its files stay, and the file is moved aside.
void PlanLeftover(const TPlanRequest& request, TInstallPlan& plan) {
    // Nothing is removed unless the directory already exists and holds the uninstall file.
    if (!plan.DirectoryExists) return;
    const std::string path = UnderInstallDir(plan.InstallDir, kUninstallFile);
    if (!FileExists(SystemPath(path))) return;
    // When the registered directory is not the same folder, only a note is written and
    // RemovedBefore stays empty.
    if (!IsSameFolder(request.RegisteredInstallDir, plan.InstallDir)) {
        plan.Notes.push_back(path + " records no installation the registry knows: the files it names stay, and it is "
                                    "moved aside (" + std::string(kUninstallFile) + ".unknown)");
        return;
    }
    TIDFTextFile leftover;
    // A load that throws is treated like one that returns false: the file stays and the plan notes
    // the failure.
    bool loaded = false;
    try {
        loaded = leftover.LoadFromFile(SystemPath(path));
    } catch (const Exception&) {
        loaded = false;
    }
    if (!loaded) {
        plan.Notes.push_back(path + " cannot be read: it stays, and the installation fails at the extraction");
        return;
    }
    // Only recorded files strictly inside the install directory that exist now are listed, in the
    // record's order; the uninstall file itself comes last, after the files it names.
    for (const std::string& file : RecordedFiles(leftover))
        if (IsStrictlyInside(file, plan.InstallDir) && FileExists(SystemPath(file))) plan.RemovedBefore.push_back(file);
    plan.RemovedBefore.push_back(path);
}

// The uninstall file is always written by the installer; the uninstall description and the EXE
// copies are written only for a registered installation.
void PlanOwnFiles(const TPlanRequest& request, const TIDFTextFile& description, TInstallPlan& plan) {
    plan.OwnFiles.push_back(UnderInstallDir(plan.InstallDir, kUninstallFile));
    if (!plan.Registered) return;
    plan.OwnFiles.push_back(UnderInstallDir(plan.InstallDir, kUninstallDescription));
    // Copies of the installer and its description, made only where none is yet; the libraries
    // shipped beside it are kept beside the copy, for the changes and the removal.
    std::vector<std::string> names = {"setup.exe", kDescriptionFile};
    for (const std::string& library : DescribedLibraryFiles(description)) names.push_back(library);
    for (const std::string& name : names) {
        // A copy is listed only if its source exists beside the description and no archive already
        // writes the same path, so PlanArchives must have run.
        const std::string copy = UnderInstallDir(plan.InstallDir, "EXE\\" + name);
        if (FileExists(InDescription(request, name)) && !PlannedFileExists(plan, copy)) plan.OwnFiles.push_back(copy);
    }
}

// Precedence for the directory is the request, then the description's SystemPath, then the
// default; only the requested value loses its trailing backslash. The program group uses the same
// order. Both are checked before anything else is planned.
void ChooseDirectoryAndGroup(const TPlanRequest& request, const TSetupParams& params, TInstallPlan& plan) {
    plan.InstallDir = params.SystemPath.value_or("");
    if (plan.InstallDir.empty()) plan.InstallDir = kDefaultInstallDir;
    if (!request.InstallDir.empty()) plan.InstallDir = WithoutTrailingBackslash(request.InstallDir);
    if (!IsRootedDirectory(plan.InstallDir))
        throw EPlanError("folder " + plan.InstallDir +
                         " must begin with a drive letter (for example C:\\) or with \\\\");
    // A semicolon is refused because the directory later becomes a PATH entry, where it would
    // split into two folders.
    if (HoldsPathListSeparator(plan.InstallDir))
        throw EPlanError("folder " + plan.InstallDir +
                         " contains a semicolon, the separator of the folders in the PATH");
    // An existing directory is installed into as it is: only an earlier installation's recorded
    // files go first (PlanLeftover).
    plan.DirectoryExists = DirectoryExists(SystemPath(plan.InstallDir));
    // An existing directory only adds a note here; what is removed from it is decided in
    // PlanLeftover.
    if (plan.DirectoryExists)
        plan.Notes.push_back("directory " + plan.InstallDir +
                             " exists: the wizard asks, and the installation installs into it as it is; its own "
                             "files stay");

    plan.ProgramGroup = params.ProgramGroup.value_or("");
    if (plan.ProgramGroup.empty()) plan.ProgramGroup = kDefaultProgramGroup;
    if (!request.ProgramGroup.empty()) plan.ProgramGroup = request.ProgramGroup;
    if (!IsAcceptableGroupName(plan.ProgramGroup))
        throw EPlanError("the program group name \"" + plan.ProgramGroup + "\" is not allowed");
}

// Same joining as Joined, with a chosen separator: {"a", "b"} with ", " gives "a, b".
std::string JoinWords(const std::vector<std::string>& words, const char* separator) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : separator) + word;
    return text;
}

}  // namespace

// Only answers present in the file or switches override the request. A kind answer sets Custom to
// true or false, and the component list replaces Select while leaving Unselect as it was. A
// refusal becomes a plan error carrying its English text.
void TakeRunAnswers(const std::string& answerFile, const TRunAnswers& switches, TPlanRequest& request) {
    TRunAnswers answers;
    if (auto refusal = LoadRunAnswers(answerFile, switches, answers))
        throw EPlanError(answerFile + ": " + refusal->English);
    if (answers.Kind) request.Custom = *answers.Kind == TInstallKind::Custom;
    if (answers.Directory) request.InstallDir = *answers.Directory;
    if (answers.ProgramGroup) request.ProgramGroup = *answers.ProgramGroup;
    if (answers.Components) request.Select = *answers.Components;
}

TInstallPlan BuildInstallPlan(const TPlanRequest& request) {
    // The description directory must exist and its description file must load; either failure
    // stops the plan before anything is computed.
    if (!DirectoryExists(request.DescriptionDir)) throw EPlanError("no directory " + request.DescriptionDir);
    const std::string descriptionPath = InDescription(request, kDescriptionFile);
    TIDFTextFile description;
    if (!FileExists(descriptionPath) || !description.LoadFromFile(descriptionPath))
        throw EPlanError(descriptionPath + " is not a description file");

    TInstallPlan plan;
    const TSetupParams params = ReadSetupParams(description);
    plan.SystemName = params.SystemName.value_or("");
    // Any select or unselect word makes the plan custom even when a custom installation was not
    // requested, because ApplySelection runs only for custom plans.
    plan.Custom = request.Custom || !request.Select.empty() || !request.Unselect.empty();
    plan.Registered = params.Registered;
    ChooseDirectoryAndGroup(request, params, plan);

    // The wizard's recipe: the whole description ticked, then the custom page's changes.
    TSysTree tree;
    // The whole description is loaded and marked before the selection is applied. The space figure
    // below is computed from this tree, and PlanSourceDigests uses it too.
    LoadTree(description, tree);
    MarkAll(tree);
    if (plan.Custom) ApplySelection(request, tree);

    TArchiveSize sizes;
    sizes.Directory = request.DescriptionDir;
    try {
        ComputeArchiveSizes(tree, sizes);
    } catch (const Exception& error) {
        throw EPlanError(std::string("the archives cannot be measured: ") + error.ClassName() + " : " + error.what());
    }
    // A negative space figure is clamped to 0 K; the megabyte figure is derived from the kilobyte
    // one with RoundHalfToEven and 1024.
    plan.RequiredK = std::max<std::int64_t>(0, RequiredSpace(tree, sizes));
    plan.RequiredM = RoundHalfToEven(plan.RequiredK, 1024);

    TSysTree install, remove;
    try {
        // BuildInstallTrees splits the selection into install and remove trees; the steps below
        // plan from the install tree only.
        BuildInstallTrees(tree, install, remove);
    } catch (const EConvertError& error) {
        throw EPlanError(std::string("a \"Depend\" list cannot be read: ") + error.what());
    }
    // A selection that leaves nothing to install is refused before any archive is read.
    if (install.ChildCount() == 0) throw EPlanError("the selection installs nothing");
    ListSubsystems(install, 0, plan.Subsystems);
    // The order matters: PlanLibraries and PlanOwnFiles ask PlannedFileExists about the archives'
    // files, and PlanRegistry records the shortcuts PlanShortcuts made, so these calls cannot be
    // reordered freely.
    PlanArchives(request, install, plan);
    PlanShortcuts(install, plan);
    PlanLibraries(request, install, plan);
    if (plan.Registered) {
        plan.PathEntries = InstallPathEntries(plan.InstallDir);
        PlanRegistry(request, params, install, plan);
    } else {
        plan.Notes.push_back("\"Install type\" 0: no registry values, no PATH entries, no uninstaller entry");
    }
    PlanOwnFiles(request, description, plan);
    PlanSourceDigests(request, tree, plan);
    PlanLeftover(request, plan);
    return plan;
}

// The system is called "the system" when unnamed. Subsystems are indented two spaces per depth. In
// the registry section a key heading is printed whenever the key changes from the previous value,
// so values must stay grouped by key to print each heading once.
void WritePlanText(const TInstallPlan& plan, std::ostream& out) {
    out << "Installation of " << (plan.SystemName.empty() ? std::string("the system") : plan.SystemName) << " ("
        << (plan.Custom ? "custom" : "full") << ")\n"
        << "  directory      " << plan.InstallDir << "\n"
        << "  program group  " << plan.ProgramGroup << "\n"
        << "  disk space     " << plan.RequiredK << " K required (" << plan.RequiredM << "M)\n";

    if (!plan.RemovedBefore.empty()) {
        out << "\nRemoved before the installation, as the uninst.inf an earlier installation left records:\n";
        for (const std::string& file : plan.RemovedBefore) out << "  " << file << "\n";
    }

    out << "\nSubsystems, in the order they are processed:\n";
    for (const TPlannedSubsystem& subsystem : plan.Subsystems)
        out << "  " << std::string(2 * static_cast<std::size_t>(subsystem.Depth), ' ') << subsystem.Number << ' '
            << subsystem.ShortName << "\n";

    out << "\nArchives, their uninst.inf use counts and the files they write:\n";
    for (const TPlannedArchive& archive : plan.Archives) {
        out << "  " << archive.Name << "  uses " << archive.UsesCount << " (" << JoinWords(archive.Users, ", ")
            << ")\n";
        for (const TPlannedFile& file : archive.Files) out << "    " << file.Path << "  " << file.Size << "\n";
    }
    out << "  written by the installer itself:\n";
    for (const std::string& file : plan.OwnFiles) out << "    " << file << "\n";
    out << "  uninst.inf records these digests (SHA-256) of the files installed from; a later addition takes an\n"
           "  archive only while it still has its digest:\n";
    for (const auto& [name, digest] : plan.SourceDigests) out << "    " << name << "  " << digest << "\n";

    out << "\nRegistry values:\n";
    if (plan.Registry.empty()) out << "  none\n";
    std::string key;
    for (const TPlannedValue& value : plan.Registry) {
        if (value.Key != key) out << "  " << (key = value.Key) << "\n";
        out << "    " << value.Name << " = " << value.Data << "\n";
    }
    if (!plan.RegistryImport.empty())
        out << "  then the system's registry tool imports " << plan.RegistryImport << "\n";

    out << "\nPATH entries, each put in front of the machine's Path:\n";
    if (plan.PathEntries.empty()) out << "  none\n";
    for (const std::string& entry : plan.PathEntries) out << "  " << entry << "\n";

    out << "\nShortcuts:\n";
    if (plan.Shortcuts.empty()) out << "  none\n";
    for (const TPlannedShortcut& shortcut : plan.Shortcuts) {
        out << "  " << shortcut.File << " -> " << shortcut.Item.Target;
        if (!shortcut.Item.Arguments.empty()) out << ' ' << shortcut.Item.Arguments;
        out << "\n";
    }

    out << "\nLibraries loaded, in this order:\n";
    if (plan.Libraries.empty()) out << "  none\n";
    for (const TPlannedLibrary& library : plan.Libraries)
        out << "  " << library.Name << " for " << library.Subsystem << " (parameter \"" << library.Parameter << "\"), "
            << (library.FoundAt.empty() ? std::string("not found") : library.FoundAt) << "\n";
    // The searched folders are printed once, after the libraries, and only when there are
    // libraries.
    if (!plan.Libraries.empty()) out << "  each looked for in " << JoinWords(plan.LibraryFolders, ", ") << " only\n";

    if (!plan.Notes.empty()) {
        out << "\nNotes:\n";
        for (const std::string& note : plan.Notes) out << "  " << note << "\n";
    }
}

// Each record is one line of fields joined by tabs with no quoting, the record kind first. Records
// follow the text output's content, with the removed files placed after the digests; library
// folders are written only when libraries exist.
void WritePlanTsv(const TInstallPlan& plan, std::ostream& out) {
    auto record = [&out](std::initializer_list<std::string> fields) {
        bool first = true;
        for (const std::string& field : fields) {
            out << (first ? "" : "\t") << field;
            first = false;
        }
        out << "\n";
    };
    record({"system", plan.SystemName, plan.Custom ? "custom" : "full"});
    record({"directory", plan.InstallDir});
    record({"group", plan.ProgramGroup});
    record({"space", std::to_string(plan.RequiredK), std::to_string(plan.RequiredM)});
    for (const TPlannedSubsystem& subsystem : plan.Subsystems)
        record({"subsystem", std::to_string(subsystem.Depth), std::to_string(subsystem.Number), subsystem.ShortName,
                subsystem.SectionName});
    for (const TPlannedArchive& archive : plan.Archives) {
        record({"archive", archive.Name, std::to_string(archive.UsesCount), JoinWords(archive.Users, ",")});
        for (const TPlannedFile& file : archive.Files)
            record({"file", archive.Name, file.Path, std::to_string(file.Size)});
    }
    for (const std::string& file : plan.OwnFiles) record({"own", file});
    for (const auto& [name, digest] : plan.SourceDigests) record({"digest", name, digest});
    for (const std::string& file : plan.RemovedBefore) record({"removed", file});
    for (const TPlannedValue& value : plan.Registry) record({"registry", value.Key, value.Name, value.Data});
    if (!plan.RegistryImport.empty()) record({"import", plan.RegistryImport});
    for (const std::string& entry : plan.PathEntries) record({"path", entry});
    for (const TPlannedShortcut& shortcut : plan.Shortcuts)
        record({"shortcut", shortcut.Desktop ? "desktop" : "menu", shortcut.File, shortcut.Item.Target,
                shortcut.Item.Arguments, shortcut.Item.IconFile, shortcut.Item.Description});
    for (const TPlannedLibrary& library : plan.Libraries)
        record({"library", library.Name, library.Subsystem, library.Parameter, library.FoundAt});
    if (!plan.Libraries.empty())
        for (const std::string& folder : plan.LibraryFolders) record({"libraryfolder", folder});
    for (const std::string& note : plan.Notes) record({"note", note});
}

}  // namespace kor::check
