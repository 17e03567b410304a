// Loads a plug-in through JUCE's VST3 or LV2 hosting and drives the instance.
#include "tools/host/PluginSession.h"

#include <cstdio>
#include <regex>

namespace qel::host
{
namespace
{
// Before prepare, JUCE needs some rate and block size to create the instance with.
constexpr double loadSampleRate = 44100.0;
constexpr int loadBlockSize = 512;

// Folders beyond JUCE's own LV2 defaults (~/.lv2, /usr/lib/lv2, /usr/local/lib/lv2):
// the user's LV2_PATH and Debian's multiarch folder.
juce::FileSearchPath extraLv2Folders()
{
    juce::FileSearchPath folders (juce::SystemStats::getEnvironmentVariable ("LV2_PATH", {}).replaceCharacter (':', ';'));
    folders.add (juce::File ("/usr/lib/x86_64-linux-gnu/lv2"));
    folders.removeNonExistentPaths();
    return folders;
}

// The plug-in a bundle's manifest declares, written as `<URI> a lv2:Plugin`
// (the form JUCE's and most hand-written manifests use); empty if none is.
juce::String pluginUriInManifest (const juce::File& bundle)
{
    static const std::regex declaration (R"(<([^>]+)>\s+a\s+lv2:Plugin\b)");
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString().toStdString();
    std::smatch match;
    return std::regex_search (manifest, match, declaration) ? juce::String (match[1].str()) : juce::String();
}
} // namespace

std::unique_ptr<PluginSession> PluginSession::open (const juce::File& bundle, juce::String& error)
{
    if (! bundle.exists())
    {
        error = "no such bundle: " + bundle.getFullPathName();
        return nullptr;
    }

    if (bundle.hasFileExtension ("lv2"))
    {
        const auto uri = pluginUriInManifest (bundle);

        if (uri.isEmpty())
        {
            error = "no plug-in declared in " + bundle.getChildFile ("manifest.ttl").getFullPathName();
            return nullptr;
        }

        return openLv2 (uri, error, juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()));
    }

    return openWith (std::make_unique<juce::VST3PluginFormat>(), bundle.getFullPathName(), error);
}

std::unique_ptr<PluginSession> PluginSession::openLv2 (const juce::String& uri, juce::String& error,
                                                       const juce::FileSearchPath& extraFolders)
{
    auto format = std::make_unique<juce::LV2PluginFormat>();
    auto folders = extraLv2Folders();
    folders.addPath (extraFolders);

    if (folders.getNumPaths() > 0)
        format->searchPathsForPlugins (folders, true, false);

    return openWith (std::move (format), uri, error);
}

std::unique_ptr<PluginSession> PluginSession::openWith (std::unique_ptr<juce::AudioPluginFormat> format,
                                                        const juce::String& fileOrIdentifier, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format->findAllTypesForFile (types, fileOrIdentifier);

    if (types.isEmpty())
    {
        error = "no " + format->getName() + " plug-in found at " + fileOrIdentifier;
        return nullptr;
    }

    auto instance = format->createInstanceFromDescription (*types.getFirst(), loadSampleRate, loadBlockSize, error);

    if (instance == nullptr)
        return nullptr;

    return std::unique_ptr<PluginSession> (new PluginSession (std::move (format), std::move (instance), *types.getFirst()));
}

PluginSession::PluginSession (std::unique_ptr<juce::AudioPluginFormat> formatToOwn,
                              std::unique_ptr<juce::AudioPluginInstance> instanceToOwn,
                              juce::PluginDescription description)
    : format (std::move (formatToOwn)), instance (std::move (instanceToOwn)), pluginDescription (std::move (description))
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

bool PluginSession::setOutputChannels (int numChannels)
{
    jassert (! isPrepared());
    auto layout = instance->getBusesLayout();

    if (layout.outputBuses.isEmpty())
        return false;

    layout.getChannelSet (false, 0) = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    return instance->setBusesLayout (layout);
}

int PluginSession::numBufferChannels() const
{
    return juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
}

void PluginSession::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    jassert (isPrepared() && buffer.getNumChannels() >= numBufferChannels());
    instance->processBlock (buffer, midi);
}

juce::AudioProcessorParameter* PluginSession::findParameter (const juce::String& id) const
{
    // JUCE's VST3 wrapper publishes a parameter under the 31-bit hash of its
    // string ID, its LV2 wrapper as a property URI that JUCE's LV2 host
    // prefixes with "des:"; other formats keep the ID itself.
    const juce::String vst3Id ((juce::uint32) id.hashCode() & 0x7fffffffu);
    const auto lv2Id = "des:" + pluginDescription.fileOrIdentifier + ":" + id;

    for (auto* parameter : instance->getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (const auto hostedId = hosted->getParameterID(); hostedId == id || hostedId == vst3Id || hostedId == lv2Id)
                return parameter;

    return nullptr;
}

bool PluginSession::setParameter (const juce::String& id, float value)
{
    auto* parameter = findParameter (id);

    if (parameter == nullptr)
        return false;

    // Nine significant digits carry any float through the text exactly.
    char text[32];
    std::snprintf (text, sizeof (text), "%.9g", (double) value);
    parameter->setValueNotifyingHost (parameter->getValueForText (text));
    return true;
}

int PluginSession::findProgram (const juce::String& indexOrName) const
{
    const auto numPrograms = instance->getNumPrograms();

    if (indexOrName.isNotEmpty() && indexOrName.containsOnly ("0123456789"))
        return indexOrName.getIntValue() < numPrograms ? indexOrName.getIntValue() : -1;

    for (int i = 0; i < numPrograms; ++i)
        if (instance->getProgramName (i).equalsIgnoreCase (indexOrName))
            return i;

    return -1;
}

void PluginSession::selectProgram (int index)
{
    instance->setCurrentProgram (index);
    refreshParameters();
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
