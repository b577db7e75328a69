// TfmInstDlg, the installation wizard: its pages, the checks between them, the summary, and
// the hand-over to the installation thread. It owns the choices the thread reads.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/Archives.h"
#include "engine/InstallChoices.h"
#include "model/RunValues.h"
#include "model/SysTree.h"
#include "platform/Handles.h"
#include "platform/Window.h"
#include "wizard/BoxReporter.h"
#include "wizard/LogoPanel.h"
#include "wizard/PageFlow.h"
#include "wizard/SelectionView.h"
#include "wizard/SessionEnd.h"

namespace kor {

// Starts the installation thread on the wizard's choices. finished must be called once the
// thread has ended (from any thread); the wizard then shows the final message and closes.
using TInstallStarter = std::function<void(TInstallChoices& choices, std::function<void()> finished)>;

// What the wizard asks of the rest of the program; empty members take the defaults.
struct TWizardServices {
    // Default: there is no engine in this build: the failure is logged and reported.
    TInstallStarter StartInstall;
    // The directory dialog; true and the chosen directory on OK. Default: TDirSelectDlg.
    std::function<bool(std::string& dir)> SelectDirectory;
    // Opens the web address. Default: the shell's "open".
    std::function<void(const std::string& url)> OpenUrl;
    // Free space of the disk of a path, in K. Default: FreeSpaceK.
    std::function<std::int64_t(const std::string& path)> FreeSpace;
    // Asks whether to stop the running installation (the progress window's Cancel question).
    // Default: nothing is asked and the installation goes on.
    std::function<void()> AskToCancel;
    // The wizard's messages and questions, its directory dialog's too; it must outlive the
    // wizard. Default: message boxes.
    TReporter* Reporter = nullptr;
};

// The starter used when no engine is wired in: logs that the engine is missing and finishes
// with Succeeded false.
void EngineMissingStarter(TInstallChoices& choices, std::function<void()> finished);

class TfmInstDlg : public TWindow {
public:
    // The wizard reads the run's settings and fills in what the description and the registry say;
    // they must outlive it.
    explicit TfmInstDlg(TRunSettings& settings, TWizardServices services = {});
    ~TfmInstDlg() override;

    // Creates the window (hidden) and reads the description's parameters; in continuation
    // mode the installation thread starts now.
    void FormCreate();
    // Shows the wizard (the backdrop's start timer does this).
    void ShowWizard();
    // Goes through the pages as Next does, with the run's answers, showing nothing, up to the
    // installation; a page whose checks refuse the answers ends the run.
    void RunUnattended();
    // Runs when the wizard closes; the window stage closes the backdrop here.
    std::function<void()> OnClosed;

    // Closes the wizard: logs it, hides it and lets the program end.
    void Close();
    // Whether a close request from outside (the window's or the backdrop's) may close the
    // program: not while the installation thread runs, whose choices the wizard holds; the
    // request then asks the Cancel question instead.
    bool CloseQuery();
    // True from the start of the installation thread until its end has been handled.
    bool Installing() const { return installing_; }

    // What the tests and the window stage look at.
    int PageId() const { return static_cast<int>(page_); }
    TInstallChoices& Choices() { return choices_; }
    bool FullInstall() const { return fullInstall_; }
    bool OnlyNewDir() const { return onlyNewDir_; }
    std::int64_t InstalledK() const { return installedK_; }
    TSysTree& DescriptionTree() { return descriptionTree_; }
    bool Closed() const { return closed_; }
    // The space the current choice needs, in K, as the wizard shows it.
    std::string RequiredK() const;
    std::int64_t RequiredKValue() const;

private:
    void Created() override;
    void ApplyEnglishTexts();
    void ReadParams();
    void TakeAnswers();
    bool TickAnsweredComponents();
    void KeepChosenAnswers();

    // The wizard's side of each page; the flow itself is the page table's.
    struct TPageHandlers {
        void (TfmInstDlg::*Enter)();
        void (TfmInstDlg::*Next)();  // the page's checks; they go on with GoOn()
        void (TfmInstDlg::*Back)();  // what leaving it backwards takes back
    };
    static const TPageHandlers& Handlers(TWizardPage page);
    TFlowFacts Facts() const;
    void GoToPage(TWizardPage page);
    void GoOn();
    void ShowNotebookPage(TNotebookPage page);

    void EnterWelcome();
    void EnterLicence();
    void EnterType();
    void EnterGroup();
    void EnterAction();
    void EnterSummary();

    void BtnNextClick();
    void BtnPrevClick();
    void BtnExitClick();
    void BtnSelDirClick();
    void Label12Click();
    void EditSelDirExit();
    bool TakeEditSelDir();
    void FoldersListBoxClick();
    void EdFolderChange();

    void NextFromWelcome();
    void NextFromLicence();
    void NextFromType();
    void NextFromSelection();
    void NextFromGroup();
    void NextFromAction();
    void NextFromAddRemove();
    void NextFromSummary();

    void BackFromType();
    void BackFromSelection();
    void BackFromGroup();
    void BackFromAddRemove();
    void BackFromSummary();

    bool LoadLicence();
    void FillProgramFolders();
    void PREPAREINSTALL();
    void StartInstallThread();
    void InstallFinished();
    void ShowFinalMessage();
    void ShowRequired();
    void ShowFree();
    std::int64_t FreeSpaceOfInstallDrive() const;

    LRESULT DrawItem(DRAWITEMSTRUCT* draw);

    TRunSettings& settings_;
    TBoxReporter boxes_;  // the reporter when the services name none
    TWizardServices services_;
    TReporter& Reporter() { return *services_.Reporter; }
    TWizardPage page_ = TWizardPage::Welcome;
    bool installed_ = false;  // the registry records the system
    TInstallChoices choices_;
    bool fullInstall_ = true;
    bool onlyNewDir_ = false;
    bool uninstallOnly_ = false;  // page 6 shows only the uninstallation notice
    std::string fullItemText_;
    std::int64_t installedK_ = 0;
    TSysTree descriptionTree_;
    std::unique_ptr<TSysTree> backupTree_;
    std::unique_ptr<TArchiveSize> archiveSizes_;
    std::unique_ptr<TComponentTreeView> view_;
    bool closed_ = false;
    bool installing_ = false;
    TSessionEndAnswer sessionEnd_;  // in a run without a person only
    bool checkingEditSelDir_ = false;

    TLogoPanel panel_;
    TGdiObject welcomeFont_, boldFont_, licenceFont_;
};

}  // namespace kor
