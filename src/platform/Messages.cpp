// Bilingual messages and the language setting.
#include "platform/Messages.h"

#include "platform/LogFiles.h"
#include "platform/TextConv.h"

namespace kor {

// Russian (0) until start-up sets it; any other value selects English.
std::uint8_t CurrentLanguage = 0;

int TReporter::Bilingual(std::string_view russian, std::string_view english, std::string_view caption, unsigned flags,
                         const char* question) {
    // The log always gets the English text, converted from UTF-8 to ANSI as the log's lines are,
    // and before the report so it is written while the box waits.
    Log(" " + Utf8ToAnsi(english));
    return Report({std::string(CurrentLanguage == 0 ? russian : english), std::string(caption), flags, question});
}

int TReporter::Plain(std::string_view text, std::string_view caption, unsigned flags, const char* question) {
    Log(" " + Utf8ToAnsi(text));
    return Report({std::string(text), std::string(caption), flags, question});
}

}  // namespace kor
