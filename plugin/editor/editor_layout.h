#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

#include "parameters/parameter_set.h"
#include "plugin/decay_curves.h"
#include "plugin/editor/decay_curve_view.h"
#include "plugin/editor/group_panel.h"
#include "plugin/editor/parameter_row.h"
#include "plugin/editor/room_plan.h"
#include "plugin/editor/space_browser.h"

namespace corvane {

/// The editor's content: a header naming the space, the groups of parameters
/// in three columns, and the pictures under the space browser. Its natural
/// size shows every name and phrase whole.
class EditorLayout : public juce::Component {
public:
    EditorLayout(const ParameterSet& parameters, const DecayCurveSlot& curves);

    /// The size at which everything shows whole.
    juce::Rectangle<int> naturalBounds() const;

    /// Reads every text and picture again and redraws what changed.
    void refresh();

    const std::vector<std::unique_ptr<ParameterRow>>& getRows() const { return rows; }
    SpaceBrowser& getBrowser() { return *browser; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    const ParameterSet& parameters;
    std::vector<std::unique_ptr<GroupPanel>> panels;
    std::vector<std::unique_ptr<ParameterRow>> rows;
    std::unique_ptr<SpaceBrowser> browser;
    GroupPanel pictures{"Pictures of the room"};
    RoomPlan plan;
    DecayCurveView curves;
    juce::String spaceName, roomInfo;
};

}  // namespace corvane
