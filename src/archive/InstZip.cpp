// The installer's reader settings and the handlers of its extraction events.
#include "archive/InstZip.h"

#include "archive/ZipNames.h"
#include "platform/LogFiles.h"
#include "platform/Messages.h"

namespace kor {

void ApplyInstallerSettings(TZipReader& reader, const std::string& destDir) {
    reader.SetDestDir(destDir);
    reader.RecreateDirs = true;
    reader.OverwriteMode = TOverwriteMode::Always;
    reader.FilesList.push_back("*.*");
    reader.DoAll = true;
    reader.IncompleteZipMode = TIncompleteZipMode::izAssumeBad;
    reader.RetainAttributes = true;
}

TSetupUnZip::TSetupUnZip(TReporter& reporter, std::function<bool(int)> reportPercent)
    : reporter_(reporter), reportPercent_(std::move(reportPercent)) {}

void TSetupUnZip::BindHandlers() {
    OnTotalPercentDone = [this](TZipReader& sender, int percent) { TotalPercentDone(sender, percent); };
    OnBadCRC = [this](TZipReader& sender, std::uint32_t calc, std::uint32_t stored, int index) {
        BadArchiveMember(sender, calc, stored, index);
    };
    OnEndUnZip = [this](TZipReader& sender, int index, const std::string& name) { FileUnzipped(sender, index, name); };
    ReportThrough(*this, reporter_);
}

void TSetupUnZip::TotalPercentDone(TZipReader& sender, int percent) {
    if (reportPercent_ && !reportPercent_(percent)) {
        Log(" cancel archive operation");
        sender.Cancel();
    }
}

void TSetupUnZip::BadArchiveMember(TZipReader&, std::uint32_t, std::uint32_t, int) {
    try {
        reporter_.Bilingual("Плохой архив !!!", "Invalid archive", "", kMbTaskModal | kMbIconError);
    } catch (...) {
        // The handler runs inside the reader's member loop; a box that cannot be shown must not
        // end the archive, the step fails it afterwards anyway.
    }
}

void TSetupUnZip::FileUnzipped(TZipReader& sender, int fileIndex, const std::string& fileName) {
    written_.push_back(fileIndex);
    try {
        // The reader has already given the file its stored attributes; only a read-only bit needs
        // taking off, so a later installation can replace the file. Sparing the call for the
        // others saves a system call per member.
        std::uint32_t attributes = sender.MemberAttributes(fileIndex);
        if (attributes & 1u) SetFileAttributesTo(fileName, attributes & ~1u);
        Log(" file " + fileName + " was unzipped successful");
    } catch (...) {
        // Neither a failed attribute change nor a log that cannot be written fails the member.
    }
}

bool TSetupUnZip::ExtractAll() {
    written_.clear();
    int extracted = Extract();
    return extracted == MemberCount();
}

std::string TSetupUnZip::InstalledPath(const std::string& installDir, int index) {
    std::string path = installDir;
    if (path.empty() || path.back() != '\\') path += '\\';
    return path + StripRoot(MemberPathName(index)) + MemberFileName(index);
}

}  // namespace kor
