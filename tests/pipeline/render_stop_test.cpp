#include <gtest/gtest.h>

#include <functional>

#include "pipeline/pipeline.h"

namespace corvane {
namespace {

using Render = std::function<ImpulseResponse(const RenderStop&)>;

struct StoppableRender {
    const char* name;
    Render render;
};

const StoppableRender renders[] = {
    {"current", [](const RenderStop& stop) { return renderSpace(0, {.distance = 0.34375}, stop); }},
    {"legacy",
     [](const RenderStop& stop) {
         return renderSpaceLegacy(0, {.distance = 0.34375, .rigMode = RigMode::Binaural}, stop);
     }},
    {"stage",
     [](const RenderStop& stop) { return renderStageSources(0, {.distance = 0.34375}, 60.0, stop); }},
};

// A render is asked between its steps whether to go on: once told to stop it
// gives nothing, and a render that is never told gives the usual response.
TEST(RenderStop, AbandonedRenderGivesNoChannelsAndAnUnstoppedOneIsUnchanged) {
    for (const auto& [name, render] : renders) {
        SCOPED_TRACE(name);
        int asked = 0;
        const auto full = render([&] {
            ++asked;
            return false;
        });
        EXPECT_EQ(full.channels, render({}).channels);
        ASSERT_FALSE(full.channels.empty());
        // Two ears, eight bands each: every band is a step.
        EXPECT_GE(asked, 16);

        for (int stopAt : {1, asked / 2, asked}) {
            int calls = 0;
            const auto stopped = render([&] { return ++calls >= stopAt; });
            EXPECT_TRUE(stopped.channels.empty()) << "stopped at question " << stopAt;
        }
    }
}

}  // namespace
}  // namespace corvane
