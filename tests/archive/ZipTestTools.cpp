// Archive builder and encoders for the reader's tests. The encoders aim at valid streams that
// reach every branch of the decoders, not at good compression.
#include "ZipTestTools.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>

#include "TestSupport.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kor::test {
namespace {

// Packs bits least significant first. Each Put fills bits_ from its low end and sends out whole
// bytes at once, so fewer than 8 bits stay pending between calls. Finish pads the last partial
// byte with zero high bits.
class TBitWriter {
public:
    void Put(std::uint32_t value, int count) {
        // The value is masked to count bits first, so stray high bits can't spill into later
        // fields; for example, Put(0x1FF, 8) adds only 0xFF.
        bits_ |= static_cast<std::uint64_t>(value & ((1ull << count) - 1)) << count_;
        count_ += count;
        while (count_ >= 8) {
            out_ += static_cast<char>(bits_ & 0xFF);
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    // A code given most significant bit first.
    void PutCode(std::uint32_t code, int length) {
        // Bit i is sent from the highest down, one bit per Put, so code 0b011 of length 3 appears
        // in reading order as 0, 1, 1.
        for (int i = length - 1; i >= 0; --i) Put((code >> i) & 1, 1);
    }
    std::string Finish() {
        if (count_ > 0) out_ += static_cast<char>(bits_ & 0xFF);
        count_ = 0;
        bits_ = 0;
        return out_;
    }

private:
    std::string out_;
    std::uint64_t bits_ = 0;
    int count_ = 0;
};

// Longest earlier match for pos in text (positions before window bytes of zeros count, as the
// decoders assume), by brute force over a bounded window: the test data are small.
struct TMatch {
    std::size_t Length = 0, Distance = 0;
};
// Distances are scanned from 1 upward and only a strictly longer match replaces the best, so among
// equal lengths the nearest wins. The copy may overlap pos: in "abcabcabc" at pos 3, distance 3
// yields length 6. Reaching limit stops the scan, since nothing can be longer. Length 0 means not
// even one byte matched.
TMatch FindMatch(const std::string& text, std::size_t pos, std::size_t window, std::size_t maxLength) {
    TMatch best;
    // Positions before the text read as zero bytes, so zeros at the start can match distances
    // reaching past position 0.
    auto at = [&](std::int64_t i) { return i < 0 ? '\0' : text[static_cast<std::size_t>(i)]; };
    // limit keeps the comparison inside text and within the longest match the caller's format can
    // encode.
    std::size_t limit = std::min(maxLength, text.size() - pos);
    for (std::size_t distance = 1; distance <= window; ++distance) {
        std::int64_t from = static_cast<std::int64_t>(pos) - static_cast<std::int64_t>(distance);
        if (at(from) != text[pos]) continue;
        std::size_t length = 0;
        while (length < limit && at(from + static_cast<std::int64_t>(length)) == text[pos + length]) ++length;
        if (length > best.Length) best = {length, distance};
        if (length == limit) break;
    }
    return best;
}

// Little-endian, low byte first, as ZIP header fields are stored; Put32 and Put64 build on this by
// halves.
void Put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

std::uint32_t Crc32Of(const std::string& data) {
    return static_cast<std::uint32_t>(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Feeds size copies of byte to crc32 through a 1 MiB buffer, so sizes of many gigabytes need no
// matching allocation. For example, 2.5 MiB takes two full blocks and one of 0.5 MiB. A size of 0
// returns the CRC of empty input.
std::uint32_t Crc32OfRepeated(char byte, std::uint64_t size) {
    const std::string block(1 << 20, byte);
    uLong crc = crc32(0, nullptr, 0);
    for (std::uint64_t left = size; left > 0;) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(n));
        left -= n;
    }
    return static_cast<std::uint32_t>(crc);
}

std::string DeflateRepeated(char byte, std::uint64_t size) {
    constexpr std::size_t kBlock = 1 << 20;
    // A fresh stream ended by a full flush refers to nothing before it: its bytes decode
    // the same wherever they stand, so they can simply be repeated.
    z_stream s{};
    // Negative window bits ask zlib for raw deflate with no zlib header or trailer, which is the
    // form ZIP method 8 stores.
    if (deflateInit2(&s, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
    // The 64 bytes over deflateBound leave room for the empty stored block that the full flush
    // appends.
    std::string in(kBlock, byte), block(deflateBound(&s, kBlock) + 64, '\0');
    s.next_in = reinterpret_cast<Bytef*>(in.data());
    s.avail_in = static_cast<uInt>(in.size());
    s.next_out = reinterpret_cast<Bytef*>(block.data());
    s.avail_out = static_cast<uInt>(block.size());
    // No Z_FINISH is given, so this block's last deflate block lacks the final flag and another
    // block may follow it.
    deflate(&s, Z_FULL_FLUSH);
    block.resize(s.total_out);
    deflateEnd(&s);
    std::string out;
    out.reserve(static_cast<std::size_t>(size / kBlock * block.size()) + 64);
    for (std::uint64_t n = 0; n < size / kBlock; ++n) out += block;
    // For example, 3 MiB plus 10 bytes gives three copies of the 1 MiB block, then a fresh Deflate
    // of the 10 remaining bytes. With an exact multiple, the tail is Deflate of an empty string,
    // which still supplies the final block.
    return out + Deflate(std::string(static_cast<std::size_t>(size % kBlock), byte));  // ends in the final block
}

// Compresses in one call: deflateBound sizes the output so Z_FINISH can complete, and total_out
// trims the string to what was written.
std::string Deflate(const std::string& data) {
    z_stream s{};
    if (deflateInit2(&s, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
    std::string out(deflateBound(&s, data.size()), '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// LZW whose table is kept exactly as the decoder keeps it: the encoder adds the decoder's
// entry (previous code + first byte of the current one) after each code, raises the code
// size (256, 1) before a code that needs it, and frees the leaves (256, 2) when the table
// is full. It also uses the code being defined (the "KwKwK" case) when the text allows.
std::string Shrink(const std::string& data) {
    // The table holds 8192 codes, so codes reach 13 bits. Codes 0 to 255 are single bytes and 256
    // is the control code, so new entries start at 257.
    constexpr unsigned kCodes = 8192;
    std::vector<int> prefix(kCodes, -1);
    std::vector<std::uint8_t> value(kCodes);
    std::vector<bool> inUse(kCodes, false);
    // These are trie edges for matching: looking up code << 8 | next byte extends the current
    // string by one byte. partialClear erases freed entries here, so matching never follows a
    // freed code.
    std::map<std::uint32_t, unsigned> children;  // (prefix << 8 | byte) -> code
    // text keeps each entry's whole string, so the KwKwK test and emit can read first bytes
    // without walking prefix chains.
    std::vector<std::string> text(kCodes);
    for (unsigned c = 0; c < 256; ++c) text[c] = std::string(1, static_cast<char>(c));
    unsigned nextFree = 257;
    int codeBits = 9;
    int previous = -1;
    TBitWriter out;
    // Moves nextFree to the lowest unused code at or above it, skipping entries that survived a
    // partial clear.
    auto advance = [&] {
        while (nextFree < kCodes && inUse[nextFree]) ++nextFree;
    };
    auto emit = [&](unsigned code) {
        // The width rises one bit per control pair until code fits, and each pair goes out at the
        // old width. For example, at 9 bits, code 512 first sends 256 then 1 in 9 bits, and is
        // itself sent in 10.
        while (code >= (1u << codeBits)) {
            out.Put(256, codeBits);
            out.Put(1, codeBits);
            ++codeBits;
        }
        out.Put(code, codeBits);
        // The very first code has no previous code, so it adds no entry. Otherwise the new entry
        // is previous's string plus the first byte of the string just sent, which is all the
        // decoder can know at that point.
        if (previous >= 0 && nextFree < kCodes) {
            prefix[nextFree] = previous;
            value[nextFree] = static_cast<std::uint8_t>(text[code][0]);
            text[nextFree] = text[static_cast<unsigned>(previous)] + text[code][0];
            inUse[nextFree] = true;
            children[(static_cast<std::uint32_t>(previous) << 8) | value[nextFree]] = nextFree;
            ++nextFree;
            advance();
        }
        previous = static_cast<int>(code);
    };
    // Frees each entry at 257 or above that no in-use entry names as its prefix, judged on the
    // table as it stood before the pass. The parent of a freed leaf therefore stays, even if it
    // becomes a leaf itself. The width is left unchanged, and the 256, 2 signal goes at the
    // current width.
    auto partialClear = [&] {
        std::vector<bool> isPrefix(kCodes, false);
        for (unsigned c = 257; c < kCodes; ++c)
            if (inUse[c] && prefix[c] >= 0) isPrefix[static_cast<unsigned>(prefix[c])] = true;
        for (unsigned c = 257; c < kCodes; ++c)
            if (inUse[c] && !isPrefix[c]) {
                inUse[c] = false;
                children.erase((static_cast<std::uint32_t>(prefix[c]) << 8) | value[c]);
            }
        // nextFree restarts at the lowest freed code.
        nextFree = 257;
        advance();
        out.Put(256, codeBits);
        out.Put(2, codeBits);
    };
    std::size_t pos = 0;
    while (pos < data.size()) {
        // Greedy longest match: from the first byte, trie edges are followed while the next input
        // byte has a child. This leaves code as the longest known string at pos and length as its
        // size.
        unsigned code = static_cast<std::uint8_t>(data[pos]);
        std::size_t length = 1;
        while (pos + length < data.size()) {
            auto it = children.find((code << 8) | static_cast<std::uint8_t>(data[pos + length]));
            if (it == children.end()) break;
            code = it->second;
            ++length;
        }
        // The code about to be defined, previous's string plus its own first byte, can be sent
        // before the decoder holds it, because the decoder rebuilds it from previous alone. It is
        // chosen only if it is longer than the trie match and the input really continues with it.
        // For example, after sending "ab", input "aba" can use the new code.
        if (previous >= 0 && nextFree < kCodes) {
            const std::string& last = text[static_cast<unsigned>(previous)];
            std::string pending = last + last[0];
            if (pending.size() > length && data.compare(pos, pending.size(), pending) == 0) {
                text[nextFree] = pending;
                code = nextFree;
                length = pending.size();
            }
        }
        emit(code);
        pos += length;
        // A full table is partly cleared right after the code that filled it, before the next
        // match is searched.
        if (nextFree >= kCodes) partialClear();
    }
    return out.Finish();
}

// Reduce: run-length and back-reference stage with DLE escapes, then follower sets built
// from the intermediate stream's statistics.
std::string Reduce(const std::string& data, int factor) {
    // For factor f, the low 8 - f bits of V hold the length and the top f bits hold the high part
    // of distance - 1, so the window is 2^(8+f) bytes. For example, factor 1 gives lengthMask 127
    // and a 512-byte window.
    const unsigned lengthMask = 0xFFu >> factor;
    const std::size_t window = static_cast<std::size_t>(1) << (8 + factor);
    std::string middle;
    for (std::size_t pos = 0; pos < data.size();) {
        // The cap is lengthMask + 255 + 3: a length field at lengthMask adds one byte of up to 255
        // more, and 3 is the shortest length sent as a match.
        TMatch match = FindMatch(data, pos, window, lengthMask + 255 + 3);
        unsigned high = match.Length ? static_cast<unsigned>((match.Distance - 1) >> 8) : 0;
        unsigned extra = match.Length >= 3 ? static_cast<unsigned>(match.Length - 3) : 0;
        // V must not be 0, which stands for a literal DLE.
        if (match.Length >= 3 && (high != 0 || extra != 0)) {
            // For example, with factor 1, a match of 200 at distance 300 gives high 1 and extra
            // 197. That yields V = 1 << 7 | 127 = 0xFF, then 197 - 127 = 70, then 299 & 0xFF = 43.
            // A length-3 match within 256 bytes goes through the literal branch instead.
            unsigned v = (high << (8 - factor)) | std::min(extra, lengthMask);
            middle += static_cast<char>(144);
            middle += static_cast<char>(v);
            // extra - lengthMask is at most 255, because FindMatch capped the length.
            if (extra >= lengthMask) middle += static_cast<char>(extra - lengthMask);
            middle += static_cast<char>((match.Distance - 1) & 0xFF);
            pos += match.Length;
        } else {
            middle += data[pos];
            // 144 is the escape byte, so a literal 144 is followed by a zero to mark it as data.
            if (static_cast<std::uint8_t>(data[pos]) == 144) middle += '\0';
            ++pos;
        }
    }
    // Follower sets: up to 32 most frequent followers of each byte.
    std::array<std::array<unsigned, 256>, 256> counts{};
    // Counting starts with a previous byte of 0, so the first byte counts as a follower of 0, just
    // as the encoding loop below begins.
    std::uint8_t last = 0;
    for (char ch : middle) {
        ++counts[last][static_cast<std::uint8_t>(ch)];
        last = static_cast<std::uint8_t>(ch);
    }
    std::array<std::vector<std::uint8_t>, 256> sets;
    for (unsigned j = 0; j < 256; ++j) {
        std::vector<std::uint8_t> followers;
        for (unsigned c = 0; c < 256; ++c)
            if (counts[j][c] > 1) followers.push_back(static_cast<std::uint8_t>(c));
        std::stable_sort(followers.begin(), followers.end(),
                         [&](auto a, auto b) { return counts[j][a] > counts[j][b]; });
        if (followers.size() > 32) followers.resize(32);
        sets[j] = followers;
    }
    TBitWriter out;
    // Sets are written from byte 255 down to byte 0, each as a 6-bit size followed by its members
    // in 8 bits each.
    for (int j = 255; j >= 0; --j) {
        out.Put(static_cast<std::uint32_t>(sets[j].size()), 6);
        for (std::uint8_t c : sets[j]) out.Put(c, 8);
    }
    last = 0;
    for (char ch : middle) {
        std::uint8_t c = static_cast<std::uint8_t>(ch);
        const auto& set = sets[last];
        // After a byte whose set is empty, the next byte goes out as 8 plain bits. Otherwise a
        // flag of 1 precedes a plain byte, and a flag of 0 precedes an index into the set.
        if (!set.empty()) {
            auto it = std::find(set.begin(), set.end(), c);
            if (it == set.end()) {
                out.Put(1, 1);
                out.Put(c, 8);
            } else {
                // The index width is the smallest bit count, at least 1, with 2^bits >= set size:
                // 1 bit for sets of 1 or 2, 2 for 3 or 4, and 5 for 32.
                int bits = 1;
                while ((1u << bits) < set.size()) ++bits;
                out.Put(0, 1);
                out.Put(static_cast<std::uint32_t>(it - set.begin()), bits);
            }
        } else {
            out.Put(c, 8);
        }
        last = c;
    }
    return out.Finish();
}

namespace {

// Shannon-Fano codes from lengths, built the way the application note describes.
struct TCodes {
    std::vector<std::uint8_t> Lengths;
    std::vector<std::uint32_t> Codes;  // the top Lengths[i] bits, most significant first
};

// Values are stably sorted by length and walked from the end, so the longest length, and among
// equals the highest value, gets code 0. code is a 16-bit left-aligned counter; each step adds
// 2^(16 - length of the code before it). For example, lengths {1, 2, 2} give value 2 "00", value 1
// "01" and value 0 "1".
TCodes MakeCodes(std::vector<std::uint8_t> lengths) {
    TCodes codes{lengths, std::vector<std::uint32_t>(lengths.size())};
    std::vector<std::size_t> order(lengths.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return lengths[a] < lengths[b]; });
    unsigned code = 0, increment = 0, lastLength = 0;
    for (std::size_t i = order.size(); i-- > 0;) {
        code = (code + increment) & 0xFFFF;
        if (lengths[order[i]] != lastLength) {
            lastLength = lengths[order[i]];
            increment = 1u << (16 - lastLength);
        }
        codes.Codes[order[i]] = code >> (16 - lastLength);
    }
    return codes;
}

// Each byte holds run - 1 in its high nibble and length - 1 in its low nibble, with runs of at
// most 16 equal lengths. A first byte gives the byte count minus one. For example, lengths 7, 7,
// 7, 8 give a count byte 1, then 0x26 and 0x07. Lengths must lie in 1 to 16.
void PutTree(TBitWriter& out, const std::vector<std::uint8_t>& lengths) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < lengths.size();) {
        std::size_t run = 1;
        while (i + run < lengths.size() && run < 16 && lengths[i + run] == lengths[i]) ++run;
        bytes.push_back(static_cast<std::uint8_t>(((run - 1) << 4) | (lengths[i] - 1)));
        i += run;
    }
    out.Put(static_cast<std::uint32_t>(bytes.size() - 1), 8);
    for (std::uint8_t b : bytes) out.Put(b, 8);
}

// Complete prefix codes with mixed lengths, spread over the values so that the stable sort
// of the construction matters.
std::vector<std::uint8_t> SpreadLengths(std::size_t count, const std::vector<std::pair<int, int>>& groups) {
    std::vector<std::uint8_t> lengths;
    for (auto [n, length] : groups)
        lengths.insert(lengths.end(), static_cast<std::size_t>(n), static_cast<std::uint8_t>(length));
    std::vector<std::uint8_t> spread(count);
    // The group sizes must add up to count. Position i * 37 mod count hits each slot once when 37
    // and count share no factor, as with 256 and 64, so equal lengths end up scattered.
    for (std::size_t i = 0; i < count; ++i) spread[(i * 37) % count] = lengths[i];
    return spread;
}

}  // namespace

// Flag 4 adds the literal tree and raises the shortest match from 2 to 3. Flag 2 takes 7 raw low
// distance bits instead of 6, which doubles the window from 4096 to 8192 bytes.
std::string Implode(const std::string& data, std::uint16_t flags) {
    const bool literalTree = flags & 4;
    const int lowBits = (flags & 2) ? 7 : 6;
    const std::size_t minMatch = literalTree ? 3 : 2, window = static_cast<std::size_t>(64) << lowBits;
    // Each group list forms a complete prefix code: 64/128 + 64/256 + 128/512 = 1, 16/32 + 16/64 +
    // 32/128 = 1, and 8/16 + 8/64 + 48/128 = 1.
    TCodes literals = MakeCodes(SpreadLengths(256, {{64, 7}, {64, 8}, {128, 9}}));
    TCodes lengths = MakeCodes(SpreadLengths(64, {{16, 5}, {16, 6}, {32, 7}}));
    TCodes distances = MakeCodes(SpreadLengths(64, {{8, 4}, {8, 6}, {48, 7}}));
    TBitWriter out;
    if (literalTree) PutTree(out, literals.Lengths);
    PutTree(out, lengths.Lengths);
    PutTree(out, distances.Lengths);
    for (std::size_t pos = 0; pos < data.size();) {
        TMatch match = FindMatch(data, pos, window, minMatch + 63 + 255);
        if (match.Length >= minMatch) {
            // For example, with flags 6, a match of 70 at distance 5000 sends flag 0, then 7 (the
            // low 7 bits of 4999), then the distance code for 39. It ends with length code 63 and
            // an extra byte 4, since 70 - 3 = 67. high stays below 64 because distance is below
            // the window.
            std::size_t distance = match.Distance - 1, length = match.Length - minMatch;
            out.Put(0, 1);
            out.Put(static_cast<std::uint32_t>(distance & ((1u << lowBits) - 1)), lowBits);
            std::size_t high = distance >> lowBits;
            out.PutCode(distances.Codes[high], distances.Lengths[high]);
            std::size_t code = std::min<std::size_t>(length, 63);
            out.PutCode(lengths.Codes[code], lengths.Lengths[code]);
            if (code == 63) out.Put(static_cast<std::uint32_t>(length - 63), 8);
            pos += match.Length;
        } else {
            // Literals carry flag 1, then either their tree code or 8 plain bits.
            std::uint8_t c = static_cast<std::uint8_t>(data[pos++]);
            out.Put(1, 1);
            if (literalTree)
                out.PutCode(literals.Codes[c], literals.Lengths[c]);
            else
                out.Put(c, 8);
        }
    }
    return out.Finish();
}

// The output is fixed for a given seed, because std::mt19937 is fully specified. It mixes words,
// byte runs of up to 299, 40 random bytes and copies of earlier stretches, so the encoders meet
// literals and both short and long matches.
std::string MixedData(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    static const char* kWords[] = {"installer ", "archive ", "member ", "subsystem ", "\x90\x90", "zip ", "\n"};
    std::string data(5, '\0');  // a zero run at the start reaches before the output
    while (data.size() < size) {
        switch (random() % 4) {
        case 0: data += kWords[random() % 7]; break;
        case 1: data.append(random() % 300, static_cast<char>(random() % 256)); break;
        case 2:
            for (int i = 0; i < 40; ++i) data += static_cast<char>(random() % 256);
            break;
        default:
            if (data.size() > 10) {
                // from lies anywhere in the data so far and the copy is cut at its end; copies
                // start only once more than 10 bytes exist.
                std::size_t from = random() % data.size(), length = 3 + random() % 400;
                data += data.substr(from, std::min(length, data.size() - from));
            }
        }
    }
    // This trims the last piece's overshoot; a size below 5 leaves only zeros.
    data.resize(size);
    return data;
}

// Builds a member from a name and contents, leaving every other field at its default.
TMemberSpec Stored(std::string name, std::string data) {
    TMemberSpec m;
    m.Name = std::move(name);
    m.Data = std::move(data);
    return m;
}

namespace {

void Put64(std::string& out, std::uint64_t v) {
    Put32(out, static_cast<std::uint32_t>(v));
    Put32(out, static_cast<std::uint32_t>(v >> 32));
}

// Where the builder writes: a string, or a file in which zero runs are skipped.
class TZipSink {
public:
    virtual ~TZipSink() = default;
    virtual void Append(const std::string& bytes) = 0;
    // Zeros stands for count zero bytes of member data. Size includes them, so offsets taken from
    // Size hold for both sinks.
    virtual void Zeros(std::uint64_t count) = 0;
    virtual std::uint64_t Size() const = 0;
};

class TStringSink : public TZipSink {
public:
    void Append(const std::string& bytes) override { Out += bytes; }
    // The zeros are materialized, so a large ZeroRun costs that much memory here.
    void Zeros(std::uint64_t count) override { Out.append(static_cast<std::size_t>(count), '\0'); }
    std::uint64_t Size() const override { return Out.size(); }
    std::string Out;
};

class TFileSink : public TZipSink {
public:
    explicit TFileSink(const std::string& path) : out_(path, std::ios::binary | std::ios::trunc) {
        if (!out_) throw std::runtime_error("cannot write " + path);
    }
    void Append(const std::string& bytes) override {
        // Seeking to size_ before each write turns bytes skipped by Zeros into a gap that the
        // write extends the file over.
        out_.seekp(static_cast<std::streamoff>(size_));
        out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        size_ += bytes.size();
        if (!out_) throw std::runtime_error("write failed");
    }
    void Zeros(std::uint64_t count) override { size_ += count; }  // the next write leaves a hole
    std::uint64_t Size() const override { return size_; }
    // Must run after the last Append: closing flushes buffered bytes, and an error at that point
    // only shows here.
    void Finish() {
        out_.close();
        if (!out_) throw std::runtime_error("write failed");
    }

private:
    std::ofstream out_;
    std::uint64_t size_ = 0;
};

// Writes options.Prefix, then each member's local header and data, collecting central records in
// memory. The central directory, an optional Zip64 end record and locator, and the end record
// follow. Offsets are measured from the end of the prefix. Options can set counts, offsets and
// disk numbers apart from where things really stand.
void BuildZipInto(TZipSink& sink, const std::vector<TMemberSpec>& members, const TBuildOptions& options) {
    sink.Append(options.Prefix);
    const std::uint64_t prefix = options.Prefix.size();
    std::vector<std::string> records;
    for (const TMemberSpec& m : members) {
        // Data is stored as given unless method 8 calls for Deflate; UseCompressed supplies ready
        // bytes for any method.
        std::string compressed = m.UseCompressed ? m.Compressed : m.Method == 8 ? Deflate(m.Data) : m.Data;
        // With ZeroRun, the content is ZeroRun zero bytes stored as is, so the CRC and both sizes
        // come from ZeroRun rather than Data.
        std::uint32_t crc = m.OverrideCrc ? m.Crc : m.ZeroRun ? Crc32OfRepeated('\0', m.ZeroRun) : Crc32Of(m.Data);
        std::uint64_t size = m.OverrideSize ? m.UncompressedSize : m.ZeroRun ? m.ZeroRun : m.Data.size();
        std::uint64_t packed = m.ZeroRun ? m.ZeroRun : compressed.size();
        std::uint64_t offset = sink.Size() - prefix;
        // For Zip64 members, 32-bit size and offset fields are always 0xFFFFFFFF, however small
        // the value.
        auto field32 = [&](std::uint64_t v) { return m.Zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v); };
        std::string localExtra, centralExtra;
        // The extra with id 1 lists the uncompressed size, then the compressed size; the central
        // copy adds the local header offset. Zip64ExtraCut removes that many bytes from its end;
        // for example, 8 drops the offset and leaves 16.
        if (m.Zip64) {
            std::string sizes;
            Put64(sizes, size);
            Put64(sizes, packed);
            std::string withOffset = sizes;
            Put64(withOffset, offset);
            withOffset.resize(withOffset.size() - m.Zip64ExtraCut);
            Put16(localExtra, 1);
            Put16(localExtra, static_cast<std::uint32_t>(sizes.size()));
            localExtra += sizes;
            Put16(centralExtra, 1);
            Put16(centralExtra, static_cast<std::uint32_t>(withOffset.size()));
            centralExtra += withOffset;
        }
        // Caller bytes follow the Zip64 field in both headers.
        localExtra += m.Extra;
        centralExtra += m.Extra;
        // From "version needed" to the name's length, both records are alike.
        std::string shared;
        // 45 is the version needed for Zip64 and 20 otherwise.
        Put16(shared, m.Zip64 ? 45 : 20);
        Put16(shared, m.Flags);
        Put16(shared, m.Method);
        Put32(shared, m.DosDateTime);
        Put32(shared, crc);
        Put32(shared, field32(packed));
        Put32(shared, field32(size));
        Put16(shared, static_cast<std::uint32_t>(m.Name.size()));
        std::string local = "PK\x03\x04" + shared;
        Put16(local, static_cast<std::uint32_t>(localExtra.size()));
        sink.Append(local + m.Name + localExtra);
        if (m.ZeroRun)
            sink.Zeros(m.ZeroRun);
        else
            sink.Append(compressed);
        // After version made by and shared come the extra length, a zero comment length, disk
        // start and internal attributes, then the external attributes and the offset.
        std::string r = "PK\x01\x02";
        Put16(r, 20);
        r += shared;
        Put16(r, static_cast<std::uint32_t>(centralExtra.size()));
        Put16(r, 0);
        Put16(r, 0);
        Put16(r, 0);
        Put32(r, m.Attributes);
        Put32(r, field32(offset));
        records.push_back(r + m.Name + centralExtra);
    }
    // The duplicate, picked by index, is appended before any reversal. Both it and the reversal
    // show in the entry counts below unless EndEntries overrides them.
    if (options.DuplicateCentral >= 0) records.push_back(records[static_cast<std::size_t>(options.DuplicateCentral)]);
    if (options.ReverseCentral) std::reverse(records.begin(), records.end());
    std::string central;
    for (const std::string& r : records) central += r;
    // CentralOffsetDelta shifts only the recorded offset; the directory is still written right
    // here.
    std::uint64_t centralOffset = sink.Size() - prefix + static_cast<std::uint64_t>(options.CentralOffsetDelta);
    sink.Append(central);
    std::string end;
    std::uint32_t entries = options.EndEntries >= 0 ? static_cast<std::uint32_t>(options.EndEntries)
                                                    : static_cast<std::uint32_t>(records.size());
    // The 44 counts the bytes after the record's own size field. The locator takes
    // CentralStartDisk as the record's disk, points at the record shifted by LocatorOffsetDelta,
    // and gives ThisDisk + 1 disks. The classic counts then become 0xFFFF, which overrides
    // EndEntries.
    if (options.Zip64End) {
        std::uint64_t zip64End = sink.Size() - prefix;
        std::uint64_t zip64Entries = options.Zip64Entries ? options.Zip64Entries : records.size();
        end = "PK\x06\x06";
        Put64(end, 44);
        Put16(end, 45);
        Put16(end, 45);
        // A nonzero Zip64Disk replaces both disk numbers here and turns the classic ones into
        // 0xFFFF.
        Put32(end, options.Zip64Disk ? options.Zip64Disk : options.ThisDisk);
        Put32(end, options.Zip64Disk ? options.Zip64Disk : options.CentralStartDisk);
        Put64(end, zip64Entries);
        Put64(end, zip64Entries);
        Put64(end, central.size());
        Put64(end, centralOffset);
        end += "PK\x06\x07";
        Put32(end, options.CentralStartDisk);
        Put64(end, zip64End + static_cast<std::uint64_t>(options.LocatorOffsetDelta));
        Put32(end, options.ThisDisk + 1u);
        entries = 0xFFFF;
    }
    end += "PK\x05\x06";
    Put16(end, options.Zip64Disk ? 0xFFFFu : options.ThisDisk);
    Put16(end, options.Zip64Disk ? 0xFFFFu : options.CentralStartDisk);
    Put16(end, entries);
    Put16(end, entries);
    // With a Zip64 end record, size and offset are both 0xFFFFFFFF.
    Put32(end, options.Zip64End ? 0xFFFFFFFFu : static_cast<std::uint32_t>(central.size()));
    Put32(end, options.Zip64End ? 0xFFFFFFFFu : static_cast<std::uint32_t>(centralOffset));
    Put16(end, static_cast<std::uint32_t>(options.Comment.size()));
    sink.Append(end + options.Comment);
}

}  // namespace

// The whole archive is built in memory, zero runs included.
std::string BuildZip(const std::vector<TMemberSpec>& members, const TBuildOptions& options) {
    TStringSink sink;
    BuildZipInto(sink, members, options);
    return std::move(sink.Out);
}

// The file is truncated first, and zero runs are skipped rather than written. Finish reports write
// errors that only appear when the file is closed.
void BuildZipFile(const std::string& path, const std::vector<TMemberSpec>& members, const TBuildOptions& options) {
    TFileSink sink(path);
    BuildZipInto(sink, members, options);
    sink.Finish();
}

// On Windows, the Unix name comes from a Wine export looked up at run time; its absence throws.
// The returned buffer is freed on the process heap. Elsewhere, the path is returned unchanged.
std::string UnixPath(const std::string& path) {
#ifdef _WIN32
    using TGetUnixName = char*(__cdecl*)(const WCHAR*);
    auto convert = reinterpret_cast<TGetUnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) throw std::runtime_error("not running under Wine");
    std::wstring wide(path.begin(), path.end());
    char* unix = convert(wide.c_str());
    if (!unix) throw std::runtime_error("no Unix name for " + path);
    std::string result = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
#else
    return path;
#endif
}

int RunShell(const std::string& script, const std::string& scratchDir) {
#ifdef _WIN32
    // Wine starts a Unix program without waiting for it: the script leaves its exit code in a
    // file, renamed into place when complete, and this side waits for that file.
    std::string done = scratchDir + "\\run.done";
    // A leftover file from an earlier run would be read as this run's result.
    std::remove(done.c_str());
    // The subshell keeps an exit inside the script from skipping the line that records $?. Writing
    // run.tmp and then renaming it means the waiting side never reads a half-written code.
    WriteFile(scratchDir + "\\run.sh", "(\n" + script + ")\necho $? > '" + UnixPath(scratchDir) + "/run.tmp' && mv '" +
                                           UnixPath(scratchDir) + "/run.tmp' '" + UnixPath(scratchDir) +
                                           "/run.done'\n");
    std::string command = "start /unix /bin/sh " + UnixPath(scratchDir + "\\run.sh");
    if (std::system(command.c_str()) != 0) return -1;
    // Polls every 20 ms for up to 120000 ms in total, and returns -1 if no code appears.
    for (int waited = 0; waited < 120000; waited += 20) {
        std::ifstream in(done);
        int code = -1;
        if (in >> code) return code;
        Sleep(20);
    }
    return -1;
#else
    WriteFile(scratchDir + "/run.sh", script);
    // Returns what std::system returns; zero means the script finished with status zero.
    return std::system(("/bin/sh '" + scratchDir + "/run.sh'").c_str());
#endif
}

bool MakeDirectoryLink(const std::string& link, const std::string& target) {
#ifdef _WIN32
    // Looked up at run time: the program is built for systems older than symbolic links.
    using TCreateLink = BOOLEAN(WINAPI*)(LPCSTR, LPCSTR, DWORD);
    // 1 is the flag that makes a directory link.
    constexpr DWORD kDirectoryLink = 1;
    auto create = reinterpret_cast<TCreateLink>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CreateSymbolicLinkA")));
    // Wine's CreateSymbolicLinkA answers TRUE and makes nothing: look at what is there.
    if (create) create(link.c_str(), target.c_str(), kDirectoryLink);
    if (GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
        // Wine has no symbolic links of its own; a link made on the Unix side is what a
        // directory under Wine can really hold.
        std::string scratch = target.substr(0, target.find_last_of('\\'));
        // The script goes in the target's parent, the text before its last backslash, and ln gets
        // the Unix names of both paths.
        if (RunShell("ln -s '" + UnixPath(target) + "' '" + UnixPath(link) + "'", scratch) != 0) return false;
    }
    // True means only that something now exists at link.
    return GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
    std::error_code error;
    // The error_code overload turns a failure into a false result instead of an exception.
    std::filesystem::create_directory_symlink(target, link, error);
    return !error;
#endif
}

void RemoveDirectoryLink(const std::string& link, const std::string& scratchDir) {
#ifdef _WIN32
    // Not RemoveDirectory: Wine 8 answers TRUE for such a link, leaves it and removes its target
    // when that is an empty directory.
    RunShell("rm -f '" + UnixPath(link) + "'", scratchDir);
#else
    (void)scratchDir;
    // Removes the link itself, not its target; a failure is ignored.
    std::remove(link.c_str());
#endif
}

}  // namespace kor::test
