// The installation wizard.
#include "wizard/InstDlg.h"

#include <shellapi.h>

#include <algorithm>
#include <array>
#include <optional>

#include "model/RunValues.h"
#include "model/Selection.h"
#include "model/WebAddress.h"
#include "model/WorkTrees.h"
#include "platform/AppWindow.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/LogFiles.h"
#include "platform/Messages.h"
#include "platform/TextConv.h"
#include "platform/TextUtil.h"
#include "wizard/SelDir.h"
#include "wizard/WizardChecks.h"
#include "wizard/WizardIds.h"

namespace kor {

namespace {

constexpr UINT kInstallFinishedMessage = WM_APP + 0x31;
constexpr char kDefaultCompanyName[] = "© Korvelane Software";
constexpr char kDefaultUrl[] = "URL:  www.korvelane.example";

// Notebook pages and the controls each one shows.
enum TNotebookPage { pgFirst, pgLicense, pgTypeInst, pgSelComp, pgProgGrp, pgAction, pgLast, kPageCount };
const std::array<std::vector<int>, kPageCount> kPageControls = {{
    {IDC_LABEL1, IDC_LABEL2, IDC_LABEL3},
    {IDC_LICENSEMEMO},
    {IDC_TYPEINSTRADIOGROUP, IDC_TYPEFULL, IDC_TYPECUSTOM, IDC_CHECKBOX1, IDC_GROUPBOX1, IDC_MEMO1, IDC_EDITSELDIR,
     IDC_BTNSELDIR},
    {IDC_LABEL5, IDC_COMPONENTTREE, IDC_LABEL4, IDC_LABEL14, IDC_LABEL13, IDC_LABEL15, IDC_GROUPBOX2, IDC_DESCRMEMO},
    {IDC_LABEL6, IDC_EDFOLDER, IDC_LABEL7, IDC_FOLDERSLISTBOX},
    {IDC_UNINSTALLLABEL, IDC_ACTRADIOGROUP, IDC_ACTADDDEL, IDC_ACTUNINSTALL},
    {IDC_LABEL8, IDC_LASTMEMO},
}};

TNotebookPage NotebookPageOf(int pageId) {
    switch (pageId) {
    case 1: return pgFirst;
    case 2: return pgLicense;
    case 3: return pgTypeInst;
    case 4:
    case 7: return pgSelComp;
    case 5: return pgProgGrp;
    case 6: return pgAction;
    default: return pgLast;
    }
}

const std::string kLabel1Russian = "Вас приветствует программа\r\n      установки  системы  ";
const std::string kLabel1English = "You are welcomed with a program\r\nof installation of system";

std::string Name() { return AnsiToUtf8(SystemName); }
bool English() { return CurrentLanguage == 1; }
const std::string& Pick(const std::string& russian, const std::string& english) {
    return English() ? english : russian;
}

void NoSpaceMessage() {
    ShowBilingualMessage("Недостаточно места на диске", "There is not enough place on the disk", MessageCaption,
                         kMbTaskModal | kMbIconError);
}

// The licence is written in the Cyrillic code page whatever the system's code page is (it is
// shown in a Cyrillic font); the memo wants CR LF line ends.
std::wstring LicenceText(const std::string& text) {
    // A licence that begins with the UTF-8 byte order mark is UTF-8 (one file can then hold
    // its Russian and English texts for any code page); any other is Windows-1251.
    constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    const bool utf8 = text.starts_with(kUtf8Mark);
    const std::string bytes = utf8 ? text.substr(kUtf8Mark.size()) : text;
    std::string crlf;
    crlf.reserve(bytes.size() + bytes.size() / 32);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) crlf += '\r';
        crlf += bytes[i];
    }
    if (crlf.empty()) return {};
    const UINT codePage = utf8 ? CP_UTF8 : 1251;
    int n = MultiByteToWideChar(codePage, 0, crlf.data(), static_cast<int>(crlf.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, crlf.data(), static_cast<int>(crlf.size()), wide.data(), n);
    return wide;
}

TGdiObject FontLike(HWND window, int points, int weight, bool italic, const wchar_t* face = nullptr,
                    BYTE charset = DEFAULT_CHARSET) {
    LOGFONTW font{};
    if (HFONT base = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)))
        GetObjectW(base, sizeof font, &font);
    HDC screen = GetDC(nullptr);
    font.lfHeight = -MulDiv(points, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    font.lfWidth = 0;
    font.lfWeight = weight;
    font.lfItalic = italic ? TRUE : FALSE;
    if (face) {
        lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
        font.lfCharSet = charset;
    }
    return TGdiObject(CreateFontIndirectW(&font));
}

}  // namespace

void EngineMissingStarter(TInstallChoices& choices, std::function<void()> finished) {
    Log(" installation engine is not available");
    choices.Succeeded = false;
    finished();
}

