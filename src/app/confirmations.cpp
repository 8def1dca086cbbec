#include "app/confirmations.h"

#include <utility>
#include <variant>

#include "app/backups.h"
#include "app/write.h"

namespace qm {

void confirm_pending(AppState& state) {
    if (!state.pending_confirm) return;
    // Out of the state first: carrying it out may ask a new question.
    const PendingConfirm pending = std::move(*state.pending_confirm);
    state.pending_confirm.reset();
    if (const auto* write = std::get_if<PendingWrite>(&pending)) {
        confirmed_write(state, *write);
    } else {
        restore_confirmed(state, std::get<PendingRestore>(pending));
    }
}

void cancel_pending(AppState& state) {
    state.pending_confirm.reset();
}

}  // namespace qm
