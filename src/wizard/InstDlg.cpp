// The installation wizard.
#include "wizard/InstDlg.h"

#include <shellapi.h>

#include <algorithm>
#include <array>
#include <optional>

#include "engine/Steps.h"
#include "model/Selection.h"
#include "model/SetupParams.h"
#include "model/WebAddress.h"
#include "model/WorkTrees.h"
#include "platform/AppWindow.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/FolderGuard.h"
#include "platform/LogFiles.h"
#include "platform/Messages.h"
#include "platform/TextConv.h"
#include "platform/TextUtil.h"
#include "shell/SystemKey.h"
#include "wizard/PageFlow.h"
#include "wizard/SelDir.h"
#include "wizard/WizardChecks.h"
#include "wizard/WizardIds.h"
#include "wizard/WizardTexts.h"
#include "platform/ScopeGuard.h"

namespace kor {

namespace {

// Posted by the installation's finish callback so that InstallFinished always runs on the UI
// thread. It lies in the WM_APP range, away from system messages.
constexpr UINT kInstallFinishedMessage = WM_APP + 0x31;
// The controls each notebook page shows.
const std::array<std::vector<int>, static_cast<std::size_t>(TNotebookPage::Count)> kPageControls = {{
    {IDC_LABEL1, IDC_LABEL2, IDC_LABEL3},
    {IDC_LICENSEMEMO},
    {IDC_TYPEINSTRADIOGROUP, IDC_TYPEFULL, IDC_TYPECUSTOM, IDC_CHECKBOX1, IDC_GROUPBOX1, IDC_MEMO1, IDC_EDITSELDIR,
     IDC_BTNSELDIR},
    {IDC_LABEL5, IDC_COMPONENTTREE, IDC_LABEL4, IDC_LABEL14, IDC_LABEL13, IDC_LABEL15, IDC_GROUPBOX2, IDC_DESCRMEMO},
    {IDC_LABEL6, IDC_EDFOLDER, IDC_LABEL7, IDC_FOLDERSLISTBOX},
    {IDC_UNINSTALLLABEL, IDC_ACTRADIOGROUP, IDC_ACTADDDEL, IDC_ACTUNINSTALL},
    {IDC_LABEL8, IDC_LASTMEMO},
}};

std::string Name(const TRunSettings& settings) { return AnsiToUtf8(settings.SystemName); }
bool English() { return CurrentLanguage == 1; }
// Gives the English half of a text when CurrentLanguage is 1 and the Russian half otherwise.
const char* Pick(const TBilingual& text) { return text.Pick(English()); }

// Reports both languages with an empty caption and returns the reporter's answer; question names
// the question when a yes/no is asked.
int Show(TReporter& reporter, const TBilingualText& text, unsigned flags, const char* question = nullptr) {
    return reporter.Bilingual(text.Russian, text.English, "", flags, question);
}

// The licence is written in the Cyrillic code page whatever the system's code page is (it is
// shown in a Cyrillic font); the memo wants CR LF line ends.
std::wstring LicenceText(const std::string& text) {
    // A licence that begins with the UTF-8 byte order mark is UTF-8 (one file can then hold
    // its Russian and English texts for any code page); any other is Windows-1251.
    constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    // The byte order mark is stripped before conversion so it does not reach the memo.
    const bool utf8 = text.starts_with(kUtf8Mark);
    const std::string bytes = utf8 ? text.substr(kUtf8Mark.size()) : text;
    std::string crlf;
    // Reserves one extra byte per 32 as room for the CRs that will be inserted.
    crlf.reserve(bytes.size() + bytes.size() / 32);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A CR goes before each LF that lacks one, checked against the source bytes. "a\nb\r\nc"
        // becomes "a\r\nb\r\nc", and a lone CR is left as it is.
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) crlf += '\r';
        crlf += bytes[i];
    }
    // MultiByteToWideChar fails on a zero length, so empty text returns early.
    if (crlf.empty()) return {};
    const UINT codePage = utf8 ? CP_UTF8 : 1251;
    // Two passes: the first measures the UTF-16 length, the second converts into a buffer of
    // exactly that size. Text without the byte order mark is read as code page 1251.
    int n = MultiByteToWideChar(codePage, 0, crlf.data(), static_cast<int>(crlf.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, crlf.data(), static_cast<int>(crlf.size()), wide.data(), n);
    return wide;
}

}  // namespace

// The fallback starter logs, marks the run failed and calls finished at once. finished only posts
// kInstallFinishedMessage, so InstallFinished runs later from the message loop, not inside
// StartInstallThread.
void EngineMissingStarter(TInstallChoices& choices, std::function<void()> finished) {
    Log(" installation engine is not available");
    choices.Succeeded = false;
    finished();
}

TfmInstDlg::TfmInstDlg(TRunSettings& settings, TWizardServices services)
    : settings_(settings), services_(std::move(services)) {
    // Each service left empty by the caller gets the real Windows behaviour here; tests supply
    // their own.
    if (!services_.StartInstall) services_.StartInstall = EngineMissingStarter;
    // The default reporter is the dialog's own boxes_ member, so it lives exactly as long as the
    // dialog.
    if (!services_.Reporter) services_.Reporter = &boxes_;
    if (!services_.SelectDirectory)
        services_.SelectDirectory = [this](std::string& dir) { return SelectDirectory(dir, Reporter()); };
    if (!services_.OpenUrl)
        services_.OpenUrl = [](const std::string& url) {
            // The address is opened through the shell with the application window as owner.
            ShellExecuteW(ApplicationWindow(), L"open", Utf8ToWide(url).c_str(), nullptr, nullptr, SW_HIDE);
        };
    if (!services_.FreeSpace) services_.FreeSpace = FreeSpaceK;
    // Stays 0 until NextFromType sets 1 or 2, or NextFromAddRemove sets 2.
    choices_.InstallLevel = 0;  // decided on leaving the type page
}

TfmInstDlg::~TfmInstDlg() {
    view_.reset();  // unhooks the tree view before the window goes
}

void TfmInstDlg::FormCreate() {
    CreateAsDialog(IDD_INSTDLG, nullptr);
    // Creation goes on in Created(), inside WM_INITDIALOG, so nothing is shown half-made.
}

