/*
 * Loads a VST3 bundle and drives its component, controller and audio processor directly through
 * the SDK interfaces, supplying just enough host objects for the plug-in to call back. The
 * constructor creates the first audio-effect class and its controller, connects the two and
 * indexes parameters by title; any failure throws, and the partly built Impl then releases
 * whatever was acquired. Parameter and program changes go to the controller only, states travel
 * through memory streams, and takeEdits() gathers the edits the controller reported to the handler
 * since the last call plus the changes a process call puts on its output.
 */
#include "host/BareVst3Host.h"

#include "tools/host/Vst3Factory.h"

// The SDK's headers are not clean under our warning flags.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor")
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <cstring>
#include <map>
#include <stdexcept>
#include <utility>

namespace qeltest
{
using namespace Steinberg;

namespace
{

// The host's objects live as long as the plug-in's, so counting references
// is left to the plug-in's own objects.
#define QEL_HOST_OBJECT(Interface)                                                                                     \
    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override                                         \
    {                                                                                                                  \
        if (FUnknownPrivate::iidEqual (iid, Interface##_iid) || FUnknownPrivate::iidEqual (iid, FUnknown_iid))         \
        {                                                                                                              \
            *object = this;                                                                                            \
            return kResultOk;                                                                                          \
        }                                                                                                              \
        *object = nullptr;                                                                                             \
        return kNoInterface;                                                                                           \
    }                                                                                                                  \
    uint32 PLUGIN_API addRef() override { return 1; }                                                                  \
    uint32 PLUGIN_API release() override { return 1; }

// The plug-in gets this as its context in initialize(); it names itself and offers no objects to
// create.
struct HostApplication final : Vst::IHostApplication
{
    QEL_HOST_OBJECT (Vst::IHostApplication)

    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        // The UTF-16 literal, terminator included, is 14 units, well within the 128 of a
        // String128.
        const char16 text[] = u"QEL bare host";
        std::memcpy (name, text, sizeof (text));
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (TUID, TUID, void** object) override
    {
        *object = nullptr;
        return kNotImplemented;
    }
};

// Counts edit calls and keeps restart flags in arrival order until takeEdits() swaps them out.
struct ComponentHandler final : Vst::IComponentHandler
{
    QEL_HOST_OBJECT (Vst::IComponentHandler)

    tresult PLUGIN_API beginEdit (Vst::ParamID) override
    {
        ++edits.beginEdits;
        return kResultOk;
    }

    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override
    {
        ++edits.performEdits;
        return kResultOk;
    }

    tresult PLUGIN_API endEdit (Vst::ParamID) override
    {
        ++edits.endEdits;
        return kResultOk;
    }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        edits.restartFlags.push_back (flags);
        return kResultOk;
    }

    HostEdits edits;
};

// A stream over a memory block, as hosts hand states to plug-ins.
struct MemoryStream final : IBStream
{
    QEL_HOST_OBJECT (IBStream)

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // Copies at most what lies between position and the end: with 10 bytes and position 8, a
        // request for 4 yields 2, and at the end 0, still with kResultOk; a negative request also
        // yields 0.
        const auto count = (int32) juce::jlimit<int64> (0, numBytes, (int64) data.getSize() - position);
        if (count > 0)
            std::memcpy (buffer, static_cast<const char*> (data.getData()) + position, (size_t) count);
        position += count;
        if (numBytesRead != nullptr)
            *numBytesRead = count;
        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return kInvalidArgument;
        // seek() keeps position within the block, so a write starts inside or at its end, and
        // growing to position plus numBytes leaves no gap.
        if (position + numBytes > (int64) data.getSize())
            data.setSize ((size_t) (position + numBytes));
        data.copyFrom (buffer, (int) position, (size_t) numBytes);
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 offset, int32 mode, int64* result) override
    {
        // Any mode other than set or current counts from the end; the target is clamped, so
        // seeking 5 back from position 2 in current mode lands on 0.
        const auto from = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (int64) data.getSize();
        position = juce::jlimit<int64> (0, (int64) data.getSize(), from + offset);
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }

    tresult PLUGIN_API tell (int64* result) override
    {
        *result = position;
        return kResultOk;
    }

    juce::MemoryBlock data;
    int64 position = 0;
};

// Points are appended in call order, neither sorted nor merged by offset.
struct ValueQueue final : Vst::IParamValueQueue
{
    QEL_HOST_OBJECT (Vst::IParamValueQueue)

