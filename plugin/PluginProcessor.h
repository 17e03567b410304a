// The plug-in instance a host loads: parameters, programs, saved state, the
// eight-voice synthesiser and the output stage.
#pragma once

#include "plugin/MeterLevels.h"
#include "plugin/presets/LoadedPreset.h"
#include "plugin/voice/DriveStage.h"
#include "plugin/voice/TilvarSynth.h"
#include "plugin/voice/VoiceParams.h"

#include <array>

#include <juce_audio_processors/juce_audio_processors.h>

class TilvarVoice;

class TilvarProcessor : public juce::AudioProcessor
{
public:
    static constexpr int numVoices = 8;

    TilvarProcessor();
    ~TilvarProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Sets every parameter to the preset's value as one gesture a host can
    // record and undo, and records the preset as the one loaded. Message thread.
    void loadUserPreset (const PresetFile::Preset& preset);

    juce::AudioProcessorValueTreeState apvts;
    VoiceParams voiceParams;
    TilvarSynth synth;
    juce::MidiKeyboardState keyboardState;
    DriveStage driveStage;
    juce::SmoothedValue<float> driveSmoothed { 1.0f };
    std::atomic<float>* driveParam = nullptr;
    std::atomic<float>* volumeParam = nullptr;
    juce::SmoothedValue<float> gainSmoothed { 1.0f };
    MeterLevels levels;
    // Written by whichever thread changes programs, read by the editor's timer.
    std::atomic<int> currentProgram { 0 };
    LoadedPreset loadedPreset;

private:
    // Tells an LV2 host every parameter's value, changed or not.
    void announceValuesToLv2Host();

    // What "drive" and "volume" ask the two ramps to reach.
    float targetDrivePreGain() const noexcept;
    float targetOutputGain() const noexcept;

    // Whether any voice holds a note, sounding or releasing.
    bool anyVoiceSounding() const noexcept;

    // Whether any voice added output since the last call; clears the flags.
    bool takeVoiceOutputFlags() noexcept;

    // The synthesiser owns the voices; these are for reading their flags
    // without taking its lock.
    std::array<TilvarVoice*, numVoices> voices {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TilvarProcessor)
};
