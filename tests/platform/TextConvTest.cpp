// The UTF-8 rules (portable) and the exact conversion to the ANSI code page, which under
// Wine runs once with code page 1251 and once with 1252.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/TextConv.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kor {
namespace {

// Each invalid case breaks UTF-8 a different way: a continuation byte with no lead, a sequence cut
// off by the end or by an ASCII byte, overlong forms of two, three and four bytes, a surrogate, a
// code point above U+10FFFF, a five-byte lead, and bytes labelled as code page 1251 that must not
// pass as UTF-8.
TEST(TextConv, TellsWellFormedUtf8) {
    struct TCase {
        const char* Label;
        std::string Text;
        bool Valid;
    } cases[] = {
        {"ASCII", "plain.txt", true},
        {"empty", "", true},
        {"Cyrillic", "отчёт", true},
        {"Latin", "café", true},
        {"CJK", "文件", true},
        {"four bytes", "\xF0\x9F\x98\x80", true},
        {"highest", "\xF4\x8F\xBF\xBF", true},
        {"stray continuation", "a\x80", false},
        {"cut short", "caf\xC3", false},
        {"lead without continuation", "\xC3(", false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"overlong four bytes", "\xF0\x80\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", false},
        {"CP1251 bytes", "\xEE\xF2\xF7\xB8\xF2", false},
    };
    for (const TCase& c : cases) EXPECT_EQ(IsValidUtf8(c.Text), c.Valid) << c.Label;
}

// What each code page can hold: a name is converted exactly or not at all.
TEST(TextConv, ConvertsUtf8ToAnsiOnlyExactly) {
#ifdef _WIN32
    // When KOR_EXPECT_ACP is set, it checks that the run got the code page it was started for. A
    // mismatch fails the test, but EXPECT_EQ does not stop it, so the cases still run against the
    // actual code page.
    const char* expectedAcp = std::getenv("KOR_EXPECT_ACP");
    if (expectedAcp) {
        EXPECT_EQ(GetACP(), static_cast<UINT>(std::atoi(expectedAcp)));
    }
    const UINT acp = GetACP();
#else
    // Off Windows the code page is taken as 65001, so a valid name must come back unchanged and an
    // invalid one must give nothing.
    const unsigned acp = 65001;  // names are UTF-8 bytes here
#endif
    // Only these three code pages have expected results; any other skips instead of failing.
    if (acp != 1251 && acp != 1252 && acp != 65001) GTEST_SKIP() << "no expectations for code page " << acp;
    using TResult = std::optional<std::string>;
    struct TCase {
        const char* Label;
        std::string Utf8;
        // nullopt means that code page cannot hold the name exactly, so the conversion must give
        // nothing at all.
        TResult On1251, On1252;
    } cases[] = {
        {"ASCII", "plain.txt", "plain.txt", "plain.txt"},
        {"Cyrillic", "отчёт.txt", "\xEE\xF2\xF7\xB8\xF2.txt", std::nullopt},
        {"Latin", "café.txt", std::nullopt, "caf\xE9.txt"},
        {"a look-alike is no conversion", "\xC4\x81.txt", std::nullopt, std::nullopt},  // a with macron
        {"CJK", "文件.txt", std::nullopt, std::nullopt},
        {"invalid", "bad\xC3(.txt", std::nullopt, std::nullopt},
    };
    for (const TCase& c : cases) {
        // For example, "café.txt" gives nullopt on 1251, "caf\xE9.txt" on 1252, and itself on
        // 65001. "bad\xC3(.txt" gives nullopt on every code page, because on 65001 the validity
        // check rejects it.
        TResult expected = acp == 1251           ? c.On1251
                           : acp == 1252         ? c.On1252
                           : IsValidUtf8(c.Utf8) ? TResult(c.Utf8)
                                                 : std::nullopt;
        EXPECT_EQ(Utf8ToAnsiExact(c.Utf8), expected) << c.Label << " on code page " << acp;
    }
}

}  // namespace
}  // namespace kor
