// The wizard's own texts in both languages: the control texts of the English wizard, the
// welcome line, the summary and the final messages, and the messages of its checks.
#pragma once

#include <span>
#include <string>

#include "wizard/PageFlow.h"

namespace kor {

struct TControlText {
    int Id;
    const char* English;
};

// The dialog template is Russian; an English run sets these texts once.
std::span<const TControlText> EnglishControlTexts();

// The welcome line above the system's name.
TBilingual WelcomeLine();
// The licence page's Next, when there is a licence to agree to.
TBilingual AgreeButton();
// The Russian text of the type page's note (the template's is the English run's too).
const char* TypePageNoteRussian();

// The summary's lines: the headings of the memo and the text above it.
struct TSummaryHeadings {
    TBilingual Added, Deleted, Type, Full, Custom, Selected, Directory;
};
const TSummaryHeadings& SummaryHeadings();
std::string SummaryReadyText(TActionMode actionMode, bool english, const std::string& systemName);

// The message at the end of a run of the given mode, succeeded or not.
TBilingual FinalMessage(TActionMode actionMode, bool succeeded);

// The messages of the wizard's checks (UTF-8 names).
struct TBilingualText {
    std::string Russian, English;
};
TBilingualText NetworkDiskMessage();
TBilingualText NoSpaceMessage();
TBilingualText DirectoryNotRootedMessage(const std::string& dir);
TBilingualText GroupNameRefusedMessage(const std::string& group);
TBilingualText GroupExistsQuestion(const std::string& group);

}  // namespace kor
