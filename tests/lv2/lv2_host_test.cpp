#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "../support/decay.h"

// The built LV2 bundle loaded the way an LV2 host loads it: through lilv,
// which reads the bundle's description, instantiates the library with the
// features the description requires and connects every port it declares.

namespace {

constexpr double sampleRate = 48000.0;
constexpr int32_t blockSize = 512;
constexpr uint32_t atomCapacity = 64 * 1024;

/// The host's URI map.
class UridMap {
public:
    LV2_URID map(const char* uri) {
        const auto [it, added] = ids.try_emplace(uri, static_cast<LV2_URID>(ids.size() + 1));
        return it->second;
    }
    LV2_URID_Map feature{this, [](LV2_URID_Map_Handle self, const char* uri) {
                             return static_cast<UridMap*>(self)->map(uri);
                         }};

private:
    std::unordered_map<std::string, LV2_URID> ids;
};

struct WorldDeleter {
    void operator()(LilvWorld* world) const { lilv_world_free(world); }
};
struct InstanceDeleter {
    void operator()(LilvInstance* instance) const {
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
    }
};
struct NodeDeleter {
    void operator()(LilvNode* node) const { lilv_node_free(node); }
};
using Node = std::unique_ptr<LilvNode, NodeDeleter>;

/// An atom sequence buffer, aligned for the atoms it carries.
struct AtomBuffer {
    std::vector<uint64_t> storage = std::vector<uint64_t>(atomCapacity / sizeof(uint64_t));
    LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*>(storage.data()); }
};

