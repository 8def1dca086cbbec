#include "support/app_fixtures.h"

#include "app/initial_state.h"

namespace qm::test {

Environment fake_environment(std::shared_ptr<FakePicker> picker) {
    Environment env;
    env.pick = [picker](PickerKind kind, const std::filesystem::path& start) {
        picker->calls.emplace_back(kind, start);
        return picker->answer;
    };
    env.game_is_running = [] { return false; };
    env.default_save_folder = [] { return std::filesystem::path("/nonexistent/Dark_Deity"); };
    env.find_game_folder = [] { return std::optional<std::filesystem::path>(); };
    env.open_folder = [](const std::filesystem::path&) { return true; };
    return env;
}

AppState started_state(const std::filesystem::path& folder, std::shared_ptr<FakePicker> picker) {
    return make_initial_state(folder, folder / "backups", fake_environment(std::move(picker)));
}

std::string save_with(std::size_t count, double gold) {
    SaveSpec shape;
    shape.gold = gold;
    shape.characters.assign(count, CharacterSpec{});
    return save_text(shape);
}

}  // namespace qm::test
