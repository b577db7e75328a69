// Giving back the uses that subsystems hold on their archives in the uninstall file: each
// archive's "UsesCount" goes down by the number of its subsystems taken away, and an archive
// no subsystem uses any more loses its files and its section. Portable, so the bookkeeping is
// tested natively as well as under Windows.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "archive/Archives.h"
#include "engine/StepContext.h"

namespace kor {

// Why a path recorded in the uninstall file is not the installation's to delete, or nothing when
// it is: it must lie strictly inside installDir as written and in its full form, as a plain
// relative name below it (no "..", no stream, no device), with no link on the way down.
std::optional<std::string> WhyNotInstallationPath(const std::string& installDir, const std::string& recorded);

enum class TReleaseOutcome {
    Saved,       // the counts were lowered and the uninstall file written back
    Unreadable,  // the uninstall file could not be loaded; nothing deleted or saved
    Cancelled,   // the run was cancelled; the file is left as it was on disk
};

// Lowers the counts of the archives in installDir's uninstall file, deleting the files of an
// archive whose count falls to 0 or below. With reportProgress the run's reporting points are
// honoured (a cancel stops it without saving); without, it neither reports nor stops, for
// putting the counts right after a run that has already been cancelled.
TReleaseOutcome ReleaseArchiveUses(TStepContext& context, const std::string& installDir, const TArchiveList& archives,
                                   bool reportProgress);

// The archives of uses recorded by subsystem number (number -> the subsystem's "Archive" key),
// each archive counted once for every subsystem naming it, as CollectArchives counts them.
void ArchivesOfUses(const std::map<std::int32_t, std::string>& uses, TArchiveList& archives);

}  // namespace kor