TfmInstDlg::TfmInstDlg(TWizardServices services) : services_(std::move(services)) {
    if (!services_.StartInstall) services_.StartInstall = EngineMissingStarter;
    if (!services_.SelectDirectory) services_.SelectDirectory = [](std::string& dir) { return SelectDirectory(dir); };
    if (!services_.OpenUrl)
        services_.OpenUrl = [](const std::string& url) {
            ShellExecuteW(ApplicationWindow(), L"open", Utf8ToWide(url).c_str(), nullptr, nullptr, SW_HIDE);
        };
    if (!services_.FreeSpace) services_.FreeSpace = FreeSpaceK;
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
    SendMessageW(dialog, DM_SETDEFID, IDC_BTNNEXT, 0);
    view_ = std::make_unique<TComponentTreeView>(Item(IDC_COMPONENTTREE), [this] { ShowRequired(); });

    OnClick(IDC_BTNNEXT, [this] { BtnNextClick(); });
    OnClick(IDC_BTNPREV, [this] { BtnPrevClick(); });
    OnClick(IDC_BTNEXIT, [this] { BtnExitClick(); });
    OnClick(IDC_BTNSELDIR, [this] { BtnSelDirClick(); });
    OnClick(IDC_TYPEFULL, [this] { fullInstall_ = true; });
    OnClick(IDC_TYPECUSTOM, [this] { fullInstall_ = false; });
    OnClick(IDC_ACTADDDEL, [this] { choices_.ActionMode = amAddRemove; });
    OnClick(IDC_ACTUNINSTALL, [this] { choices_.ActionMode = amUninstall; });
    OnCommand(IDC_LABEL12, STN_CLICKED, [this] { Label12Click(); });
    OnCommand(IDC_EDITSELDIR, EN_KILLFOCUS, [this] { EditSelDirExit(); });
    OnCommand(IDC_FOLDERSLISTBOX, LBN_SELCHANGE, [this] { FoldersListBoxClick(); });
    OnCommand(IDC_EDFOLDER, EN_CHANGE, [this] { EdFolderChange(); });
    OnCommand(IDCANCEL, BN_CLICKED, [] {});  // Escape does not leave the wizard
    OnNotify(IDC_COMPONENTTREE, TVN_GETDISPINFOW, [this](NMHDR* header) { return view_->GetDispInfo(header); });
    OnNotify(IDC_COMPONENTTREE, TVN_SELCHANGEDW, [this](NMHDR* header) {
        auto* change = reinterpret_cast<NMTREEVIEWW*>(header);
        TSysNode* node = reinterpret_cast<TSysNode*>(change->itemNew.lParam);
        SetItemText(IDC_DESCRMEMO, node ? AnsiToUtf8(node->Info.FullName) : std::string());
        SendDlgItemMessageW(Handle(), IDC_DESCRMEMO, EM_SETSEL, 0, 1);
        SendDlgItemMessageW(Handle(), IDC_DESCRMEMO, EM_SCROLLCARET, 0, 0);
        return LRESULT(0);
    });
    OnMessage(WM_CLOSE, [this](WPARAM, LPARAM) {
        if (CloseQuery()) Close();
        return LRESULT(0);
    });
    OnMessage(WM_DRAWITEM,
              [this](WPARAM, LPARAM lParam) { return DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam)); });
    OnMessage(WM_SETCURSOR, [this](WPARAM wParam, LPARAM) -> LRESULT {
        if (reinterpret_cast<HWND>(wParam) != Item(IDC_LABEL12) || !urlVisible_) return FALSE;
        SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)));
        return TRUE;
    });
    OnMessage(kInstallFinishedMessage, [this](WPARAM, LPARAM) {
        InstallFinished();
        return LRESULT(0);
    });

    welcomeFont_ = FontLike(dialog, 10, FW_NORMAL, false);
    boldFont_ = FontLike(dialog, 8, FW_BOLD, false);
    licenceFont_ = FontLike(dialog, 8, FW_NORMAL, false, L"Arial", RUSSIAN_CHARSET);
    SendDlgItemMessageW(dialog, IDC_LABEL1, WM_SETFONT, reinterpret_cast<WPARAM>(welcomeFont_.Get()), FALSE);
    SendDlgItemMessageW(dialog, IDC_LABEL2, WM_SETFONT, reinterpret_cast<WPARAM>(boldFont_.Get()), FALSE);
    SendDlgItemMessageW(dialog, IDC_LICENSEMEMO, WM_SETFONT, reinterpret_cast<WPARAM>(licenceFont_.Get()), FALSE);
    SendDlgItemMessageW(dialog, IDC_EDITSELDIR, EM_LIMITTEXT, MAX_PATH, 0);
    CheckRadioButton(dialog, IDC_TYPEFULL, IDC_TYPECUSTOM, IDC_TYPEFULL);
    CheckRadioButton(dialog, IDC_ACTADDDEL, IDC_ACTUNINSTALL, IDC_ACTADDDEL);
    CheckDlgButton(dialog, IDC_CHECKBOX1, BST_CHECKED);
    SetItemText(IDC_MEMO1,
                "Программа установки произведет \r\nкопирование файлов \r\nсистемы в указанный ниже каталог.");

    // 1. The built-in picture and the maker's texts.
    LoadLogo(static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), L"LEFTLOGO", IMAGE_BITMAP, 0, 0, 0)));
    urlText_ = kDefaultUrl;
    companyText_ = kDefaultCompanyName;
    onlyNewDir_ = false;
    // 2.
    if (English()) ApplyEnglishTexts();
    // 3.
    fullItemText_ = ItemText(IDC_TYPEFULL);
    Log(" creation of a dialog window of installation");
    choices_.InstallDir.clear();
    choices_.InstallTree.DeleteChildren();
    choices_.RemoveTree.DeleteChildren();
    // 4.
    ReadParams();
    // 5.
    if (choices_.InstallDir.empty()) choices_.InstallDir = kDefaultInstallDir;
    if (choices_.ProgramGroup.empty()) choices_.ProgramGroup = kDefaultProgramGroup;
    fullInstall_ = true;
    choices_.ActionMode = amInstall;
    ShowWindow(Item(IDC_BTNPREV), SW_HIDE);
    // 6.
    GoToPage(ContinueMode ? 9 : 1);
}

