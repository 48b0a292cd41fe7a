/*
 * Checks the parameter layout a host sees on a freshly built CorvaneProcessor. It covers the host
 * order of all 35 parameters and the attributes they share, and that the typed parameter set
 * points at those same objects. It checks the float ranges and defaults against a table, the
 * choice, integer and switch parameters, how stepped ranges snap, and the beat lengths of the
 * note-value table behind the synchronised pre-delay. Each TEST_F builds its own processor through
 * the fixture, so one test's changes never reach another.
 */
#include <gtest/gtest.h>

#include "parameters/ids.h"
#include "parameters/layout.h"
#include "plugin/processor.h"

namespace corvane {
namespace {

// One row per float parameter, matched by id. start, end, interval and skew are compared with the
// parameter's NormalisableRange, where an interval of 0 means no snapping and a skew of 1 means
// linear. defaultValue is compared with the value the parameter holds right after construction.
struct Expected {
    const char* id;
    const char* name;
    float start, end, interval, skew, defaultValue;
};

// Float parameters with their ranges.
const Expected floatParameters[] = {
    {"distance", "Distance", 0, 1, 0, 1, 0.35f},
    {"size", "Room size", 0.25f, 4, 0, 0.5f, 1},
    {"decay", "Decay", 0.15f, 2, 0, 0.6f, 1},
    {"facing", "Listener angle", -180, 180, 1, 1, 0},
    {"mix", "Mix", 0, 1, 0, 1, 1},
    {"predelay", "Pre-delay", 0, 250, 0.1f, 1, 0},
    {"width", "Width", 0, 2, 0.01f, 1, 1},
    {"lowcut", "Low cut", 20, 500, 1, 0.4f, 20},
    {"highcut", "High cut", 1000, 20000, 1, 0.4f, 20000},
    {"output", "Output", -24, 12, 0.1f, 1, 0},
    {"roominfo", "Room info", 0, 1, 0, 1, 0},
    {"character", "Character", 0, 2, 0.01f, 1, 1},
    {"tailmod", "Tail modulation", 0, 100, 0.1f, 1, 0},
    {"tailmodrate", "Tail modulation rate", 0.05f, 3, 0.01f, 0.5f, 0.3f},
    {"crossfeed", "Crossfeed", 0, 100, 1, 1, 0},
    {"duck", "Ducking", 0, 24, 0.1f, 1, 0},
    {"duckthreshold", "Ducking threshold", -60, 0, 0.5f, 1, -30},
    {"duckrelease", "Ducking release", 20, 2000, 1, 0.5f, 300},
    {"diffusion", "Diffusion", 0.2f, 5, 0, 0.5f, 1},
    {"taildamping", "Tail damping", 0.2f, 5, 0, 0.5f, 1},
    {"earlylate", "Early late balance", 0, 1, 0.005f, 1, 0.5f},
    {"listenerheight", "Listener height", -1.5f, 3, 0.01f, 1, 0},
    {"sourceelevation", "Source elevation", -1.5f, 3, 0.01f, 1, 0},
    {"sourcedirectivity", "Source directivity", -0.05f, 1, 0.01f, 1, -0.05f},
    {"headsize", "Head size", 0.6f, 1.6f, 0.01f, 1, 1},
    {"stagewidth", "Stage width", 0, 120, 1, 1, 60},
};

// The processor is built again for each test. parameter() looks the id up through the processor's
// value tree state, so an unknown id gives null; the tests assert on the cast before using the
// result.
struct LayoutTest : ::testing::Test {
    CorvaneProcessor processor;
    juce::RangedAudioParameter* parameter(const char* id) {
        return processor.getParameterState().getParameter(id);
    }
};

// Position i in order must be the id of getParameters()[i], so moving a parameter in the layout
// fails here as well as adding or removing one.
TEST_F(LayoutTest, ThirtyFiveParametersInOrder) {
    const char* order[] = {
        "scene",       "distance",  "size",           "decay",           "facing",
        "mode",        "mix",       "predelay",       "width",           "lowcut",
        "highcut",     "output",    "modelversion",   "category",        "categoryposition",
        "roominfo",    "character", "predelaysync",   "tailmod",         "tailmodrate",
        "crossfeed",   "duck",      "duckthreshold",  "duckrelease",     "diffusion",
        "taildamping", "earlylate", "listenerheight", "sourceelevation", "sourcedirectivity",
        "headsize",    "freeze",    "randomspace",    "stereoinput",     "stagewidth"};
    const auto& all = processor.getParameters();
    // Checked before the loop, so order[i], which holds exactly 35 ids, is never read past its
    // end.
    ASSERT_EQ(all.size(), 35);
    for (int i = 0; i < all.size(); ++i) {
        // A null result means a parameter that carries no id, which fails before its id is read.
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(all[i]);
        ASSERT_NE(withId, nullptr);
        EXPECT_EQ(withId->getParameterID(), order[i]) << i;
        // Every parameter must carry version hint 1, no unit label, be automatable, not be a meta
        // parameter, and be in the generic category.
        EXPECT_EQ(withId->getVersionHint(), 1) << order[i];
        EXPECT_EQ(withId->getLabel(), "") << order[i];
        EXPECT_TRUE(withId->isAutomatable()) << order[i];
        EXPECT_FALSE(withId->isMetaParameter()) << order[i];
        EXPECT_EQ(withId->getCategory(), juce::AudioProcessorParameter::genericParameter) << order[i];
    }
}

// The set is how the processor and the editor reach every parameter: a member
// bound to another member's id would still compile.
TEST_F(LayoutTest, TheTypedSetHoldsEachParameterInHostOrder) {
    // Members are compared by address with the host list. A member built for the wrong id, or a
    // second object with a right id, points somewhere else and fails at its index.
    const auto& p = processor.getParameterSet();
    const juce::AudioProcessorParameter* members[] = {&p.space.parameter,
                                                      &p.distance.parameter,
                                                      &p.roomSize.parameter,
                                                      &p.decay.parameter,
                                                      &p.facing.parameter,
                                                      &p.listeningMode.parameter,
                                                      &p.mix.parameter,
                                                      &p.preDelay.parameter,
                                                      &p.width.parameter,
                                                      &p.lowCut.parameter,
                                                      &p.highCut.parameter,
                                                      &p.output.parameter,
                                                      &p.modelVersion.parameter,
                                                      &p.category.parameter,
                                                      &p.spaceInCategory.parameter,
                                                      &p.roomInfo.parameter,
                                                      &p.character.parameter,
                                                      &p.preDelaySync.parameter,
                                                      &p.tailModulation.parameter,
                                                      &p.tailModulationRate.parameter,
                                                      &p.crossfeed.parameter,
                                                      &p.ducking.parameter,
                                                      &p.duckingThreshold.parameter,
                                                      &p.duckingRelease.parameter,
                                                      &p.diffusion.parameter,
                                                      &p.tailDamping.parameter,
                                                      &p.earlyLateBalance.parameter,
                                                      &p.listenerHeight.parameter,
                                                      &p.sourceElevation.parameter,
                                                      &p.sourceDirectivity.parameter,
                                                      &p.headSize.parameter,
                                                      &p.freeze.parameter,
                                                      &p.randomSpace.parameter,
                                                      &p.stereoInput.parameter,
                                                      &p.stageWidth.parameter};
    const auto& all = processor.getParameters();
    // The sizes must match first, so the loop never indexes members past its 35 entries.
    ASSERT_EQ(static_cast<int>(std::size(members)), all.size());
    for (int i = 0; i < all.size(); ++i)
        EXPECT_EQ(members[i], all[i]) << i;
}

// get() returns the real value, not the normalised one, so it is compared directly with the
// default in the row.
TEST_F(LayoutTest, FloatRangesAndDefaults) {
    for (const auto& expected : floatParameters) {
        auto* floatParameter = dynamic_cast<juce::AudioParameterFloat*>(parameter(expected.id));
        ASSERT_NE(floatParameter, nullptr) << expected.id;
        // A limit of 1024 characters is high enough that no name in the table is shortened before
        // the comparison.
        EXPECT_EQ(floatParameter->getName(1024), expected.name);
        const auto& range = floatParameter->range;
        EXPECT_FLOAT_EQ(range.start, expected.start) << expected.id;
        EXPECT_FLOAT_EQ(range.end, expected.end) << expected.id;
        EXPECT_FLOAT_EQ(range.interval, expected.interval) << expected.id;
        EXPECT_FLOAT_EQ(range.skew, expected.skew) << expected.id;
        // No float parameter may use a skew that is symmetric around the middle of its range.
        EXPECT_FALSE(range.symmetricSkew) << expected.id;
        EXPECT_FLOAT_EQ(floatParameter->get(), expected.defaultValue) << expected.id;
    }
}

// The category labels' counts add up to the scene's choices: 26 + 15 + 23 + 25 + 20 + 21 + 48 + 12
// = 190.
TEST_F(LayoutTest, ChoicesIntegerAndSwitches) {
    auto* scene = dynamic_cast<juce::AudioParameterChoice*>(parameter(ids::scene));
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->choices.size(), 190);
    EXPECT_EQ(scene->choices[0], "Rooms: Bedroom");
    // Two points check the order of the scene list: the first choice and one deep in it.
    EXPECT_EQ(scene->choices[145], "Studio: Under the piano lid");

