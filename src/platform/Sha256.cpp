// SHA-256 as FIPS 180-4 defines it, in portable C++.
#include "platform/Sha256.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/FileIO.h"

namespace kor {

namespace {

// The standard's 64 round constants, one added in each round of Compress.
constexpr std::array<std::uint32_t, 64> kRounds = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Right rotation. Callers pass only amounts from 2 to 25, so neither shift reaches 32.
constexpr std::uint32_t Rotate(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

}  // namespace

// The standard's initial hash words; every digest starts from these eight.
TSha256::TSha256()
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void TSha256::Compress(const std::uint8_t* block) {
    std::array<std::uint32_t, 64> w{};
    // The 64 bytes of the block become 16 big-endian words: bytes 01 02 03 04 give 0x01020304.
    for (int i = 0; i < 16; ++i)
        w[i] = std::uint32_t(block[4 * i]) << 24 | std::uint32_t(block[4 * i + 1]) << 16 |
               std::uint32_t(block[4 * i + 2]) << 8 | std::uint32_t(block[4 * i + 3]);
    // Each later schedule word mixes four earlier ones. All sums are modulo 2^32 through unsigned
    // wrap-around.
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // The rounds work on a copy, and each word is added back into state_ only after all 64 rounds.
    std::array<std::uint32_t, 8> v = state_;
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t s1 = Rotate(v[4], 6) ^ Rotate(v[4], 11) ^ Rotate(v[4], 25);
        const std::uint32_t choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
        const std::uint32_t t1 = v[7] + s1 + choice + kRounds[i] + w[i];
        const std::uint32_t s0 = Rotate(v[0], 2) ^ Rotate(v[0], 13) ^ Rotate(v[0], 22);
        const std::uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
        const std::uint32_t t2 = s0 + majority;
        // Shifts the eight working words down by one, with the new values entering at positions 0
        // and 4.
        v = {t1 + t2, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
    }
    for (int i = 0; i < 8; ++i) state_[i] += v[i];
}

void TSha256::Update(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    length_ += size;
    while (size > 0) {
        // Fills the block up to 64 bytes. Each full block is compressed at once and used_ reset,
        // so between calls used_ stays below 64.
        const std::size_t taken = std::min(size, block_.size() - used_);
        std::memcpy(block_.data() + used_, bytes, taken);
        used_ += taken;
        bytes += taken;
        size -= taken;
        if (used_ == block_.size()) {
            Compress(block_.data());
            used_ = 0;
        }
    }
}

std::array<std::uint8_t, 32> TSha256::Final() {
    // The bit length is taken before padding, because the padding's own Update calls also grow
    // length_.
    const std::uint64_t bits = length_ * 8;
    const std::uint8_t one = 0x80;
    Update(&one, 1);
    const std::uint8_t zero = 0;
    while (used_ != 56) Update(&zero, 1);
    std::uint8_t lengthBytes[8];
    for (int i = 0; i < 8; ++i) lengthBytes[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    // This Update fills the block to 64 and compresses it, leaving used_ at 0.
    Update(lengthBytes, 8);
    std::array<std::uint8_t, 32> digest{};
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 4; ++k) digest[4 * i + k] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * k));
    return digest;
}

std::string TSha256::FinalHex() {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : Final()) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

std::string Sha256Hex(std::string_view bytes) {
    TSha256 sha;
    sha.Update(bytes.data(), bytes.size());
    return sha.FinalHex();
}

std::optional<std::string> FileSha256Hex(const std::string& path) {
    TFile file;
    if (!file.Open(path, TOpenMode::ReadDenyWrite)) return std::nullopt;
    // The size is taken up front, and the total of what the loop reads is checked against it.
    const std::int64_t size = file.Size();
    TSha256 sha;
    std::vector<char> buffer(1 << 16);
    std::int64_t total = 0;
    // Reads 64 KiB at a time until Read returns 0.
    for (std::size_t n; (n = file.Read(buffer.data(), buffer.size())) > 0; total += static_cast<std::int64_t>(n))
        sha.Update(buffer.data(), n);
    // Read stops at the end and at an error alike: only the whole file has a digest.
    if (total != size) return std::nullopt;
    return sha.FinalHex();
}

}  // namespace kor