void TfmInstDlg::Created() {
    HWND dialog = Handle();
    // Makes Next the default push button, so Enter presses it.
    SendMessageW(dialog, DM_SETDEFID, IDC_BTNNEXT, 0);
    // The view calls ShowRequired whenever a tick changes, keeping the required size current.
    view_ = std::make_unique<TComponentTreeView>(Item(IDC_COMPONENTTREE), [this] { ShowRequired(); });

    OnClick(IDC_BTNNEXT, [this] { BtnNextClick(); });
    OnClick(IDC_BTNPREV, [this] { BtnPrevClick(); });
    OnClick(IDC_BTNEXIT, [this] { BtnExitClick(); });
    OnClick(IDC_BTNSELDIR, [this] { BtnSelDirClick(); });
    // The radio buttons only set fullInstall_; it is read when Next is pressed on the type page.
    OnClick(IDC_TYPEFULL, [this] { fullInstall_ = true; });
    OnClick(IDC_TYPECUSTOM, [this] { fullInstall_ = false; });
    OnClick(IDC_ACTADDDEL, [this] { choices_.ActionMode = amAddRemove; });
    OnClick(IDC_ACTUNINSTALL, [this] { choices_.ActionMode = amUninstall; });
    // STN_CLICKED arrives only from a static control with SS_NOTIFY.
    OnCommand(IDC_LABEL12, STN_CLICKED, [this] { Label12Click(); });
    // Leaving the directory edit checks its text right away, on the type page only.
    OnCommand(IDC_EDITSELDIR, EN_KILLFOCUS, [this] { EditSelDirExit(); });
    OnCommand(IDC_FOLDERSLISTBOX, LBN_SELCHANGE, [this] { FoldersListBoxClick(); });
    OnCommand(IDC_EDFOLDER, EN_CHANGE, [this] { EdFolderChange(); });
    OnCommand(IDCANCEL, BN_CLICKED, [] {});  // Escape does not leave the wizard
    // The tree asks for its item texts on demand; view_ supplies them.
    OnNotify(IDC_COMPONENTTREE, TVN_GETDISPINFOW, [this](NMHDR* header) { return view_->GetDispInfo(header); });
    OnNotify(IDC_COMPONENTTREE, TVN_SELCHANGEDW, [this](NMHDR* header) {
        auto* change = reinterpret_cast<NMTREEVIEWW*>(header);
        // Each tree item carries its TSysNode in lParam. When nothing is selected the description
        // memo is cleared.
        TSysNode* node = reinterpret_cast<TSysNode*>(change->itemNew.lParam);
        SetItemText(IDC_DESCRMEMO, node ? AnsiToUtf8(node->Info.FullName) : std::string());
        // Moving the selection to the start and scrolling to the caret shows the description from
        // its top.
        SendDlgItemMessageW(Handle(), IDC_DESCRMEMO, EM_SETSEL, 0, 1);
        SendDlgItemMessageW(Handle(), IDC_DESCRMEMO, EM_SCROLLCARET, 0, 0);
        return LRESULT(0);
    });
    // Close requests go through CloseQuery, which refuses them while the installation thread runs.
    OnMessage(WM_CLOSE, [this](WPARAM, LPARAM) {
        if (CloseQuery()) Close();
        return LRESULT(0);
    });
    // A run without a person has no backdrop to refuse the end of the session: the hidden wizard
    // refuses it while the installation thread runs.
    if (settings_.Unattended)
        OnMessage(WM_QUERYENDSESSION, [this](WPARAM, LPARAM) { return sessionEnd_.Query(Handle(), installing_); });
    // The image panel and the address label are owner-drawn; DrawItem paints both from panel_.
    OnMessage(WM_DRAWITEM,
              [this](WPARAM, LPARAM lParam) { return DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam)); });
    // Shows the hand cursor only over the address label and only while an address is shown.
    // Returning FALSE leaves the cursor to default processing.
    OnMessage(WM_SETCURSOR, [this](WPARAM wParam, LPARAM) -> LRESULT {
        if (reinterpret_cast<HWND>(wParam) != Item(IDC_LABEL12) || !panel_.UrlShown()) return FALSE;
        SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)));
        return TRUE;
    });
    OnMessage(kInstallFinishedMessage, [this](WPARAM, LPARAM) {
        InstallFinished();
        return LRESULT(0);
    });

    // The fonts are derived from the dialog's own. The licence font uses the Russian charset,
    // which matches the Cyrillic licence text.
    welcomeFont_ = FontLike(dialog, 10, FW_NORMAL, false);
    boldFont_ = FontLike(dialog, 8, FW_BOLD, false);
    licenceFont_ = FontLike(dialog, 8, FW_NORMAL, false, L"Arial", RUSSIAN_CHARSET);
    SendDlgItemMessageW(dialog, IDC_LABEL1, WM_SETFONT, reinterpret_cast<WPARAM>(welcomeFont_.Get()), FALSE);
    SendDlgItemMessageW(dialog, IDC_LABEL2, WM_SETFONT, reinterpret_cast<WPARAM>(boldFont_.Get()), FALSE);
    SendDlgItemMessageW(dialog, IDC_LICENSEMEMO, WM_SETFONT, reinterpret_cast<WPARAM>(licenceFont_.Get()), FALSE);
    // The directory edit accepts at most MAX_PATH characters.
    SendDlgItemMessageW(dialog, IDC_EDITSELDIR, EM_LIMITTEXT, MAX_PATH, 0);
    // Initial state: full installation, add/remove, and the default level checkbox ticked.
    CheckRadioButton(dialog, IDC_TYPEFULL, IDC_TYPECUSTOM, IDC_TYPEFULL);
    CheckRadioButton(dialog, IDC_ACTADDDEL, IDC_ACTUNINSTALL, IDC_ACTADDDEL);
    CheckDlgButton(dialog, IDC_CHECKBOX1, BST_CHECKED);
    SetItemText(IDC_MEMO1, TypePageNoteRussian());

    // The built-in picture; the description may name another (ReadParams).
    panel_.LoadLogo(static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), L"LEFTLOGO", IMAGE_BITMAP, 0, 0, 0)));
    // ReadParams sets this flag from the description when one is present.
    onlyNewDir_ = false;
    // The controls' English texts, when the description asks for English.
    if (English()) ApplyEnglishTexts();
    // The full installation's item text without a size, which the size is appended to later.
    fullItemText_ = ItemText(IDC_TYPEFULL);
    Log(" creation of a dialog window of installation");
    choices_.InstallDir.clear();
    // Both work trees start empty; BuildInstallTrees and the other builders fill them on later
    // pages.
    choices_.InstallTree.DeleteChildren();
    choices_.RemoveTree.DeleteChildren();
    // The description's settings: the system's name, the installation directory and program
    // group, the maker's logo and texts.
    ReadParams();
    // What the description leaves out takes the installer's defaults.
    if (choices_.InstallDir.empty()) choices_.InstallDir = kDefaultInstallDir;
    if (choices_.ProgramGroup.empty()) choices_.ProgramGroup = kDefaultProgramGroup;
    // Order of precedence: ReadParams fills from the description, the defaults fill the gaps, then
    // TakeAnswers overrides both with the run's answers.
    fullInstall_ = true;
    choices_.ActionMode = amInstall;
    TakeAnswers();
    // There is no Back on the first page.
    ShowWindow(Item(IDC_BTNPREV), SW_HIDE);
    // A run that continues after a restart goes straight to the installation.
    GoToPage(settings_.ContinueMode ? TWizardPage::Installing : TWizardPage::Welcome);
}

