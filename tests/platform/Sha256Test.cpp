// The digest against the standard's own examples (empty, one block, two blocks, a million bytes
// across many updates), and a file's digest against its bytes'.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TestSupport.h"
#include "platform/Sha256.h"

namespace kor {
namespace {

TEST(Sha256, TheStandardsExamples) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& [bytes, digest] : cases) {
        SCOPED_TRACE(bytes.size());
        EXPECT_EQ(Sha256Hex(bytes), digest);
        // The same bytes given in uneven pieces.
        TSha256 pieces;
        for (std::size_t at = 0, step = 1; at < bytes.size(); at += step, step = step * 3 % 97 + 1)
            pieces.Update(bytes.data() + at, std::min(step, bytes.size() - at));
        EXPECT_EQ(pieces.FinalHex(), digest);
    }
}

TEST(Sha256, AFilesDigestIsItsBytesAndAMissingFileHasNone) {
    test::TScratchDir dir;
    const std::string bytes(200000, 'k');
    test::WriteFile(dir / "a.zip", bytes);
    EXPECT_EQ(FileSha256Hex(dir / "a.zip"), Sha256Hex(bytes));
    EXPECT_EQ(FileSha256Hex(dir / "none.zip"), std::nullopt);
}

}  // namespace
}  // namespace kor
