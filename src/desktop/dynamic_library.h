#pragma once
// Functions of a library loaded at run time (dlopen): the program starts on systems without
// it and only the feature that needs it is missing.
#include <dlfcn.h>

namespace qm {

// Looks up `name` in the library into `function`; false when it is not there.
template <class F>
bool bind(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

}  // namespace qm
