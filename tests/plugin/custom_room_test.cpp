#include <gtest/gtest.h>

#include <memory>

#include "catalogue/spaces.h"
#include "parameters/ids.h"
#include "pipeline/room_render.h"
#include "plugin/processor_probe.h"
#include "support/allocation_trap.h"
#include "support/lock_trap.h"

namespace corvane {
namespace {

constexpr double kRate = 44100.0;
constexpr int kBlock = 256;
constexpr int kBlocks = 40;
constexpr int kCardboardBox = 68;  // a character drive of its own
constexpr int kKitchenRadio = 97;  // a device voiced in real time

void set(CorvaneProcessor& processor, const char* id, float value) {
    setPlainValue(*processor.getParameterState().getParameter(id), value);
}

/// The space's row as a room of its own, with the settings the request
/// renders the space with (at another rate: the processor's is heard).
std::shared_ptr<const RoomRender> roomOf(const RenderRequest& request) {
    return std::make_shared<const RoomRender>(RoomRender{
        .row = spaceRow(request.spaceIndex),
        .placement = {.distance = static_cast<double>(request.distance),
                      .size = static_cast<double>(request.roomSize),
                      .decay = static_cast<double>(request.decay),
                      .facing = static_cast<double>(request.facing),
                      .rigMode = request.listeningMode == ListeningMode::binaural ? RigMode::Binaural
                                                                                  : RigMode::Speaker,
                      .sampleRate = 8000.0,
                      .tuning = request.tuning}});
}

// A room of the user's own that is a space of the table plays through the
// whole chain (both stage sources of a stereo input, the device, the
// character, the mix) exactly as the space does, with the audio thread free
// of allocations and locks; its response is cached apart from the space's and
// has no neighbours to pre-render.
TEST(CustomRoom, PlaysAsTheSpaceItCopies) {
    for (const int space : {kCardboardBox, kKitchenRadio}) {
        CorvaneProcessor asSpace, asRoom;
        for (auto* processor : {&asSpace, &asRoom}) {
            set(*processor, ids::scene, static_cast<float>(space));
            set(*processor, ids::character, 1.5f);
            set(*processor, ids::mix, 0.6f);
            set(*processor, ids::distance, 0.7f);
            processor->setRateAndBufferSizeDetails(kRate, kBlock);
        }
        const auto room = roomOf(asSpace.makeRenderRequest());
        asRoom.setCustomRoom(room);
        // Another space selected changes nothing: the room is heard.
        set(asRoom, ids::scene, 3.0f);
        asSpace.prepareToPlay(kRate, kBlock);
        asRoom.prepareToPlay(kRate, kBlock);

        ProcessorProbe probe{asRoom};
        EXPECT_EQ(probe.loadedRequest().room, room);
        EXPECT_FALSE(probe.loadedRequest() == ProcessorProbe{asSpace}.loadedRequest());

        juce::AudioBuffer<float> expected(2, kBlock), heard(2, kBlock);
        juce::MidiBuffer midi;
        juce::Random random(3);
        for (int b = 0; b < kBlocks; ++b) {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < kBlock; ++i)
                    expected.setSample(channel, i, random.nextFloat() - 0.5f);
            heard.makeCopyOf(expected, true);
            asSpace.processBlock(expected, midi);
            testing::AllocationTrap allocations;
            testing::LockTrap locks;
            asRoom.processBlock(heard, midi);
            ASSERT_EQ(allocations.count(), 0) << allocations.firstAllocation();
            ASSERT_EQ(locks.count(), 0) << testing::describe(locks.sites());
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < kBlock; ++i)
                    ASSERT_EQ(heard.getSample(channel, i), expected.getSample(channel, i))
                        << space << " block " << b << " channel " << channel << " sample " << i;
        }

        probe.stopRenderThread();
        probe.preRenderNeighbours();
        EXPECT_EQ(probe.cache().size(), 1u);
        EXPECT_EQ(probe.cache().front().request.room, room);
    }
}

}  // namespace
}  // namespace corvane
