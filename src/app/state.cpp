/*
 * Replaces any current popup with a new titled message.
 */
#include "app/state.h"

#include <utility>

namespace qm {

void show_message(AppState& state, std::string title, std::string body) {
    state.popup = Popup{std::move(title), std::move(body)};
}

}  // namespace qm