void TfmInstDlg::ApplyEnglishTexts() {
    // Each control listed with an English text gets it, and the radio buttons are checked again
    // afterwards.
    for (const TControlText& text : EnglishControlTexts()) SetItemText(text.Id, text.English);
    CheckRadioButton(Handle(), IDC_TYPEFULL, IDC_TYPECUSTOM, IDC_TYPEFULL);
    CheckRadioButton(Handle(), IDC_ACTADDDEL, IDC_ACTUNINSTALL, IDC_ACTADDDEL);
}

void TfmInstDlg::ReadParams() {
    // Without a description, settings_ and choices_ keep their values and the defaults that follow
    // apply.
    if (!settings_.SetupDescription) return;
    const TSetupParams params = ReadSetupParams(*settings_.SetupDescription);
    Log(" reading of the name of the system");
    // Each value overrides only when the description has it.
    if (params.SystemName) settings_.SystemName = *params.SystemName;
    Log(" system name is " + settings_.SystemName);
    Log(" reading of path of installation");
    if (params.SystemPath) choices_.InstallDir = *params.SystemPath;
    if (params.ProgramGroup) choices_.ProgramGroup = *params.ProgramGroup;
    Log(" install path is " + choices_.InstallDir);
    if (params.CompanyUrl)
        panel_.SetUrlText(params.CompanyUrl->empty() ? std::string() : "URL:  " + AnsiToUtf8(*params.CompanyUrl));
    if (params.CompanyName) panel_.SetCompanyText(AnsiToUtf8(*params.CompanyName));
    if (params.LogoFile) {
        try {
            const std::string file = ExecutableDir() + *params.LogoFile;
            // The logo is looked up beside the executable. The panel's empty texts are hidden only
            // when that file exists.
            if (FileExists(file)) {
                panel_.LoadLogo(
                    static_cast<HBITMAP>(LoadImageA(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)));
                panel_.HideEmptyTexts();
            }
        } catch (...) {
            // A logo that cannot be read leaves the built-in picture.
        }
    }
    // This flag decides whether NextFromWelcome looks for a recorded installation at all.
    settings_.InstallTypeCheck = params.Registered;
    // Passed to CheckInstallDir on the type page.
    onlyNewDir_ = params.OnlyNewDir;
    // A SetupType of 1 makes Facts report a new copy and EnterAction offer only uninstallation.
    if (params.SetupType) settings_.SetupType = *params.SetupType;
}

void TfmInstDlg::TakeAnswers() {
    const TRunAnswers& answers = settings_.Answers;
    // A trailing backslash is dropped, so "C:\Sys\" is kept as "C:\Sys".
    if (answers.Directory) choices_.InstallDir = WithoutTrailingBackslash(*answers.Directory);
    if (answers.ProgramGroup) choices_.ProgramGroup = *answers.ProgramGroup;
    if (answers.Kind) {
        fullInstall_ = *answers.Kind == TInstallKind::Full;
        // Keeps the radio buttons in step with an answered kind.
        CheckRadioButton(Handle(), IDC_TYPEFULL, IDC_TYPECUSTOM, fullInstall_ ? IDC_TYPEFULL : IDC_TYPECUSTOM);
    }
}

// The answered selection over what the page shows. A person is told why words cannot be taken
// and goes on from the page as it is; an unattended run stops.
bool TfmInstDlg::TickAnsweredComponents() {
    // A reference into settings_, so resetting it after an error drops the words for good and a
    // later visit does not report them again.
    std::optional<std::vector<std::string>>& words = settings_.Answers.Components;
    if (!words) return true;
    if (const auto error = SelectByWords(descriptionTree_, *words, {})) {
        const std::string text = "/COMPONENTS: " + *error;
        Reporter().Plain(text, "", kMbTaskModal | kMbIconError);
        words.reset();
        // For a person this returns true, so the caller goes on with the selection as it stands.
        // Unattended, it returns false: the page stays, and RunUnattended ends the run with
        // BadCommandLine.
        return !settings_.Unattended;
    }
    // The ticks were changed outside the view, so the tree is repainted and the required size is
    // recomputed.
    InvalidateRect(Item(IDC_COMPONENTTREE), nullptr, TRUE);
    ShowRequired();
    return true;
}

// The run's choices as an answer file gives them back.
void TfmInstDlg::KeepChosenAnswers() {
    TRunAnswers chosen;
    chosen.Language = CurrentLanguage;
    // Directory, group and kind are kept only for a new installation. Components are kept for a
    // custom installation and for add/remove.
    if (choices_.ActionMode == amInstall) {
        chosen.Kind = fullInstall_ ? TInstallKind::Full : TInstallKind::Custom;
        chosen.Directory = choices_.InstallDir;
        chosen.ProgramGroup = choices_.ProgramGroup;
    }
    if ((choices_.ActionMode == amInstall && !fullInstall_) || choices_.ActionMode == amAddRemove)
        chosen.Components = SelectionWords(descriptionTree_);
    settings_.ChosenAnswers = std::move(chosen);
}

