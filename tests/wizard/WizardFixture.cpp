// The wizard tests' fixture.
#include "WizardFixture.h"

#include <commctrl.h>

#include "../archive/ZipTestTools.h"
#include "model/RunValues.h"
#include "platform/LogFiles.h"
#include "platform/Messages.h"
#include "platform/TextConv.h"
#include "wizard/WizardIds.h"

namespace kor::test {

// Builds the description as CR LF text: the header line, the language, a [Params] section that
// takes each extraParams line, then the subsystem list and one section per subsystem.
std::string WizardDescription(bool english, const std::vector<std::string>& extraParams) {
    std::string text = "IDF-CPS-text\r\n\r\n[Language]\r\nLanguage=" + std::string(english ? "English" : "Russian") +
                       "\r\n[Params]\r\nSystem name=Demo\r\nProgram Group=Korvelane\r\n";
    // The extra lines fall inside [Params], since [SubSystems] starts only after them.
    for (const std::string& line : extraParams) text += line + "\r\n";
    text +=
        "[SubSystems]\r\nCore=1\r\nViewer=2\r\nSamples=3\r\nDocs=5\r\nTools=4\r\n"
        "[Core]\r\nShort name=Core\r\nFull name=The core of the system\r\nArchive=core.zip\r\n"
        "[Viewer]\r\nShort name=Viewer\r\nFull name=A viewer for the data\r\nArchive=viewer.zip\r\n"
        "[Samples]\r\nShort name=Samples\r\nFull name=Sample "
        "data\r\nParent=2\r\nViewParent=2\r\nArchive=samples.zip\r\n"
        "[Docs]\r\nShort name=Docs\r\nFull name=Documents\r\nParent=2\r\nViewParent=2\r\n"
        "[Tools]\r\nShort name=Tools\r\nFull name=Command-line tools\r\nDepend=1\r\nArchive=tools.zip\r\n";
    return text;
}

// The working directory moves into the scratch folder, so setup.idf, the archives and the licence
// are all found by relative names; TearDown restores the saved one.
void TWizardTest::SetUp() {
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    savedDir_ = cwd;
    ASSERT_TRUE(SetCurrentDirectoryA(dir_.Path().c_str()));
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TREEVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    // Run values and the language are reset so nothing carries over from an earlier test.
    ResetRunValues();
    CurrentLanguage = 0;
    app_ = std::make_unique<TApplicationWindow>();
    AppLog = std::make_unique<TLogFile>(nullptr);
    // The log goes to a scratch file that LogLines reads back.
    AppLog->SetFileName(dir_ / "korinst.log");
    AppLog->WriteHeader = false;
    messages_ = std::make_unique<TScriptedMessages>();
    services_.Reporter = messages_.get();
    // Errors sent to the application handler are logged through the scripted reporter; the
    // previous handler is kept for TearDown.
    previousHandler_ =
        SetApplicationErrorHandler([this](const std::exception_ptr& error) { LogException(*messages_, error); });
    // Archive sizes: 100 K, 200 K, 300 K, 400 K uncompressed.
    const char* names[] = {"core.zip", "viewer.zip", "samples.zip", "tools.zip"};
    for (int i = 0; i < 4; ++i)
        WriteFile(dir_ / names[i], BuildZip({Stored("f.txt", std::string(std::size_t(102400) * (i + 1), 'x'))}));
    WriteFile(dir_ / "licence.txt", "Licence\r\n");
    // The path is ignored: every free-space query returns whatever freeSpaceK_ holds at that
    // moment.
    services_.FreeSpace = [this](const std::string&) { return freeSpaceK_; };
    services_.OpenUrl = [this](const std::string& url) { urlsOpened_.push_back(url); };
}

// The wizard goes first, while the reporter, log and description it uses still exist. The handler
// is restored before messages_ is freed, because its lambda dereferences messages_.
void TWizardTest::TearDown() {
    wizard_.reset();
    SetApplicationErrorHandler(previousHandler_);
    messages_.reset();
    AppLog.reset();
    SetupDescription.reset();
    app_.reset();
    SetCurrentDirectoryA(savedDir_.c_str());
}

void TWizardTest::CreateWizard(const std::string& description) {
    // Written into the scratch working directory, so the relative load below finds it.
    WriteFile(dir_ / "setup.idf", description);
    SetupDescription = std::make_unique<TIDFTextFile>();
    ASSERT_TRUE(SetupDescription->LoadFromFile("setup.idf"));
    // The language follows the description's Language line: 1 for English, otherwise 0.
    CurrentLanguage = description.find("Language=English") != std::string::npos ? 1 : 0;
    wizard_ = std::make_unique<TfmInstDlg>(services_);
    wizard_->FormCreate();
    // In continuation mode the window is not shown.
    if (!ContinueMode) wizard_->ShowWizard();
}

// BM_CLICK is sent synchronously, so the wizard has handled the click when this returns.
void TWizardTest::Click(int id) { SendMessageW(Item(id), BM_CLICK, 0, 0); }

int TWizardTest::Next() {
    Click(IDC_BTNNEXT);
    return wizard_->PageId();
}

int TWizardTest::Back() {
    Click(IDC_BTNPREV);
    return wizard_->PageId();
}

void TWizardTest::SetText(int id, const std::string& utf8) {
    // The temporary wide string lives until the end of the statement, past the synchronous send.
    // An edit also notifies its parent with EN_CHANGE, which lets the wizard update its choices
    // without Next.
    SendMessageW(Item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Utf8ToWide(utf8).c_str()));
}

