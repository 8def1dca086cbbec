#pragma once
// The real system behind the application state's seams.
#include "main/app_state.h"

namespace qm {

Environment system_environment();

}  // namespace qm
