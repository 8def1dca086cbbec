// The shape of {reason}, the same on both sides.
#include "os/common.h"

namespace qm::os {

std::string reason_text(std::string system_text, int code) {
    while (!system_text.empty() && (system_text.back() == ' ' || system_text.back() == '\n' ||
                                    system_text.back() == '\r' || system_text.back() == '\t')) {
        system_text.pop_back();
    }
    return system_text + " (os error " + std::to_string(code) + ")";
}

}  // namespace qm::os
