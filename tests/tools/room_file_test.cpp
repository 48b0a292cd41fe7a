#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>

#include "catalogue/bands.h"
#include "catalogue/material_names.h"
#include "catalogue/materials.h"
#include "plugin/processor.h"
#include "plugin/requested_response.h"
#include "renderer/listener_rig.h"
#include "renderer/vector3.h"
#include "tools/corvane/command_line.h"
#include "tools/corvane/parameter_values.h"
#include "tools/corvane/render_settings.h"
#include "tools/corvane/room_file.h"
#include "tools/corvane/space_lookup.h"
#include "tools/tool_runner.h"

namespace corvane::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct RoundTrip {
    const char* space;
    std::vector<std::pair<const char*, const char*>> settings;
};

// Names the case in the test list instead of dumping its bytes.
void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << c.space;
}

class RoomFileRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// A catalogue space written as a room file and read back renders the very
// response the plug-in renders for it, sample for sample.
TEST_P(RoomFileRoundTrip, RendersBitIdentically) {
    CorvaneProcessor processor;
    for (const auto& [id, value] : GetParam().settings)
        setParameterFromText(processor.getParameterState(), id, value);
    const int space = findSpace(GetParam().space);
    const auto request = requestFor(processor, space, 48000.0, false);

    const auto text = roomFileText(space, request);
    const auto room = parseRoomFile(text, "room.json");
    EXPECT_EQ(room.name, GetParam().space);
    const auto fromFile = renderRoom(room.toRender());
    const auto fromCatalogue = renderRequestedResponse(request);
    ASSERT_EQ(fromFile.channels.size(), fromCatalogue.channels.size());
    EXPECT_EQ(fromFile.sampleRate, fromCatalogue.sampleRate);
    for (std::size_t channel = 0; channel < fromCatalogue.channels.size(); ++channel)
        ASSERT_TRUE(fromFile.channels[channel] == fromCatalogue.channels[channel]) << channel;
    // Written again, the file is the same text.
    EXPECT_EQ(roomFileText(space, request), text);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Spaces, RoomFileRoundTrip, ::testing::Values(
    RoundTrip{"Concert hall", {}},
    RoundTrip{"Telephone earpiece", {}},                   // a device space
    RoundTrip{"Open field", {}},                           // open to the sky on five sides
    RoundTrip{"Cathedral", {}},                            // two decay slopes
    RoundTrip{"Bedroom", {{"distance", "0.9"}, {"mode", "binaural"}, {"headsize", "1.3"}, {"facing", "45"},
                          {"decay", "1.5"}, {"diffusion", "2"}, {"listenerheight", "0.5"}}}),
    [](const auto& test) {
        std::string name = test.param.space;
        std::erase(name, ' ');
        return name;
    });
// clang-format on

/// The text of a room file with every material written out as its absorption
/// coefficients, as a user copies them from a table.
std::string withAbsorptionWrittenOut(std::string text) {
    const std::string field = "\"material\": \"";
    for (auto at = text.find(field); at != std::string::npos; at = text.find(field, at)) {
        const auto end = text.find('"', at + field.size());
        const auto material = materialNamed(text.substr(at + field.size(), end - at - field.size()));
        EXPECT_TRUE(material.has_value());
        std::string list = "\"absorption\": [";
        for (const double alpha : materialAbsorption(*material)) {
            char number[32];
            const auto written = std::to_chars(number, number + sizeof number, alpha);
            list += (list.back() == '[' ? "" : ", ") + std::string(number, written.ptr);
        }
        text.replace(at, end + 1 - at, list + "]");
    }
    return text;
}