void TfmInstDlg::RunUnattended() {
    Log(" the run is unattended: the wizard is not shown");
    // Each Next moves on or refuses; the pages are fewer than the bound.
    for (int step = 0; step < 16 && !closed_ && page_ != TWizardPage::Installing; ++step) {
        if (page_ == TWizardPage::Action) {
            // Nobody chooses: the uninstaller's run removes the system, any other changes it.
            choices_.ActionMode = settings_.UninstallRequested ? amUninstall : amAddRemove;
            // The radio buttons are made to match the mode chosen for the run.
            CheckRadioButton(Handle(), IDC_ACTADDDEL, IDC_ACTUNINSTALL,
                             choices_.ActionMode == amUninstall ? IDC_ACTUNINSTALL : IDC_ACTADDDEL);
        }
        const TWizardPage before = page_;
        BtnNextClick();
        // A Next that leaves the page unchanged without closing means a check refused the answers,
        // for example an empty directory on the type page.
        if (page_ == before && !closed_) {
            Log(" the answers are refused on page " + std::to_string(static_cast<int>(page_)));
            settings_.ExitCode = TExitCode::BadCommandLine;
            Close();
        }
    }
}

void TfmInstDlg::ShowWizard() {
    // The dialog may already be destroyed when this runs.
    if (!Exists()) return;
    ShowWindow(Handle(), SW_SHOW);
    SetForegroundWindow(Handle());
    // The TRUE in lParam makes wParam a control handle, so the focus goes to Next.
    SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(IDC_BTNNEXT)), TRUE);
}

// --- Pages ---

// What entering a page does beyond its row, what its Next checks, and what leaving it
// backwards takes back; indexed by page.
const TfmInstDlg::TPageHandlers& TfmInstDlg::Handlers(TWizardPage page) {
    // Rows follow TWizardPage starting at Welcome, and each row holds Enter, Next and Back.
    // Entering Installing starts the thread, and that page has no Next.
    static const TPageHandlers kHandlers[] = {
        {&TfmInstDlg::EnterWelcome, &TfmInstDlg::NextFromWelcome, nullptr},
        {&TfmInstDlg::EnterLicence, &TfmInstDlg::NextFromLicence, nullptr},
        {&TfmInstDlg::EnterType, &TfmInstDlg::NextFromType, &TfmInstDlg::BackFromType},
        {nullptr, &TfmInstDlg::NextFromSelection, &TfmInstDlg::BackFromSelection},
        {&TfmInstDlg::EnterGroup, &TfmInstDlg::NextFromGroup, &TfmInstDlg::BackFromGroup},
        {&TfmInstDlg::EnterAction, &TfmInstDlg::NextFromAction, nullptr},
        {nullptr, &TfmInstDlg::NextFromAddRemove, &TfmInstDlg::BackFromAddRemove},
        {&TfmInstDlg::EnterSummary, &TfmInstDlg::NextFromSummary, &TfmInstDlg::BackFromSummary},
        {&TfmInstDlg::StartInstallThread, nullptr, nullptr},
    };
    static_assert(std::size(kHandlers) == static_cast<std::size_t>(TWizardPage::Installing));
    // The static_assert ties the table's size to Installing's value. Welcome maps to index 0 and
    // Installing to the last row, so a page value of 0 has no row.
    return kHandlers[static_cast<std::size_t>(page) - 1];
}

TFlowFacts TfmInstDlg::Facts() const {
    TFlowFacts facts;
    facts.Installed = installed_;
    // A selection handed to an unattended run names what the installed system is to keep: a
    // change, whatever the description says of installing anew.
    const bool changeAnswered = settings_.Unattended && settings_.Answers.Components.has_value();
    // Example: SetupType 1 on an attended run without an uninstall request counts as a new copy.
    // The same run with answered components counts as a change.
    facts.NewCopyRequested = settings_.SetupType == 1 && !settings_.UninstallRequested && !changeAnswered;
    facts.FullInstall = fullInstall_;
    facts.ActionMode = choices_.ActionMode;
    return facts;
}

void TfmInstDlg::GoToPage(TWizardPage page) {
    page_ = page;
    const TPageRow& row = PageRow(page);
    // Texts are set first. Enter may override them (the licence's Agree button), then the notebook
    // page is shown.
    const TPageTexts& texts = PageTexts(page, choices_.ActionMode);
    if (texts.Caption) SetText(PageCaption(texts, English(), Name(settings_)));
    if (texts.Next) SetItemText(IDC_BTNNEXT, Pick(texts.Next));
    if (row.Back != TBackButton::Keep) ShowWindow(Item(IDC_BTNPREV), row.Back == TBackButton::Show ? SW_SHOW : SW_HIDE);
    // A page without an Enter handler only gets its row's texts and Back state.
    if (auto enter = Handlers(page).Enter) (this->*enter)();
    // Installing shows no page, since StartInstallThread hides the window.
    if (page != TWizardPage::Installing) ShowNotebookPage(row.Notebook);
}

void TfmInstDlg::GoOn() { GoToPage(NextPage(page_, Facts())); }

void TfmInstDlg::EnterWelcome() {
    // The welcome line, a line break, then the system's name followed by " !".
    SetItemText(IDC_LABEL1, std::string(Pick(WelcomeLine())) + "\r\n" + Name(settings_) + " !");
}

void TfmInstDlg::EnterLicence() {
    // Agree replaces the page's Next text only when the licence was loaded.
    if (LoadLicence()) SetItemText(IDC_BTNNEXT, Pick(AgreeButton()));
}

void TfmInstDlg::EnterType() { SetItemText(IDC_EDITSELDIR, AnsiToUtf8(choices_.InstallDir)); }

void TfmInstDlg::EnterGroup() {
    SetItemText(IDC_EDFOLDER, AnsiToUtf8(choices_.ProgramGroup));
    // The folder list is filled once. A count of 0, or LB_ERR (-1), triggers the fill.
    if (SendDlgItemMessageW(Handle(), IDC_FOLDERSLISTBOX, LB_GETCOUNT, 0, 0) <= 0) FillProgramFolders();
}

