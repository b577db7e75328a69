// Every method the reader decodes, through whole archives: streams from the test encoders
// (shrink, reduce with each factor, implode with each flag combination) and from zlib.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "ZipTestTools.h"
#include "archive/InstZip.h"
#include "archive/ZipReader.h"

namespace kor::test {
namespace {

struct TMethodCase {
    const char* Label;
    std::uint16_t Method;
    std::uint16_t Flags;
};

void PrintTo(const TMethodCase& c, std::ostream* out) { *out << c.Label; }

const TMethodCase kMethods[] = {
    {"stored", 0, 0},           {"shrunk", 1, 0},           {"reduced1", 2, 0},         {"reduced2", 3, 0},
    {"reduced3", 4, 0},         {"reduced4", 5, 0},         {"imploded4K2trees", 6, 0}, {"imploded8K2trees", 6, 2},
    {"imploded4K3trees", 6, 4}, {"imploded8K3trees", 6, 6}, {"deflated", 8, 0},
};

std::string Encode(const TMethodCase& c, const std::string& data) {
    switch (c.Method) {
    case 1: return Shrink(data);
    case 2:
    case 3:
    case 4:
    case 5: return Reduce(data, c.Method - 1);
    case 6: return Implode(data, c.Flags);
    case 8: return Deflate(data);
    default: return data;
    }
}

// Extracts the members into dir/out and checks that every one came out whole and byte for
// byte; member i of contents is named prefix + i + ".bin". readLimit bounds every read of the
// archive and every block of compressed input (0: as the product reads).
void ExpectExtractedWhole(const std::vector<TMemberSpec>& members, const std::vector<std::string>& contents,
                          const std::string& prefix, std::size_t readLimit = 0) {
    TScratchDir dir;
    WriteFile(dir / "a.zip", BuildZip(members));
    TZipReader reader;
    reader.SetZipName(dir / "a.zip");
    ApplyInstallerSettings(reader, dir / "out");
    reader.LimitReadSize(readLimit);
    int bad = 0;
    reader.OnBadCRC = [&](TZipReader&, std::uint32_t, std::uint32_t, int) { ++bad; };
    EXPECT_EQ(reader.Extract(), static_cast<int>(contents.size()));
    EXPECT_EQ(bad, 0);
    for (std::size_t i = 0; i < contents.size(); ++i)
        EXPECT_TRUE(ReadFile(dir / ("out/" + prefix + std::to_string(i) + ".bin")) == contents[i]) << "member " << i;
}

std::vector<TMemberSpec> EncodedMembers(const TMethodCase& c, const std::vector<std::string>& contents) {
    std::vector<TMemberSpec> members;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        TMemberSpec m = Stored("m" + std::to_string(i) + ".bin", contents[i]);
        m.Method = c.Method;
        m.Flags = c.Flags;
        m.Compressed = Encode(c, contents[i]);
        m.UseCompressed = true;
        members.push_back(m);
    }
    return members;
}

class ZipMethodTest : public ::testing::TestWithParam<TMethodCase> {};

TEST_P(ZipMethodTest, DecodesWhatTheEncoderWrote) {
    // Long enough for shrink to fill its table (partial clearing and 13-bit codes) and for
    // implode and reduce to use long matches and their whole window.
    std::vector<std::string> contents = {MixedData(70000, 1), std::string(1, '\x90'), "", MixedData(3000, 2)};
    ExpectExtractedWhole(EncodedMembers(GetParam(), contents), contents, "m");
}

INSTANTIATE_TEST_SUITE_P(Methods, ZipMethodTest, ::testing::ValuesIn(kMethods),
                         [](const auto& info) { return std::string(info.param.Label); });

// Every decoder fed its input in small pieces: a decoder that assumes a whole block (a code,
// a match or a header that straddles two blocks) loses or repeats bytes here. The physical
// reads are bounded too, so the reader's own buffering is shaken the same way.
class ZipChunkedInputTest : public ::testing::TestWithParam<std::tuple<TMethodCase, std::size_t>> {};

TEST_P(ZipChunkedInputTest, DecodesInputFedInSmallBlocks) {
    const auto& [method, block] = GetParam();
    std::vector<std::string> contents = {MixedData(24000, 11), std::string(1, '\x90'), "", MixedData(5000, 12)};
    ExpectExtractedWhole(EncodedMembers(method, contents), contents, "m", block);
}

INSTANTIATE_TEST_SUITE_P(Methods, ZipChunkedInputTest,
                         ::testing::Combine(::testing::ValuesIn(kMethods),
                                            ::testing::Values<std::size_t>(1, 2, 3, 7, 16000)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Label) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// Large, highly compressible members make zlib fill whole output blocks and hand over blocks
// big enough to bypass the write buffer; large stored members are read straight into the write
// buffer, partly from what the read buffer holds, partly from the file: every byte must still
// land in its place.
TEST(ZipLargeMembers, ComeOutByteForByte) {
    const std::vector<std::string> contents = {
        MixedData(20000, 3) + std::string(880000, '\0'),  // a small block, then a huge one
        std::string(1048581, '\0'),                       // ends just past a full output block
        MixedData(1500000, 4) + std::string(2100000, 'x') + MixedData(700000, 5),
    };
    for (std::uint16_t method : {8, 0}) {
        SCOPED_TRACE("method " + std::to_string(method));
        std::vector<TMemberSpec> members;
        for (std::size_t i = 0; i < contents.size(); ++i) {
            TMemberSpec m = Stored("big" + std::to_string(i) + ".bin", contents[i]);
            m.Method = method;
            members.push_back(m);
        }
        ExpectExtractedWhole(members, contents, "big");
    }
}

// Damaged streams of every method end in a failed check or a reader error: never a crash or
// a runaway output (the member's declared size is large on purpose).
TEST(ZipMethodDamage, TruncatedAndGarbledStreamsFailTheirCheck) {
    std::string data = MixedData(20000, 3);
    for (std::uint16_t method : {1, 2, 5, 6, 8}) {
        std::string stream = Encode({"", method, 6}, data);
        for (std::string damaged : {stream.substr(0, stream.size() / 2), std::string(stream.size(), '\xA5')}) {
            TMemberSpec m = Stored("x", data);
            m.Method = method;
            m.Compressed = damaged;
            m.UseCompressed = true;
            m.Flags = 6;
            m.OverrideSize = true;
            m.UncompressedSize = 100000000;
            TScratchDir dir;
            WriteFile(dir / "a.zip", BuildZip({m}));
            TZipReader reader;
            reader.SetZipName(dir / "a.zip");
            ApplyInstallerSettings(reader, dir.Path());
            int bad = 0;
            reader.OnBadCRC = [&](TZipReader&, std::uint32_t, std::uint32_t, int) { ++bad; };
            EXPECT_EQ(reader.Extract(), 0) << "method " << method;
            EXPECT_EQ(bad, 1) << "method " << method;
        }
    }
}

}  // namespace
}  // namespace kor::test
