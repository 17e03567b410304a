// One plug-in instance loaded through JUCE's hosting (a VST3 bundle or an LV2
// URI), with the things a host does to it: choose the output layout, prepare,
// set parameters and programs, play blocks, save and restore state.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace qel::host
{
class PluginSession
{
public:
    // Loads the first plug-in class of a VST3 bundle, or the plug-in an LV2
    // bundle (a folder named *.lv2) declares. On failure returns null and says
    // why in `error`. Needs JUCE's message manager on the calling thread.
    static std::unique_ptr<PluginSession> open (const juce::File& bundle, juce::String& error);

    // Loads an installed LV2 plug-in by its URI, searching ~/.lv2, LV2_PATH and
    // the system's LV2 folders, and `extraFolders`. Where two folders hold the
    // same plug-in in the same version, the first found is loaded.
    static std::unique_ptr<PluginSession> openLv2 (const juce::String& uri, juce::String& error,
                                                   const juce::FileSearchPath& extraFolders = {});

    ~PluginSession();

    juce::AudioPluginInstance& plugin() noexcept { return *instance; }
    const juce::PluginDescription& description() const noexcept { return pluginDescription; }

    // Switches the main output to `numChannels` channels (1 mono, 2 stereo).
    // Only while unprepared; false when the plug-in refuses the layout.
    bool setOutputChannels (int numChannels);

    void prepare (double sampleRate, int blockSize);
    void release();
    bool isPrepared() const noexcept { return prepared; }

    // Channels of the buffer that process() expects: inputs and outputs share it.
    int numBufferChannels() const;

    // Renders one block in place; `midi` holds the block's events. Only while prepared.
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    // The parameter with this string ID, or null.
    juce::AudioProcessorParameter* findParameter (const juce::String& id) const;

    // Sets a parameter to a value in its own unit (Hz, seconds, dB...), the way
    // a user types the bare number into the host. False for an unknown ID.
    bool setParameter (const juce::String& id, float value);

    // The program given by its index from 0 or by its name (case ignored);
    // -1 when there is none.
    int findProgram (const juce::String& indexOrName) const;
    void selectProgram (int index);

    // The host's state: the plug-in's component and controller chunks together.
    juce::MemoryBlock saveState();
    void restoreState (const juce::MemoryBlock& state);

    // The chunk the plug-in's VST3 component writes, as a DAW stores it.
    juce::MemoryBlock componentState();

    // Re-reads every parameter from the plug-in after it changed values itself
    // (a program change, for one). JUCE 7's VST3 host hands such edits to the
    // edit controller but never to its own parameter objects; restoring the
    // host's own state is the one public call that makes it read them back.
    void refreshParameters();

private:
    PluginSession (std::unique_ptr<juce::AudioPluginFormat> format, std::unique_ptr<juce::AudioPluginInstance> instance,
                   juce::PluginDescription description);

    static std::unique_ptr<PluginSession> openWith (std::unique_ptr<juce::AudioPluginFormat> format,
                                                    const juce::String& fileOrIdentifier, juce::String& error);

    // The format outlives the instance: an LV2 instance shares the format's plug-in world.
    std::unique_ptr<juce::AudioPluginFormat> format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::PluginDescription pluginDescription;
    bool prepared = false;
};
} // namespace qel::host
