/*
 * Tests makeRenderRequest, which turns the processor's parameter set, a sample rate and a count of
 * input channels into the RenderRequest a room is rendered from, and how two requests compare.
 * Continuous settings are quantised, so nearby values give equal requests and can share one
 * render; parameters applied in real time leave the request as it was; the stage arrangement
 * depends on the input channels and the model version. Each test starts from a fresh processor, so
 * its parameters begin at their defaults.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "parameters/ids.h"
#include "pipeline/room_render.h"
#include "plugin/processor.h"

namespace corvane {
namespace {

struct RenderRequestTest : ::testing::Test {
    CorvaneProcessor processor;

    // Sets a parameter in its own units through setPlainValue, not as a normalised value.
    void set(const char* id, float value) {
        auto* parameter = processor.getParameterState().getParameter(id);
        setPlainValue(*parameter, value);
    }
    // Builds a request at 48 kHz from the current parameters, with two input channels unless told
    // otherwise.
    RenderRequest request(int inputChannels = 2) {
        return makeRenderRequest(processor.getParameterSet(), 48000.0, inputChannels);
    }
};

TEST_F(RenderRequestTest, DefaultsAreQuantised) {
    const auto r = request();
    // Space 0 is the first space, the one program 0 chooses.
    EXPECT_EQ(r.spaceIndex, 0);
    EXPECT_FLOAT_EQ(r.distance, 11.0f / 32.0f);  // 0.35 lands on the nearest 1/32
    EXPECT_FLOAT_EQ(r.roomSize, 1.0f);
    EXPECT_FLOAT_EQ(r.decay, 1.0f);
    EXPECT_EQ(r.listeningMode, ListeningMode::speakers);
    EXPECT_EQ(r.modelVersion, ModelVersion::current);
    EXPECT_TRUE(r.twoSources);
    EXPECT_FLOAT_EQ(r.stageWidth, 60.0f);
    // Halves go away from zero: -0.05 becomes -0.06 and stays "as the space is built".
    EXPECT_DOUBLE_EQ(r.tuning.sourcedirectivity, -0.06);
    EXPECT_DOUBLE_EQ(r.tuning.stageAzimuth, 0.0);
}

TEST_F(RenderRequestTest, SmallMovementsShareOneRequest) {
    set(ids::distance, 11.0f / 32.0f);
    const auto before = request();
    set(ids::distance, 11.0f / 32.0f + 0.015f);  // less than half of 1/32
    // Half of 1/32 is about 0.0156: an offset of 0.015 rounds back to 11/32 and the requests
    // compare equal, while 0.017 crosses over to 12/32.
    EXPECT_EQ(request(), before);
    set(ids::distance, 11.0f / 32.0f + 0.017f);
    EXPECT_FALSE(request() == before);

    set(ids::facing, 31.0f);
    EXPECT_FLOAT_EQ(request().facing, 30.0f);
    set(ids::facing, -1.0f);
    EXPECT_FLOAT_EQ(request().facing, 0.0f);
}

TEST_F(RenderRequestTest, RealtimeParametersNeverChangeTheRequest) {
    const auto before = request();
    const std::pair<const char*, float> realtime[] = {{ids::mix, 0.3f},
                                                      {ids::predelay, 120.0f},
                                                      {ids::width, 1.7f},
                                                      {ids::lowcut, 300.0f},
                                                      {ids::highcut, 4000.0f},
                                                      {ids::output, -6.0f},
                                                      {ids::character, 0.2f},
                                                      {ids::predelaysync, 5.0f},
                                                      {ids::tailmod, 40.0f},
                                                      {ids::tailmodrate, 2.0f},
                                                      {ids::crossfeed, 50.0f},
                                                      {ids::duck, 10.0f},
                                                      {ids::duckthreshold, -20.0f},
                                                      {ids::duckrelease, 900.0f},
                                                      {ids::freeze, 1.0f},
                                                      {ids::roominfo, 0.7f}};
    // Changes are not undone between checks, so the last check covers every realtime setting at
    // once.
    for (const auto& [id, value] : realtime) {
        set(id, value);
        EXPECT_EQ(request(), before) << id;
    }
}

TEST_F(RenderRequestTest, StageArrangementNeedsTwoInputsAndTheCurrentModel) {
    // A single input channel gives one source and a stage width of 0.
    const auto mono = request(1);
    EXPECT_FALSE(mono.twoSources);
    EXPECT_FLOAT_EQ(mono.stageWidth, 0.0f);

    set(ids::modelversion, 1.0f);
    // The legacy model uses one source even when there are two inputs.
    const auto legacy = request(2);
    EXPECT_EQ(legacy.modelVersion, ModelVersion::legacy);
    EXPECT_FALSE(legacy.twoSources);
    // Raw values beyond the choices still resolve to a mode, and model version 2 is not taken as
    // legacy: stereo input 2 gives each side to its ear under model 1 but two stage sources under
    // model 2.
    const auto inEffect = [](float stereoInput, float modelVersion) {
        return effectiveStereoInput(stereoInputOf(stereoInput), modelVersionOf(modelVersion));
    };
    EXPECT_EQ(inEffect(2.0f, 1.0f), StereoInput::eachSideToItsEar);
    EXPECT_EQ(inEffect(1.0f, 1.0f), StereoInput::foldedToCentre);
    EXPECT_EQ(inEffect(7.0f, 0.0f), StereoInput::twoStageSources);
    EXPECT_EQ(inEffect(-3.0f, 0.0f), StereoInput::eachSideToItsEar);
    EXPECT_EQ(inEffect(2.0f, 2.0f), StereoInput::twoStageSources);

    set(ids::modelversion, 0.0f);
    set(ids::stagewidth, 100.0f);
    // A stage width of 100 comes back as 99 in the request.
    EXPECT_FLOAT_EQ(request(2).stageWidth, 99.0f);
}

TEST_F(RenderRequestTest, EqualityComparesEveryRenderInputButTheStageAzimuth) {
    // A default-built request is the base; differs copies it, applies one change and reports
    // whether the copy now compares unequal.
    const RenderRequest base;
    auto differs = [&base](auto change) {
        auto other = base;
        change(other);
        return !(other == base);
    };
    EXPECT_TRUE(differs([](auto& r) { r.spaceIndex = 1; }));
    EXPECT_TRUE(differs([](auto& r) { r.listeningMode = ListeningMode::binaural; }));
    EXPECT_TRUE(differs([](auto& r) { r.modelVersion = ModelVersion::legacy; }));
    EXPECT_TRUE(differs([](auto& r) { r.twoSources = true; }));
    EXPECT_TRUE(differs([](auto& r) { r.sampleRate = 44100.0; }));
    EXPECT_TRUE(differs([](auto& r) { r.roomSize = 1.025f; }));
    EXPECT_TRUE(differs([](auto& r) { r.tuning.headsize = 1.01; }));
    // NaN compares unequal to any value, so a NaN tuning field makes the copy differ.
    EXPECT_TRUE(differs([](auto& r) { r.tuning.diffusion = std::numeric_limits<double>::quiet_NaN(); }));
    EXPECT_TRUE(differs([](auto& r) { r.room = std::make_shared<const RoomRender>(); }));
    EXPECT_FALSE(differs([](auto& r) { r.tuning.stageAzimuth = 30.0; }));
    // Decay moved by one float step above 1.0 still compares equal, so so small a change in decay
    // goes unseen by equality.
    EXPECT_FALSE(differs([](auto& r) { r.decay = std::nextafter(1.0f, 2.0f); }));
}

}  // namespace
}  // namespace corvane
