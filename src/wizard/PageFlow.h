// The wizard's pages as data: which notebook page each one shows, its caption and Next
// button text in both languages, whether Back shows, and where Next and Back lead. Portable,
// so the way through the wizard is decided and tested without a window; what entering and
// leaving a page does to the controls is the wizard's own.
#pragma once

#include <optional>
#include <string>

#include "engine/InstallChoices.h"

namespace kor {

// The page numbers are the ones the log and the tests know.
enum class TWizardPage : int {
    Welcome = 1,
    Licence = 2,
    Type = 3,  // full or custom, and the directory
    Selection = 4,
    Group = 5,
    Action = 6,     // an installed system: change it or uninstall it
    AddRemove = 7,  // the selection of a change
    Summary = 8,
    Installing = 9,  // no page: the wizard hides and the installation thread runs
};

// The groups of controls a page shows; two pages share the selection tree.
enum class TNotebookPage : int { First, Licence, TypeInst, SelComp, ProgGrp, Action, Last, Count };

enum class TBackButton { Keep, Hide, Show };

// A text in both languages (UTF-8); a null text leaves the window's text as it is.
struct TBilingual {
    const char* Russian = nullptr;
    const char* English = nullptr;
    const char* Pick(bool english) const { return english ? English : Russian; }
    explicit operator bool() const { return Russian != nullptr; }
};

struct TPageTexts {
    TBilingual Caption;
    bool CaptionEndsWithName = false;  // the system's name follows the caption
    TBilingual Next;
};

struct TPageRow {
    TWizardPage Page;
    TNotebookPage Notebook;
    TPageTexts Texts;
    TPageTexts ChangeTexts;  // a change of an installed system, where it reads differently
    TBackButton Back;
};

const TPageRow& PageRow(TWizardPage page);

// The texts a page shows in a run of the given mode.
const TPageTexts& PageTexts(TWizardPage page, TActionMode actionMode);

// The caption in the chosen language, with the system's name (UTF-8) where it belongs.
std::string PageCaption(const TPageTexts& texts, bool english, const std::string& systemName);

// What the way through the wizard depends on.
struct TFlowFacts {
    bool Installed = false;         // the registry records the system and the type check is on
    bool NewCopyRequested = false;  // a second copy of an installed system (SetupType 1)
    bool FullInstall = true;        // the type page's choice
    TActionMode ActionMode = amInstall;
};

// Where Next leads from a page once its checks have passed.
TWizardPage NextPage(TWizardPage from, const TFlowFacts& facts);

// Where Back leads from a page; none where the page has no way back.
std::optional<TWizardPage> BackPage(TWizardPage from, const TFlowFacts& facts);

}  // namespace kor
