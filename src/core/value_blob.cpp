#include "core/value_blob.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

namespace qm {
namespace {

constexpr std::uint8_t not_hex = 0xFF;

constexpr std::array<std::uint8_t, 256> make_hex_table() {
    std::array<std::uint8_t, 256> table{};
    for (auto& v : table) v = not_hex;
    for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<std::uint8_t>(i);
    for (int i = 0; i < 6; ++i) {
        table['a' + i] = static_cast<std::uint8_t>(10 + i);
        table['A' + i] = static_cast<std::uint8_t>(10 + i);
    }
    return table;
}
constexpr auto hex_value = make_hex_table();

// Little-endian fields, assembled byte by byte so the host's byte order does not matter.
// `Source` is a Bytes or HexDigits: size() bytes, each by operator[].
template <class Source>
std::uint64_t read_le(const Source& bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value |= std::uint64_t{bytes[at + i]} << (8 * i);
    return value;
}

// The length of the entry that starts at `pos`, or 0 when none does: fewer than 4 bytes
// left, a tag other than 0 and 1, or an entry that would run past the end.
template <class Source>
std::size_t entry_size(const Source& bytes, std::size_t pos) {
    // `remaining` is computed only once pos <= size is known, so nothing wraps around.
    if (pos > bytes.size() || bytes.size() - pos < 4) return 0;
    const std::size_t remaining = bytes.size() - pos;
    const std::uint64_t tag = read_le(bytes, pos, 4);
    if (tag == 0) return remaining < 12 ? 0 : 12;
    if (tag != 1 || remaining < 8) return 0;
    // Compared in 64 bits: a length near 2^32 cannot overflow.
    const std::uint64_t length = read_le(bytes, pos + 4, 4);
    return remaining - 8 < length ? 0 : 8 + static_cast<std::size_t>(length);
}

// Where the first `max_entries` entries end: parse_records stops at the same place.
template <class Source>
std::size_t entries_end(const Source& bytes, std::size_t max_entries) {
    std::size_t pos = record_header_size;
    for (std::size_t count = 0, size; count < max_entries && (size = entry_size(bytes, pos)) > 0;
         ++count)
        pos += size;
    return std::min(pos, bytes.size());  // a blob shorter than its header is all head
}

// The bytes a hex value of even length stands for, read where its digits lie (a value in two
// stretches may split a pair of digits). A digit that is not hex reads as some nibble: callers
// check every digit before they trust what they read.
class HexDigits {
  public:
    explicit HexDigits(const ValueText& value) : value_(value) {}
    std::size_t size() const { return value_.size() / 2; }
    std::uint8_t operator[](std::size_t i) const {
        return static_cast<std::uint8_t>((nibble(2 * i) << 4) | nibble(2 * i + 1));
    }

  private:
    std::uint8_t nibble(std::size_t at) const {
        const char c =
            at < value_.head.size() ? value_.head[at] : value_.rest[at - value_.head.size()];
        return hex_value[static_cast<unsigned char>(c)] & 0x0F;
    }
    const ValueText& value_;
};

// Calls `visit` with the value's digits [from, to) as they lie, in at most two stretches.
template <class Visit>
void for_each_stretch(const ValueText& value, std::size_t from, std::size_t to, Visit&& visit) {
    const std::size_t split = value.head.size();
    if (from < split) visit(value.head.substr(from, std::min(to, split) - from));
    if (to > split) {
        const std::size_t start = std::max(from, split) - split;
        visit(value.rest.substr(start, to - split - start));
    }
}

struct HexScan {
    bool valid = true;   // every digit is hex
    bool lower = false;  // some digit is a lower-case letter
};

// Branch-free over fixed blocks, so that the compiler can vectorize it: values run to
// hundreds of megabytes.
HexScan scan_digits(std::string_view digits) {
    constexpr std::size_t block = 64;
    const auto* p = reinterpret_cast<const unsigned char*>(digits.data());
    unsigned bad = 0;
    unsigned lower = 0;
    const auto take = [&](unsigned char c) {
        const bool digit = static_cast<unsigned char>(c - '0') < 10;
        const bool upper = static_cast<unsigned char>(c - 'A') < 6;
        const bool small = static_cast<unsigned char>(c - 'a') < 6;
        bad |= static_cast<unsigned>(!(digit | upper | small));
        lower |= static_cast<unsigned>(small);
    };
    std::size_t i = 0;
    for (; digits.size() - i >= block; i += block) {
        for (std::size_t j = 0; j < block; ++j) take(p[i + j]);
    }
    for (; i < digits.size(); ++i) take(p[i]);
    return {bad == 0, lower != 0};
}

HexScan scan_hex(const ValueText& value, std::size_t from, std::size_t to) {
    HexScan scan;
    for_each_stretch(value, from, to, [&](std::string_view digits) {
        const HexScan part = scan_digits(digits);
        scan.valid = scan.valid && part.valid;
        scan.lower = scan.lower || part.lower;
    });
    return scan;
}

// Digits already checked, of even length.
void decode_pairs(std::string_view digits, std::uint8_t* out) {
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        *out++ = static_cast<std::uint8_t>(hex_value[static_cast<unsigned char>(digits[i])] << 4 |
                                           hex_value[static_cast<unsigned char>(digits[i + 1])]);
    }
}

// The first `count` bytes of a value whose digits are checked.
Bytes decode_checked(const ValueText& value, std::size_t count) {
    Bytes bytes(count);
    const std::string_view head = value.head.substr(0, 2 * count);
    const std::string_view rest = value.rest.substr(0, 2 * count - head.size());
    std::size_t at = head.size() / 2;
    decode_pairs(head, bytes.data());
    if (head.size() % 2 != 0) {  // a pair split between the stretches
        bytes[at] = HexDigits(value)[at];
        decode_pairs(rest.substr(1), bytes.data() + at + 1);
    } else {
        decode_pairs(rest, bytes.data() + at);
    }
    return bytes;
}

}  // namespace

