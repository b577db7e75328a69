// Messages and language at start-up: the language setting read from the description. The
// reporter interface is in platform/Messages.h, below every layer that reports.
#pragma once

#include <cstdint>

#include "platform/Messages.h"

namespace kor {

class TIDFTextFile;

// 1 when section "Language" holds parameter "Language" whose value, upper-cased and trimmed,
// is "ENGLISH"; 0 otherwise, also on any error.
std::uint8_t ReadLanguage(const TIDFTextFile& description);

}  // namespace kor
