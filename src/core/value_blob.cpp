#include "core/value_blob.h"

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
std::uint64_t read_le(const Bytes& bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value |= std::uint64_t{bytes[at + i]} << (8 * i);
    return value;
}

// The length of the entry that starts at `pos`, or 0 when none does: fewer than 4 bytes
// left, a tag other than 0 and 1, or an entry that would run past the end.
std::size_t entry_size(const Bytes& bytes, std::size_t pos) {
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
    if (const auto value = find_value(doc, section, key)) return decode_hex(*value);
    return fail(lookup_value(doc, section, key).error());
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
