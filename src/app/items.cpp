/*
 * Turns the form's item choice and quantity text into queued item additions, drops queued ones by
 * position, and switches the game folder whose Items.csv supplies the item catalogue. Adding
 * depends on parse_quantity; choosing a game folder, here or from the in-window chooser, ends in
 * use_game_folder.
 */
#include "app/items.h"

#include <charconv>

#include "app/load.h"
#include "core/item_catalogue.h"
#include "core/paths.h"
#include "core/text.h"

namespace qm {

// Trimmed, one leading '+' allowed, then digits only: " +12 " gives 12; "-1", "1e3" or "++5" give
// nothing.
std::optional<std::uint64_t> parse_quantity(std::string_view text) {
    const std::string trimmed = trim_white_space(text);
    std::string_view digits = trimmed;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    // from_chars alone would accept a prefix; every byte must be a digit.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A number too large for 64 bits fails here as out of range and gives nothing.
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

void perform_add_item(AppState& state) {
    const CatalogueItem* item = find_item(state.item_catalogue, state.item_choice);
    if (!item) {
        show_message(state, "Items", "Choose an item from the list.");
        return;
    }
    const std::optional<std::uint64_t> quantity = parse_quantity(state.quantity_input);
    // "0" or "100" shows the message and queues nothing.
    if (!quantity || *quantity < 1 || *quantity > 99) {
        show_message(state, "Quantity", "Quantity must be 1\u201399.");
        return;
    }
    state.pending_items.push_back(ItemAddition{item->name, item->id, *quantity});
}

void perform_remove_item(AppState& state, std::size_t position) {
    // A position past the end changes nothing.
    if (position < state.pending_items.size()) {
        state.pending_items.erase(state.pending_items.begin() +
                                  static_cast<std::ptrdiff_t>(position));
    }
}

void choose_game_folder(AppState& state) {
    // The picker starts in the current game folder, or an empty path when none is known.
    const auto folder = pick_path(state, PickerKind::folder, ChooserPurpose::game_folder,
                                  state.game_dir.value_or(std::filesystem::path()));
    if (folder) use_game_folder(state, *folder);
}

void use_game_folder(AppState& state, const std::filesystem::path& folder) {
    state.game_dir = folder;
    state.item_catalogue = load_item_catalogue(folder);
    // game_dir keeps the new folder even when its catalogue is empty.
    if (state.item_catalogue.empty()) {
        show_message(state, "Game folder",
                     "No usable item table in " + path_text(folder / "Items.csv") +
                         ".\nChoose the game's install folder, the one that holds Items.csv.");
    }
}

}  // namespace qm
