// The VST3 bundle driven through the VST3 interfaces themselves, as a host
// other than JUCE's drives it: its own component handler hears each restart
// the plug-in asks for with its flags (JUCE's host folds every restart into
// one undifferentiated "changed" call).

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <optional>
#include <vector>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include "host/vst3_host.h"

namespace corvane::host {
namespace {

using namespace Steinberg;

// The VST3 interfaces have no virtual destructors: their objects are released
// through their reference counts, as these are never deleted through them.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wnon-virtual-dtor")

/// A COM object that lives on the test's stack: its reference count is not
/// its lifetime.
#define CORVANE_STACK_COM_OBJECT(Interface)                                     \
    tresult PLUGIN_API queryInterface(const TUID target, void** obj) override { \
        if (FUnknownPrivate::iidEqual(target, Interface::iid) ||                \
            FUnknownPrivate::iidEqual(target, FUnknown::iid)) {                 \
            *obj = this;                                                        \
            return kResultOk;                                                   \
        }                                                                       \
        *obj = nullptr;                                                         \
        return kNoInterface;                                                    \
    }                                                                           \
    uint32 PLUGIN_API addRef() override {                                       \
        return 1;                                                               \
    }                                                                           \
    uint32 PLUGIN_API release() override {                                      \
        return 1;                                                               \
    }

/// What the host hears from the plug-in's controller.
class Handler : public Vst::IComponentHandler {
public:
    CORVANE_STACK_COM_OBJECT(Vst::IComponentHandler)

    tresult PLUGIN_API beginEdit(Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue) override {
        edited.push_back(id);
        return kResultOk;
    }
    tresult PLUGIN_API endEdit(Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent(int32 flags) override {
        restartFlags |= flags;
        return kResultOk;
    }

    int32 restartFlags = 0;
    std::vector<Vst::ParamID> edited;
};

class HostContext : public Vst::IHostApplication, public Linux::IRunLoop {
public:
    tresult PLUGIN_API queryInterface(const TUID target, void** obj) override {
        if (FUnknownPrivate::iidEqual(target, Vst::IHostApplication::iid) ||
            FUnknownPrivate::iidEqual(target, FUnknown::iid))
            *obj = static_cast<Vst::IHostApplication*>(this);
        else if (FUnknownPrivate::iidEqual(target, Linux::IRunLoop::iid))
            *obj = static_cast<Linux::IRunLoop*>(this);
        else
            *obj = nullptr;
        return *obj != nullptr ? kResultOk : kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API getName(Vst::String128 name) override {
        const char16_t ours[] = u"Corvane test host";
        std::copy(std::begin(ours), std::end(ours), name);
        return kResultOk;
    }
    tresult PLUGIN_API createInstance(TUID, TUID, void** obj) override {
        *obj = nullptr;
        return kNotImplemented;
    }

    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler,
                                            Linux::FileDescriptor fd) override {
        watched.emplace_back(handler, fd);
        return kResultOk;
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override {
        std::erase_if(watched, [handler](const auto& entry) { return entry.first == handler; });
        return kResultOk;
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler*, Linux::TimerInterval) override {
        return kNotImplemented;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler*) override { return kNotImplemented; }

    /// Waits up to a while for the plug-in's descriptors and hands each
    /// ready one to its handler.
    void turn(std::chrono::milliseconds wait) {
        std::vector<pollfd> fds;
        for (const auto& [handler, fd] : watched)
            fds.push_back({.fd = fd, .events = POLLIN, .revents = 0});
        if (poll(fds.data(), fds.size(), static_cast<int>(wait.count())) <= 0)
            return;
        const auto ready = watched;
        for (std::size_t index = 0; index < fds.size(); ++index)
            if ((fds[index].revents & POLLIN) != 0) {
                ready[index].first->onFDIsSet(ready[index].second);
                ++handed;
            }
    }

    /// How many times a ready descriptor went to its handler: the plug-in's
    /// messages (its timers' among them) run in those calls.
    long handedOver() const { return handed; }

private:
    std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> watched;
    long handed = 0;
};

/// One parameter's change at the start of a block.
class OneChange : public Vst::IParamValueQueue, public Vst::IParameterChanges {
public:
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    OneChange(Vst::ParamID idToSet, Vst::ParamValue valueToSet) : id(idToSet), value(valueToSet) {}

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return 1; }
    tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& pointValue) override {
        if (index != 0)
            return kResultFalse;
        sampleOffset = 0;
        pointValue = value;
        return kResultOk;
    }
    tresult PLUGIN_API addPoint(int32, Vst::ParamValue, int32&) override { return kResultFalse; }