class Lv2Host : public ::testing::Test {
protected:
    void SetUp() override {
        world.reset(lilv_world_new());
        // The LV2 specifications as the system has them, and the built bundle:
        // no copy of Corvane that a user installed is read.
        Node systemPath(lilv_new_string(world.get(), "/usr/lib/lv2"));
        lilv_world_set_option(world.get(), LILV_OPTION_LV2_PATH, systemPath.get());
        lilv_world_load_all(world.get());
        Node bundle(lilv_new_file_uri(world.get(), nullptr, CORVANE_LV2_BUNDLE "/"));
        lilv_world_load_bundle(world.get(), bundle.get());
        Node uri(lilv_new_uri(world.get(), "urn:ondrelle:corvane"));
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world.get()), uri.get());
        ASSERT_NE(plugin, nullptr) << "the bundle holds no plug-in urn:ondrelle:corvane";
    }

    /// Instantiates the plug-in with the features its description asks for.
    void instantiate() {
        const int32_t minBlock = 0;
        const uint32_t sequenceSize = atomCapacity;
        const auto intType = urids.map(LV2_ATOM__Int);
        options = {
            {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType,
             &blockSize},
            {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), intType,
             &minBlock},
            {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__sequenceSize), sizeof(int32_t), intType,
             &sequenceSize},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
        };
        mapFeature = {LV2_URID__map, &urids.feature};
        optionsFeature = {LV2_OPTIONS__options, options.data()};
        boundedFeature = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
        features = {&mapFeature, &optionsFeature, &boundedFeature, nullptr};

        instance.reset(lilv_plugin_instantiate(plugin, sampleRate, features.data()));
        ASSERT_NE(instance, nullptr);
        connectPorts();
        lilv_instance_activate(instance.get());
    }

    void connectPorts() {
        Node audioClass(lilv_new_uri(world.get(), LV2_CORE__AudioPort));
        Node controlClass(lilv_new_uri(world.get(), LV2_CORE__ControlPort));
        Node atomClass(lilv_new_uri(world.get(), LV2_ATOM__AtomPort));
        Node inputClass(lilv_new_uri(world.get(), LV2_CORE__InputPort));
        const auto ports = lilv_plugin_get_num_ports(plugin);
        controls.assign(ports, 0.0f);
        std::vector<float> defaults(ports, 0.0f);
        lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
        for (uint32_t index = 0; index < ports; ++index) {
            const auto* port = lilv_plugin_get_port_by_index(plugin, index);
            const bool input = lilv_port_is_a(plugin, port, inputClass.get());
            if (lilv_port_is_a(plugin, port, audioClass.get())) {
                auto& buffers = input ? inputs : outputs;
                buffers.emplace_back(blockSize, 0.0f);
                lilv_instance_connect_port(instance.get(), index, buffers.back().data());
            } else if (lilv_port_is_a(plugin, port, controlClass.get())) {
                controls[index] = std::isnan(defaults[index]) ? 0.0f : defaults[index];
                lilv_instance_connect_port(instance.get(), index, &controls[index]);
            } else if (lilv_port_is_a(plugin, port, atomClass.get())) {
                lilv_instance_connect_port(instance.get(), index, (input ? atomIn : atomOut).sequence());
            } else {
                ADD_FAILURE() << "port " << index << " is of a kind this host does not know";
            }
        }
    }

    /// Sets a control input by its symbol.
    void setControl(const char* symbol, float value) {
        Node name(lilv_new_string(world.get(), symbol));
        const auto* port = lilv_plugin_get_port_by_symbol(plugin, name.get());
        ASSERT_NE(port, nullptr) << symbol;
        controls[lilv_port_get_index(plugin, port)] = value;
    }

    /// Runs one block of full-scale noise; returns the output's sum of squares.
    double runBlock() {
        for (auto& input : inputs)
            for (auto& sample : input)
                sample = noise(random);
        return run();
    }

    /// Runs one block of silence.
    void runSilence() {
        for (auto& input : inputs)
            std::fill(input.begin(), input.end(), 0.0f);
        run();
    }

    /// The left output for a click on both inputs, over the given number of
    /// blocks (the click's included).
    std::vector<float> click(int blocks) {
        std::vector<float> out;
        for (int block = 0; block < blocks; ++block) {
            for (auto& input : inputs) {
                std::fill(input.begin(), input.end(), 0.0f);
                input[0] = block == 0 ? 1.0f : 0.0f;
            }
            run();
            out.insert(out.end(), outputs[0].begin(), outputs[0].end());
        }
        return out;
    }

    /// Runs one block of the inputs as they are; returns the output's sum of squares.
    double run() {
        auto* in = atomIn.sequence();
        in->atom = {sizeof(LV2_Atom_Sequence_Body), urids.map(LV2_ATOM__Sequence)};
        in->body = {0, 0};
        auto* out = atomOut.sequence();
        out->atom = {atomCapacity - sizeof(LV2_Atom), urids.map(LV2_ATOM__Chunk)};
        lilv_instance_run(instance.get(), blockSize);
        double energy = 0.0;
        for (const auto& output : outputs)
            for (const float sample : output) {
                EXPECT_TRUE(std::isfinite(sample));
                energy += static_cast<double>(sample) * static_cast<double>(sample);
            }
        return energy;
    }

    /// The value the plug-in last reported for a parameter in its output
    /// sequence, with the atom type it came as; zero type when none came.
    std::pair<LV2_URID, double> reportedValue(const char* parameterUri) {
        std::pair<LV2_URID, double> found{0, 0.0};
        const auto set = urids.map(LV2_PATCH__Set);
        LV2_ATOM_SEQUENCE_FOREACH(atomOut.sequence(), event) {
            const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
            if (object->body.otype != set)
                continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get(object, urids.map(LV2_PATCH__property), &property,
                                urids.map(LV2_PATCH__value), &value, 0);
            if (property == nullptr || value == nullptr ||
                reinterpret_cast<const LV2_Atom_URID*>(property)->body != urids.map(parameterUri))
                continue;
            if (value->type == urids.map(LV2_ATOM__Int) || value->type == urids.map(LV2_ATOM__Bool))
                found = {value->type, reinterpret_cast<const LV2_Atom_Int*>(value)->body};
            else if (value->type == urids.map(LV2_ATOM__Float))
                found = {value->type, reinterpret_cast<const LV2_Atom_Float*>(value)->body};
        }
        return found;
    }

    std::unique_ptr<LilvWorld, WorldDeleter> world;
    const LilvPlugin* plugin = nullptr;
    UridMap urids;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature{}, optionsFeature{}, boundedFeature{};
    std::vector<const LV2_Feature*> features;
    std::unique_ptr<LilvInstance, InstanceDeleter> instance;
    std::vector<std::vector<float>> inputs, outputs;
    std::vector<float> controls;
    AtomBuffer atomIn, atomOut;
    std::mt19937 random{17};
    std::uniform_real_distribution<float> noise{-1.0f, 1.0f};
};

