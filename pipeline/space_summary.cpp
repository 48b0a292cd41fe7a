/*
 * Summarises a catalogue space by building its room model at size 1.0, its own size, and taking
 * the enclosed reverb time per band, with midReverbTime reducing those to one value.
 */
#include "pipeline/space_summary.h"

#include "catalogue/categories.h"
#include "catalogue/room_model.h"
#include "catalogue/spaces.h"

namespace corvane {

SpaceSummary summariseSpace(int space) {
    const auto& row = spaceRow(space);
    const auto times = enclosedReverbTimes(buildRoomModel(row, 1.0));
    return {.index = space,
            .name = std::string(row.name),
            .category = std::string(categoryName(row.category)),
            .width = row.width,
            .length = row.length,
            .height = row.height,
            .decay = times,
            .decayMid = midReverbTime(times)};
}

}  // namespace corvane