// A face or an extra surface given its material's coefficients renders as the
// material does, sample for sample, and the room is described alike.
TEST(RoomFile, OwnAbsorptionActsAsTheSameMaterial) {
    CorvaneProcessor processor;
    const int space = findSpace("Bedroom");  // faces and extra surfaces, none open
    const auto text = roomFileText(space, requestFor(processor, space, 48000.0, false)).toStdString();
    const auto written = withAbsorptionWrittenOut(text);
    ASSERT_THAT(written, Not(HasSubstr("\"material\"")));
    ASSERT_THAT(written, HasSubstr("\"absorption\": [0.08, 0.08, 0.24,"));

    const auto named = parseRoomFile(text, "room.json");
    const auto own = parseRoomFile(written, "room.json");
    const auto fromNames = renderRoom(named.toRender());
    const auto fromLists = renderRoom(own.toRender());
    ASSERT_EQ(fromLists.channels.size(), fromNames.channels.size());
    for (std::size_t channel = 0; channel < fromNames.channels.size(); ++channel)
        ASSERT_TRUE(fromLists.channels[channel] == fromNames.channels[channel]) << channel;
    EXPECT_EQ(describeRoom(own), describeRoom(named));
}

/// The decay time a room's description gives for one octave band.
double describedDecay(const RoomFile& room, const char* band) {
    const auto text = describeRoom(room);
    const auto at = text.find(std::string(band) + " Hz  ");
    EXPECT_NE(at, std::string::npos) << band;
    return std::stod(text.substr(at + std::string(band).size() + 5));
}

// The decay the description gives per band is the decay rendered: the tail
// damping tilts it, leaving the lowest band and shortening the highest.
TEST(RoomFile, TheDescriptionsDecayFollowsTheTailDamping) {
    CorvaneProcessor processor;
    const int space = findSpace("Tiled bathroom");
    const auto plain =
        parseRoomFile(roomFileText(space, requestFor(processor, space, 48000.0, false)), "a.json");
    setParameterFromText(processor.getParameterState(), "taildamping", "2");
    const auto damped =
        parseRoomFile(roomFileText(space, requestFor(processor, space, 48000.0, false)), "b.json");
    EXPECT_EQ(describedDecay(damped, "63"), describedDecay(plain, "63"));
    EXPECT_NEAR(describedDecay(damped, "8000"), describedDecay(plain, "8000") / 2.0, 0.011);
}

TEST(RoomCommand, WritesRendersAndDescribesARoomFromTheCommandLine) {
    ScratchFolder scratch;
    ASSERT_EQ(runTool({"room", "--from", "Kitchen", "-o", "kitchen.json"}, scratch.folder()).exitCode, 0);
    ASSERT_EQ(runTool({"render", "--room", "kitchen.json", "-o", "room.wav"}, scratch.folder()).exitCode, 0);
    ASSERT_EQ(runTool({"render", "Kitchen", "-o", "space.wav"}, scratch.folder()).exitCode, 0);
    juce::MemoryBlock a, b;
    scratch.file("room.wav").loadFileAsData(a);
    scratch.file("space.wav").loadFileAsData(b);
    EXPECT_TRUE(a == b);

    const auto described = runTool({"room", "kitchen.json"}, scratch.folder());
    EXPECT_EQ(described.exitCode, 0);
    for (const char* line :
         {"Room: Kitchen (4.2 by 3.4 by 2.5 metres, ", "Volume: 35.7 cubic metres",
          "Surface: 66.6 square metres", "   1000 Hz  ", "Schroeder frequency: ", "Critical distance: "})
        EXPECT_THAT(described.output, HasSubstr(line));
}

struct PlayedRoom {
    const char* space;
    int channels;
    double sampleRate;
    /// Render settings, as options of 'room --from' and as --set values of 'process'.
    std::vector<std::pair<std::string, std::string>> renderSettings;
    /// Other parameters, set alike for the space and for the room.
    std::vector<std::string> otherSettings;
};

// Names the case in the test list instead of dumping its bytes.
void PrintTo(const PlayedRoom& c, std::ostream* os) {
    *os << c.space;
}

class ProcessInARoom : public ::testing::TestWithParam<PlayedRoom> {};

