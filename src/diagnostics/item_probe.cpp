#include "diagnostics/item_probe.h"

#include <utility>

namespace qm {
namespace {
ItemProbe& current_probe() {
    static ItemProbe probe;
    return probe;
}
}  // namespace

void set_item_probe(ItemProbe probe) {
    current_probe() = std::move(probe);
}

void probe_item(std::string_view label) {
    if (const ItemProbe& probe = current_probe()) probe(label);
}

}  // namespace qm