void TfmInstDlg::EnterAction() {
    // ShowNotebookPage reads this to show the uninstall label instead of the action radio buttons.
    uninstallOnly_ = settings_.SetupType == 1 && settings_.UninstallRequested;
    choices_.ActionMode = uninstallOnly_ ? amUninstall : amAddRemove;
    if (!uninstallOnly_) CheckRadioButton(Handle(), IDC_ACTADDDEL, IDC_ACTUNINSTALL, IDC_ACTADDDEL);
}

void TfmInstDlg::EnterSummary() {
    // The memo is filled before the ready text is set.
    PREPAREINSTALL();
    SetItemText(IDC_LABEL8, SummaryReadyText(choices_.ActionMode, English(), Name(settings_)));
}

void TfmInstDlg::ShowNotebookPage(TNotebookPage page) {
    const int shown = static_cast<int>(page);
    HWND focus = GetFocus();
    // Starts true when no control of this dialog has the focus.
    bool focusHidden = focus == nullptr || !IsChild(Handle(), focus);
    for (int p = 0; p < static_cast<int>(kPageControls.size()); ++p) {
        if (p == shown) continue;
        for (int id : kPageControls[p]) {
            // Notes when the focused control is among those being hidden.
            if (Item(id) == focus) focusHidden = true;
            ShowWindow(Item(id), SW_HIDE);
        }
    }
    for (int id : kPageControls[shown]) {
        bool visible = true;
        // Exactly one of the label or the action radios is shown, chosen by uninstallOnly_.
        if (id == IDC_UNINSTALLLABEL) visible = uninstallOnly_;
        if (id == IDC_ACTRADIOGROUP || id == IDC_ACTADDDEL || id == IDC_ACTUNINSTALL) visible = !uninstallOnly_;
        ShowWindow(Item(id), visible ? SW_SHOW : SW_HIDE);
    }
    // A focused control the shown page leaves hidden also counts.
    if (focus && !IsWindowVisible(focus)) focusHidden = true;
    // A keyboard user goes on with Enter: the focus leaves controls that are no longer shown.
    if (focusHidden && IsWindowVisible(Handle()))
        SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(IDC_BTNNEXT)), TRUE);
    // Next is set as the default button again after the focus moves.
    SendMessageW(Handle(), DM_SETDEFID, IDC_BTNNEXT, 0);
}

// --- Next ---

void TfmInstDlg::BtnNextClick() {
    // A page with no Next handler (Installing) ignores the button.
    if (auto next = Handlers(page_).Next) (this->*next)();
}

void TfmInstDlg::NextFromWelcome() {
    const std::string current = CurrentDirectory();
    // The current directory must start with a drive letter and a colon. "D:\setup" passes; a
    // "\\server\share" path does not, and the run is closed.
    const bool onLetterDrive = current.size() >= 2 && current[1] == ':' &&
                               ((current[0] >= 'A' && current[0] <= 'Z') || (current[0] >= 'a' && current[0] <= 'z'));
    if (!onLetterDrive) {
        Show(Reporter(), NetworkDiskMessage(), kMbTaskModal | kMbIconError);
        Close();
        return;
    }
    // Reset so that RequiredKValue counts the full requirement.
    installedK_ = 0;
    choices_.Registered = ReadRegisteredInstallation();
    // The registry is read only when the description asks for the check. ReadRegistrySettings is
    // handed choices_'s directory and group, and the name of the setting to read.
    installed_ = settings_.InstallTypeCheck &&
                 ReadRegistrySettings(choices_.InstallDir, choices_.ProgramGroup, settings_.DestDirSetting);
    if (installed_) {
        Log(" " + settings_.SystemName + " was installed");
        // An installed system that is asked for a new copy stays in amInstall. Otherwise the mode
        // is uninstall or add/remove.
        if (Facts().NewCopyRequested)
            Log("  Install new system " + settings_.SystemName);
        else
            choices_.ActionMode = settings_.UninstallRequested ? amUninstall : amAddRemove;
    } else {
        Log(" " + settings_.SystemName + " was not installed");
    }
    GoOn();
}

void TfmInstDlg::NextFromLicence() {
    TTreeLoadNotes notes;
    // The notes are reported whether or not loading succeeded. On failure the licence page stays.
    const bool loaded = descriptionTree_.LoadFromIDF(settings_.SetupDescription.get(), notes);
    notes.Report(Reporter());
    if (!loaded) return;
    MarkAll(descriptionTree_);
    archiveSizes_ = std::make_unique<TArchiveSize>();
    ComputeArchiveSizes(descriptionTree_, *archiveSizes_);
    // The size is shown in megabytes, divided by 1024 with RoundHalfToEven, so 51200 K shows as
    // 50M.
    const std::int64_t megabytes = RoundHalfToEven(RequiredKValue(), 1024);
    // Built from the saved base text, so sizes do not pile up on later visits.
    SetItemText(IDC_TYPEFULL, fullItemText_ + " (" + std::to_string(megabytes) + "M)");
    GoOn();
}

bool TfmInstDlg::TakeEditSelDir() {
    std::string text = Utf8ToAnsi(ItemText(IDC_EDITSELDIR));
    // Empty text is refused and the focus returns to the edit; InstallDir keeps its previous
    // value.
    if (text.empty()) {
        Reporter().Report({"Не указан каталог!", "", kMbOk | kMbIconError | kMbTaskModal});
        SetFocus(Item(IDC_EDITSELDIR));
        return false;
    }
    choices_.InstallDir = WithoutTrailingBackslash(text);
    return true;
}

void TfmInstDlg::EditSelDirExit() {
    // The message box and SetFocus in TakeEditSelDir move the focus and trigger another
    // EN_KILLFOCUS; the flag stops that nested check. A hidden dialog (an unattended run) is not
    // checked here.
    if (checkingEditSelDir_ || page_ != TWizardPage::Type || !IsWindowVisible(Handle())) return;
    checkingEditSelDir_ = true;
    // The flag is cleared on every way out, including an exception.
    const TScopeGuard checked([this] { checkingEditSelDir_ = false; });
    TakeEditSelDir();
}

