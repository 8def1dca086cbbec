#include "app/confirmations.h"

#include <utility>
#include <variant>

#include "app/backups.h"
#include "app/work.h"
#include "app/write.h"

namespace qm {

void settle_confirmation(AppState& state, PendingConfirm pending, Answer answer) {
    if (answer == Answer::yes && work_running(state)) answer = Answer::none;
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
