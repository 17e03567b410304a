// Loading a user preset into the processor: every parameter through the
// host's path as one gesture, the record of what was loaded and when the
// values left it, and that record in saved states old and new.
#include "plugin/StateChunk.h"
#include "support/ProcessorFixture.h"

#include <set>

namespace
{
using namespace qeltest;

PresetFile::Preset edgePreset()
{
    PresetFile::Preset preset { "Edges", {} };
    for (size_t i = 0; i < preset.values.size(); ++i)
        preset.values[i] = i % 2 == 0 ? Params::table[i].minimum : Params::table[i].maximum;
    return preset;
}

// What a host hears, in order: 'b' a gesture begins, 'v' a value, 'e' a gesture ends.
struct HostEar : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { heard += 'v'; changed.insert (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { heard += 'b'; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { heard += 'e'; }

    std::string heard;
    std::set<int> changed;
};

TEST (LoadedPresetTest, AUserPresetSetsEveryParameterInOneGestureTheHostHears)
{
    TilvarProcessor processor;
    HostEar ear;
    processor.addListener (&ear);
    processor.loadUserPreset (edgePreset());
    processor.removeListener (&ear);

    const auto n = (size_t) numParameters;
    EXPECT_EQ (ear.heard, std::string (n, 'b') + std::string (n, 'v') + std::string (n, 'e'));
    EXPECT_EQ (ear.changed.size(), n);

    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ (valueOf (processor, Params::table[i].id), edgePreset().values[i]) << Params::table[i].id;

    EXPECT_EQ (processor.loadedPreset.name(), "Edges");
    EXPECT_FALSE (processor.loadedPreset.isModified (processor.apvts));
}

TEST (LoadedPresetTest, TheMarkFollowsAnyParameterAwayFromThePresetAndBack)
{
    TilvarProcessor processor;
    processor.loadUserPreset (edgePreset());

    for (const auto& row : Params::table)
    {
        const auto loaded = valueOf (processor, row.id);
        setValue (processor, row.id, 0.5f * (row.minimum + row.maximum));
        EXPECT_TRUE (processor.loadedPreset.isModified (processor.apvts)) << row.id;
        setValue (processor, row.id, loaded);
        EXPECT_FALSE (processor.loadedPreset.isModified (processor.apvts)) << row.id;
    }

    // A factory program is a preset like any other.
    processor.setCurrentProgram (2);
    EXPECT_EQ (processor.loadedPreset.name(), "Slow Traveler");
    EXPECT_FALSE (processor.loadedPreset.isModified (processor.apvts));
}

TEST (LoadedPresetTest, AReopenedSessionShowsThePresetAndWhetherItWasChanged)
{
    TilvarProcessor original;
    original.loadUserPreset (edgePreset());
    setValue (original, Params::ID::cutoff, 440.0f);
    const auto state = stateOf (original);

    TilvarProcessor reopened;
    reopened.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (reopened.loadedPreset.name(), "Edges");
    EXPECT_TRUE (reopened.loadedPreset.isModified (reopened.apvts));
    setValue (reopened, Params::ID::cutoff, edgePreset().values[3]);
    EXPECT_FALSE (reopened.loadedPreset.isModified (reopened.apvts)) << "the record kept the preset's own values";

    // Saved again, the record is there once, not piled up.
    const auto resaved = stateOf (reopened);
    const auto again = juce::ValueTree::readFromData (resaved.getData(), resaved.getSize());
    int numRecords = 0;
    for (const auto& child : again)
        numRecords += child.hasType ("LOADED_PRESET") ? 1 : 0;
    EXPECT_EQ (numRecords, 1);
}

TEST (LoadedPresetTest, StatesMoveBetweenThisBuildAndOlderOnesBothWays)
{
    // An older build's state: the parameters alone.
    TilvarProcessor older;
    setValue (older, Params::ID::cutoff, 700.0f);
    auto olderTree = older.apvts.copyState();
    olderTree.removeChild (olderTree.getChildWithName ("LOADED_PRESET"), nullptr);
    juce::MemoryOutputStream olderState;
    olderTree.writeToStream (olderState);

    TilvarProcessor fromOlder;
    fromOlder.setCurrentProgram (1);
    fromOlder.setStateInformation (olderState.getData(), (int) olderState.getDataSize());
    EXPECT_EQ (valueOf (fromOlder, Params::ID::cutoff), valueOf (older, Params::ID::cutoff));
    EXPECT_EQ (fromOlder.loadedPreset.name(), "FM Zone") << "without a record the program stands, as before";
    EXPECT_FALSE (fromOlder.loadedPreset.isModified (fromOlder.apvts));

    // This build's state in an older build, whose whole loading was the
    // decoder and the parameter state's replaceState: every value arrives,
    // and the record rides along into the next save and back here.
    TilvarProcessor current;
    current.loadUserPreset (edgePreset());
    const auto state = stateOf (current);
    TilvarProcessor olderBuild;
    olderBuild.apvts.replaceState (StateChunk::decode (state.getData(), state.getSize()));
    for (const auto& row : Params::table)
        EXPECT_EQ (valueOf (olderBuild, row.id), valueOf (current, row.id)) << row.id;

    juce::MemoryOutputStream resaved;
    olderBuild.apvts.copyState().writeToStream (resaved);
    TilvarProcessor back;
    back.setStateInformation (resaved.getData(), (int) resaved.getDataSize());
    EXPECT_EQ (back.loadedPreset.name(), "Edges");
    EXPECT_FALSE (back.loadedPreset.isModified (back.apvts));
}
} // namespace
