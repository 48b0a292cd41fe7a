#pragma once

#include <cstdint>

#include "renderer/records.h"
#include "renderer/render_stop.h"

namespace corvane {

/// Seed of every single-source render, and of the stage source turned by
/// minus half the stage width.
inline constexpr std::int32_t kRenderSeed = 0x5EED1234;

/// Seed of the stage source turned by plus half the stage width.
inline constexpr std::int32_t kStageSourceSeed = static_cast<std::int32_t>(0xC0DA6B8Du);

/// Renders and finishes one space with the current model. The response is
/// the pure room: the row's device is voiced in real time, not baked in.
/// An index outside 0..189 gives no channels at 48000 Hz, and so does a stopped render.
ImpulseResponse renderSpace(std::int32_t spaceIndex, double distance, double size, double decay,
                            double facing, std::int32_t rigMode, double sampleRate, std::int32_t seed,
                            const RenderTuning& tuning, const RenderStop& stop = {});

/// Renders the two stage sources of a stereo input with the current model,
/// turned about the listener by minus and plus half the stage width (clamped
/// to 0..180 degrees), and joins them into four channels: both ears of the
/// left source, then of the right. An index outside 0..189, or a stopped
/// render, gives no channels.
ImpulseResponse renderStageSources(std::int32_t spaceIndex, double distance, double size, double decay,
                                   double facing, std::int32_t rigMode, double sampleRate, double stageWidth,
                                   const RenderTuning& tuning, const RenderStop& stop = {});

/// Renders and finishes one space with the legacy model: its legacy room
/// where it has one, no tuning, and the device's filters baked in.
/// An index outside 0..189 gives no channels at 48000 Hz, and so does a stopped render.
ImpulseResponse renderSpaceLegacy(std::int32_t spaceIndex, double distance, double size, double decay,
                                  double facing, std::int32_t rigMode, double sampleRate, std::int32_t seed,
                                  const RenderStop& stop = {});

}  // namespace corvane