    auto* category = dynamic_cast<juce::AudioParameterChoice*>(parameter(ids::category));
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(category->choices,
              juce::StringArray({"Rooms, 26 spaces", "Studio, 15 spaces", "Venues, 23 spaces",
                                 "Large indoor, 25 spaces", "Enclosed, 20 spaces", "Outdoor, 21 spaces",
                                 "Through a speaker, 48 spaces", "Unusual, 12 spaces"}));

    auto* mode = dynamic_cast<juce::AudioParameterChoice*>(parameter(ids::mode));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->choices, juce::StringArray({"Speakers", "Binaural headphones"}));

    auto* model = dynamic_cast<juce::AudioParameterChoice*>(parameter(ids::modelversion));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->choices, juce::StringArray({"Current", "Legacy zero point nine"}));

    auto* sync = dynamic_cast<juce::AudioParameterChoice*>(parameter(ids::predelaysync));
    ASSERT_NE(sync, nullptr);
    // The 17 choices match the 17 entries that NoteValueTable is checked for below, and choice 2
    // and choice 16 name the note lengths whose beats are checked there.
    ASSERT_EQ(sync->choices.size(), 17);
    EXPECT_EQ(sync->choices[0], "Free");
    EXPECT_EQ(sync->choices[2], "Thirty-second triplet");
    EXPECT_EQ(sync->choices[16], "Whole note");

    auto* stereo = dynamic_cast<juce::AudioParameterChoice*>(parameter(ids::stereoinput));
    ASSERT_NE(stereo, nullptr);
    EXPECT_EQ(stereo->choices,
              juce::StringArray({"each side to its own ear, as in 1.0", "folded to one source in the centre",
                                 "two sources, left and right on a stage"}));
    // The default is the third choice, the two sources on a stage, not the first.
    EXPECT_EQ(stereo->getIndex(), 2);

    auto* position = dynamic_cast<juce::AudioParameterInt*>(parameter(ids::categoryposition));
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->getName(1024), "Space in category");
    EXPECT_EQ(position->getRange().getStart(), 0);
    // The range 0 to 47 gives 48 positions, the count of the largest category, "Through a speaker,
    // 48 spaces".
    EXPECT_EQ(position->getRange().getEnd(), 47);

    for (const char* id : {ids::freeze, ids::randomspace}) {
        auto* toggle = dynamic_cast<juce::AudioParameterBool*>(parameter(id));
        ASSERT_NE(toggle, nullptr) << id;
        // Both switches start off.
        EXPECT_FALSE(toggle->get()) << id;
    }
}

