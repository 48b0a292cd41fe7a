/*
 * Tests saving and restoring the processor's state: a full round trip, migration of older state
 * versions, values that are not numbers or overflow, and data that is not a state of this
 * processor. Each test pairs fresh processors. A writer is moved off its defaults and saved, the
 * saved block is sometimes edited as XML or built from raw text, and a reader restores it. Results
 * are read as plain parameter values or, for foreign data, by comparing the whole state tree as
 * XML text before and after the restore.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "parameters/ids.h"
#include "plugin/processor.h"

namespace corvane {
namespace {

// Plain values for "Space", its category and its position in that category, set together so the
// three agree.
constexpr float kDanceStudio = 147.0f;
constexpr float kStudio = 1.0f;
constexpr float kDanceStudioInStudio = 14.0f;

void setRaw(CorvaneProcessor& processor, const char* id, float value) {
    auto* parameter = processor.getParameterState().getParameter(id);
    setPlainValue(*parameter, value);
}

/// Moves every parameter away from its default, each to a different place;
/// the space's handles where they follow "Space" (a save follows a handle's
/// pending move first), the random-space button released.
void setEveryParameterOffDefault(CorvaneProcessor& processor) {
    int i = 0;
    for (auto* parameter : processor.getParameters()) {
        auto* ranged = static_cast<juce::RangedAudioParameter*>(parameter);
        // Spreads targets over 0.05 to 0.95 in steps of 0.05; for example, i = 1 gives (7 % 19) /
        // 18, so 0.05 + 0.9 * 7/18 = 0.4. The residues repeat every 19 parameters.
        const float wanted = 0.05f + 0.9f * static_cast<float>((i++ * 7) % 19) / 18.0f;
        // Converting to a plain value and back snaps the target onto the parameter's steps, so the
        // default check below sees the value the parameter will actually hold.
        const float value = ranged->convertTo0to1(ranged->convertFrom0to1(wanted));
        // Switches, short choice lists and centred defaults may land on the default.
        const float fallback = ranged->getDefaultValue() < 0.5f ? 1.0f : 0.0f;
        // The fallback is the end of the range farther from the default.
        ranged->setValueNotifyingHost(value == ranged->getDefaultValue() ? fallback : value);
    }
    // Set after the loop so they overwrite whatever the loop gave the space's handles.
    setRaw(processor, ids::scene, kDanceStudio);
    setRaw(processor, ids::category, kStudio);
    setRaw(processor, ids::categoryposition, kDanceStudioInStudio);
    setRaw(processor, ids::randomspace, 0.0f);
}

// Reads the plain value, not the normalised 0 to 1 one, so the expectations below are in each
// parameter's own units.
float raw(CorvaneProcessor& processor, const char* id) {
    return processor.getParameterState().getRawParameterValue(id)->load();
}

juce::MemoryBlock saved(CorvaneProcessor& processor) {
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

/// A saved state of the given processor, edited as XML and wrapped again.
juce::MemoryBlock savedAndEdited(CorvaneProcessor& processor,
                                 const std::function<void(juce::XmlElement&)>& edit) {
    // The saved block is taken to hold wrapped XML, and the edited tree is wrapped again the
    // framework's way.
    const auto block = saved(processor);
    auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    edit(*xml);
    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary(*xml, edited);
    return edited;
}

/// Text in the framework's binary XML wrapping, as it is, without parsing it.
juce::MemoryBlock wrapped(const char* text) {
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    out.writeInt(0x21324356);  // the framework's mark of wrapped XML
    out.writeInt(static_cast<int>(std::strlen(text)));
    // Writes the text with its terminating zero. Nothing is parsed or escaped, so malformed text
    // reaches the reader exactly as written.
    out.write(text, std::strlen(text) + 1);
    out.flush();
    return block;
}

void restore(CorvaneProcessor& processor, const juce::MemoryBlock& block) {
    processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

TEST(State, RoundTripReproducesEveryParameter) {
    CorvaneProcessor original;
    setEveryParameterOffDefault(original);
    const auto block = saved(original);

    auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    ASSERT_NE(xml, nullptr);
    // The root tag and version are the ones the migration test edits.
    EXPECT_TRUE(xml->hasTagName("CORVANE"));
    EXPECT_EQ(xml->getIntAttribute("stateVersion"), 2);
    // The version goes into the saved copy only.
    EXPECT_FALSE(original.getParameterState().state.hasProperty("stateVersion"));

    CorvaneProcessor restored;
    restore(restored, block);
    const auto& before = original.getParameters();
    const auto& after = restored.getParameters();
    // Parameters are matched by position, so both processors must list the same 35 in the same
    // order.
    ASSERT_EQ(before.size(), 35);
    const auto* randomSpace = restored.getParameterState().getParameter(ids::randomspace);
    for (int i = 0; i < before.size(); ++i) {
        // The random-space button is left out of the off-default check because the helper releases
        // it, which may be its default.
        if (after.getUnchecked(i) != randomSpace) {
            EXPECT_NE(after.getUnchecked(i)->getValue(), after.getUnchecked(i)->getDefaultValue()) << i;
        }
        EXPECT_EQ(after.getUnchecked(i)->getValue(), before.getUnchecked(i)->getValue()) << i;
    }
    // Stereo input and model version also depend on the state version, so their plain values are
    // checked on their own.
    EXPECT_EQ(raw(restored, ids::stereoinput), raw(original, ids::stereoinput));
    EXPECT_EQ(raw(restored, ids::modelversion), raw(original, ids::modelversion));
}

// Each case writes a state, rewrites its version attribute and restores it. For example, with no
// version, a stored model of 0 and stereo input of 2 come back as 1 and 0. Version 2 and any later
// version are taken as stored.
TEST(State, OlderStatesAreMigrated) {
    const struct {
        const char* name;
        const char* version;  // nullptr: no version attribute
        float storedModel;
        float storedStereoInput;
        float expectedModel;
        float expectedStereoInput;
    } cases[] = {
        {"no version: legacy model, sides to their ears", nullptr, 0.0f, 2.0f, 1.0f, 0.0f},
        {"version 1: model kept, sides to their ears", "1", 0.0f, 2.0f, 0.0f, 0.0f},
        {"version 1 with the legacy model", "1", 1.0f, 1.0f, 1.0f, 0.0f},
        {"version 2: taken as stored", "2", 0.0f, 2.0f, 0.0f, 2.0f},
        {"version 2 folded to the centre", "2", 1.0f, 1.0f, 1.0f, 1.0f},
        {"a later version: taken as stored", "3", 0.0f, 2.0f, 0.0f, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CorvaneProcessor writer;
        setEveryParameterOffDefault(writer);
        setRaw(writer, ids::modelversion, c.storedModel);
        setRaw(writer, ids::stereoinput, c.storedStereoInput);
        const auto block = savedAndEdited(writer, [&](juce::XmlElement& xml) {
            if (c.version == nullptr)
                xml.removeAttribute("stateVersion");
            else
                xml.setAttribute("stateVersion", c.version);
        });

        CorvaneProcessor reader;
        // Starts the reader away from stereo input's default, so a restore that reset the value
        // cannot be mistaken for one that read it.
        setRaw(reader, ids::stereoinput, 1.0f);
        restore(reader, block);
        EXPECT_EQ(raw(reader, ids::modelversion), c.expectedModel);
        EXPECT_EQ(raw(reader, ids::stereoinput), c.expectedStereoInput);
        // Nothing else is touched.
        for (const char* id : {ids::scene, ids::distance, ids::duck, ids::freeze, ids::stagewidth})
            EXPECT_EQ(raw(reader, id), raw(writer, id)) << id;
    }
}

// The four edited values must come back as defaults; distance, left as saved, shows the rest of
// the state still loads.
TEST(State, ValuesThatAreNotNumbersFallBackToDefaults) {
    CorvaneProcessor writer;
    setEveryParameterOffDefault(writer);
    const auto block = savedAndEdited(writer, [](juce::XmlElement& xml) {
        for (auto* param : xml.getChildWithTagNameIterator("PARAM"))
            for (const char* id : {ids::mix, ids::scene, ids::freeze, ids::stereoinput})
                if (param->getStringAttribute("id") == id)
                    param->setAttribute("value", "nan");
    });

    CorvaneProcessor reader;
    restore(reader, block);
    EXPECT_EQ(raw(reader, ids::mix), 1.0f);
    EXPECT_EQ(raw(reader, ids::scene), 0.0f);
    EXPECT_EQ(raw(reader, ids::freeze), 0.0f);
    EXPECT_EQ(raw(reader, ids::stereoinput), 2.0f);
    EXPECT_EQ(raw(reader, ids::distance), raw(writer, ids::distance));
    // No parameter may keep a NaN, whether edited or not.
    for (auto* parameter : reader.getParameters())
        EXPECT_FALSE(std::isnan(parameter->getValue())) << parameter->getName(64);
}

// Exponents too long for any integer (a reader gathering their digits
// overflowed): each value reads as the infinity or zero it means, clamped
// into the parameter's range.
TEST(State, ValuesWithEndlessExponentsAreClamped) {
    // +inf clamps to mix's top of 1; -inf and an underflow to zero both land on 0.
    struct Case {
        const char* text;
        float expectedMix;
    };
    for (const auto c :
         {Case{"1e99999999999", 1.0f}, Case{"-1e99999999999", 0.0f}, Case{"1e-99999999999", 0.0f}}) {
        CorvaneProcessor writer;
        const auto block = savedAndEdited(writer, [&](juce::XmlElement& xml) {
            for (auto* param : xml.getChildWithTagNameIterator("PARAM"))
                if (param->getStringAttribute("id") == ids::mix)
                    param->setAttribute("value", c.text);
        });
        CorvaneProcessor reader;
        restore(reader, block);
        EXPECT_EQ(raw(reader, ids::mix), c.expectedMix) << c.text;
    }
}

// Every case must leave the state tree identical, down to its XML text, to the tree before the
// restore.
TEST(State, ForeignDataChangesNothing) {
    CorvaneProcessor source;
    const auto valid = saved(source);

    // Seeded, so the same bytes come up on every run.
    juce::MemoryBlock randomBytes(4096);
    juce::Random random(42);
    random.fillBitsRandomly(randomBytes.getData(), randomBytes.getSize());

    // A well-formed state with the right version and a "scene" entry, refused only for its root
    // tag.
    juce::XmlElement otherRoot("OTHERPLUGIN");
    otherRoot.setAttribute("stateVersion", 2);
    auto* param = otherRoot.createNewChildElement("PARAM");
    param->setAttribute("id", ids::scene);
    param->setAttribute("value", 42);
    juce::MemoryBlock otherRootBlock;
    juce::AudioProcessor::copyXmlToBinary(otherRoot, otherRootBlock);

    // The same state as plain XML text, lacking the binary wrapping the reader expects.
    const auto unwrappedXml =
        juce::AudioProcessor::getXmlFromBinary(valid.getData(), static_cast<int>(valid.getSize()))
            ->toString();
    const juce::MemoryBlock unwrapped(unwrappedXml.toRawUTF8(), unwrappedXml.getNumBytesAsUTF8());
    // The first half of a valid block, cut through its text.
    const juce::MemoryBlock truncated(valid.getData(), valid.getSize() / 2);
    // The framework's parser never returns from a processing instruction inside an
    // element, and reads past the end of text that is not UTF-8.
    const auto processingInstruction = wrapped("<?xml version=\"1.0\"?><CORVANE><?x?>text</CORVANE>");
    // Wraps a state whose one "scene" value carries the stray bytes given.
    auto stateWithScene = [](const char* value) {
        return wrapped(
            (std::string("<?xml version=\"1.0\"?><CORVANE stateVersion=\"2\"><PARAM id=\"scene\" value=\"") +
             value + "\"/></CORVANE>")
                .c_str());
    };
    const auto invalidLead = stateWithScene(
        "42\xff"
        "abc");
    const auto brokenSequence = stateWithScene(
        "42\xd7"
        "abc");

    const struct {
        const char* name;
        juce::MemoryBlock data;
    } cases[] = {
        {"random bytes", randomBytes},
        {"empty block", {}},
        {"another root tag", otherRootBlock},
        {"XML text without the binary wrapping", unwrapped},
        {"a truncated state", truncated},
        {"a processing instruction inside the tree", processingInstruction},
        {"a byte that starts no UTF-8 character", invalidLead},
        {"a UTF-8 character cut short", brokenSequence},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CorvaneProcessor processor;
        setEveryParameterOffDefault(processor);
        // Taken after the helper so the comparison covers a state that differs from the defaults.
        const auto before = processor.getParameterState().copyState().toXmlString();
        restore(processor, c.data);
        EXPECT_EQ(processor.getParameterState().copyState().toXmlString(), before);
    }

    CorvaneProcessor processor;
    const auto before = processor.getParameterState().copyState().toXmlString();
    // A null pointer with size zero must also leave the state untouched.
    processor.setStateInformation(nullptr, 0);
    EXPECT_EQ(processor.getParameterState().copyState().toXmlString(), before);
}

}  // namespace
}  // namespace corvane