TEST_F(Lv2Host, DescribesAStereoReverb) {
    const auto* pluginClass = lilv_plugin_get_class(plugin);
    EXPECT_STREQ(lilv_node_as_uri(lilv_plugin_class_get_uri(pluginClass)), LV2_CORE__ReverbPlugin);
    Node name(lilv_plugin_get_name(plugin));
    EXPECT_STREQ(lilv_node_as_string(name.get()), "Corvane");
    Node audioClass(lilv_new_uri(world.get(), LV2_CORE__AudioPort));
    Node inputClass(lilv_new_uri(world.get(), LV2_CORE__InputPort));
    Node outputClass(lilv_new_uri(world.get(), LV2_CORE__OutputPort));
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin, audioClass.get(), inputClass.get(), nullptr), 2u);
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin, audioClass.get(), outputClass.get(), nullptr), 2u);
}

/// Blocks that last the given number of seconds.
int blocksOf(double seconds) {
    return static_cast<int>(std::ceil(seconds * sampleRate / blockSize));
}

/// A space's reverberation times, shortest and longest over its octave bands,
/// worked by Eyring's formula (tests/catalogue/room_model_test.cpp).
struct BandTimes {
    double shortest, longest;

    /// Whether a broadband decay lies within them, give or take what
    /// measuring it on one response adds: a response of the room rings that
    /// long; the input passed through does not ring at all, and a room whose
    /// band times lie elsewhere rings for another time.
    bool contain(double time) const { return time > shortest * 0.8 && time < longest * 1.25; }
};
constexpr BandTimes bedroom{0.215, 0.490}, cathedral{2.079, 17.985};

TEST_F(Lv2Host, ProcessesAudioIntoTheRoom) {
    instantiate();
    ASSERT_EQ(inputs.size(), 2u);
    ASSERT_EQ(outputs.size(), 2u);
    for (int block = 0; block < blocksOf(0.5); ++block)
        EXPECT_GT(runBlock(), 0.0);
    // The noise dies away; then a click, in the bedroom, the first space.
    for (int block = 0; block < blocksOf(2.0); ++block)
        runSilence();
    const auto heard = click(blocksOf(2.0));
    const std::span<const float> all(heard);
    const double time = corvane::testing::reverberationTime(all, sampleRate);
    EXPECT_TRUE(bedroom.contain(time)) << "rings for " << time << " s";
    // The response ends: a bedroom's lasts well under a second.
    EXPECT_LT(corvane::testing::sumOfSquares(all.subspan(static_cast<std::size_t>(sampleRate))),
              corvane::testing::sumOfSquares(all) * 1e-9);
}

// A preset, restored the way hosts restore it, selects its space, and the
// plug-in tells the host so in the type its description declares; its space
// is then heard. Run as a host's offline render (free-wheeling), the block
// after the change waits for the space's response.
TEST_F(Lv2Host, PresetSelectsItsSpace) {
    instantiate();
    setControl("freeWheeling", 1.0f);
    runSilence();
    Node preset(lilv_new_uri(world.get(), "urn:ondrelle:corvane:preset43"));
    lilv_world_load_resource(world.get(), preset.get());
    auto* state = lilv_state_new_from_world(world.get(), &urids.feature, preset.get());
    ASSERT_NE(state, nullptr);
    lilv_state_restore(state, instance.get(), nullptr, nullptr, 0, features.data());
    lilv_state_free(state);

    runSilence();
    const auto [type, value] = reportedValue("urn:ondrelle:corvane:scene");
    EXPECT_EQ(type, urids.map(LV2_ATOM__Int));
    EXPECT_EQ(value, 42.0);

    // The switch to the cathedral runs out in 120 ms; its response lasts 12 s.
    for (int block = 0; block < blocksOf(0.2); ++block)
        runSilence();
    const auto heard = click(blocksOf(12.5));
    const double time = corvane::testing::reverberationTime(std::span<const float>(heard), sampleRate);
    EXPECT_TRUE(cathedral.contain(time)) << "rings for " << time << " s";
}

}  // namespace