void TfmInstDlg::ApplyEnglishTexts() {
    SetItemText(IDC_BTNPREV, "Back");
    SetItemText(IDC_BTNNEXT, "Next");
    SetItemText(IDC_BTNEXIT, "Exit");
    SetItemText(IDC_LABEL1, kLabel1English);
    SetItemText(IDC_LABEL2, "WARNING!");
    SetItemText(IDC_LABEL3,
                "This program is protected by copyright law and international treaties. Unauthorised reproduction or "
                "distribution of this program, or of any part of it, may result in civil and criminal penalties.");
    SetItemText(IDC_TYPEINSTRADIOGROUP, "Type of installation");
    SetItemText(IDC_TYPEFULL, "Full");
    SetItemText(IDC_TYPECUSTOM, "Custom");
    CheckRadioButton(Handle(), IDC_TYPEFULL, IDC_TYPECUSTOM, IDC_TYPEFULL);
    SetItemText(IDC_CHECKBOX1, "Installation by default");
    SetItemText(IDC_GROUPBOX1, "Directory");
    SetItemText(IDC_MEMO1, "The setup will make copying files of the system to the directory below");
    SetItemText(IDC_BTNSELDIR, "Browse");
    SetItemText(IDC_LABEL5, "Select subsystems for installation");
    SetItemText(IDC_GROUPBOX2, "The description of a subsystem");
    SetItemText(IDC_LABEL6, "Program folder");
    SetItemText(IDC_LABEL7, "Exists folders:");
    SetItemText(IDC_ACTADDDEL, "Add/Delete subsystems");
    SetItemText(IDC_ACTUNINSTALL, "Uninstall system");
    CheckRadioButton(Handle(), IDC_ACTADDDEL, IDC_ACTUNINSTALL, IDC_ACTADDDEL);
    SetItemText(IDC_LABEL4, "Free on disk:");
    SetItemText(IDC_LABEL13, "Required:");
    SetItemText(IDC_UNINSTALLLABEL, "System will be uninstalled");
}

void TfmInstDlg::ReadParams() {
    const TIDFSection* params = SetupDescription ? SetupDescription->SectionByName("Params") : nullptr;
    if (!params) return;
    auto read = [&](std::string_view key) -> std::optional<std::string> {
        if (const TIDFParam* param = params->ParamByName(key)) return param->AsString();
        return std::nullopt;
    };
    Log(" reading of the name of the system");
    if (auto name = read("System name")) SystemName = *name;
    Log(" system name is " + SystemName);
    Log(" reading of path of installation");
    if (auto path = read("System path")) choices_.InstallDir = WithoutTrailingBackslash(*path);
    if (auto group = read("Program Group")) choices_.ProgramGroup = WithoutTrailingBackslash(*group);
    Log(" install path is " + choices_.InstallDir);
    if (auto url = read("Company URL")) {
        std::string text = WithoutTrailingBackslash(*url);
        urlText_ = text.empty() ? text : "URL:  " + AnsiToUtf8(text);
    }
    if (auto company = read("Company Name")) companyText_ = AnsiToUtf8(WithoutTrailingBackslash(*company));
    try {
        if (auto logo = read("Logo file")) {
            const std::string file = ExecutableDir() + *logo;
            if (FileExists(file)) {
                LoadLogo(static_cast<HBITMAP>(LoadImageA(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)));
                companyVisible_ = !companyText_.empty();
                urlVisible_ = !urlText_.empty();
            }
        }
        if (auto type = read("Install type")) InstallTypeCheck = TrimControl(WithoutTrailingBackslash(*type)) != "0";
    } catch (...) {
        // A logo that cannot be read leaves the built-in picture.
    }
    if (auto only = read("OnlyNewDir")) onlyNewDir_ = TrimControl(WithoutTrailingBackslash(*only)) == "1";
    if (InstallTypeCheck) {
        if (auto type = read("SetupType")) {
            try {
                SetupType = StrToInt(TrimControl(WithoutTrailingBackslash(*type)));
            } catch (const EConvertError&) {
                // A value that is not a number leaves the setting as it was.
            }
        }
    }
}

void TfmInstDlg::LoadLogo(HBITMAP bitmap) {
    if (bitmap) logo_.Reset(bitmap);
}

void TfmInstDlg::ShowWizard() {
    if (!Exists()) return;
    ShowWindow(Handle(), SW_SHOW);
    SetForegroundWindow(Handle());
    SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(IDC_BTNNEXT)), TRUE);
}

// --- Pages ---

