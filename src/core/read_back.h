#pragma once
// The read-back check of a safe write, on the file's bytes as they come in chunks: they must
// be the rendered document byte for byte, load as a save (every required section) and hold
// every override as the value of its key. Holds the chunk and a line split between two
// chunks, never the whole file.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/save_document.h"

namespace qm {

inline constexpr const char* read_back_mismatch = "Read-back check did not match; nothing written.";

class ReadBackCheck {
  public:
    // `doc` must stay unchanged while the check runs: its pieces are compared in place.
    explicit ReadBackCheck(const SaveDocument& doc);
    // The next bytes of the file, split anywhere.
    void take(std::string_view chunk);
    // After the last chunk: "Read-back check failed: {the loader's message}" for a missing
    // section, read_back_mismatch for any other difference.
    Status finish();

  private:
    void compare(std::string_view chunk);
    void scan(std::string_view lines);
    void on_value(std::string_view key, std::string_view value);

    std::vector<std::string_view> pieces_;  // the rendered file
    std::size_t piece_ = 0;                 // where the next byte is due
    std::size_t offset_ = 0;
    bool same_ = true;

    std::vector<std::pair<std::string_view, std::string_view>> wanted_;  // doc's overrides
    std::vector<const std::string*> values_;                             // their values
    std::vector<std::optional<bool>> matched_;  // by the last line of each key
    std::size_t group_begin_ = 0;               // the wanted entries of the current section
    std::size_t group_end_ = 0;
    bool in_section_ = false;
    std::array<bool, required_sections.size()> seen_{};
    std::string carry_;  // the start of a line whose end has not come yet
};

}  // namespace qm