Result<Bytes> decode_hex(std::string_view text) {
    if (text.size() % 2 != 0) return fail("odd-length hex");
    Bytes bytes(text.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t high = hex_value[static_cast<unsigned char>(text[2 * i])];
        const std::uint8_t low = hex_value[static_cast<unsigned char>(text[2 * i + 1])];
        if (high == not_hex || low == not_hex) return fail("unexpected hex character");
        bytes[i] = static_cast<std::uint8_t>((high << 4) | low);
    }
    return bytes;
}

std::string encode_hex(const Bytes& bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text(bytes.size() * 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    return text;
}

Result<Bytes> read_blob(const SaveDocument& doc, std::string_view section, std::string_view key) {
    // The value is decoded where it lies rather than copied: values can be tens of megabytes.
    const auto value = find_value(doc, section, key);
    if (!value) return fail(lookup_value(doc, section, key).error());
    if (value->rest.empty()) return decode_hex(value->head);
    if (value->size() % 2 != 0) return fail("odd-length hex");
    if (!scan_hex(*value, 0, value->size()).valid) return fail("unexpected hex character");
    return decode_checked(*value, value->size() / 2);
}

Result<BlobHead> read_blob_head(const SaveDocument& doc, std::string_view section,
                                std::string_view key, std::size_t max_entries) {
    const auto value = find_value(doc, section, key);
    if (!value) return fail(lookup_value(doc, section, key).error());
    if (value->size() % 2 != 0) return fail("odd-length hex");
    // The entries are walked on digits not checked yet: a digit that is not hex only moves
    // where the head ends, and the check of every digit below then refuses the value anyway.
    const std::size_t end = entries_end(HexDigits(*value), max_entries);
    const HexScan head = scan_hex(*value, 0, 2 * end);
    const HexScan rest = scan_hex(*value, 2 * end, value->size());
    if (!head.valid || !rest.valid) return fail("unexpected hex character");
    return BlobHead{decode_checked(*value, end), !rest.lower};
}

void store_blob_head(SaveDocument& doc, std::string_view section, std::string_view key,
                     const BlobHead& head) {
    std::string text = encode_hex(head.bytes);
    if (head.rest_upper) {
        set_override_head(doc, section, key, std::move(text));
        return;
    }
    // Lower-case digits in the rest: upper-cased in a copy, as re-encoding them would.
    if (const auto value = find_value(doc, section, key); value && value->size() > text.size()) {
        const std::size_t from = text.size();
        text.reserve(value->size());
        for_each_stretch(*value, from, value->size(), [&](std::string_view digits) {
            for (const char c : digits)
                text.push_back(c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c);
        });
    }
    set_override(doc, section, key, std::move(text));
}

void store_blob(SaveDocument& doc, std::string_view section, std::string_view key,
                const Bytes& bytes) {
    set_override(doc, section, key, encode_hex(bytes));
}

std::vector<RecordEntry> parse_records(const Bytes& bytes) {
    return parse_records(bytes, std::numeric_limits<std::size_t>::max());
}

std::vector<RecordEntry> parse_records(const Bytes& bytes, std::size_t max_entries) {
    // Counted first, so a list of millions of entries is allocated once.
    std::size_t count = 0;
    for (std::size_t pos = record_header_size, size;
         count < max_entries && (size = entry_size(bytes, pos)) > 0; pos += size)
        ++count;
    std::vector<RecordEntry> entries;
    entries.reserve(count);
    for (std::size_t pos = record_header_size, size;
         entries.size() < count && (size = entry_size(bytes, pos)) > 0; pos += size) {
        RecordEntry& entry = entries.emplace_back();
        entry.offset = pos;
        if (read_le(bytes, pos, 4) == 1) {
            entry.kind = RecordEntry::Kind::text;
            const auto* first = reinterpret_cast<const char*>(bytes.data() + pos + 8);
            entry.text.assign(first, size - 8);
        } else {
            entry.kind = RecordEntry::Kind::number;
            entry.number = std::bit_cast<double>(read_le(bytes, pos + 4, 8));
        }
    }
    return entries;
}

void write_number(Bytes& bytes, const RecordEntry& entry, double value) {
    // Only a number entry that lies wholly inside this buffer is written; anything else
    // would touch bytes outside it.
    if (entry.kind != RecordEntry::Kind::number || entry.offset > bytes.size() ||
        bytes.size() - entry.offset < 12)
        return;
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < 8; ++i)
        bytes[entry.offset + 4 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

}  // namespace qm
