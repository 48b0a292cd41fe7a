#pragma once

#include <cstdint>

namespace corvane {

/// Listening rigs: a microphone pair for loudspeakers, a head for headphones.
enum class RigMode : std::int32_t {
    Speaker = 1,
    Binaural = 2,
};

}  // namespace corvane
