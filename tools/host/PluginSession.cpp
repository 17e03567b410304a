// Loads a VST3 bundle through JUCE's VST3PluginFormat and drives the instance.
#include "tools/host/PluginSession.h"

namespace qel::host
{
namespace
{
// Before prepare, JUCE needs some rate and block size to create the instance with.
constexpr double loadSampleRate = 44100.0;
constexpr int loadBlockSize = 512;
} // namespace

std::unique_ptr<PluginSession> PluginSession::open (const juce::File& bundle, juce::String& error)
{
    if (! bundle.exists())
    {
        error = "no such bundle: " + bundle.getFullPathName();
        return nullptr;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return nullptr;
    }

    auto instance = format.createInstanceFromDescription (*types.getFirst(), loadSampleRate, loadBlockSize, error);

    if (instance == nullptr)
        return nullptr;

    return std::unique_ptr<PluginSession> (new PluginSession (std::move (instance), *types.getFirst()));
}

PluginSession::PluginSession (std::unique_ptr<juce::AudioPluginInstance> instanceToOwn,
                              juce::PluginDescription description)
    : instance (std::move (instanceToOwn)), pluginDescription (std::move (description))
{
}

PluginSession::~PluginSession()
{
    release();
}

void PluginSession::prepare (double sampleRate, int samplesPerBlock)
{
    release();
    instance->prepareToPlay (sampleRate, samplesPerBlock);
    prepared = true;
}

void PluginSession::release()
{
    if (! isPrepared())
        return;

    instance->releaseResources();
    prepared = false;
}

juce::MemoryBlock PluginSession::saveState()
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}

void PluginSession::restoreState (const juce::MemoryBlock& state)
{
    instance->setStateInformation (state.getData(), (int) state.getSize());
}

void PluginSession::refreshParameters()
{
    restoreState (saveState());
}

juce::MemoryBlock PluginSession::componentState()
{
    // JUCE's VST3 host wraps the component's and the controller's chunks in an
    // XML element, each base64-encoded under the interface's name.
    juce::MemoryBlock chunk;
    const auto state = saveState();

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            chunk.fromBase64Encoding (component->getAllSubText());

    return chunk;
}
} // namespace qel::host
