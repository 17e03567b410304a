// Opening and closing the editor while the audio thread keeps rendering:
// nothing the editor leaves behind may be touched after it is gone.
#include "EditorFixture.h"

#include <thread>

namespace
{
TEST (EditorLifetimeTest, OpensAndClosesAHundredTimesWhileAudioRuns)
{
    constexpr int blockSize = 256;
    constexpr int settlingBlocks = 200; // about a second: past the attack

    TilvarProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);
    processor.keyboardState.noteOn (1, 60, 0.8f);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, blockSize);
                           juce::MidiBuffer midi;
                           while (running.load())
                           {
                               midi.clear();
                               processor.processBlock (buffer, midi);
                               ++blocks;
                           }
                       });
    while (blocks.load() < settlingBlocks)
        std::this_thread::yield();

    for (int i = 0; i < 100; ++i)
    {
        auto editor = qeltest::openEditor (processor);
        auto& tilvarEditor = dynamic_cast<TilvarEditor&> (*editor);
        // The meter follows the controls and the preset selector.
        auto* meter = dynamic_cast<qel::ui::MeterComponent*> (editor->getChildComponent (qeltest::numParameters + 1));
        ASSERT_NE (meter, nullptr);

        // Let queued parameter updates, meter polls and repaints reach the
        // editor, move a knob from the host side and draw everything once.
        processor.apvts.getParameter ("tilvar")->setValueNotifyingHost ((float) (i % 10) / 10.0f);
        tilvarEditor.tick();
        meter->tick();
        qeltest::pumpMessages();
        qeltest::renderOf (*editor);

        EXPECT_GT (meter->getLevel(), 0.0f) << "opening " << i << ": the meter does not see the running note";
    }

    running = false;
    audio.join();
}
} // namespace
