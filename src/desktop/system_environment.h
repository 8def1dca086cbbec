#pragma once
// The real system behind the application state's seams.
#include "app/state.h"

namespace qm {

// `started_by_steam`: Steam started the program, so Steam's on-screen keyboard can be asked for
// and the pickers open inside the window.
Environment system_environment(bool started_by_steam);

}  // namespace qm