void TfmInstDlg::GoToPage(int page) {
    pageId_ = page;
    UpdatePageTexts();
    if (page == 9) {
        StartInstallThread();
        return;
    }
    ShowNotebookPage(page);
}

void TfmInstDlg::SetNextText(const std::string& russian, const std::string& english) {
    SetItemText(IDC_BTNNEXT, Pick(russian, english));
}

void TfmInstDlg::SetCaption(const std::string& russian, const std::string& english) { SetText(Pick(russian, english)); }

void TfmInstDlg::UpdatePageTexts() {
    const std::string name = Name();
    switch (pageId_) {
    case 1:
        SetCaption("Установка системы " + name, "Installation of system " + name);
        SetItemText(IDC_LABEL1, Pick(kLabel1Russian, kLabel1English) + "\r\n" + name + " !");
        break;
    case 2:
        SetCaption("Лицензионное соглашение", "The license agreement");
        ShowWindow(Item(IDC_BTNPREV), SW_HIDE);
        if (LoadLicence()) SetNextText("Согласен", "I Agree");
        break;
    case 3:
        SetCaption("Выбор типа установки", "Select install type");
        SetNextText("Далее >", "Next >");
        SetItemText(IDC_EDITSELDIR, AnsiToUtf8(choices_.InstallDir));
        ShowWindow(Item(IDC_BTNPREV), SW_SHOW);
        break;
    case 4:
        SetCaption("Выбор устанавливаемых подсистем", "Select of installed subsystems");
        SetNextText("Далее >", "Next >");
        break;
    case 5:
        SetCaption("Выбор программной группы", "Select program group");
        SetNextText("Далее >", "Next >");
        SetItemText(IDC_EDFOLDER, AnsiToUtf8(choices_.ProgramGroup));
        if (SendDlgItemMessageW(Handle(), IDC_FOLDERSLISTBOX, LB_GETCOUNT, 0, 0) <= 0) FillProgramFolders();
        break;
    case 6:
        SetCaption("Выбор действия", "Select process");
        ShowWindow(Item(IDC_BTNPREV), SW_HIDE);
        uninstallOnly_ = SetupType == 1 && UninstallRequested;
        choices_.ActionMode = uninstallOnly_ ? amUninstall : amAddRemove;
        if (!uninstallOnly_) CheckRadioButton(Handle(), IDC_ACTADDDEL, IDC_ACTUNINSTALL, IDC_ACTADDDEL);
        break;
    case 7:
        SetCaption("Выбор добавляемых/удаляемых подсистем", "Select of add/delete subsystems");
        SetNextText("Далее >", "Next >");
        ShowWindow(Item(IDC_BTNPREV), SW_SHOW);
        break;
    case 8:
        PREPAREINSTALL();
        if (choices_.ActionMode == amInstall) {
            SetCaption("Установка системы " + name, "Installation of " + name);
            SetItemText(IDC_LABEL8,
                        Pick("Программа инсталляции системы\r\n" + name + "\r\nготова к копированию файлов.",
                             "The installation routine of\r\n" + name + "\r\nsystem is ready to copying files."));
            SetNextText("Установить", "Install");
        } else {
            // A blank between the words and the name: run together they read as one garbled word.
            SetCaption("Добавление / удаление подсистем " + name, "Add/Delete of " + name);
            SetItemText(
                IDC_LABEL8,
                Pick("Программа инсталляции системы\r\n" + name + "\r\nготова к добавлению/удалению подсистем.",
                     "The installation routine of\r\n" + name + "\r\nsystem is ready to add/delete subsystems."));
            SetNextText("Выполнить", "Add/Del");
        }
        break;
    default: break;
    }
}

void TfmInstDlg::ShowNotebookPage(int page) {
    const TNotebookPage shown = NotebookPageOf(page);
    HWND focus = GetFocus();
    bool focusHidden = focus == nullptr || !IsChild(Handle(), focus);
    for (int p = 0; p < kPageCount; ++p) {
        if (p == shown) continue;
        for (int id : kPageControls[p]) {
            if (Item(id) == focus) focusHidden = true;
            ShowWindow(Item(id), SW_HIDE);
        }
    }
    for (int id : kPageControls[shown]) {
        bool visible = true;
        if (id == IDC_UNINSTALLLABEL) visible = uninstallOnly_;
        if (id == IDC_ACTRADIOGROUP || id == IDC_ACTADDDEL || id == IDC_ACTUNINSTALL) visible = !uninstallOnly_;
        ShowWindow(Item(id), visible ? SW_SHOW : SW_HIDE);
    }
    if (focus && !IsWindowVisible(focus)) focusHidden = true;
    // A keyboard user goes on with Enter: the focus leaves controls that are no longer shown.
    if (focusHidden && IsWindowVisible(Handle()))
        SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(IDC_BTNNEXT)), TRUE);
    SendMessageW(Handle(), DM_SETDEFID, IDC_BTNNEXT, 0);
}

// --- Next ---

void TfmInstDlg::BtnNextClick() {
    switch (pageId_) {
    case 1: NextFromWelcome(); break;
    case 2: NextFromLicence(); break;
    case 3: NextFromType(); break;
    case 4: NextFromSelection(); break;
    case 5: NextFromGroup(); break;
    case 6: NextFromAction(); break;
    case 7: NextFromAddRemove(); break;
    case 8: NextFromSummary(); break;
    default: break;
    }
}

