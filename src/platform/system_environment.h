#pragma once
// The real system behind the application state's seams.
#include "app/state.h"

namespace qm {

Environment system_environment();

}  // namespace qm
