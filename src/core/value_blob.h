#pragma once
// Hexadecimal value blobs and the record streams they decode to:
// a 12-byte header, then entries tagged 0 (binary64) or 1 (length-prefixed text).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/save_document.h"

namespace qm {

using Bytes = std::vector<std::uint8_t>;

struct RecordEntry {
    enum class Kind { number, text };
    Kind kind = Kind::number;
    double number = 0.0;     // number entries only
    std::string text;        // text entries only (one char per byte)
    std::size_t offset = 0;  // offset of the tag; a number's value is at offset+4..offset+11
};

constexpr std::size_t record_header_size = 12;

Result<Bytes> decode_hex(std::string_view text);  // "odd-length hex", "unexpected hex character"
std::string encode_hex(const Bytes& bytes);       // upper case, no separators
Result<Bytes> read_blob(const SaveDocument& doc, std::string_view section, std::string_view key);
void store_blob(SaveDocument& doc, std::string_view section, std::string_view key,
                const Bytes& bytes);

// The first bytes of a blob, as far as its first `max_entries` entries reach (the header at
// least, when it has one): parse_records(bytes, max_entries) gives the whole blob's entries.
// The rest is checked as hex but not decoded, so that numbers among those entries can be
// written and stored without decoding and re-encoding a value of many megabytes.
struct BlobHead {
    Bytes bytes;
    bool rest_upper = true;  // the rest's hex is upper case already, as encode_hex writes it
};
// Fails as read_blob does.
Result<BlobHead> read_blob_head(const SaveDocument& doc, std::string_view section,
                                std::string_view key, std::size_t max_entries);
// Gives the value what store_blob would of the whole blob with `head` as its first bytes;
// `head` must come from read_blob_head of the value as it still is.
void store_blob_head(SaveDocument& doc, std::string_view section, std::string_view key,
                     const BlobHead& head);
std::vector<RecordEntry> parse_records(const Bytes& bytes);  // never fails
// The same, ending after the first `max_entries` entries.
std::vector<RecordEntry> parse_records(const Bytes& bytes, std::size_t max_entries);
void write_number(Bytes& bytes, const RecordEntry& entry, double value);

}  // namespace qm