void TfmInstDlg::NextFromWelcome() {
    const std::string current = CurrentDirectory();
    const bool onLetterDrive = current.size() >= 2 && current[1] == ':' &&
                               ((current[0] >= 'A' && current[0] <= 'Z') || (current[0] >= 'a' && current[0] <= 'z'));
    if (!onLetterDrive) {
        ShowBilingualMessage("Сетевой диск должен быть подключен. Инсталляция будет прервана",
                             "Network disk must be mapped. Installation failed", MessageCaption,
                             kMbTaskModal | kMbIconError);
        Close();
        return;
    }
    installedK_ = 0;
    if (InstallTypeCheck && ReadRegistrySettings(choices_.InstallDir, choices_.ProgramGroup)) {
        Log(" " + SystemName + " was installed");
        if (SetupType == 1 && !UninstallRequested) {
            GoToPage(2);
            Log("  Install new system " + SystemName);
        } else {
            choices_.ActionMode = UninstallRequested ? amUninstall : amAddRemove;
            GoToPage(6);
        }
        return;
    }
    Log(" " + SystemName + " was not installed");
    GoToPage(2);
}

void TfmInstDlg::NextFromLicence() {
    if (!descriptionTree_.LoadFromIDF(SetupDescription.get())) return;
    MarkAll(descriptionTree_);
    archiveSizes_ = std::make_unique<TArchiveSize>();
    ComputeArchiveSizes(descriptionTree_, *archiveSizes_);
    const std::int64_t megabytes = RoundHalfToEven(RequiredKValue(), 1024);
    SetItemText(IDC_TYPEFULL, fullItemText_ + " (" + std::to_string(megabytes) + "M)");
    GoToPage(3);
}

bool TfmInstDlg::TakeEditSelDir() {
    std::string text = Utf8ToAnsi(ItemText(IDC_EDITSELDIR));
    if (text.empty()) {
        RouteMessage({"Не указан каталог!", "", kMbOk | kMbIconError | kMbTaskModal});
        SetFocus(Item(IDC_EDITSELDIR));
        return false;
    }
    choices_.InstallDir = WithoutTrailingBackslash(text);
    return true;
}

void TfmInstDlg::EditSelDirExit() {
    if (checkingEditSelDir_ || pageId_ != 3 || !IsWindowVisible(Handle())) return;
    checkingEditSelDir_ = true;
    try {
        TakeEditSelDir();
    } catch (...) {
        checkingEditSelDir_ = false;
        throw;
    }
    checkingEditSelDir_ = false;
}

void TfmInstDlg::NextFromType() {
    Log(" process is INSTALL");
    // Enter presses Next without the edit losing the focus: what it holds counts all the same.
    checkingEditSelDir_ = true;
    bool taken = false;
    try {
        taken = TakeEditSelDir();
    } catch (...) {
        checkingEditSelDir_ = false;
        throw;
    }
    checkingEditSelDir_ = false;
    if (!taken) return;
    const std::string& dir = choices_.InstallDir;
    if (!IsRootedDirectory(dir)) {
        const std::string name = AnsiToUtf8(dir);
        ShowBilingualMessage(
            "Директория " + name +
                " должна начинаться с буквы диска (например, C:\\) или с \\\\. Выберите другую директорию",
            "Folder " + name + " must begin with a drive letter (for example C:\\) or with \\\\. Choose any folder",
            MessageCaption, kMbTaskModal | kMbIconExclamation);
        SetFocus(Item(IDC_EDITSELDIR));
        return;
    }
    if (!CheckInstallDir(dir, onlyNewDir_)) return;
    // A full installation is the whole description, whatever was ticked on a visit to the
    // selection page before.
    if (fullInstall_) MarkAll(descriptionTree_);
    if (fullInstall_ && FreeSpaceOfInstallDrive() <= RequiredKValue()) {
        NoSpaceMessage();
        return;
    }
    if (IsDlgButtonChecked(Handle(), IDC_CHECKBOX1) == BST_CHECKED) {
        choices_.InstallLevel = 1;
        Log(" level of installation by default");
    } else {
        choices_.InstallLevel = 2;
        Log(" level of installation by detail");
    }
    if (fullInstall_) {
        Log(" the type of installation - full");
        BuildInstallTrees(descriptionTree_, choices_.InstallTree, choices_.RemoveTree);
        GoToPage(5);
        return;
    }
    Log(" the type of installation - custom");
    view_->Clear();
    FillTreeView(descriptionTree_, *view_);
    view_->ExpandAll();
    ShowRequired();
    ShowFree();
    GoToPage(4);
}

void TfmInstDlg::NextFromSelection() {
    if (FreeSpaceOfInstallDrive() <= RequiredKValue()) {
        NoSpaceMessage();
        return;
    }
    BuildInstallTrees(descriptionTree_, choices_.InstallTree, choices_.RemoveTree);
    Log(" the install tree of subsystems was created");
    GoToPage(5);
}

