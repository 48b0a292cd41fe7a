#pragma once

#include <span>

#include "catalogue/devices.h"
#include "catalogue/spaces.h"
#include "renderer/records.h"

namespace corvane {

/// Whether a finished response carries its row's device filters baked in.
enum class Voicing : bool {
    Off,
    On,
};

/// Filters every channel in place, each filter from zero state, then restores
/// the response's energy: the filters change its colour, not its level.
void applyDeviceFilters(RenderedResponse& response, std::span<const DeviceFilter> filters, double sampleRate);

/// Voices (legacy filters), trims to the direct sound, removes the infrasound
/// and normalises the energy to 0.5 (peaks at most 0.95). Consumes the
/// rendered response.
ImpulseResponse finishImpulseResponse(RenderedResponse rendered, const SpaceRow& row, double sampleRate,
                                      Voicing voicing);

/// Joins the renders of the two stage sources into four channels (both ears
/// of the first source, then of the second), trimmed to the earlier direct
/// sound, without their infrasound and normalised together. A mono render
/// feeds both of its ears.
ImpulseResponse combineStageRenders(RenderedResponse first, RenderedResponse second, double sampleRate);

}  // namespace corvane
