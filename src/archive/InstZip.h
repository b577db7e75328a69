// The installer's use of the ZIP reader: the settings every extraction of a subsystem's
// archive runs with, and TSetupUnZip, the reader whose handlers tie an extraction into the
// installation (progress and cancellation, damaged members, finished files). The checker, the
// tests and the fuzzer apply the same settings function, so they exercise the reader exactly
// as an installation does.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/ZipReader.h"
#include "platform/Messages.h"

namespace kor {

// Extract everything, recreate the members' directories under destDir, replace existing
// files, keep the stored attributes, and treat an archive without an end record as damaged
// (scanning its local headers) rather than as one part of a multi-part set.
void ApplyInstallerSettings(TZipReader& reader, const std::string& destDir);

class TSetupUnZip : public TZipReader {
public:
    // reportPercent publishes the extraction's total percentage and answers false once the
    // installation has been cancelled. The archive layer knows nothing of the engine's
    // progress record, so the engine hands this in. The reporter shows the reader's messages and
    // questions; it must outlive the reader.
    TSetupUnZip(TReporter& reporter, std::function<bool(int percent)> reportPercent);

    // Binds the three handlers to this reader's events, and its questions to the reporter.
    void BindHandlers();

    void TotalPercentDone(TZipReader& sender, int percent);
    void BadArchiveMember(TZipReader& sender, std::uint32_t calcCrc, std::uint32_t storedCrc, int fileIndex);
    void FileUnzipped(TZipReader& sender, int fileIndex, const std::string& fileName);

    // Extract, remembering which members it wrote and passed the check, in the order written.
    // True when every member it set out to extract was written (none failed its check, was
    // refused or could not be decoded).
    bool ExtractAll();
    const std::vector<int>& WrittenMembers() const { return written_; }
    // Where the member lands under installDir, by the reader's own name rule, "\"-separated.
    std::string InstalledPath(const std::string& installDir, int index);

private:
    TReporter& reporter_;
    std::function<bool(int)> reportPercent_;
    std::vector<int> written_;
};

}  // namespace kor