void TfmInstDlg::NextFromGroup() {
    EdFolderChange();  // what the edit shows is the group, however it got there
    const std::string& group = choices_.ProgramGroup;
    const std::string name = AnsiToUtf8(group);
    if (!IsAcceptableGroupName(group)) {
        ShowBilingualMessage("Недопустимое имя программной группы \"" + name + "\". Выберите другое имя",
                             "The program group name \"" + name + "\" is not allowed. Choose another name",
                             MessageCaption, kMbTaskModal | kMbIconExclamation);
        SetFocus(Item(IDC_EDFOLDER));
        return;
    }
    HWND list = Item(IDC_FOLDERSLISTBOX);
    const std::wstring wanted = Utf8ToWide(name);
    const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        std::wstring item(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
        item.resize(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item.data()))));
        if (lstrcmpiW(item.c_str(), wanted.c_str()) != 0) continue;
        if (ShowBilingualMessage("Программная группа " + name + " уже существует и будет изменена. Продолжить?",
                                 "Program group " + name + " already exists and will be changed. Continue?",
                                 MessageCaption, kMbYesNo | kMbIconExclamation) == kIdNo)
            return;
        break;
    }
    Log(" program group is " + group);
    GoToPage(8);
}

void TfmInstDlg::NextFromAction() {
    view_->Clear();
    bool loaded = false;
    try {
        loaded = descriptionTree_.LoadFromIDF(SetupDescription.get());
    } catch (...) {
        // The wizard goes on with an empty tree; the user still learns why.
        descriptionTree_.DeleteChildren();
        HandleApplicationError(std::current_exception());
    }
    if (loaded) {
        ShowInstalledSet(descriptionTree_, *view_, ReadInstalledList());
        view_->ExpandAll();
    }
    if (choices_.ActionMode == amAddRemove) {
        Log(" the process is INSTALL\\UNINSTALL");
        backupTree_ = std::make_unique<TSysTree>();
        KeepInstalledSet(descriptionTree_, choices_.RemoveTree, *backupTree_);
        archiveSizes_ = std::make_unique<TArchiveSize>();
        ComputeArchiveSizes(descriptionTree_, *archiveSizes_);
        installedK_ = 0;  // the requirement of the installed set itself, with nothing subtracted
        installedK_ = RequiredKValue();
        SetItemText(IDC_LABEL15, "0 K");
        ShowFree();
        GoToPage(7);
        return;
    }
    Log(" process is UNINSTALL");
    BuildUninstallTree(descriptionTree_, choices_.RemoveTree);
    Log(" the uninstall tree of subsystems was created");
    GoToPage(9);
}

void TfmInstDlg::NextFromAddRemove() {
    choices_.InstallLevel = 2;
    BuildAddRemoveTrees(descriptionTree_, choices_.InstallTree, choices_.RemoveTree);
    Log(" trees of subsystems are created");
    GoToPage(8);
}

void TfmInstDlg::NextFromSummary() {
    archiveSizes_.reset();
    if (choices_.ActionMode == amAddRemove) backupTree_.reset();
    if (choices_.ActionMode == amInstall) UnmarkAll(choices_.InstallTree);
    GoToPage(9);
}

// --- Back ---

void TfmInstDlg::BtnPrevClick() {
    switch (pageId_) {
    case 3:
        archiveSizes_.reset();
        GoToPage(2);
        break;
    case 4:
        view_->Clear();
        GoToPage(3);
        break;
    case 5:
        if (choices_.ActionMode != amInstall) break;
        choices_.InstallTree.DeleteChildren();
        choices_.RemoveTree.DeleteChildren();
        GoToPage(fullInstall_ ? 3 : 4);
        break;
    case 7:
        choices_.RemoveTree.DeleteChildren();
        view_->Clear();
        archiveSizes_.reset();
        GoToPage(6);
        break;
    case 8:
        if (choices_.ActionMode == amAddRemove) {
            choices_.InstallTree.DeleteChildren();
            if (backupTree_) RestoreInstalledSet(*backupTree_, choices_.RemoveTree);
            GoToPage(7);
        } else if (choices_.ActionMode == amInstall) {
            GoToPage(5);
        }
        break;
    default: break;
    }
}

// --- Sizes ---

std::int64_t TfmInstDlg::RequiredKValue() const {
    if (!archiveSizes_) return 0;
    return std::max<std::int64_t>(0, RequiredSpace(descriptionTree_, *archiveSizes_) - installedK_);
}

std::string TfmInstDlg::RequiredK() const { return std::to_string(RequiredKValue()); }

std::int64_t TfmInstDlg::FreeSpaceOfInstallDrive() const { return services_.FreeSpace(DriveOf(choices_.InstallDir)); }

void TfmInstDlg::ShowRequired() { SetItemText(IDC_LABEL15, RequiredK() + " K"); }

void TfmInstDlg::ShowFree() { SetItemText(IDC_LABEL14, std::to_string(FreeSpaceOfInstallDrive()) + " K"); }

// --- Other handlers ---

void TfmInstDlg::BtnExitClick() {
    Log(" the process is aborted by user");
    Close();
}

