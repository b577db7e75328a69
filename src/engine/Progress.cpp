// The installation thread's progress record.
#include "engine/Progress.h"

namespace kor {

bool TProgress::SetProgress(std::int32_t position, const std::string& text, std::int32_t extra) {
    return Report(position, text, extra, true);
}

// The record is written inside its own scope so the lock is released before the gate wait and
// OnReport. The terminated flag is read last, so a cancellation made while paused, or set by
// OnReport, is returned by this same report.
bool TProgress::Report(std::int32_t position, const std::string& text, std::int32_t extra, bool mayPause) {
    {
        std::lock_guard<std::mutex> lock(ProgressLock);
        record_.ProgressExtra = extra;
        record_.Position = position;
        record_.ProgressText = text;
    }
    // Only here, with the lock released and no file open, may the engine be held.
    if (mayPause) gate_.Pass();
    if (OnReport) OnReport();
    return !terminated_;
}

bool TProgress::SetPosition(std::int32_t position) {
    // The text and extra value come from a snapshot taken under a separate lock, and the whole
    // record is then stored again.
    TProgressSnapshot current = Snapshot();
    return SetProgress(position, current.ProgressText, current.ProgressExtra);
}

bool TProgress::SetStep(std::int32_t position, const std::string& text) {
    return SetProgress(position, text, Snapshot().ProgressExtra);
}

bool TProgress::ReportAgain() {
    TProgressSnapshot current = Snapshot();
    return SetProgress(current.Position, current.ProgressText, current.ProgressExtra);
}

// There is no gate, no OnReport and no cancellation answer here. For example, DELPATH's SetStep(0)
// followed by AddPosition(50) leaves 50 for the window's next read.
void TProgress::AddPosition(std::int32_t delta) {
    std::lock_guard<std::mutex> lock(ProgressLock);
    record_.Position += delta;
}

TProgressSnapshot TProgress::Snapshot() const {
    std::lock_guard<std::mutex> lock(ProgressLock);
    return record_;
}

}  // namespace kor