void TfmInstDlg::NextFromType() {
    Log(" process is INSTALL");
    // Enter presses Next without the edit losing the focus: what it holds counts all the same.
    bool taken = false;
    {
        // Set here too, so focus changes caused by this check's own messages do not check a second
        // time.
        checkingEditSelDir_ = true;
        const TScopeGuard checked([this] { checkingEditSelDir_ = false; });
        taken = TakeEditSelDir();
    }
    if (!taken) return;
    const std::string& dir = choices_.InstallDir;
    if (!IsRootedDirectory(dir)) {
        Show(Reporter(), DirectoryNotRootedMessage(AnsiToUtf8(dir)), kMbTaskModal | kMbIconExclamation);
        SetFocus(Item(IDC_EDITSELDIR));
        return;
    }
    // Nobody is there to answer whether to install into the directory an installed system
    // records: installed anew, the system goes where it is.
    const bool systemsOwn = settings_.Unattended && installed_ && IsSameFolder(dir, choices_.Registered.InstallDir) &&
                            GuardedFolderKind(dir) == TGuardedFolder::None;
    if (systemsOwn)
        Log(" directory " + dir + " is the installed system's own: installing anew into it");
    else if (!CheckInstallDir(dir, onlyNewDir_, Reporter()))
        return;
    // A full installation is the whole description, whatever was ticked on a visit to the
    // selection page before.
    if (fullInstall_) MarkAll(descriptionTree_);
    // Both values are in K. Free space equal to the requirement is refused: 1000 K free for 1000 K
    // required shows the message.
    if (fullInstall_ && FreeSpaceOfInstallDrive() <= RequiredKValue()) {
        Show(Reporter(), NoSpaceMessage(), kMbTaskModal | kMbIconError);
        return;
    }
    // Ticked means level 1 (default); unticked means level 2 (detail).
    if (IsDlgButtonChecked(Handle(), IDC_CHECKBOX1) == BST_CHECKED) {
        choices_.InstallLevel = 1;
        Log(" level of installation by default");
    } else {
        choices_.InstallLevel = 2;
        Log(" level of installation by detail");
    }
    if (fullInstall_) {
        Log(" the type of installation - full");
        // A full installation builds its trees now. GoOn then goes by Facts, which carry
        // FullInstall.
        BuildInstallTrees(descriptionTree_, choices_.InstallTree, choices_.RemoveTree);
        GoOn();
        return;
    }
    Log(" the type of installation - custom");
    // The view is rebuilt from the description tree on each visit, then the sizes are shown before
    // the answered ticks are applied.
    view_->Clear();
    FillTreeView(descriptionTree_, *view_);
    view_->ExpandAll();
    ShowRequired();
    ShowFree();
    if (!TickAnsweredComponents()) return;
    GoOn();
}

void TfmInstDlg::NextFromSelection() {
    // The same space rule as a full installation, over what is ticked.
    if (FreeSpaceOfInstallDrive() <= RequiredKValue()) {
        Show(Reporter(), NoSpaceMessage(), kMbTaskModal | kMbIconError);
        return;
    }
    BuildInstallTrees(descriptionTree_, choices_.InstallTree, choices_.RemoveTree);
    Log(" the install tree of subsystems was created");
    GoOn();
}

void TfmInstDlg::NextFromGroup() {
    // Reading the edit first counts a group typed without EN_CHANGE reaching choices_ as well as
    // one picked from the list.
    EdFolderChange();  // what the edit shows is the group, however it got there
    const std::string& group = choices_.ProgramGroup;
    const std::string name = AnsiToUtf8(group);
    if (!IsAcceptableGroupName(group)) {
        Show(Reporter(), GroupNameRefusedMessage(name), kMbTaskModal | kMbIconExclamation);
        SetFocus(Item(IDC_EDFOLDER));
        return;
    }
    HWND list = Item(IDC_FOLDERSLISTBOX);
    const std::wstring wanted = Utf8ToWide(name);
    const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    // Looks for an existing folder with the same name, ignoring case. Any answer other than Yes
    // keeps the group page.
    for (int i = 0; i < count; ++i) {
        std::wstring item(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
        item.resize(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item.data()))));
        if (lstrcmpiW(item.c_str(), wanted.c_str()) != 0) continue;
        // As with the directory: installed anew unattended, the system keeps its own group.
        if (settings_.Unattended && installed_ && SameNameAsciiCase(group, choices_.Registered.ProgramGroup)) {
            Log(" program group " + group + " is the installed system's own: installing anew into it");
            break;
        }
        if (Show(Reporter(), GroupExistsQuestion(name), kMbYesNo | kMbIconExclamation,
                 question::kExistingProgramGroup) != kIdYes)
            return;
        break;
    }
    Log(" program group is " + group);
    GoOn();
}

void TfmInstDlg::NextFromAction() {
    // Cleared before reloading so the view never shows nodes of the tree being replaced.
    view_->Clear();
    bool loaded = false;
    TTreeLoadNotes notes;
    try {
        loaded = descriptionTree_.LoadFromIDF(settings_.SetupDescription.get(), notes);
        notes.Report(Reporter());
    } catch (...) {
        notes.Report(Reporter());
        // The wizard goes on with an empty tree; the user still learns why.
        descriptionTree_.DeleteChildren();
        // The error goes to the application's error handler and the run continues with an empty
        // tree.
        HandleApplicationError(std::current_exception());
    }
    if (loaded) {
        // Ticks what the installed list records.
        ShowInstalledSet(descriptionTree_, *view_, ReadInstalledList());
        view_->ExpandAll();
    }
    if (choices_.ActionMode == amAddRemove) {
        Log(" the process is INSTALL\\UNINSTALL");
        // The installed set is kept here so that Back from the summary can restore RemoveTree.
        backupTree_ = std::make_unique<TSysTree>();
        KeepInstalledSet(descriptionTree_, choices_.RemoveTree, *backupTree_);
        archiveSizes_ = std::make_unique<TArchiveSize>();
        ComputeArchiveSizes(descriptionTree_, *archiveSizes_);
        installedK_ = 0;  // the requirement of the installed set itself, with nothing subtracted
        // With installedK_ at 0, this is the whole installed set, for example 3000 K. Later
        // requirements subtract it: ticking 500 K more gives 3500 - 3000 = 500 K.
        installedK_ = RequiredKValue();
        // Nothing has changed yet, so the requirement shown is 0 K.
        SetItemText(IDC_LABEL15, "0 K");
        ShowFree();
        // Over the installed set just kept: the change is what the answers add and take away.
        if (loaded && !TickAnsweredComponents()) return;
        GoOn();
        return;
    }
    Log(" process is UNINSTALL");
    // Uninstallation goes straight on to its summary with the removal tree.
    BuildUninstallTree(descriptionTree_, choices_.RemoveTree);
    Log(" the uninstall tree of subsystems was created");
    GoOn();
}