void TfmInstDlg::BtnSelDirClick() {
    Log(" IN procedure BTNSELDIRCLICK");
    const std::string saved = CurrentDirectory();
    std::string dir = Utf8ToAnsi(ItemText(IDC_EDITSELDIR));
    bool chosen = false;
    try {
        chosen = services_.SelectDirectory(dir);
    } catch (...) {
        SetCurrentDirectoryA(saved.c_str());
        throw;
    }
    if (chosen) {
        SetItemText(IDC_EDITSELDIR, AnsiToUtf8(dir));
        choices_.InstallDir = WithoutTrailingBackslash(dir);
        Log(" install path is " + choices_.InstallDir);
        Log(" OUT procedure BTNSELDIRCLICK");
    }
    SetCurrentDirectoryA(saved.c_str());
}

void TfmInstDlg::Label12Click() {
    std::string text = urlText_;
    if (text.empty() || !urlVisible_) return;
    if (UpperAscii(text.substr(0, 4)) == "URL:") text = std::string(TrimControl(text.substr(4)));
    // Scheme name, colon, two slashes.
    const std::size_t colon = text.find("://");
    bool hasScheme = colon != std::string::npos && colon > 0;
    for (std::size_t i = 0; hasScheme && i < colon; ++i) {
        char c = text[i];
        hasScheme = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    }
    // A mail address carries no slashes after its scheme.
    if (!hasScheme && !IsOpenableWebAddress(text)) text = "http://" + text;
    // The shell would start a program or open a share just as readily, with our rights.
    if (!IsOpenableWebAddress(text)) {
        Log(" web address not opened (only http, https and mailto are): " + text);
        return;
    }
    services_.OpenUrl(text);
}

void TfmInstDlg::FoldersListBoxClick() {
    HWND list = Item(IDC_FOLDERSLISTBOX);
    const LRESULT index = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (index == LB_ERR) return;
    std::wstring item(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, index, 0)) + 1, L'\0');
    item.resize(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(item.data()))));
    SetItemText(IDC_EDFOLDER, WideToUtf8(item));
}

void TfmInstDlg::EdFolderChange() {
    std::string text = Utf8ToAnsi(ItemText(IDC_EDFOLDER));
    choices_.ProgramGroup = text.empty() ? std::string(kDefaultProgramGroup) : text;
}

bool TfmInstDlg::LoadLicence() {
    if (!FileExists(LicenceFileName)) return false;
    try {
        SetWindowTextW(Item(IDC_LICENSEMEMO), LicenceText(ReadWholeFile(LicenceFileName)).c_str());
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
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    for (const std::string& name : names)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf8ToWide(AnsiToUtf8(name)).c_str()));
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void TfmInstDlg::PREPAREINSTALL() {
    Log(" IN procedure PREPAREINSTALL");
    std::vector<std::string> lines;  // UTF-8, one per memo line
    auto addNames = [&](const TSysTree& tree) {
        std::vector<std::string> names;
        ListUnmarkedNames(tree, names);
        for (const std::string& name : names) lines.push_back(AnsiToUtf8(name));
    };
    if (choices_.ActionMode == amAddRemove) {
        if (choices_.InstallTree.ChildCount() > 0) {
            lines.emplace_back();
            lines.push_back(Pick("Добавляемые подсистемы:", "Added subsystems:"));
            addNames(choices_.InstallTree);
        }
        if (choices_.RemoveTree.ChildCount() > 0) {
            lines.emplace_back();
            lines.push_back(Pick("Удаляемые подсистемы:", "Deleted subsystems:"));
            addNames(choices_.RemoveTree);
        }
    } else if (choices_.ActionMode == amInstall) {
        lines.push_back(Pick("Тип установки:", "Installation type:"));
        lines.push_back(fullInstall_ ? Pick("   полная", "   full") : Pick("   выборочная", "   custom"));
        lines.emplace_back();
        lines.push_back(Pick("Выбранные подсистемы:", "Selected subsystems:"));
        addNames(choices_.InstallTree);
        lines.emplace_back();
        lines.push_back(Pick("Каталог:", "Directory:"));
        lines.push_back("   " + AnsiToUtf8(choices_.InstallDir));
    }
    std::string memo;
    for (std::size_t i = 0; i < lines.size(); ++i) memo += (i ? "\r\n" : "") + lines[i];
    SetItemText(IDC_LASTMEMO, memo);
    Log("");
    Log(" list of subsystems:");
    for (std::size_t i = 1; i < lines.size(); ++i) Log("     " + Utf8ToAnsi(lines[i]));
    Log("");
    Log(" OUT procedure PREPAREINSTALL");
}

// --- The installation thread ---

void TfmInstDlg::StartInstallThread() {
    ShowWindow(Handle(), SW_HIDE);
    Log(" creation if install thread");
    HWND window = Handle();
    installing_ = true;
    try {
        // The thread may end on its own thread: the end notification is posted to the UI thread.
        services_.StartInstall(choices_, [window] { PostMessageW(window, kInstallFinishedMessage, 0, 0); });
    } catch (...) {
        installing_ = false;
        throw;
    }
}

void TfmInstDlg::InstallFinished() {
    installing_ = false;
    Log(" close application");
    ShowFinalMessage();
    Close();
}