// A room file written from a space plays a file through the plug-in's whole
// chain exactly as the space does with the same settings, whatever the
// file's own sample rate.
TEST_P(ProcessInARoom, PlaysAsTheSpaceItWasWrittenFrom) {
    const auto& played = GetParam();
    ScratchFolder scratch;
    writeAudio(scratch.file("in.wav"), bursts(played.channels, played.sampleRate, 0.6), played.sampleRate,
               16);
    std::vector<std::string> writeRoom{"room", "--from", played.space, "-o", "room.json"};
    std::vector<std::string> asSpace{"process", "in.wav", "-o",    "space.wav",
                                     "--bits",  "32",     "--set", std::string("scene=") + played.space};
    std::vector<std::string> asRoom{"process", "in.wav", "-o",     "room.wav",
                                    "--bits",  "32",     "--room", "room.json"};
    for (const auto& [id, value] : played.renderSettings) {
        writeRoom.insert(writeRoom.end(), {"--" + id, value});
        asSpace.insert(asSpace.end(), {"--set", id + "=" + value});
    }
    for (const auto& assignment : played.otherSettings)
        for (auto* arguments : {&asSpace, &asRoom})
            arguments->insert(arguments->end(), {"--set", assignment});
    for (const auto& arguments : {writeRoom, asSpace, asRoom}) {
        const auto run = runTool(arguments, scratch.folder());
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }
    juce::MemoryBlock space, room;
    scratch.file("space.wav").loadFileAsData(space);
    scratch.file("room.wav").loadFileAsData(room);
    EXPECT_GT(space.getSize(), 48000u);
    EXPECT_TRUE(space == room);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Spaces, ProcessInARoom, ::testing::Values(
    // two stage sources at the input's rate, not the file's
    PlayedRoom{"Concert hall", 2, 44100.0, {}, {"mix=0.4", "stagewidth=90"}},
    // a device voiced in real time, binaural, the input folded to one source
    PlayedRoom{"Kitchen radio", 2, 48000.0, {{"distance", "0.8"}, {"mode", "binaural"}, {"decay", "1.3"}},
               {"stereoinput=1", "predelay=20", "lowcut=200"}},
    // the room's own character drive, a mono input
    PlayedRoom{"Cardboard box", 1, 48000.0, {}, {"character=2", "width=1.5"}}),
    [](const auto& test) {
        std::string name = test.param.space;
        std::erase(name, ' ');
        return name;
    });
// clang-format on

// An absorbing ceiling of the room's own is heard: the tail after the input
// ends holds far less energy than the space's.
TEST(ProcessCommand, ARoomsOwnAbsorptionIsHeard) {
    ScratchFolder scratch;
    const double rate = 48000.0;
    const auto input = bursts(2, rate, 0.5);
    writeAudio(scratch.file("in.wav"), input, rate, 32);
    ASSERT_EQ(runTool({"room", "--from", "Tiled bathroom", "-o", "bathroom.json"}, scratch.folder()).exitCode,
              0);
    auto text = scratch.file("bathroom.json").loadFileAsString().toStdString();
    const auto ceiling = text.find("\"ceiling\": {");
    ASSERT_NE(ceiling, std::string::npos);
    const auto end = text.find('}', ceiling);
    text.replace(ceiling, end - ceiling,
                 R"("ceiling": {"absorption": [0.6, 0.7, 0.8, 0.9, 0.95, 0.95, 0.95, 0.95])");
    scratch.file("padded.json").replaceWithText(text);

    for (const auto& [room, output] :
         {std::pair{"bathroom.json", "space.wav"}, {"padded.json", "padded.wav"}}) {
        const auto run =
            runTool({"process", "in.wav", "-o", output, "--room", room, "--set", "mix=1"}, scratch.folder());
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }
    const auto space = readBack(scratch.file("space.wav")).samples;
    const auto padded = readBack(scratch.file("padded.wav")).samples;
    const int tail = input.getNumSamples() + static_cast<int>(0.05 * rate);
    ASSERT_GT(energy(space, tail, space.getNumSamples()), 0.0);
    EXPECT_LT(energy(padded, tail, padded.getNumSamples()), 0.5 * energy(space, tail, space.getNumSamples()));
}