void TfmInstDlg::NextFromAddRemove() {
    // Add/remove always uses the detail level.
    choices_.InstallLevel = 2;
    BuildAddRemoveTrees(descriptionTree_, choices_.InstallTree, choices_.RemoveTree);
    Log(" trees of subsystems are created");
    GoOn();
}

void TfmInstDlg::NextFromSummary() {
    // Sizes are no longer needed, and for add/remove neither is the backup, since Installing has
    // no Back.
    archiveSizes_.reset();
    if (choices_.ActionMode == amAddRemove) backupTree_.reset();
    // UnmarkAll runs on the installation tree after PREPAREINSTALL has listed it.
    if (choices_.ActionMode == amInstall) UnmarkAll(choices_.InstallTree);
    GoOn();
}

// --- Back ---

void TfmInstDlg::BtnPrevClick() {
    // No target means this page has no Back. Otherwise the Back handler of the page being left
    // runs before the target is entered.
    const std::optional<TWizardPage> target = BackPage(page_, Facts());
    if (!target) return;
    if (auto back = Handlers(page_).Back) (this->*back)();
    GoToPage(*target);
}

// Dropping the sizes makes RequiredKValue 0 until the licence's Next computes them again.
void TfmInstDlg::BackFromType() { archiveSizes_.reset(); }

void TfmInstDlg::BackFromSelection() { view_->Clear(); }

void TfmInstDlg::BackFromGroup() {
    // The trees are rebuilt by the next Next on the type or selection page.
    choices_.InstallTree.DeleteChildren();
    choices_.RemoveTree.DeleteChildren();
}

void TfmInstDlg::BackFromAddRemove() {
    // Undoes what NextFromAction built for add/remove.
    choices_.RemoveTree.DeleteChildren();
    view_->Clear();
    archiveSizes_.reset();
}

void TfmInstDlg::BackFromSummary() {
    if (choices_.ActionMode != amAddRemove) return;
    choices_.InstallTree.DeleteChildren();
    // Puts the kept installed set back into RemoveTree, undoing BuildAddRemoveTrees.
    if (backupTree_) RestoreInstalledSet(*backupTree_, choices_.RemoveTree);
}

// --- Sizes ---

std::int64_t TfmInstDlg::RequiredKValue() const {
    // Without sizes (before the licence's Next, or after a reset) the requirement is 0.
    if (!archiveSizes_) return 0;
    // Deselecting installed components can make the difference negative; it is clipped to 0.
    return std::max<std::int64_t>(0, RequiredSpace(descriptionTree_, *archiveSizes_) - installedK_);
}

std::string TfmInstDlg::RequiredK() const { return std::to_string(RequiredKValue()); }

// Free space of the drive of the chosen directory, in K, as the FreeSpace service gives it.
std::int64_t TfmInstDlg::FreeSpaceOfInstallDrive() const { return services_.FreeSpace(DriveOf(choices_.InstallDir)); }

void TfmInstDlg::ShowRequired() { SetItemText(IDC_LABEL15, RequiredK() + " K"); }

void TfmInstDlg::ShowFree() { SetItemText(IDC_LABEL14, std::to_string(FreeSpaceOfInstallDrive()) + " K"); }

// --- Other handlers ---

void TfmInstDlg::BtnExitClick() {
    Log(" the process is aborted by user");
    // The exit code records the cancellation before the close.
    settings_.ExitCode = TExitCode::Cancelled;
    Close();
}

void TfmInstDlg::BtnSelDirClick() {
    Log(" IN procedure BTNSELDIRCLICK");
    const std::string saved = CurrentDirectory();
    std::string dir = Utf8ToAnsi(ItemText(IDC_EDITSELDIR));
    // The directory dialog may change the current directory: it is put back on every way out.
    const TScopeGuard restore([&saved] { SetCurrentDirectoryA(saved.c_str()); });
    // A confirmed choice updates the edit and InstallDir together; a cancel leaves both unchanged.
    if (services_.SelectDirectory(dir)) {
        SetItemText(IDC_EDITSELDIR, AnsiToUtf8(dir));
        choices_.InstallDir = WithoutTrailingBackslash(dir);
        Log(" install path is " + choices_.InstallDir);
        Log(" OUT procedure BTNSELDIRCLICK");
    }
}

void TfmInstDlg::Label12Click() {
    if (!panel_.UrlShown()) return;
    const std::string address = WebAddressOfLabel(panel_.UrlText());
    // The shell would start a program or open a share just as readily, with our rights.
    if (!IsOpenableWebAddress(address)) {
        Log(" web address not opened (only http, https and mailto are): " + address);
        return;
    }
    services_.OpenUrl(address);
}

void TfmInstDlg::FoldersListBoxClick() {
    HWND list = Item(IDC_FOLDERSLISTBOX);
    const LRESULT index = SendMessageW(list, LB_GETCURSEL, 0, 0);
    // Nothing is selected, so the edit keeps its text.
    if (index == LB_ERR) return;
    // The buffer has room for the terminator, then is cut to the length LB_GETTEXT returns.
    std::wstring item(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, index, 0)) + 1, L'\0');
    item.resize(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(item.data()))));
    // Setting the edit's text raises EN_CHANGE, which stores the group.
    SetItemText(IDC_EDFOLDER, WideToUtf8(item));
}

void TfmInstDlg::EdFolderChange() {
    std::string text = Utf8ToAnsi(ItemText(IDC_EDFOLDER));
    // An empty edit means the default group.
    choices_.ProgramGroup = text.empty() ? std::string(kDefaultProgramGroup) : text;
}

