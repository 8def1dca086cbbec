// Any bytes as a record stream: the entries read stay inside the buffer (the buffer is
// allocated to its exact size, so AddressSanitizer sees any read past it), they lie back to
// back from offset 12 and hold what the bytes say, reading stops only where no further entry
// fits, a limited read is a prefix of the full one, and write_number changes the eight value
// bytes of its entry and nothing else.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/save_model.h"
#include "core/value_blob.h"
#include "fuzz_check.h"

namespace {

using qm::Bytes;
using qm::RecordEntry;

std::uint32_t u32_at(const Bytes& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | bytes[at + static_cast<std::size_t>(i)];
    return v;
}

std::uint64_t u64_at(const Bytes& bytes, std::size_t at) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | bytes[at + static_cast<std::size_t>(i)];
    return v;
}

std::uint64_t bits_of(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Whether a further entry could be read at this position.
bool entry_fits(const Bytes& bytes, std::size_t at) {
    const std::size_t left = bytes.size() - at;
    if (left < 4) return false;
    const std::uint32_t tag = u32_at(bytes, at);
    if (tag == 0) return left >= 12;
    if (tag == 1) return left >= 8 && left - 8 >= u32_at(bytes, at + 4);
    return false;
}

// Returns the position just after the last entry.
std::size_t check_entries(const Bytes& bytes, const std::vector<RecordEntry>& entries) {
    if (bytes.size() < qm::record_header_size) {
        FUZZ_CHECK(entries.empty());
        return bytes.size();
    }
    std::size_t at = qm::record_header_size;
    for (const RecordEntry& entry : entries) {
        FUZZ_CHECK(entry.offset == at);
        FUZZ_CHECK(entry_fits(bytes, at));
        if (entry.kind == RecordEntry::Kind::number) {
            FUZZ_CHECK(u32_at(bytes, at) == 0);
            FUZZ_CHECK(bits_of(entry.number) == u64_at(bytes, at + 4));
            at += 12;
        } else {
            FUZZ_CHECK(u32_at(bytes, at) == 1);
            const std::size_t n = u32_at(bytes, at + 4);
            FUZZ_CHECK(entry.text.size() == n);
            FUZZ_CHECK(std::memcmp(entry.text.data(), bytes.data() + at + 8, n) == 0);
            at += 8 + n;
        }
    }
    FUZZ_CHECK(!entry_fits(bytes, at));
    return at;
}

void check_empty_slots(const std::vector<RecordEntry>& entries) {
    const auto slots = qm::empty_slots(entries);
    std::size_t expected = 0;
    for (std::size_t i = 0; i < entries.size() && i < qm::storage_slot_limit; ++i) {
        if (entries[i].kind == RecordEntry::Kind::number && entries[i].number == 0.0) ++expected;
    }
    FUZZ_CHECK(slots.size() == expected);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        FUZZ_CHECK(slots[i] < qm::storage_slot_limit && slots[i] < entries.size());
        FUZZ_CHECK(i == 0 || slots[i - 1] < slots[i]);
        FUZZ_CHECK(entries[slots[i]].kind == RecordEntry::Kind::number);
        FUZZ_CHECK(entries[slots[i]].number == 0.0);
    }
}

void check_write_number(const Bytes& bytes, const std::vector<RecordEntry>& entries) {
    std::vector<const RecordEntry*> numbers;
    for (const RecordEntry& entry : entries) {
        if (entry.kind == RecordEntry::Kind::number) numbers.push_back(&entry);
    }
    if (numbers.empty() || bytes.size() < 8) return;
    // The new value's bits come from the buffer's first bytes: NaNs, infinities, denormals.
    double value = 0.0;
    std::memcpy(&value, bytes.data(), sizeof value);
    const RecordEntry& chosen = *numbers[bytes[8] % numbers.size()];

    Bytes changed(bytes.begin(), bytes.end());
    qm::write_number(changed, chosen, value);
    FUZZ_CHECK(changed.size() == bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i < chosen.offset + 4 || i >= chosen.offset + 12) FUZZ_CHECK(changed[i] == bytes[i]);
    }
    FUZZ_CHECK(u64_at(changed, chosen.offset + 4) == bits_of(value));

    // The shape is unchanged: the same entries at the same offsets.
    const auto again = qm::parse_records(changed);
    FUZZ_CHECK(again.size() == entries.size());
    for (std::size_t i = 0; i < again.size(); ++i) {
        FUZZ_CHECK(again[i].offset == entries[i].offset && again[i].kind == entries[i].kind);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes bytes(data, data + size);  // capacity == size
    const auto entries = qm::parse_records(bytes);
    check_entries(bytes, entries);
    check_empty_slots(entries);
    check_write_number(bytes, entries);

    // A limited read is the same list, cut after `max` entries.
    const std::size_t max = size > 0 ? data[size - 1] % 8 : 0;
    const auto limited = qm::parse_records(bytes, max);
    FUZZ_CHECK(limited.size() == std::min(max, entries.size()));
    for (std::size_t i = 0; i < limited.size(); ++i) {
        FUZZ_CHECK(limited[i].offset == entries[i].offset && limited[i].kind == entries[i].kind);
        FUZZ_CHECK(limited[i].text == entries[i].text);
        FUZZ_CHECK(bits_of(limited[i].number) == bits_of(entries[i].number));
    }

    // encode and decode keep the whole buffer, the bytes after the last entry included.
    const auto decoded = qm::decode_hex(qm::encode_hex(bytes));
    FUZZ_CHECK(decoded.ok() && *decoded == bytes);
    return 0;
}
