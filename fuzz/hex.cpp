// Any text through the hex codec: odd lengths and non-hex characters are refused with their
// own message (odd length first), everything else decodes to bytes that encode back to the
// same text in upper case; and any bytes encode to upper-case hex that decodes back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/value_blob.h"
#include "fuzz_check.h"

namespace {

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

void check_decode(std::string_view text) {
    const auto bytes = qm::decode_hex(text);
    if (text.size() % 2 != 0) {
        FUZZ_CHECK(!bytes.ok() && bytes.error() == "odd-length hex");
        return;
    }
    bool all_hex = true;
    for (const char c : text) all_hex = all_hex && is_hex_digit(c);
    if (!all_hex) {
        FUZZ_CHECK(!bytes.ok() && bytes.error() == "unexpected hex character");
        return;
    }
    FUZZ_CHECK(bytes.ok());
    FUZZ_CHECK(bytes->size() == text.size() / 2);
    const std::string encoded = qm::encode_hex(*bytes);
    FUZZ_CHECK(encoded.size() == text.size());
    for (std::size_t i = 0; i < text.size(); ++i) FUZZ_CHECK(encoded[i] == upper(text[i]));
}

void check_encode(std::string_view raw) {
    const qm::Bytes bytes(raw.begin(), raw.end());
    const std::string encoded = qm::encode_hex(bytes);
    static constexpr char digits[] = "0123456789ABCDEF";
    FUZZ_CHECK(encoded.size() == 2 * bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        FUZZ_CHECK(encoded[2 * i] == digits[bytes[i] >> 4]);
        FUZZ_CHECK(encoded[2 * i + 1] == digits[bytes[i] & 0xF]);
    }
    const auto decoded = qm::decode_hex(encoded);
    FUZZ_CHECK(decoded.ok() && *decoded == bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    check_decode(input);
    check_encode(input);
    return 0;
}