    int32 PLUGIN_API getParameterCount() override { return 1; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override {
        return index == 0 ? this : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID&, int32&) override {
        return nullptr;
    }

private:
    Vst::ParamID id;
    Vst::ParamValue value;
};

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

juce::String fromVst(const Vst::TChar* text) {
    return juce::String(
        juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(text)));
}

/// The built bundle loaded, set up and playing as a VST3 host does it:
/// module entry, factory, component and controller connected to each
/// other, the handler set, processing active.
class RawVst3Host {
public:
    static constexpr int blockSize = 512;

    explicit RawVst3Host(Handler& handler) {
        const auto library = bundlePath().getChildFile("Contents/x86_64-linux/Corvane.so");
        module = dlopen(library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            ADD_FAILURE() << "dlopen: " << dlerror();
            return;
        }
        const auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(module, "ModuleEntry"));
        const auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(module, "GetPluginFactory"));
        if (entry == nullptr || getFactory == nullptr || !entry(module)) {
            ADD_FAILURE() << "the module's entry points failed";
            return;
        }
        factory = getFactory();
        IPluginFactory3* factory3 = nullptr;
        if (factory->queryInterface(IPluginFactory3::iid, reinterpret_cast<void**>(&factory3)) == kResultOk) {
            factory3->setHostContext(static_cast<Vst::IHostApplication*>(&context));
            factory3->release();
        }
        for (int32 index = 0; index < factory->countClasses(); ++index) {
            PClassInfo info{};
            factory->getClassInfo(index, &info);
            if (std::string_view(info.category) == kVstAudioEffectClass)
                factory->createInstance(info.cid, Vst::IComponent::iid, reinterpret_cast<void**>(&component));
        }
        if (component == nullptr ||
            component->initialize(static_cast<Vst::IHostApplication*>(&context)) != kResultOk) {
            ADD_FAILURE() << "no audio effect in the factory";
            return;
        }
        TUID controllerId;
        component->getControllerClassId(controllerId);
        factory->createInstance(controllerId, Vst::IEditController::iid,
                                reinterpret_cast<void**>(&controller));
        component->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&processor));
        if (controller == nullptr || processor == nullptr ||
            controller->initialize(static_cast<Vst::IHostApplication*>(&context)) != kResultOk) {
            ADD_FAILURE() << "no controller or processor";
            return;
        }
        component->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&componentPoint));
        controller->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&controllerPoint));
        componentPoint->connect(controllerPoint);
        controllerPoint->connect(componentPoint);
        controller->setComponentHandler(&handler);

        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, blockSize, 48000.0};
        processor->setupProcessing(setup);
        component->setActive(true);
        processor->setProcessing(true);
        ready = true;
    }

    ~RawVst3Host() {
        if (ready) {
            processor->setProcessing(false);
            component->setActive(false);
        }
        if (controllerPoint != nullptr) {
            componentPoint->disconnect(controllerPoint);
            controllerPoint->disconnect(componentPoint);
            controllerPoint->release();
            componentPoint->release();
        }
        if (controller != nullptr) {
            controller->setComponentHandler(nullptr);
            controller->terminate();
            controller->release();
        }
        if (processor != nullptr)
            processor->release();
        if (component != nullptr) {
            component->terminate();
            component->release();
        }
        if (factory != nullptr)
            factory->release();
        if (module != nullptr) {
            if (const auto exit = reinterpret_cast<bool (*)()>(dlsym(module, "ModuleExit")))
                exit();
            dlclose(module);
        }
    }

    bool isReady() const { return ready; }

    /// Plays one block of silence, with a parameter change or none.
    void playBlock(Vst::IParameterChanges* changes = nullptr) {
        for (auto& channel : input)
            channel.fill(0.0f);
        std::array<float*, 2> ins{input[0].data(), input[1].data()};
        std::array<float*, 2> outs{output[0].data(), output[1].data()};
        Vst::AudioBusBuffers inBus{}, outBus{};
        inBus.numChannels = outBus.numChannels = 2;
        inBus.channelBuffers32 = ins.data();
        outBus.channelBuffers32 = outs.data();
        Vst::ProcessData data{};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockSize;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        data.inputParameterChanges = changes;
        processor->process(data);
    }

    Vst::ParameterInfo parameterInfo(const juce::String& title) const {
        Vst::ParameterInfo info{};
        for (int32 index = 0; index < controller->getParameterCount(); ++index)
            if (controller->getParameterInfo(index, info) == kResultOk && fromVst(info.title) == title)
                return info;
        ADD_FAILURE() << "no parameter " << title;
        return {};
    }

    /// The text the host shows for a parameter's value, by default its current one.
    juce::String text(Vst::ParamID id, std::optional<Vst::ParamValue> normalised = {}) const {
        Vst::String128 text{};
        controller->getParamStringByValue(id, normalised.value_or(controller->getParamNormalized(id)), text);
        return fromVst(text);
    }

    Vst::IEditController& getController() const { return *controller; }
    void turnRunLoop(std::chrono::milliseconds wait) { context.turn(wait); }
    long messagesRun() const { return context.handedOver(); }

