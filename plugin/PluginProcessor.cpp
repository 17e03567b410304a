// The processor's host contract, programs, saved state and audio callback.
#include "plugin/PluginProcessor.h"

#include "kit/syn/WavetableSet.h"
#include "plugin/OutputVolume.h"
#include "plugin/Params.h"
#include "plugin/editor/PluginEditor.h"
#include "plugin/Presets.h"
#include "plugin/StateChunk.h"
#include "plugin/voice/TilvarVoice.h"

#include <algorithm>

namespace
{
constexpr double rampSeconds = 0.02;
constexpr float maxDrivePreGain = 23.0f;
} // namespace

TilvarProcessor::TilvarProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMETERS", Params::createLayout())
{
    Params::fetchVoiceParams (apvts, voiceParams);
    driveParam = apvts.getRawParameterValue (Params::ID::drive);
    volumeParam = apvts.getRawParameterValue (Params::ID::volume);

    // Build the shared wavetables now, so no render call ever has to.
    qel::syn::WavetableSet::instance();

    synth.addSound (new TilvarSound());
    for (auto*& voice : voices)
        synth.addVoice (voice = new TilvarVoice (voiceParams));
    synth.setNoteStealingEnabled (true);

    driveStage.settle();
    loadedPreset.record (getProgramName (currentProgram), apvts);
}

TilvarProcessor::~TilvarProcessor() = default;

const juce::String TilvarProcessor::getName() const { return "QEL TILVAR"; }

double TilvarProcessor::getTailLengthSeconds() const { return 8.0; }
bool TilvarProcessor::acceptsMidi() const { return true; }
bool TilvarProcessor::producesMidi() const { return false; }
bool TilvarProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* TilvarProcessor::createEditor() { return new TilvarEditor (*this); }
bool TilvarProcessor::hasEditor() const { return true; }

bool TilvarProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

//==============================================================================
int TilvarProcessor::getNumPrograms() { return (int) Presets::getFactoryPresets().size(); }
int TilvarProcessor::getCurrentProgram() { return currentProgram; }

void TilvarProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index >= getNumPrograms())
        return;

    currentProgram = index;

    for (const auto& [id, value] : Presets::getFactoryPresets()[(size_t) index].values)
        if (auto* parameter = apvts.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

    loadedPreset.record (getProgramName (index), apvts);
    announceValuesToLv2Host();
}

void TilvarProcessor::loadUserPreset (const PresetFile::Preset& preset)
{
    // Every gesture begins before the first value moves and ends after the
    // last, so a host that groups overlapping gestures undoes them as one.
    for (const auto& row : Params::table)
        apvts.getParameter (row.id)->beginChangeGesture();

    for (size_t i = 0; i < preset.values.size(); ++i)
    {
        auto* parameter = apvts.getParameter (Params::table[i].id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (preset.values[i]));
    }

    for (const auto& row : Params::table)
        apvts.getParameter (row.id)->endChangeGesture();

    loadedPreset.record (preset.name, apvts);
    announceValuesToLv2Host();
}

const juce::String TilvarProcessor::getProgramName (int index)
{
    const auto& presets = Presets::getFactoryPresets();
    return juce::isPositiveAndBelow (index, (int) presets.size()) ? presets[(size_t) index].name : juce::String();
}

void TilvarProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void TilvarProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    if (! state.isValid())
        return;

    loadedPreset.addTo (state);

    juce::MemoryOutputStream stream (destData, false);
    state.writeToStream (stream);
}

void TilvarProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto tree = StateChunk::decode (data, (size_t) juce::jmax (0, sizeInBytes));
    if (! tree.isValid())
        return;

    const auto hadRecord = loadedPreset.takeFrom (tree);
    apvts.replaceState (tree);
    announceValuesToLv2Host();

    // An older build's state names no preset: the program stands, as it did there.
    if (! hadRecord)
        loadedPreset.record (getProgramName (currentProgram), apvts);
}