    explicit ValueQueue (Vst::ParamID idIn) : id (idIn) {}

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }

    tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return kInvalidArgument;
        offset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return kResultTrue;
    }

    tresult PLUGIN_API addPoint (int32 offset, Vst::ParamValue value, int32& index) override
    {
        index = getPointCount();
        points.emplace_back (offset, value);
        return kResultTrue;
    }

    Vst::ParamID id;
    std::vector<std::pair<int32, Vst::ParamValue>> points;
};

// Collects the parameter changes a process call reports on its output.
struct OutputChanges final : Vst::IParameterChanges
{
    QEL_HOST_OBJECT (Vst::IParameterChanges)

    int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? queues[(size_t) index].get() : nullptr;
    }

    // Each call appends a new queue and hands back its index; ids are not looked up among the
    // existing queues.
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        index = getParameterCount();
        queues.push_back (std::make_unique<ValueQueue> (id));
        return queues.back().get();
    }

    std::vector<std::unique_ptr<ValueQueue>> queues;
};

#undef QEL_HOST_OBJECT

// Asks an object for an interface, giving null for a null object or a refusal. A successful query
// hands over a reference, which ~Impl releases for the processor and both connection points.
template <typename Interface>
Interface* queried (FUnknown* object, const TUID iid)
{
    void* result = nullptr;
    return object != nullptr && object->queryInterface (iid, &result) == kResultOk ? static_cast<Interface*> (result)
                                                                                    : nullptr;
}

// Prefixes every error this host throws, so messages show their source.
std::runtime_error failure (const juce::String& what)
{
    return std::runtime_error ("bare VST3 host: " + what.toStdString());
}
} // namespace

struct BareVst3Host::Impl
{
    explicit Impl (const juce::File& bundle) : module (qel::host::vst3ModuleFile (bundle)) {}