void TfmInstDlg::ShowFinalMessage() {
    Log(" show final message");
    if (RestartRequested) return;
    struct TTexts {
        const char *OkRu, *OkEn, *FailRu, *FailEn;
    };
    static const TTexts kTexts[] = {
        {"Инсталляция завершена", "Installation is completed", "Установка была прервана",
         "Installation was interrupted"},
        {"Добавление/удаление подсистем завершено", "Add/Delete subsystems is completed",
         "Добавление/удаление подсистем не завершено полностью", "Add/Delete subsystems was not completed"},
        // The English texts of an uninstallation say what the Russian ones say, not "Installation".
        {"Деинсталляция завершена", "Uninstallation is completed", "Деинсталляция не завершена",
         "Uninstallation was interrupted"},
    };
    const int mode = choices_.ActionMode >= 0 && choices_.ActionMode <= 2 ? choices_.ActionMode : 0;
    const TTexts& t = kTexts[mode];
    if (choices_.Succeeded)
        ShowBilingualMessage(t.OkRu, t.OkEn, MessageCaption, kMbSystemModal);
    else
        ShowBilingualMessage(t.FailRu, t.FailEn, MessageCaption, kMbSystemModal | kMbIconError);
}

bool TfmInstDlg::CloseQuery() {
    if (!installing_) return true;
    Log(" close request while the install thread runs");
    if (services_.AskToCancel) services_.AskToCancel();
    return false;
}

void TfmInstDlg::Close() {
    if (closed_) return;
    closed_ = true;
    Log(" closing if dialog window of installation");
    if (Exists()) ShowWindow(Handle(), SW_HIDE);
    if (OnClosed) OnClosed();
}

// --- The left panel ---

LRESULT TfmInstDlg::DrawItem(DRAWITEMSTRUCT* draw) {
    if (draw->CtlID == IDC_IMGPANEL) {
        PaintPanel(draw->hDC, {0, 0});
        return TRUE;
    }
    if (draw->CtlID == IDC_LABEL12) {
        // The address label lies over the panel: it shows the panel's own picture of that place.
        RECT label, panel;
        GetWindowRect(draw->hwndItem, &label);
        GetClientRect(Item(IDC_IMGPANEL), &panel);
        POINT corner{0, 0};
        ClientToScreen(Item(IDC_IMGPANEL), &corner);
        PaintPanel(draw->hDC, {corner.x - label.left, corner.y - label.top});
        return TRUE;
    }
    return FALSE;
}

void TfmInstDlg::PaintPanel(HDC dc, POINT origin) {
    HWND panel = Item(IDC_IMGPANEL);
    RECT area;
    GetClientRect(panel, &area);
    OffsetRect(&area, origin.x, origin.y);
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    if (logo_) {
        BITMAP info{};
        GetObjectW(logo_.Get(), sizeof info, &info);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, logo_.Get());
        SetStretchBltMode(dc, HALFTONE);
        StretchBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, memory, 0, 0, info.bmWidth,
                   info.bmHeight, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    // The address label's place, in panel coordinates.
    RECT url;
    GetWindowRect(Item(IDC_LABEL12), &url);
    MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&url), 2);
    OffsetRect(&url, origin.x, origin.y);
    SetBkMode(dc, TRANSPARENT);
    // 10 pt as a rule; a longer text steps down to 7 pt rather than being cut off.
    auto fittingFont = [&](const std::wstring& text, LONG width, int lines) {
        for (int points = 10;; --points) {
            TGdiObject font = FontLike(Handle(), points, FW_NORMAL, false);
            HGDIOBJ old = SelectObject(dc, font.Get());
            RECT measure{0, 0, width, 0};
            DrawTextW(dc, text.c_str(), -1, &measure, DT_CALCRECT | (lines > 1 ? DT_WORDBREAK : DT_SINGLELINE));
            TEXTMETRICW metrics{};
            GetTextMetricsW(dc, &metrics);
            SelectObject(dc, old);
            if (points == 7 || (measure.right <= width && measure.bottom <= lines * metrics.tmHeight)) return font;
        }
    };
    auto shadowed = [&](const std::wstring& text, RECT box, UINT format) {
        RECT shadow = box;
        OffsetRect(&shadow, 1, 1);
        SetTextColor(dc, RGB(255, 255, 255));
        DrawTextW(dc, text.c_str(), -1, &shadow, format);
        SetTextColor(dc, RGB(0, 0, 255));
        DrawTextW(dc, text.c_str(), -1, &box, format);
    };
    if (urlVisible_ && !urlText_.empty()) {
        std::wstring text = Utf8ToWide(urlText_);
        TGdiObject font = fittingFont(text, url.right - url.left - 2, 1);
        HGDIOBJ old = SelectObject(dc, font.Get());
        shadowed(text, url, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        SelectObject(dc, old);
    }
    if (companyVisible_ && !companyText_.empty()) {
        // At most two lines, ending just above the address.
        std::wstring text = Utf8ToWide(companyText_);
        const LONG width = area.right - area.left - 8;
        TGdiObject font = fittingFont(text, width, 2);
        HGDIOBJ old = SelectObject(dc, font.Get());
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        RECT measure{0, 0, width, 0};
        DrawTextW(dc, text.c_str(), -1, &measure, DT_CENTER | DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
        const LONG height = std::min<LONG>(measure.bottom - measure.top, 2 * metrics.tmHeight);
        RECT company{area.left + 4, url.top - 2 - height, area.right - 4, url.top - 2};
        shadowed(text, company, DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX);
        SelectObject(dc, old);
    }
}

}  // namespace kor
