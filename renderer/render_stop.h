#pragma once

#include <functional>

namespace corvane {

/// Asked between the steps of a render. Once it answers true the render is
/// abandoned and gives no channels, so that a thread told to exit does not
/// sit out a render of several seconds. An empty one never stops a render.
using RenderStop = std::function<bool()>;

inline bool renderStopped(const RenderStop& stop) {
    return stop && stop();
}

}  // namespace corvane