// Round trips through the normalised value show where a value snaps to the range's interval.
TEST_F(LayoutTest, StepsLandOnTheirGrid) {
    auto* directivity = parameter(ids::sourcedirectivity);
    // One step above the default reaches 0, where the space's own directivity ends
    // (within the float rounding of the range's snapping).
    EXPECT_NEAR(directivity->convertFrom0to1(directivity->convertTo0to1(0.0f)), 0.0f, 1e-6f);
    auto* facing = parameter(ids::facing);
    // With the range -180 to 180 and a step of 1, 12.4 normalises to (12.4 + 180) / 360 ≈ 0.5344
    // and comes back snapped to 12.
    EXPECT_FLOAT_EQ(facing->convertFrom0to1(facing->convertTo0to1(12.4f)), 12.0f);
    EXPECT_FLOAT_EQ(facing->convertFrom0to1(0.0f), -180.0f);
}

// The beats pair with the sync choices of the same index: choice 2, a thirty-second triplet, is
// 1/12 beat, and choice 16, a whole note, is 4 beats, so index 12 at 1 beat and index 13 at 4/3
// beats follow the same scale.
TEST(NoteValues, BeatsOfTheSynchronisedPreDelay) {
    EXPECT_EQ(NoteValueTable.size(), 17u);
    EXPECT_DOUBLE_EQ(NoteValueTable[1].beats, 0.0625);
    EXPECT_DOUBLE_EQ(NoteValueTable[2].beats, 1.0 / 12.0);
    EXPECT_DOUBLE_EQ(NoteValueTable[12].beats, 1.0);
    EXPECT_DOUBLE_EQ(NoteValueTable[13].beats, 4.0 / 3.0);
    EXPECT_DOUBLE_EQ(NoteValueTable[16].beats, 4.0);
}

}  // namespace
}  // namespace corvane
