// The language setting read from the description.
#include "app/InstTool.h"

#include "model/InstIDF.h"

namespace kor {

std::uint8_t ReadLanguage(const TIDFTextFile& description) {
    try {
        const TIDFSection* section = description.SectionByName("Language");
        if (!section) return 0;
        const TIDFParam* param = section->ParamByName("Language");
        if (!param) return 0;
        return TrimControl(UpperAscii(param->AsString())) == "ENGLISH" ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

}  // namespace kor