    // Tears down in the reverse of setup: stop processing, deactivate, disconnect both ways,
    // detach the handler, terminate, release. Every step checks for null because a constructor
    // that throws destroys the partly filled Impl too. The body runs before the members are
    // destroyed, so handler and application outlive the controller, and module, declared first,
    // goes last, after every plug-in object is released.
    ~Impl()
    {
        if (processor != nullptr)
        {
            processor->setProcessing (false);
            processor->release();
        }
        if (component != nullptr)
            component->setActive (false);
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        for (auto* point : { componentPoint, controllerPoint })
            if (point != nullptr)
                point->release();
        if (controller != nullptr)
        {
            controller->setComponentHandler (nullptr);
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
        if (factory != nullptr)
            factory->release();
    }

    // Throws for an unknown title; when two parameters share a title, the one indexed later wins.
    Vst::ParamID idOf (const std::string& title) const
    {
        const auto it = idsByTitle.find (title);
        if (it == idsByTitle.end())
            throw failure ("no parameter titled " + title);
        return it->second;
    }

    qel::host::Vst3Module module;
    HostApplication application;
    ComponentHandler handler;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    std::map<std::string, Vst::ParamID> idsByTitle;
    std::map<Vst::ParamID, std::string> titlesById;
    // When several parameters are flagged for program change, the last one indexed is used.
    Vst::ParamID programParameter = 0;
    int32 programSteps = 0;
};

BareVst3Host::BareVst3Host (const juce::File& bundle) : impl (std::make_unique<Impl> (bundle))
{
    auto& self = *impl;
    if (self.module.getError().isNotEmpty())
        throw failure (self.module.getError());
    if ((self.factory = self.module.factory()) == nullptr)
        throw failure ("no factory in " + bundle.getFullPathName());

    // Stops at the first class in the audio-effect category whose component is created; a failed
    // createInstance leaves component null and the search moves on.
    for (int32 index = 0; index < self.factory->countClasses() && self.component == nullptr; ++index)
    {
        PClassInfo info;
        if (self.factory->getClassInfo (index, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            self.factory->createInstance (info.cid, Vst::IComponent_iid, reinterpret_cast<void**> (&self.component));
    }
    if (self.component == nullptr || self.component->initialize (&self.application) != kResultOk)
        throw failure ("cannot create the component");

    // The controller is its own class, named by the component; a component that names none fails
    // here.
    TUID controllerClass;
    if (self.component->getControllerClassId (controllerClass) != kResultOk
        || self.factory->createInstance (controllerClass, Vst::IEditController_iid,
                                         reinterpret_cast<void**> (&self.controller))
               != kResultOk
        || self.controller->initialize (&self.application) != kResultOk)
        throw failure ("cannot create the controller");

    self.controller->setComponentHandler (&self.handler);
    self.componentPoint = queried<Vst::IConnectionPoint> (self.component, Vst::IConnectionPoint_iid);
    self.controllerPoint = queried<Vst::IConnectionPoint> (self.controller, Vst::IConnectionPoint_iid);
    self.processor = queried<Vst::IAudioProcessor> (self.component, Vst::IAudioProcessor_iid);
    if (self.componentPoint == nullptr || self.controllerPoint == nullptr || self.processor == nullptr)
        throw failure ("the component or controller lacks a connection point or processor");
    // Each point is told of the other, so messages can go both ways.
    self.componentPoint->connect (self.controllerPoint);
    self.controllerPoint->connect (self.componentPoint);

    for (int32 index = 0; index < self.controller->getParameterCount(); ++index)
    {
        Vst::ParameterInfo info {};
        self.controller->getParameterInfo (index, info);
        // ParameterInfo titles are UTF-16; they are converted to UTF-8 for the title maps.
        const auto title = juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title)))
                               .toStdString();
        self.idsByTitle[title] = info.id;
        self.titlesById[info.id] = title;
        if ((info.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
        {
            self.programParameter = info.id;
            self.programSteps = info.stepCount;
        }
    }
    // selectProgram() divides by this step count, so a program parameter must have at least one
    // step.
    if (self.programSteps <= 0)
        throw failure ("no program-change parameter");
}

BareVst3Host::~BareVst3Host() = default;

void BareVst3Host::activate()
{
    // Realtime processing of 32-bit samples in blocks of at most 512 at 48 kHz; setupProcessing
    // comes before setActive, and setProcessing follows only once both succeed.
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 512, 48000.0 };
    if (impl->processor->setupProcessing (setup) != kResultOk || impl->component->setActive (true) != kResultOk)
        throw failure ("cannot activate the component");
    impl->processor->setProcessing (true);
}

void BareVst3Host::setParameter (const std::string& title, double normalised)
{
    // Only the controller hears of the change; the processor is sent no parameter queue here.
    impl->controller->setParamNormalized (impl->idOf (title), normalised);
}

juce::MemoryBlock BareVst3Host::componentState()
{
    MemoryStream stream;
    if (impl->component->getState (&stream) != kResultOk)
        throw failure ("the component wrote no state");
    return stream.data;
}

void BareVst3Host::restore (const juce::MemoryBlock& state)
{
    MemoryStream forComponent, forController;
    // Two streams over the same bytes, each starting at position 0, so the controller does not
    // start reading where the component stopped.
    forComponent.data = forController.data = state;
    if (impl->component->setState (&forComponent) != kResultOk)
        throw failure ("the component refused its own state");

    // The controller only reads its values back from the component; JUCE's
    // answers "not implemented" for the stream itself.
    impl->controller->setComponentState (&forController);
}

void BareVst3Host::selectProgram (int index)
{
    // Maps the index to a normalised value over the step count: with 4 steps, program 2 becomes
    // 0.5; the index is not clamped.
    impl->controller->setParamNormalized (impl->programParameter, (double) index / (double) impl->programSteps);
}

HostEdits BareVst3Host::takeEdits()
{
    // A process call with no samples or buffers, only an output change list, gives the plug-in a
    // chance to report parameter changes.
    OutputChanges changes;
    Vst::ProcessData flush;
    flush.outputParameterChanges = &changes;
    impl->processor->process (flush);

    // Swaps the collected edits for an empty set, so each call reports only what arrived since the
    // previous one.
    auto edits = std::exchange (impl->handler.edits, {});
    for (const auto& queue : changes.queues)
        edits.outputChanges.push_back (impl->titlesById[queue->id]);
    return edits;
}
} // namespace qeltest