// JUCE's LV2 wrapper sends a parameter's value on its notify output only when
// it hears of a change, so a listening host (its generic controls, its
// automation lanes) would never learn the defaults, nor the values a state or
// a program brought where they equal the ones before. Announcing every value
// is harmless there. A VST3 host would take the same notice for the user's
// own edits (performEdit: automation writes, undo entries, a dirty project),
// so only the LV2 wrapper hears it.
void TilvarProcessor::announceValuesToLv2Host()
{
    if (wrapperType != wrapperType_LV2)
        return;

    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

//==============================================================================
void TilvarProcessor::prepareToPlay (double sampleRate, int)
{
    synth.setCurrentPlaybackSampleRate (sampleRate);

    for (auto* voice : voices)
        voice->prepare (sampleRate);

    // Playback starts at the drive and volume already set; only later
    // changes ramp. Starting from the construction values would play the
    // first 20 ms at full gain, up to 60 dB above the set volume.
    driveSmoothed.setTargetValue (targetDrivePreGain());
    gainSmoothed.setTargetValue (targetOutputGain());
    driveSmoothed.reset (sampleRate, rampSeconds);
    gainSmoothed.reset (sampleRate, rampSeconds);
    driveStage.settle();

    // The LV2 wrapper prepares once, as it instantiates, after it began
    // listening: the first point at which the defaults can reach its host.
    announceValuesToLv2Host();
}

void TilvarProcessor::releaseResources() {}

void TilvarProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numOut = getTotalNumOutputChannels();
    const auto numSamples = buffer.getNumSamples();

    // Taken before this block's notes start: with no voice sounding and the
    // drive resting on silence, nothing has been heard at the old values, so
    // a new drive or volume (set after preparation, restored with a state,
    // automated from the start of playback) holds from the first sample.
    // Only a change made over sound ramps.
    const auto silentUntilNow = ! anyVoiceSounding() && driveStage.isSettled();

    buffer.clear();
    keyboardState.processNextMidiBuffer (midiMessages, 0, numSamples, true);
    synth.renderNextBlock (buffer, midiMessages, 0, numSamples);

    if (silentUntilNow)
    {
        driveSmoothed.setCurrentAndTargetValue (targetDrivePreGain());
        gainSmoothed.setCurrentAndTargetValue (targetOutputGain());
    }
    else
    {
        driveSmoothed.setTargetValue (targetDrivePreGain());
        gainSmoothed.setTargetValue (targetOutputGain());
    }

    // Nothing sounded into a cleared buffer and the drive rests on silence:
    // every output sample is exactly 0, so only the ramps need to move.
    if (! takeVoiceOutputFlags() && driveStage.isSettled())
    {
        DriveStage::skipSilence (driveSmoothed, numSamples);
        for (int i = 0; i < numSamples && gainSmoothed.isSmoothing(); ++i)
            gainSmoothed.getNextValue();
        levels.outputPeak.store (0.0f, std::memory_order_relaxed);
        return;
    }

    driveStage.process (buffer, driveSmoothed);

    const auto numGainChannels = juce::jmin (numOut, buffer.getNumChannels());
    auto* const* channels = buffer.getArrayOfWritePointers();
    if (gainSmoothed.isSmoothing() || numGainChannels < 1)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto gain = gainSmoothed.getNextValue();
            for (int c = 0; c < numGainChannels; ++c)
                channels[c][i] *= gain;
        }
        const auto peak = buffer.getNumChannels() > 0 ? buffer.getMagnitude (0, numSamples) : 0.0f;
        levels.outputPeak.store (peak, std::memory_order_relaxed);
        return;
    }

    // A settled ramp gives its target for every sample: the same products, a
    // channel at a time, the first one's peak taken on the way.
    const auto gain = gainSmoothed.getTargetValue();
    const auto peak = OutputVolume::applyAndPeak (channels[0], gain, numSamples);
    for (int c = 1; c < numGainChannels; ++c)
        juce::FloatVectorOperations::multiply (channels[c], gain, numSamples);
    levels.outputPeak.store (peak, std::memory_order_relaxed);
}

float TilvarProcessor::targetDrivePreGain() const noexcept
{
    return 1.0f + maxDrivePreGain * driveParam->load (std::memory_order_relaxed);
}

float TilvarProcessor::targetOutputGain() const noexcept
{
    return juce::Decibels::decibelsToGain (volumeParam->load (std::memory_order_relaxed));
}

bool TilvarProcessor::anyVoiceSounding() const noexcept
{
    return std::any_of (voices.begin(), voices.end(), [] (const TilvarVoice* voice) { return voice->isVoiceActive(); });
}

bool TilvarProcessor::takeVoiceOutputFlags() noexcept
{
    bool anyOutput = false;
    for (auto* voice : voices)
        anyOutput = voice->takeRenderedOutput() || anyOutput;
    return anyOutput;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TilvarProcessor();
}
