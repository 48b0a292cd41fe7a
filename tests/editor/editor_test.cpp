#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "catalogue/spaces.h"
#include "editor/editor_fixture.h"
#include "parameters/ids.h"
#include "support/host_audio.h"

namespace corvane {
namespace {

/// Title and value of every accessible element under a component.
std::multimap<juce::String, juce::String> accessibleValues(juce::Component& root) {
    std::multimap<juce::String, juce::String> found;
    std::function<void(juce::Component&)> walk = [&](juce::Component& component) {
        if (auto* handler = component.getAccessibilityHandler())
            if (auto* value = handler->getValueInterface())
                found.emplace(handler->getTitle(), value->getCurrentValueAsString());
        for (auto* child : component.getChildren())
            walk(*child);
    };
    walk(root);
    return found;
}

/// The value of the one accessible element with a title.
juce::String valueTitled(juce::Component& root, const juce::String& title) {
    const auto values = accessibleValues(root);
    EXPECT_EQ(values.count(title), 1u) << title;
    const auto found = values.find(title);
    return found != values.end() ? found->second : juce::String();
}

/// Whether every parameter's control speaks the parameter's current phrase.
bool showsEveryCurrentPhrase(juce::Component& root, juce::AudioProcessor& processor) {
    const auto values = accessibleValues(root);
    for (auto* parameter : processor.getParameters()) {
        const auto found = values.find(parameter->getName(128));
        if (found == values.end() || found->second != parameter->getCurrentValueAsText())
            return false;
    }
    return true;
}

int spaceNamed(std::string_view name) {
    for (int index = 0; index < kSpaceCount; ++index)
        if (spaceRow(index).name == name)
            return index;
    ADD_FAILURE() << "no space " << name;
    return 0;
}

using EditorTest = EditorFixture;

TEST_F(EditorTest, OpensAtItsDefaultSizeShowingEverything) {
    const auto natural = editor->getLayout().naturalBounds();
    EXPECT_EQ(editor->getWidth(), natural.getWidth());
    EXPECT_EQ(editor->getHeight(), natural.getHeight());
    // Nothing lies outside the window, so nothing needs scrolling to.
    for (const auto& row : editor->getLayout().getRows()) {
        const auto bounds = editor->getLocalArea(row.get(), row->getLocalBounds());
        EXPECT_TRUE(editor->getLocalBounds().contains(bounds)) << row->getParameter().getName(64);
    }
}

// Every parameter, by its name, with its whole current phrase as the value:
// sliders never speak a bare number.
TEST_F(EditorTest, AccessibilityTreeExposesEveryParameterWithItsPhrase) {
    const auto values = accessibleValues(*editor);
    const auto& parameters = processor.getParameters();
    ASSERT_EQ(parameters.size(), 35);
    for (auto* parameter : parameters) {
        const auto name = parameter->getName(128);
        ASSERT_EQ(values.count(name), 1u) << name;
        EXPECT_EQ(values.find(name)->second, parameter->getCurrentValueAsText()) << name;
    }
    EXPECT_EQ(valueTitled(*editor, "Distance"), "1.4 m, into the reverberant field");
}

// The editor's refresh on the message thread picks a host's change of space
// up, as soon as the machine lets it run.
TEST_F(EditorTest, RoomTextsFollowAChangeOfSpaceThroughTheHost) {
    processBlock();
    const auto bedroomInfo = valueTitled(*editor, "Room info");
    setAsHost(ids::scene, static_cast<float>(spaceNamed("Concert hall")));
    processBlock();
    testing::pumpMessagesUntil([&] { return showsEveryCurrentPhrase(*editor, processor); });

    auto& state = processor.getParameterState();
    for (const char* id : {ids::scene, ids::size, ids::decay, ids::distance, ids::roominfo,
                           ids::categoryposition, ids::category}) {
        auto* parameter = state.getParameter(id);
        EXPECT_EQ(valueTitled(*editor, parameter->getName(128)), parameter->getCurrentValueAsText()) << id;
    }
    EXPECT_NE(valueTitled(*editor, "Room info"), bedroomInfo);
    EXPECT_TRUE(valueTitled(*editor, "Space").endsWith("Concert hall"));
}

// A drop-down shows its current entry inside its box, as the entry's whole
// phrase ("Quarter note, 500 milliseconds"), and follows a host's change of
// it; its selected item is the entry.
TEST_F(EditorTest, DropDownsShowTheirCurrentEntry) {
    const auto showsCurrentEntries = [this] {
        for (const auto& row : editor->getLayout().getRows())
            if (auto* box = dynamic_cast<juce::ComboBox*>(&row->getControl()))
                if (box->getSelectedItemIndex() !=
                        dynamic_cast<juce::AudioParameterChoice&>(row->getParameter()).getIndex() ||
                    row->getPhraseLabel().getPhrase() != row->getParameter().getCurrentValueAsText())
                    return false;
        return showsEveryCurrentPhrase(*editor, processor);
    };
    const auto expectShowsCurrentEntry = [this](const char* context) {
        int boxes = 0;
        for (const auto& row : editor->getLayout().getRows()) {
            auto* box = dynamic_cast<juce::ComboBox*>(&row->getControl());
            if (box == nullptr)
                continue;
            ++boxes;
            auto& choice = dynamic_cast<juce::AudioParameterChoice&>(row->getParameter());
            const auto name = choice.getName(128);
            EXPECT_EQ(box->getSelectedItemIndex(), choice.getIndex()) << name << context;
            EXPECT_TRUE(box->getBounds().contains(row->getPhraseLabel().getBounds())) << name;
            EXPECT_EQ(row->getPhraseLabel().getPhrase(), choice.getCurrentValueAsText()) << name << context;
            EXPECT_EQ(valueTitled(*editor, name), choice.getCurrentValueAsText()) << name << context;
        }
        EXPECT_EQ(boxes, 5);
    };
    expectShowsCurrentEntry(" at the defaults");
    setAsHost(ids::mode, 1.0f);
    setAsHost(ids::stereoinput, 0.0f);
    setAsHost(ids::predelaysync, 12.0f);
    setAsHost(ids::modelversion, 1.0f);
    setAsHost(ids::category, 3.0f);
    testing::pumpMessagesUntil(showsCurrentEntries);
    expectShowsCurrentEntry(" after a host's change");
}

// Tab walks the search, the two lists, then every control in the groups'
// order, once each.
TEST_F(EditorTest, KeyboardFocusOrderVisitsEveryControl) {
    auto& layout = editor->getLayout();
    std::vector<juce::Component*> expected{&layout.getBrowser().getSearchBox(),
                                           &layout.getBrowser().getCategoryList(),
                                           &layout.getBrowser().getSpaceList()};
    for (const auto& row : layout.getRows())
        expected.push_back(&row->getControl());

    auto traverser = editor->createKeyboardFocusTraverser();
    std::vector<juce::Component*> visited;
    for (auto* component = traverser->getDefaultComponent(editor.get()); component != nullptr;
         component = traverser->getNextComponent(component)) {
        if (std::find(visited.begin(), visited.end(), component) != visited.end())
            break;
        visited.push_back(component);
    }
    const auto titles = [](const std::vector<juce::Component*>& components) {
        juce::StringArray names;
        for (auto* component : components)
            names.add(component->getTitle());
        return names.joinIntoString(" / ");
    };
    EXPECT_EQ(visited, expected) << titles(visited) << "\ninstead of\n" << titles(expected);
}

TEST_F(EditorTest, ChoosingASpaceInTheBrowserSetsSpaceAsOneGesture) {
    struct Gestures : juce::AudioProcessorListener {
        void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override {
            begun.push_back(index);
        }
        void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override {
            ended.push_back(index);
        }
        std::vector<int> begun, ended;
    } host;
    audioProcessor().addListener(&host);

    auto& browser = editor->getLayout().getBrowser();
    // The search box tells of the change by a message.
    const auto listsOnlyCathedrals = [&] {
        const auto& listed = browser.getListedSpaces();
        return !listed.empty() && std::all_of(listed.begin(), listed.end(), [](int space) {
            return juce::String(spaceRow(space).name.data()).containsIgnoreCase("cathedral");
        });
    };
    browser.getSearchBox().setText("cathedral", true);
    testing::pumpMessagesUntil(listsOnlyCathedrals);
    ASSERT_FALSE(browser.getListedSpaces().empty());
    for (int space : browser.getListedSpaces())
        EXPECT_TRUE(juce::String(spaceRow(space).name.data()).containsIgnoreCase("cathedral"));
    const int chosen = browser.getListedSpaces().front();
    browser.choose(chosen);

    auto& space = *processor.getParameterState().getParameter(ids::scene);
    EXPECT_EQ(juce::roundToInt(space.convertFrom0to1(space.getValue())), chosen);
    const int index = space.getParameterIndex();
    EXPECT_EQ(host.begun, std::vector<int>{index});
    EXPECT_EQ(host.ended, std::vector<int>{index});
    audioProcessor().removeListener(&host);
}

// With the editor open and refreshing, a host's audio thread that automates
// every parameter (the space's handles among them, which the message thread
// follows) neither allocates, releases nor locks anything in processBlock,
// whoever's code it is: the editor listens to no parameter, it reads them on
// the message thread.
TEST_F(EditorTest, TheAudioThreadNeverWaitsForTheEditor) {
    testing::AudioThread audio(processor, {.automationEvery = 1, .automated = 35});
    audio.playFor(400);
    audio.stop();
    testing::expectSoundAndRealtimeSafe(audio, [](const auto&) { return true; });
}

TEST_F(EditorTest, WritesASnapshotAtItsDefaultSize) {
    processBlock();
    ASSERT_TRUE(testing::pumpMessagesUntil([&] { return showsEveryCurrentPhrase(*editor, processor); }));
    const auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
    const auto file = juce::File(CORVANE_ARTEFACT_DIR).getChildFile("editor.png");
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    juce::PNGImageFormat png;
    ASSERT_TRUE(png.writeImageToStream(image, out));
    EXPECT_EQ(image.getWidth(), editor->getWidth());
}

}  // namespace
}  // namespace corvane