private:
    HostContext context;
    void* module = nullptr;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    bool ready = false;
    std::array<std::array<float, blockSize>, 2> input{}, output{};
};

/// Plays blocks, as a host's audio runs, and turns the run loop until the
/// handler has heard a restart with the flag, or the plug-in's messages have
/// run the given number of times more; false if the restart did not come. A
/// bound that only a hung run reaches ends it too.
bool playUntilRestart(RawVst3Host& host, Handler& handler, int32 flag, std::optional<long> messages = {}) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    const long until = messages ? host.messagesRun() + *messages : std::numeric_limits<long>::max();
    while ((handler.restartFlags & flag) == 0 && host.messagesRun() < until &&
           std::chrono::steady_clock::now() < end) {
        host.playBlock();
        host.turnRunLoop(std::chrono::milliseconds(10));
    }
    return (handler.restartFlags & flag) != 0;
}

// After a change of space the texts that describe the room (its size in
// metres, its decay in seconds, the distance's zone, the room information)
// change while their values do not: the plug-in restarts with "values
// changed", so the host reads the values and texts again and finds the new
// ones. Nothing moves: the host sets the space as its automation plays, in
// the processing data alone, and the controller it reads the values from
// after the restart has that space too (a real host once read the old one
// there and set it back). The plug-in edits nothing but the space's handles,
// which follow it as they do without a restart (a program parameter moved by
// the restart once put the space back too).
TEST(Vst3Handler, AChangeOfSpaceMakesTheHostReadTheTextsAgain) {
    Handler handler;
    RawVst3Host host(handler);
    ASSERT_TRUE(host.isReady());

    const auto spaceInfo = host.parameterInfo("Space");
    const auto space = spaceInfo.id;
    std::vector<Vst::ParamID> dependent;
    for (const char* title : {"Room size", "Decay", "Distance", "Room info"})
        dependent.push_back(host.parameterInfo(title).id);
    std::vector<juce::String> before;
    for (auto id : dependent)
        before.push_back(host.text(id));

    // The same space playing on is no news, however often the plug-in's
    // timers look at its texts.
    EXPECT_FALSE(playUntilRestart(host, handler, Vst::kParamValuesChanged, 20));

    // "Venues: Concert hall", in the next block.
    const int spaces = spaceInfo.stepCount + 1;
    double normalised = -1.0;
    for (int index = 0; index < spaces; ++index)
        if (host.text(space, index / static_cast<double>(spaces - 1)) == "Venues: Concert hall")
            normalised = index / static_cast<double>(spaces - 1);
    ASSERT_GE(normalised, 0.0);
    OneChange change(space, normalised);
    host.playBlock(&change);

    ASSERT_TRUE(playUntilRestart(host, handler, Vst::kParamValuesChanged));
    for (std::size_t index = 0; index < dependent.size(); ++index)
        EXPECT_NE(host.text(dependent[index]), before[index]) << before[index];
    EXPECT_EQ(host.text(space), "Venues: Concert hall");
    EXPECT_NEAR(host.getController().getParamNormalized(space), normalised, 1e-6);
    // Only the space's handles follow it; nothing else is edited.
    const std::array handles{host.parameterInfo("Category").id, host.parameterInfo("Space in category").id};
    for (auto id : handler.edited)
        EXPECT_NE(std::find(handles.begin(), handles.end(), id), handles.end()) << "edited " << host.text(id);
    EXPECT_EQ(handler.restartFlags & Vst::kReloadComponent, 0);
}

}  // namespace
}  // namespace corvane::host
