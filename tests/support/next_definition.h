#pragma once

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>

namespace corvane::testing {

/// The definition an interposed function stands in front of: a sanitizer's
/// interceptor when the executable carries one (its runtime defines the plain
/// name only weakly, so ours replaces it and must pass the call on to keep the
/// sanitizer's view), otherwise the C library's. Looked up once; the loader
/// looks both up without calling the interposed functions.
template <typename Function>
Function nextDefinition(std::atomic<Function>& slot, const char* name, const char* interceptorName) {
    Function function = slot.load(std::memory_order_acquire);
    if (function == nullptr) {
        function = reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, interceptorName));
        if (function == nullptr)
            function = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
        if (function == nullptr)
            std::abort();
        slot.store(function, std::memory_order_release);
    }
    return function;
}

}  // namespace corvane::testing
