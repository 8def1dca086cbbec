#include "app/confirmations.h"

#include <utility>
#include <variant>

#include "app/backups.h"
#include "app/write.h"

namespace qm {

void settle_confirmation(AppState& state, PendingConfirm pending, Answer answer) {
    switch (answer) {
        case Answer::none:
            if (!state.pending_confirm) state.pending_confirm = std::move(pending);
            return;
        case Answer::no:
            return;
        case Answer::yes:
            if (const auto* write = std::get_if<PendingWrite>(&pending)) {
                confirmed_write(state, *write);
            } else {
                restore_confirmed(state, std::get<PendingRestore>(pending));
            }
            return;
    }
}

}  // namespace qm
