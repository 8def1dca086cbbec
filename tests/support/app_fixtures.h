#pragma once
// The application state on real temporary folders, with a picker the test answers for.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/state.h"
#include "support/fixtures.h"

namespace qm::test {

struct FakePicker {
    PickerAnswer answer;  // what every call returns
    std::vector<std::pair<PickerKind, std::filesystem::path>> calls;
};

// A picker that records its calls and returns `picker->answer`; the rest of the system is
// harmless: the game never runs and the default save folder is nowhere.
Environment fake_environment(std::shared_ptr<FakePicker> picker);

// The state as the window first shows it, for `folder`.
AppState started_state(const std::filesystem::path& folder,
                       std::shared_ptr<FakePicker> picker = std::make_shared<FakePicker>());

// A valid save with `count` characters and the given gold.
std::string save_with(std::size_t count, double gold = 12500);

}  // namespace qm::test