bool TfmInstDlg::LoadLicence() {
    // A missing licence or an Exception while reading it gives false, and the Next text is kept.
    if (!FileExists(kLicenceFile)) return false;
    try {
        SetWindowTextW(Item(IDC_LICENSEMEMO), LicenceText(ReadWholeFile(kLicenceFile)).c_str());
        return true;
    } catch (const Exception&) {
        return false;
    }
}

void TfmInstDlg::FillProgramFolders() {
    std::vector<std::string> names;
    // Only the all-users folder when it is recorded; the user's folder otherwise.
    if (auto folder = ProgramsFolder()) AddSubfolders(names, *folder);
    HWND list = Item(IDC_FOLDERSLISTBOX);
    // Redrawing is off while the names are added, then the list is repainted once.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    for (const std::string& name : names)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf8ToWide(AnsiToUtf8(name)).c_str()));
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void TfmInstDlg::PREPAREINSTALL() {
    Log(" IN procedure PREPAREINSTALL");
    const TSummaryHeadings& headings = SummaryHeadings();
    std::vector<std::string> lines;  // UTF-8, one per memo line
    auto addNames = [&](const TSysTree& tree) {
        std::vector<std::string> names;
        ListUnmarkedNames(tree, names);
        for (const std::string& name : names) lines.push_back(AnsiToUtf8(name));
    };
    // Add/remove lists only the trees that have children, each after a blank line and its heading.
    if (choices_.ActionMode == amAddRemove) {
        if (choices_.InstallTree.ChildCount() > 0) {
            lines.emplace_back();
            lines.push_back(Pick(headings.Added));
            addNames(choices_.InstallTree);
        }
        if (choices_.RemoveTree.ChildCount() > 0) {
            lines.emplace_back();
            lines.push_back(Pick(headings.Deleted));
            addNames(choices_.RemoveTree);
        }
    } else if (choices_.ActionMode == amInstall) {
        // A new installation lists the type, the selected components and the directory, in that
        // order.
        lines.push_back(Pick(headings.Type));
        lines.push_back(fullInstall_ ? Pick(headings.Full) : Pick(headings.Custom));
        lines.emplace_back();
        lines.push_back(Pick(headings.Selected));
        addNames(choices_.InstallTree);
        lines.emplace_back();
        lines.push_back(Pick(headings.Directory));
        lines.push_back("   " + AnsiToUtf8(choices_.InstallDir));
    }
    std::string memo;
    // The memo lines are joined with CR LF, with no trailing break.
    for (std::size_t i = 0; i < lines.size(); ++i) memo += (i ? "\r\n" : "") + lines[i];
    SetItemText(IDC_LASTMEMO, memo);
    Log("");
    Log(" list of subsystems:");
    // The log starts at the second line, skipping the first one (a blank line for add/remove, the
    // type heading for an installation).
    for (std::size_t i = 1; i < lines.size(); ++i) Log("     " + Utf8ToAnsi(lines[i]));
    Log("");
    Log(" OUT procedure PREPAREINSTALL");
}

// --- The installation thread ---

void TfmInstDlg::StartInstallThread() {
    ShowWindow(Handle(), SW_HIDE);
    // A continuation keeps the answers of the first run.
    if (!settings_.ContinueMode) KeepChosenAnswers();
    Log(" creation if install thread");
    HWND window = Handle();
    // installing_ is set before starting, so a close request during the start is refused. The
    // guard clears it if StartInstall throws, and Dismiss keeps it set once the start has
    // succeeded.
    installing_ = true;
    TScopeGuard notStarted([this] { installing_ = false; });
    // The thread may end on its own thread: the end notification is posted to the UI thread.
    services_.StartInstall(choices_, [window] { PostMessageW(window, kInstallFinishedMessage, 0, 0); });
    notStarted.Dismiss();
}

void TfmInstDlg::InstallFinished() {
    installing_ = false;
    // Success takes precedence over cancellation, and anything else counts as a failure.
    settings_.ExitCode = choices_.Succeeded   ? TExitCode::Done
                         : choices_.Cancelled ? TExitCode::Cancelled
                                              : TExitCode::Failed;
    Log(" close application");
    ShowFinalMessage();
    Close();
}

void TfmInstDlg::ShowFinalMessage() {
    Log(" show final message");
    // When a restart was requested, no final message is shown.
    if (settings_.RestartRequested) return;
    const TBilingual text = FinalMessage(choices_.ActionMode, choices_.Succeeded);
    Reporter().Bilingual(text.Russian, text.English, "",
                         choices_.Succeeded ? kMbSystemModal : kMbSystemModal | kMbIconError);
}

bool TfmInstDlg::CloseQuery() {
    if (!installing_) return true;
    Log(" close request while the install thread runs");
    // While installing, the request is passed on to AskToCancel, and the window stays open.
    if (services_.AskToCancel) services_.AskToCancel();
    return false;
}

void TfmInstDlg::Close() {
    // Runs once; closed_ also stops the RunUnattended loop.
    if (closed_) return;
    closed_ = true;
    Log(" closing if dialog window of installation");
    // The window is only hidden; OnClosed lets the owner decide what follows.
    if (Exists()) ShowWindow(Handle(), SW_HIDE);
    if (OnClosed) OnClosed();
}

// --- The left panel ---

LRESULT TfmInstDlg::DrawItem(DRAWITEMSTRUCT* draw) {
    if (draw->CtlID == IDC_IMGPANEL) {
        panel_.Paint(draw->hDC, {0, 0}, Item(IDC_IMGPANEL), Item(IDC_LABEL12));
        return TRUE;
    }
    if (draw->CtlID == IDC_LABEL12) {
        // The address label lies over the panel: it shows the panel's own picture of that place.
        RECT label, panel;
        GetWindowRect(draw->hwndItem, &label);
        GetClientRect(Item(IDC_IMGPANEL), &panel);
        POINT corner{0, 0};
        ClientToScreen(Item(IDC_IMGPANEL), &corner);
        // The offset is the panel's origin relative to the label. With the panel at (100, 50) and
        // the label at (130, 400), the offset is (-30, -350), so the label shows the part of the
        // picture that lies under it.
        panel_.Paint(draw->hDC, {corner.x - label.left, corner.y - label.top}, Item(IDC_IMGPANEL), Item(IDC_LABEL12));
        return TRUE;
    }
    return FALSE;
}

}  // namespace kor