std::string TWizardTest::Text(int id) {
    // Texts longer than 4095 characters are cut.
    wchar_t buffer[4096] = {};
    GetWindowTextW(Item(id), buffer, 4096);
    return WideToUtf8(buffer);
}

std::string TWizardTest::Caption() {
    wchar_t buffer[512] = {};
    GetWindowTextW(wizard_->Handle(), buffer, 512);
    return WideToUtf8(buffer);
}

// Path ends with a backslash, which the wizard drops. With no names, a value named x is written so
// that the SubSystems key still has a value.
void TWizardTest::RecordInstalled(const std::vector<std::string>& names) {
    TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, "Software\\Korvelane", "Path", "C:\\Installed\\");
    for (const std::string& name : names)
        TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, "Software\\Korvelane\\SubSystems", name, "Installed");
    if (names.empty()) TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, "Software\\Korvelane\\SubSystems", "x", "");
}

// Splits the log on CR LF and cuts each line after its first "]:", which is why the expected lines
// keep their leading space. A final CR LF produces no empty last line.
std::vector<std::string> TWizardTest::LogLines() {
    std::vector<std::string> lines;
    std::string text = ReadFile(dir_ / "korinst.log");
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        std::size_t stamp = line.find("]:");
        lines.push_back(stamp == std::string::npos ? line : line.substr(stamp + 2));
        // When the last line has no CR LF, end is the text size and start passes it, which ends
        // the loop.
        start = end + 2;
    }
    return lines;
}

bool TWizardTest::Logged(const std::string& line) {
    for (const std::string& l : LogLines())
        if (l == line) return true;
    return false;
}

bool TWizardTest::PumpUntilClosed() {
    const DWORD start = GetTickCount();
    while (!wizard_->Closed()) {
        // Unsigned subtraction keeps the elapsed time right across a tick-count wrap.
        if (GetTickCount() - start > 10000) return false;
        MSG msg;
        // With no handles, WAIT_OBJECT_0 means input has arrived; otherwise the wait times out
        // after 100 ms and Closed is checked again. All queued messages are drained each time.
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT) == WAIT_OBJECT_0)
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
    }
    return true;
}

std::vector<std::string> TWizardTest::Shown() {
    std::vector<std::string> texts;
    for (const TMessageRequest& request : messages_->Shown) texts.push_back(request.Text);
    return texts;
}

// Replacing the whole object also clears Shown.
void TWizardTest::Answer(std::vector<int> answers) { *messages_ = TScriptedMessages(std::move(answers)); }

}  // namespace kor::test
