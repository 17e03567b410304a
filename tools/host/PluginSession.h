// One plug-in instance loaded from a VST3 bundle through JUCE's hosting, with
// the few things a host does to it: prepare, save and restore state.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace qel::host
{
class PluginSession
{
public:
    // Loads the first plug-in class of the bundle. On failure returns null and
    // says why in `error`. Needs JUCE's message manager on the calling thread.
    static std::unique_ptr<PluginSession> open (const juce::File& bundle, juce::String& error);

    ~PluginSession();

    juce::AudioPluginInstance& plugin() noexcept { return *instance; }
    const juce::PluginDescription& description() const noexcept { return pluginDescription; }

    void prepare (double sampleRate, int blockSize);
    void release();
    bool isPrepared() const noexcept { return prepared; }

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
    PluginSession (std::unique_ptr<juce::AudioPluginInstance> instance, juce::PluginDescription description);

    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::PluginDescription pluginDescription;
    bool prepared = false;
};
} // namespace qel::host
