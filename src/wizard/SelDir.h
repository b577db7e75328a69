// TDirSelectDlg, the directory dialog: a directory list of one drive and the drives.
#pragma once

#include <string>
#include <vector>

#include "platform/Messages.h"
#include "platform/Window.h"

namespace kor {

class TDirSelectDlg : public TWindow {
public:
    // A drive that cannot be read is reported to reporter, which must outlive the dialog.
    explicit TDirSelectDlg(TReporter& reporter) : reporter_(reporter) {}
    // Shows the dialog modally; OK (1) or Cancel (2). It opens at the current directory.
    int ShowModal(HWND owner);
    // The directory list's current directory (what OK chose).
    const std::string& Directory() const { return directory_; }

private:
    void Created() override;
    void DriveChange();
    void DirectoryDoubleClick();
    // Shows dir's ancestors and subfolders; false when the drive cannot be read.
    bool OpenDirectory(const std::string& dir);

    TReporter& reporter_;
    std::string directory_;  // ANSI bytes, e.g. "C:\Program Files"
    char lastDrive_ = 0;
    std::vector<std::string> itemPaths_;  // the directory each list item stands for
};

// Asks for a directory on the UI thread (from any thread); dir is the chosen one on OK. The
// dialog's messages go to reporter.
bool SelectDirectory(std::string& dir, TReporter& reporter);

}  // namespace kor
