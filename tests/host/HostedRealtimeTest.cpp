// The audio thread through the wrapper a host really calls: the built bundle
// plays notes, sustain and controllers on an audio thread of its own while the
// message thread moves parameters and programs through the host's own
// parameters, as a host's automation does. Nothing on that thread may touch
// the heap; the locks it takes are listed.
#include "AudioThreadWatch.h"
#include "support/ExpectedParameters.h"
#include "support/MessagePump.h"
#include "tools/common/CommandLine.h"
#include "tools/host/PluginSession.h"

#include <gtest/gtest.h>

#include <iostream>
#include <thread>

namespace
{
namespace watch = qeltest::audiothread;
using qel::host::PluginSession;

// The shared object inside the bundle, as JUCE's VST3 hosting loads it.
const char* const bundleBinaryName = "QEL TILVAR.so";

std::unique_ptr<PluginSession> openBundle()
{
    juce::String error;
    auto session = PluginSession::open (qel::tools::defaultBundle(), error);
    EXPECT_NE (session, nullptr) << error;
    return session;
}

juce::AudioProcessorParameter* programParameter (juce::AudioPluginInstance& plugin)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (64) == "Program")
            return parameter;
    return nullptr;
}

TEST (HostedRealtimeTest, TheCountSeesAllocationsMadeInsideTheBundle)
{
    auto session = openBundle();
    ASSERT_NE (session, nullptr);
    ASSERT_TRUE (watch::watchModule (bundleBinaryName));

    watch::reset();
    {
        const watch::Watch watched;
        juce::MemoryBlock state;
        session->plugin().getStateInformation (state);
    }

    EXPECT_GT (watch::pluginAllocations(), 0u) << watch::hostAllocationStacks();
}

TEST (HostedRealtimeTest, TheAudioThreadNeverAllocatesWhileNotesParametersProgramsAndControllersMove)
{
    constexpr int blockSize = 256;
    constexpr int numBlocks = 3000;

    auto session = openBundle();
    ASSERT_NE (session, nullptr);
    auto& plugin = session->plugin();
    auto* program = programParameter (plugin);
    ASSERT_NE (program, nullptr);

    std::vector<juce::AudioProcessorParameter*> parameters;
    for (const auto* id : qeltest::parameterIds)
        parameters.push_back (session->findParameter (id));
    ASSERT_EQ (std::count (parameters.begin(), parameters.end(), nullptr), 0);

    ASSERT_TRUE (watch::watchModule (bundleBinaryName));
    session->prepare (48000.0, blockSize);
    watch::reset();

    std::atomic<bool> finished { false };
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (session->numBufferChannels(), blockSize);
                           juce::MidiBuffer midi;
                           juce::Random random (3);

                           // The first parameter change a thread delivers makes JUCE's
                           // wrapper touch the flag it keeps in thread-local storage,
                           // which allocates that storage (one byte, once per thread).
                           // One unwatched block with a change in it does that, so no
                           // watched block depends on when the first change lands.
                           parameters.front()->setValueNotifyingHost (parameters.front()->getValue() < 0.5f ? 0.75f : 0.25f);
                           session->process (buffer, midi);
                           for (int block = 0; block < numBlocks; ++block)
                           {
                               midi.clear();
                               midi.addEvent (juce::MidiMessage::noteOn (1, 36 + random.nextInt (48), random.nextFloat()),
                                              random.nextInt (blockSize));
                               if (block % 2 == 0)
                                   midi.addEvent (juce::MidiMessage::noteOff (1, 36 + random.nextInt (48)),
                                                  random.nextInt (blockSize));
                               if (block % 5 == 0)
                                   midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, random.nextInt (128)), 0);
                               if (block % 7 == 0)
                                   midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), 1);
                               if (block % 50 == 0)
                                   midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, block % 100 == 0 ? 127 : 0), 2);
                               {
                                   const watch::Watch watched;
                                   session->process (buffer, midi);
                               }
                               // About the pace of a real-time host, so the
                               // message thread's changes land between blocks.
                               std::this_thread::sleep_for (std::chrono::microseconds (500));
                           }
                           finished = true;
                       });

    juce::Random random (4);
    for (int round = 0; ! finished.load(); ++round)
    {
        parameters[(size_t) random.nextInt ((int) parameters.size())]->setValueNotifyingHost (random.nextFloat());
        if (round % 10 == 0)
            program->setValueNotifyingHost ((float) random.nextInt (4) / 3.0f);
        qeltest::pumpMessages();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    audio.join();

    EXPECT_EQ (watch::pluginAllocations(), 0u) << watch::pluginAllocationStacks();

    // Not failures: the test host's own JUCE hosting, and the locks JUCE's
    // wrapper and synthesiser take for each block, uncontended unless the
    // message thread holds them at that moment.
    std::cout << watch::hostAllocations() << " allocations by the host in " << numBlocks << " blocks:\n"
              << watch::hostAllocationStacks() << watch::locks() << " mutex locks, " << watch::contendedLocks()
              << " of them waited for another thread; the places that lock:\n"
              << watch::lockStacks();
}
} // namespace