/// A hand-made room: 20 by 30 by 10 metres, open to the air but for a marble
/// front wall and floor, the source 4 m in front of the listener, both at
/// mid-height and facing each other along the room's length.
constexpr const char* kHandMadeRoom = R"({
  "name": "Two mirrors", "category": "Rooms",
  "dimensions": {"width": 20, "length": 30, "height": 10},
  "faces": {"floor": {"material": "marble_tile"}, "ceiling": {"material": "open"},
            "left": {"material": "open"}, "right": {"material": "open"},
            "front": {"material": "marble_tile"}, "back": {"material": "open"}},
  "extra_surfaces": [],
  "scattering": 0, "second_slope": {"weight": 0, "ratio": 2}, "character": 0, "device": "none",
  "source": {"position": {"x": 10, "y": 2, "z": 5}, "directivity": 0, "aim": "listener"},
  "listener": {"position": {"x": 10, "y": 6, "z": 5}, "facing": 0},
  "rendering": {"listening_mode": "speakers", "head_size": 1, "sample_rate": 48000, "decay_scale": 1,
                "diffusion": 1, "tail_damping": 1, "early_late_balance": 0.5,
                "listener_height": 0, "source_elevation": 0}
})";

double distance(const Vector3& a, const Vector3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The first-order reflections off the front wall and the floor arrive where
// the image sources put them, to the sample, at each microphone of the pair.
TEST(RoomFile, FirstOrderReflectionsArriveWhereTheImageSourcesSay) {
    const auto room = parseRoomFile(kHandMadeRoom, "room.json");
    const auto response = renderRoom(room.toRender());
    ASSERT_EQ(response.channels.size(), 2u);

    const Vector3 source{10.0, 2.0, 5.0};
    const Vector3 frontImage{10.0, -2.0, 5.0};
    const Vector3 floorImage{10.0, 2.0, -5.0};
    // The listener faces the source, toward -y.
    const auto rig = buildListenerRig(RigMode::Speaker, Vector3{10.0, 6.0, 5.0}, 270.0, 1.0);
    for (std::size_t channel = 0; channel < 2; ++channel) {
        const auto& samples = response.channels[channel];
        const auto loudestNear = [&](double at) {
            const auto from = static_cast<std::size_t>(std::max(0.0, at - 12.0));
            const auto to = std::min(samples.size(), static_cast<std::size_t>(at + 12.0));
            std::size_t best = from;
            for (std::size_t i = from; i < to; ++i)
                if (std::abs(samples[i]) > std::abs(samples[best]))
                    best = i;
            return static_cast<double>(best);
        };
        const auto direct = static_cast<double>(std::distance(
            samples.begin(), std::max_element(samples.begin(), samples.end(),
                                              [](double a, double b) { return std::abs(a) < std::abs(b); })));
        const Vector3& microphone = rig.positions[channel];
        for (const auto& image : {frontImage, floorImage}) {
            const double expected = direct + (distance(image, microphone) - distance(source, microphone)) /
                                                 kSpeedOfSound * 48000.0;
            EXPECT_NEAR(loudestNear(expected), expected, 1.0) << "channel " << channel;
        }
    }
}

struct BadRoom {
    const char* name;
    std::string from;  ///< text of the hand-made room to replace
    std::string to;
    std::string message;
};

// Names the case in the test list instead of dumping its bytes.
void PrintTo(const BadRoom& c, std::ostream* os) {
    *os << c.name;
}

class BadRoomFiles : public ::testing::TestWithParam<BadRoom> {};

TEST_P(BadRoomFiles, AreRefusedWithTheFieldsPath) {
    std::string text = kHandMadeRoom;
    const auto& bad = GetParam();
    const auto at = text.find(bad.from);
    ASSERT_NE(at, std::string::npos) << bad.from;
    text.replace(at, bad.from.size(), bad.to);
    try {
        parseRoomFile(text, "room.json");
        ADD_FAILURE() << "accepted";
    } catch (const InputError& error) {
        EXPECT_THAT(error.what(), HasSubstr(bad.message));
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, BadRoomFiles, ::testing::Values(
    BadRoom{"SyntaxError", R"("dimensions": {"width": 20,)", R"("dimensions": {"width": 20 "x",)", "room.json:3:"},
    BadRoom{"UnknownMaterial", R"("ceiling": {"material": "open"})", R"("ceiling": {"material": "carpet_on_padd"})",
            "faces.ceiling.material: unknown material 'carpet_on_padd' (did you mean 'carpet_on_pad'?)"},
    BadRoom{"AbsorptionNotAList", R"("ceiling": {"material": "open"})", R"("ceiling": {"absorption": 0.5})",
            "faces.ceiling.absorption: must be a list of 8 absorption coefficients, 63 Hz to 8 kHz"},
    BadRoom{"AbsorptionOfSevenBands", R"("ceiling": {"material": "open"})", R"("ceiling": {"absorption": [0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1]})",
            "faces.ceiling.absorption: holds 7 values; it takes 8, one per octave band from 63 Hz to 8 kHz"},
    BadRoom{"AbsorptionBeyondOne", R"("ceiling": {"material": "open"})", R"("ceiling": {"absorption": [0.1, 0.1, 0.1, 1.2, 0.1, 0.1, 0.1, 0.1]})",
            "faces.ceiling.absorption[3]: 1.2 is outside 0 to 1"},
    BadRoom{"AbsorptionNotANumber", R"("ceiling": {"material": "open"})", R"("ceiling": {"absorption": ["0.1", 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1]})",
            "faces.ceiling.absorption[0]: must be a number"},
    BadRoom{"MaterialAndAbsorption", R"("ceiling": {"material": "open"})", R"("ceiling": {"material": "open", "absorption": []})",
            "faces.ceiling: give either \"material\" or \"absorption\""},
    BadRoom{"SurfaceAbsorptionOfNineBands", R"("extra_surfaces": [])", R"("extra_surfaces": [{"absorption": [0, 0, 0, 0, 0, 0, 0, 0, 0], "area": 1}])",
            "extra_surfaces[0].absorption: holds 9 values"},
    BadRoom{"ListenerOutside", R"("x": 10, "y": 6)", R"("x": 25.2, "y": 6)",
            "listener.position: outside the room (x = 25.2 m, width 20 m)"},
    BadRoom{"TooSmall", R"("height": 10})", R"("height": 0.05})", "dimensions.height: 0.05 m is outside 0.1 to 500 m"},
    BadRoom{"TooLarge", R"("width": 20,)", R"("width": 501,)", "dimensions.width: 501 m is outside 0.1 to 500 m"},
    BadRoom{"NotFinite", R"("scattering": 0,)", R"("scattering": 1e999,)", "scattering: must be a finite number"},
    BadRoom{"ExponentBeyondAnyInteger", R"("scattering": 0,)", R"("scattering": 1e99999999999,)", "scattering: must be a finite number"},
    BadRoom{"AbsorbingBeyondOne", R"("scattering": 0,)", R"("scattering": 1.5,)", "scattering: 1.5 is outside 0 to 1"},
    BadRoom{"MissingField", R"("character": 0, )", "", "character: missing"},
    BadRoom{"MisspeltField", R"("character": 0, )", R"("charcter": 0, )", "charcter: unknown field 'charcter' (did you mean 'character'?)"},
    BadRoom{"TooManySurfaces", R"("extra_surfaces": [])",
            R"("extra_surfaces": [{"material": "open", "area": 1}, {"material": "open", "area": 1}, {"material": "open", "area": 1}, {"material": "open", "area": 1}, {"material": "open", "area": 1}])",
            "extra_surfaces: holds 5 surfaces; the room model takes up to 4"},
    BadRoom{"BothPlacements", R"("source": {"position")", R"("source": {"placement": {}, "position")",
            "source: give either \"position\" or \"placement\""},
    BadRoom{"UnknownMode", R"("speakers")", R"("surround")", "rendering.listening_mode: must be \"speakers\" or \"binaural\""},
    // What the framework's JSON reader would crash on, misread or ignore.
    BadRoom{"NestedTooDeep", R"("extra_surfaces": [])", R"("extra_surfaces": [[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]])",
            "room.json:7:36: syntax error: brackets nested more than 16 deep"},
    BadRoom{"MinusWithoutADigit", R"("facing": 0})", R"("facing": -x})", "room.json:10:65: syntax error: a minus sign without a digit right after it"},
    BadRoom{"MinusBeforeAPoint", R"("facing": 0})", R"("facing": -.5})", "room.json:10:65: syntax error: a minus sign without a digit"},
    BadRoom{"IntegerBeyond64Bits", R"("scattering": 0,)", R"("scattering": 1234567890123456789,)",
            "room.json:8:17: syntax error: a number with more than 18 digits before its decimal point"},
    BadRoom{"TextAfterTheRoom", "\"source_elevation\": 0}\n}", "\"source_elevation\": 0}\n}\n  , \"extra\": 1",
            "room.json:15:3: syntax error: text after the end of the file's { ... }"}),
    [](const auto& test) { return std::string(test.param.name); });
// clang-format on

// The JSON reader's own word for a bad value is "Syntax error": said once.
TEST(RoomFile, ABadValueIsOneSyntaxError) {
    try {
        parseRoomFile(R"({"name": x})", "room.json");
        ADD_FAILURE() << "accepted";
    } catch (const InputError& error) {
        EXPECT_STREQ(error.what(), "room.json:1:10: syntax error");
    }
}

// Files that are no room file at all are refused with a message, never with
// a crash: empty, nested without end, far too large, text after the room, a
// zero byte that would hide the rest.
TEST(RoomCommand, RefusesFilesThatAreNoRoomFileWithoutCrashing) {
    ScratchFolder scratch;
    const std::string room = kHandMadeRoom;
    const std::vector<std::pair<std::string, std::string>> files{
        {"empty.json", ""},
        {"blank.json", " \n\t\n"},
        {"deep.json", std::string(100000, '[')},
        {"huge.json", std::string(50 << 20, ' ') + room},
        {"trailing.json", room + "\n{}\n"},
        {"zero.json", room + std::string(1, '\0') + "{}"},
    };
    for (const auto& [name, text] : files) {
        // The framework deletes a file it is asked to replace with nothing.
        ASSERT_TRUE(text.empty() ? scratch.file(name.c_str()).create().wasOk()
                                 : scratch.file(name.c_str()).replaceWithData(text.data(), text.size()));
    }
    for (const auto& [name, message] : std::vector<std::pair<std::string, std::string>>{
             {"empty.json", "empty.json: empty file"},
             {"blank.json", "blank.json: empty file"},
             {"deep.json", "deep.json:1:17: syntax error: brackets nested more than 16 deep"},
             {"huge.json", "huge.json: larger than 1 MB"},
             {"trailing.json", "trailing.json:15:1: syntax error: text after the end of the file's { ... }"},
             {"zero.json", "zero.json: not a text file (it holds a zero byte)"}}) {
        const auto run = runTool({"room", name}, scratch.folder());
        EXPECT_EQ(run.exitCode, 1) << name << ": " << run.output;
        EXPECT_THAT(run.output, HasSubstr(message)) << name;
    }
    // The same room without what follows it is a room.
    scratch.file("good.json").replaceWithText(room);
    EXPECT_EQ(runTool({"room", "good.json"}, scratch.folder()).exitCode, 0);
}

TEST(RoomCommand, ABadRoomFileWritesNothing) {
    ScratchFolder scratch;
    std::string text = kHandMadeRoom;
    text.replace(text.find("marble_tile"), 11, "marbel_tile");
    scratch.file("bad.json").replaceWithText(text);
    writeAudio(scratch.file("in.wav"), bursts(2, 48000.0, 0.2), 48000.0, 16);
    scratch.file("good.json").replaceWithText(kHandMadeRoom);
    const auto before = scratch.fileNames();
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"render", "--room", "bad.json", "-o", "out.wav"},
             {"room", "bad.json"},
             {"process", "in.wav", "-o", "out.wav", "--room", "bad.json"}}) {
        const auto run = runTool(arguments, scratch.folder());
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_THAT(run.output,
                    HasSubstr("bad.json: faces.floor.material: unknown material 'marbel_tile' (did you "
                              "mean 'marble_tile'?)"));
    }
    // The room file holds the space and its render settings.
    const auto run =
        runTool({"process", "in.wav", "-o", "out.wav", "--room", "good.json", "--set", "decay=1.5"},
                scratch.folder());
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_THAT(run.output, HasSubstr("--set decay does not go with --room"));
    EXPECT_EQ(scratch.fileNames(), before);
}

}  // namespace
}  // namespace corvane::cli
