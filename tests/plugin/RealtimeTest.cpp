// Nothing in the audio callback may allocate: a counting global allocator
// watches every processBlock while notes start, steal and release and
// parameters move between blocks, as a host would move them.
#include "support/ProcessorFixture.h"

#include <cstdlib>
#include <new>

namespace
{
// thread_local means only allocations made on the thread that switched counting on are counted.
thread_local bool counting = false;
thread_local long allocations = 0;

void* allocate (std::size_t size)
{
    if (counting)
        ++allocations;
    // malloc (0) may return null, so a zero-size request asks for one byte to keep it from
    // throwing bad_alloc.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    // Plain operator new reports failure by throwing, as the language requires.
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// The nothrow forms are counted too, but return null on failure instead of throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (counting)
        ++allocations;
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
// Every delete uses std::free to match the malloc calls above. The sized forms ignore the size.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
using namespace qeltest;

// Proves the replacement operators are in use: exactly one new while counting gives exactly one
// count. The counter is then reset so it does not carry into later tests on this thread.
TEST (RealtimeTest, TheCounterSeesAllocations)
{
    counting = true;
    auto* probe = new int (3);
    counting = false;
    delete probe;
    EXPECT_EQ (allocations, 1);
    allocations = 0;
}

TEST (RealtimeTest, ProcessBlockNeverAllocates)
{
    // Three rate and block-size pairs, including a block of 37 samples, which is odd and not a
    // power of two.
    for (const auto& [sampleRate, blockSize] : { std::pair { 48000.0, 512 }, { 44100.0, 37 }, { 96000.0, 1024 } })
    {
        TilvarProcessor processor;
        processor.prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        // Room is reserved before the loop, so growth of this buffer is unlikely to be what a
        // counted allocation shows.
        midi.ensureSize (8192);
        juce::Random random (7);
        long blockAllocations = 0;

        // The event periods 3, 5, 7, 11, 13 and 97 overlap in changing combinations over 3000
        // blocks. Block 0, for example, gets every kind of event at once.
        for (int block = 0; block < 3000; ++block)
        {
            midi.clear();
            if (block % 3 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 30 + random.nextInt (60), random.nextFloat()), random.nextInt (blockSize));
            if (block % 5 == 0)
                midi.addEvent (juce::MidiMessage::noteOff (1, 30 + random.nextInt (60)), random.nextInt (blockSize));
            if (block % 97 == 0)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            // These notes arrive through the processor's keyboard state, outside the MIDI buffer
            // passed to processBlock.
            if (block % 11 == 0)
                processor.keyboardState.noteOn (1, 40 + random.nextInt (40), 0.9f);
            if (block % 13 == 0)
                processor.keyboardState.allNotesOff (1);
            if (block % 7 == 0)
                processor.apvts.getParameter (parameterIds[(size_t) random.nextInt (numParameters)])->setValueNotifyingHost (random.nextFloat());

            counting = true;
            processor.processBlock (buffer, midi);
            counting = false;
            // std::exchange takes this block's count and resets the counter to zero in one step.
            blockAllocations += std::exchange (allocations, 0);
        }

        EXPECT_EQ (blockAllocations, 0) << "at " << sampleRate << " Hz, block " << blockSize;
    }
}
} // namespace
