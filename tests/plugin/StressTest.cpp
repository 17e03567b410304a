// Four instances as a host runs them: each renders on an audio thread of its
// own (notes, stealing, pedal) while an automation thread moves parameters and
// the message thread opens and closes editors, plays the on-screen keyboard,
// changes programs and copies saved state from one instance into another. The
// test build checks that every sample stays finite and that each instance ends
// with the parameters it was last given; the ThreadSanitizer build of the same
// program checks that no two threads race. QEL_STRESS_SECONDS sets how long
// the threads run (default 5).
#include "editor/EditorFixture.h"
#include "plugin/Presets.h"

#include <array>
#include <cmath>
#include <mutex>
#include <thread>

namespace
{
using namespace qeltest;

constexpr int numInstances = 4;
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

double stressSeconds()
{
    const auto text = juce::SystemStats::getEnvironmentVariable ("QEL_STRESS_SECONDS", "5");
    return juce::jmax (0.1, text.getDoubleValue());
}

// One plug-in instance and what the test last gave it. `givenLock` belongs to
// the test: it keeps a change and its record together, so the record always
// names the final value. The plug-in itself is never locked by it.
struct Instance
{
    TilvarProcessor processor;
    std::mutex givenLock;
    std::array<float, numParameters> given {}; // normalised
    std::atomic<long> nonFiniteSamples { 0 };
    std::atomic<long> blocks { 0 };

    juce::RangedAudioParameter& parameter (int index) { return *processor.apvts.getParameter (expectedParameters[index].id); }

    void recordAll()
    {
        for (int p = 0; p < numParameters; ++p)
            given[(size_t) p] = parameter (p).getValue();
    }
};

// Notes faster than eight voices can hold them, so voices are stolen, with
// the sustain pedal going down and up.
void playAudio (Instance& instance, const std::atomic<bool>& running, int notePattern)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (notePattern); // each instance plays its own notes

    for (long block = 0; running.load(); ++block)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + random.nextInt (48), 0.2f + 0.8f * random.nextFloat()),
                       random.nextInt (blockSize));
        if (block % 3 == 0)
            midi.addEvent (juce::MidiMessage::noteOff (1, 36 + random.nextInt (48)), random.nextInt (blockSize));
        if (block % 40 == 0)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, block % 80 == 0 ? 127 : 0), 0);
        if (block % 500 == 0)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), blockSize - 1);

        instance.processor.processBlock (buffer, midi);

        long nonFinite = 0;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < blockSize; ++i)
                nonFinite += std::isfinite (buffer.getSample (c, i)) ? 0 : 1;
        instance.nonFiniteSamples += nonFinite;
        ++instance.blocks;
    }
}

void moveParameters (std::array<Instance, numInstances>& instances, const std::atomic<bool>& running)
{
    juce::Random random (99);
    while (running.load())
    {
        auto& instance = instances[(size_t) random.nextInt (numInstances)];
        const auto index = random.nextInt (numParameters);
        const auto value = random.nextFloat();
        {
            const std::scoped_lock lock (instance.givenLock);
            instance.parameter (index).setValueNotifyingHost (value);
            instance.given[(size_t) index] = instance.parameter (index).getValue();
        }
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
}

// The host's side of a program change: the plug-in sets the preset's values.
void changeProgram (Instance& instance, juce::ComboBox& presets, int program)
{
    const std::scoped_lock lock (instance.givenLock);
    presets.setSelectedId (program + 1, juce::sendNotificationSync);
    instance.recordAll();
}

void copyState (Instance& from, Instance& to)
{
    std::array<float, numParameters> values;
    juce::MemoryBlock state;
    {
        const std::scoped_lock lock (from.givenLock);
        state = stateOf (from.processor);
        values = from.given;
    }
    const std::scoped_lock lock (to.givenLock);
    to.processor.setStateInformation (state.getData(), (int) state.getSize());
    to.given = values;
}

template <typename Child>
Child* childOfType (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* found = dynamic_cast<Child*> (child))
            return found;
    return nullptr;
}

// One round of what a user and a host do on the message thread.
void messageThreadRound (std::array<Instance, numInstances>& instances, juce::Random& random)
{
    auto& instance = instances[(size_t) random.nextInt (numInstances)];
    auto editor = openEditor (instance.processor);
    editor->addToDesktop (0);
    editor->setVisible (true);

    auto* presets = childOfType<juce::ComboBox> (*editor);
    auto* keyboard = childOfType<juce::MidiKeyboardComponent> (*editor);
    ASSERT_NE (presets, nullptr);
    ASSERT_NE (keyboard, nullptr);

    const auto key = keyboard->getRectangleForKey (48 + random.nextInt (24));
    const auto onKey = key.getCentre().withY (key.getBottom() - 4.0f);
    keyboard->mouseDown (pressAt (*keyboard, onKey));
    pumpMessages();

    changeProgram (instance, *presets, random.nextInt ((int) Presets::getFactoryPresets().size()));
    pumpMessages();
    renderOf (*editor);

    keyboard->mouseUp (pressAt (*keyboard, onKey));
    copyState (instance, instances[(size_t) random.nextInt (numInstances)]);
    pumpMessages();
}

TEST (StressTest, FourInstancesUnderEditorsAutomationAndStateCopiesStayFiniteAndKeepTheirParameters)
{
    qel::x11::ignoreXErrors();
    std::array<Instance, numInstances> instances;
    for (auto& instance : instances)
    {
        instance.processor.prepareToPlay (sampleRate, blockSize);
        instance.recordAll();
    }

    std::atomic<bool> running { true };
    std::vector<std::thread> threads;
    for (int i = 0; i < numInstances; ++i)
        threads.emplace_back ([&, i] { playAudio (instances[(size_t) i], running, i + 1); });
    threads.emplace_back ([&] { moveParameters (instances, running); });

    juce::Random random (5);
    const auto end = juce::Time::getMillisecondCounterHiRes() + 1000.0 * stressSeconds();
    int rounds = 0;
    while (juce::Time::getMillisecondCounterHiRes() < end && ! ::testing::Test::HasFatalFailure())
    {
        messageThreadRound (instances, random);
        ++rounds;
    }

    running = false;
    for (auto& thread : threads)
        thread.join();
    pumpMessages();

    EXPECT_GT (rounds, 0);
    for (int i = 0; i < numInstances; ++i)
    {
        auto& instance = instances[(size_t) i];
        EXPECT_GT (instance.blocks.load(), 0) << "instance " << i;
        EXPECT_EQ (instance.nonFiniteSamples.load(), 0) << "instance " << i;

        // A restored state carries values through the parameters' own units,
        // which may move the last bit of a normalised value.
        for (int p = 0; p < numParameters; ++p)
        {
            auto& parameter = instance.parameter (p);
            const auto given = instance.given[(size_t) p];
            const auto span = parameter.getNormalisableRange().getRange().getLength();
            EXPECT_NEAR (parameter.getValue(), given, 1.0e-6f) << "instance " << i << ", " << expectedParameters[p].id;
            EXPECT_NEAR (valueOf (instance.processor, expectedParameters[p].id), parameter.convertFrom0to1 (given), 1.0e-5f * span)
                << "what the voices read, instance " << i << ", " << expectedParameters[p].id;
        }
    }
}
} // namespace
