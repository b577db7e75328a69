// Writing and reading the subsystem tree buffer. Offsets and lengths are checked against the
// block before every read, whatever the library left in it.
#include "model/TreeBuffer.h"

#include <limits>
#include <optional>
#include <string>

#include "platform/LogFiles.h"

namespace kor {

namespace {

// The fixed bytes of one record are a 4-byte length, a 4-byte InfoLength, two mark bytes, three
// 4-byte text lengths and a 4-byte child count. Text bytes and child records come on top, so a
// childless node with Library "ab" and the other texts empty takes 26 + 2 = 28 bytes.
constexpr std::size_t kFixedPart = 26;  // length, InfoLength, two mark bytes, three text lengths, count
constexpr std::size_t kInt32Max = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

// Writes the low 32 bits little-endian with no bounds check. Callers check the block size and the
// int32 range first.
void PutInt32(std::span<std::uint8_t> block, std::size_t offset, std::size_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) block[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The 32-bit signed integer at the offset, or nothing when it does not lie inside the block.
std::optional<std::int32_t> GetInt32(std::span<const std::uint8_t> block, std::size_t offset) {
    // Testing offset against the size first keeps size - offset from wrapping when the offset lies
    // past the end.
    if (offset > block.size() || block.size() - offset < 4) return std::nullopt;
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | block[offset + static_cast<std::size_t>(i)];
    return static_cast<std::int32_t>(v);
}

// Writes a 4-byte length, then the bytes, unchecked, and returns the offset just past the text.
std::size_t PutText(std::span<std::uint8_t> block, std::size_t offset, const std::string& text) {
    PutInt32(block, offset, text.size());
    std::copy(text.begin(), text.end(), block.begin() + static_cast<std::ptrdiff_t>(offset + 4));
    return offset + 4 + text.size();
}

// Offset of the child count: 8 + InfoLength, when InfoLength and the count lie inside.
std::optional<std::size_t> CountOffset(std::span<const std::uint8_t> record) {
    std::optional<std::int32_t> infoLength = GetInt32(record, 4);
    if (!infoLength || *infoLength < 0) return std::nullopt;
    // The count follows the 8 bytes of length and InfoLength plus InfoLength bytes, so with
    // InfoLength 16 it is at 24.
    const std::size_t offset = 8 + static_cast<std::size_t>(*infoLength);
    if (!GetInt32(record, offset)) return std::nullopt;
    return offset;
}

// Walks the children's records of one record in order, each bounded by the record.
class TChildRecords {
public:
    TChildRecords(std::span<const std::uint8_t> record, std::size_t countOffset)
        : record_(record), offset_(countOffset + 4) {}

    // The next child's record; empty, after the log line, when its length points outside.
    std::span<const std::uint8_t> Next() {
        if (!failed_) {
            std::optional<std::int32_t> length = GetInt32(record_, offset_);
            // GetInt32 succeeded, so offset_ + 4 <= size and the subtraction cannot wrap. The
            // child must fit in what is left of the record.
            if (length && *length >= 0 && record_.size() - offset_ - 4 >= static_cast<std::size_t>(*length)) {
                // The span includes the child's own length field, so it is itself a full record
                // for ChildRecord or ReadTreeBuffer.
                std::span<const std::uint8_t> child = record_.subspan(offset_, 4 + static_cast<std::size_t>(*length));
                offset_ += child.size();
                return child;
            }
            // After one bad length no later child can be located, so every further call returns
            // empty and logs again.
            failed_ = true;
        }
        Log(" error getting pointer");
        return {};
    }

private:
    std::span<const std::uint8_t> record_;
    std::size_t offset_;
    bool failed_ = false;
};

}  // namespace

// Adds up the whole subtree and equals what WriteTreeBuffer returns when the block is large
// enough.
std::size_t TreeBufferSize(const TSysNode& node) {
    std::size_t size = kFixedPart + node.Info.Library.size() + node.Info.Parameter.size() + node.Info.ShortName.size();
    for (int i = 0; i < node.ChildCount(); ++i) size += TreeBufferSize(*node.GetChild(i));
    return size;
}

std::size_t WriteTreeBuffer(const TSysNode& node, std::span<std::uint8_t> block) {
    const TSubsystemInfo& info = node.Info;
    // InfoLength counts the two mark bytes and the three text lengths (2 + 12 = 14) plus the text
    // bytes.
    const std::size_t infoLength = 14 + info.Library.size() + info.Parameter.size() + info.ShortName.size();
    // infoLength + 12 is this node's fixed part plus its texts, so the unchecked PutText calls
    // stay inside the block, and each child checks its own subspan. 0 means failure and is never a
    // valid size, since every record has at least 26 bytes.
    if (infoLength > kInt32Max || block.size() < infoLength + 12) return 0;
    PutInt32(block, 4, infoLength);
    block[8] = info.Marked ? 1 : 0;
    // Both mark bytes get the same value. ReadTreeBuffer reads only byte 8.
    block[9] = block[8];
    std::size_t offset = PutText(block, 10, info.Library);
    offset = PutText(block, offset, info.Parameter);
    offset = PutText(block, offset, info.ShortName);
    PutInt32(block, offset, static_cast<std::size_t>(node.ChildCount()));
    offset += 4;
    for (int i = 0; i < node.ChildCount(); ++i) {
        const std::size_t written = WriteTreeBuffer(*node.GetChild(i), block.subspan(offset));
        // A failing child fails the whole write and leaves the block partly written.
        if (written == 0) return 0;
        offset += written;
    }
    if (offset - 4 > kInt32Max) return 0;
    // The length field excludes itself: the 28-byte example stores 24 and returns 28, so the
    // caller can advance past it.
    PutInt32(block, 0, offset - 4);
    return offset;
}

std::span<const std::uint8_t> ChildRecord(std::span<const std::uint8_t> record, int k) {
    std::optional<std::size_t> countOffset = CountOffset(record);
    if (!countOffset) {
        Log(" error getting pointer");
        return {};
    }
    // An out-of-range k gives an empty span without a log line, unlike a bad layout.
    if (k < 0 || k >= *GetInt32(record, *countOffset)) return {};
    TChildRecords children(record, *countOffset);
    for (int i = 0; i < k; ++i)
        if (children.Next().empty()) return {};  // logged by Next
    return children.Next();
}

bool ReadTreeBuffer(TSysNode& node, std::span<const std::uint8_t> record) {
    TSubsystemInfo& info = node.Info;
    // An empty record, as from a failed Next, leaves the node and its subtree as they were and
    // reports the current FullyMarked.
    if (record.empty()) return info.FullyMarked;
    std::optional<std::size_t> countOffset = CountOffset(record);
    // A top-level node, whose Owner is the tree or nothing, keeps its Marked. Only nested nodes
    // take the mark byte.
    const bool topLevel = !(node.Owner && node.Owner->AsNode());
    if (!topLevel) {
        if (record.size() < 9) return info.FullyMarked;
        // Byte 8 is read before the count offset is checked, so a nested record with a bad
        // InfoLength still updates Marked but leaves FullyMarked.
        info.Marked = record[8] != 0;
    }
    if (!countOffset) return info.FullyMarked;
    const std::int32_t count = *GetInt32(record, *countOffset);
    // SavedMark forces the mark on, whatever the buffer holds.
    if (info.SavedMark) info.Marked = true;
    info.FullyMarked = info.Marked;
    // Child i is paired with record i only when the counts agree. Otherwise the children are
    // untouched and FullyMarked is just Marked. For example, a Marked node whose second child
    // returns false ends with FullyMarked false.
    if (count == node.ChildCount()) {
        TChildRecords children(record, *countOffset);
        for (int i = 0; i < node.ChildCount(); ++i)
            if (!ReadTreeBuffer(*node.GetChild(i), children.Next())) info.FullyMarked = false;
    }
    return info.FullyMarked;
}

}  // namespace kor
