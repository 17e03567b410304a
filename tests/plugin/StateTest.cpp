// Saved state: the chunk's form, round trips, foreign and damaged chunks.
#include "support/ProcessorFixture.h"

#include "plugin/StateChunk.h"

namespace
{
using namespace qeltest;

// Serialises a tree with writeToStream, giving the bytes that setStateInformation expects.
juce::MemoryBlock chunkOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    return stream.getMemoryBlock();
}

// Builds one parameter entry in the chunk's form: a PARAM node carrying an id and a value.
juce::ValueTree paramChild (const char* id, double value)
{
    return juce::ValueTree ("PARAM", { { "id", id }, { "value", value } });
}

void load (TilvarProcessor& processor, const juce::MemoryBlock& chunk)
{
    // The size is narrowed to int because setStateInformation takes an int.
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
}

// Fails on a NaN, on an infinity, or on any real-unit value outside the parameter's own range.
void expectAllInRange (TilvarProcessor& processor)
{
    for (auto* id : parameterIds)
    {
        const auto& range = processor.apvts.getParameterRange (id);
        const auto value = valueOf (processor, id);
        EXPECT_TRUE (std::isfinite (value) && value >= range.start && value <= range.end) << id << " = " << value;
    }
}

TEST (StateTest, FreshChunkIsAParametersTreeOfTheDefaults)
{
    TilvarProcessor processor;
    const auto chunk = stateOf (processor);
    // The first 11 bytes are the root type name and its terminating zero, both checked next. The
    // chunk must hold more than that.
    ASSERT_GT (chunk.getSize(), 11u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) chunk.getData(), 10), "PARAMETERS");
    EXPECT_EQ (static_cast<const char*> (chunk.getData())[10], 0);

    const auto tree = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());
    EXPECT_TRUE (tree.hasType ("PARAMETERS"));
    // One child a parameter, and the record of the preset last loaded.
    ASSERT_EQ (tree.getNumChildren(), numParameters + 1);
    EXPECT_TRUE (tree.getChildWithName ("LOADED_PRESET").isValid());
    for (size_t i = 0; i < std::size (parameterIds); ++i)
    {
        const auto child = tree.getChildWithProperty ("id", parameterIds[i]);
        ASSERT_TRUE (child.hasType ("PARAM")) << parameterIds[i];
        // The value is stored as a double in real units and compared after narrowing to float.
        EXPECT_FLOAT_EQ ((float) (double) child["value"], expectedParameters[i].defaultValue) << parameterIds[i];
    }
}

TEST (StateTest, SavingReplacesWhatTheBlockHeld)
{
    TilvarProcessor processor;
    // A 100000-byte zeroed block must come out equal to a fresh save. Saving therefore replaces
    // the block's contents and size instead of appending.
    juce::MemoryBlock block (100000, true);
    processor.getStateInformation (block);
    EXPECT_EQ (block, stateOf (processor));
}

TEST (StateTest, LoadingTheSavedChunkRestoresEveryParameter)
{
    TilvarProcessor processor;
    // Moves every parameter to a normalised 0.61 and records the real values before saving.
    for (auto* id : parameterIds)
        processor.apvts.getParameter (id)->setValueNotifyingHost (0.61f);
    const auto saved = stateOf (processor);
    std::vector<float> savedValues;
    for (auto* id : parameterIds)
        savedValues.push_back (valueOf (processor, id));

    for (auto* id : parameterIds)
        processor.apvts.getParameter (id)->setValueNotifyingHost (0.05f);
    load (processor, saved);

    for (size_t i = 0; i < std::size (parameterIds); ++i)
        EXPECT_FLOAT_EQ (valueOf (processor, parameterIds[i]), savedValues[i]) << parameterIds[i];
}

TEST (StateTest, ParametersMissingFromTheChunkReturnToTheirDefaults)
{
    TilvarProcessor processor;
    processor.setCurrentProgram (2);
    setValue (processor, "volume", 0.0f);

    // Only cutoff is listed. Every other parameter, including volume set to 0 and program 2's
    // values, must go back to its default.
    juce::ValueTree tree ("PARAMETERS");
    tree.appendChild (paramChild ("cutoff", 440.0), nullptr);
    load (processor, chunkOf (tree));

    EXPECT_FLOAT_EQ (valueOf (processor, "cutoff"), 440.0f);
    for (size_t i = 0; i < std::size (parameterIds); ++i)
    {
        if (juce::String (parameterIds[i]) != "cutoff")
        {
            EXPECT_FLOAT_EQ (valueOf (processor, parameterIds[i]), expectedParameters[i].defaultValue) << parameterIds[i];
        }
    }
    // Loading state leaves the reported program number alone.
    EXPECT_EQ (processor.getCurrentProgram(), 2);
}

TEST (StateTest, ForeignRootTypesAndExtraChildrenAreCarriedAlong)
{
    TilvarProcessor processor;
    // The root type is not PARAMETERS, and there are extra children. The load must still apply
    // reso, and the next save must keep the foreign root, the unknown child's value and the extra
    // note property.
    juce::ValueTree tree ("SOMETHING_ELSE");
    for (size_t i = 0; i < std::size (parameterIds); ++i)
        tree.appendChild (paramChild (parameterIds[i], expectedParameters[i].defaultValue), nullptr);
    tree.getChildWithProperty ("id", "reso").setProperty ("value", 0.5, nullptr);
    tree.appendChild (paramChild ("unknown", 3.0), nullptr);
    tree.appendChild (paramChild ("cutoff2", 1.0).setProperty ("note", "kept", nullptr), nullptr);

    load (processor, chunkOf (tree));
    EXPECT_FLOAT_EQ (valueOf (processor, "reso"), 0.5f);

    const auto saved = stateOf (processor);
    const auto again = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
    EXPECT_TRUE (again.hasType ("SOMETHING_ELSE"));
    EXPECT_EQ ((double) again.getChildWithProperty ("id", "unknown")["value"], 3.0);
    EXPECT_EQ (again.getChildWithProperty ("id", "cutoff2")["note"].toString(), "kept");
}

TEST (StateTest, OutOfRangeValuesAreClamped)
{
    TilvarProcessor processor;
    juce::ValueTree tree ("PARAMETERS");
    // 99999 is above cutoff's top and clamps to 20000. -1000 clamps to volume's floor of -60.
    // tilvar's infinity only has to end up in range.
    tree.appendChild (paramChild ("cutoff", 99999.0), nullptr);
    tree.appendChild (paramChild ("volume", -1000.0), nullptr);
    tree.appendChild (paramChild ("tilvar", std::numeric_limits<double>::infinity()), nullptr);
    load (processor, chunkOf (tree));
    EXPECT_FLOAT_EQ (valueOf (processor, "cutoff"), 20000.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "volume"), -60.0f);
    expectAllInRange (processor);
}

TEST (StateTest, UndecodableChunksChangeNothing)
{
    TilvarProcessor processor;
    processor.setCurrentProgram (1);
    const auto before = stateOf (processor);

    const std::vector<std::vector<unsigned char>> chunks {
        {},
        { 0 },
        { 0, 'P', 'A', 'R' },
        { 0, 0, 0, 0, 0, 0, 0, 0 },
    };

    // Each chunk, and then a null pointer with size 0, must leave the saved chunk byte for byte as
    // it was. A failed decode resets nothing.
    for (const auto& chunk : chunks)
    {
        processor.setStateInformation (chunk.data(), (int) chunk.size());
        EXPECT_EQ (stateOf (processor), before) << "chunk of " << chunk.size() << " bytes";
    }
    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (stateOf (processor), before);

    // A negative size refuses even a chunk that would load.
    TilvarProcessor fresh;
    const auto loadable = stateOf (fresh);
    ASSERT_NE (loadable, before);
    // -5 is refused even though the pointer holds a loadable chunk, and the program stays at 1.
    processor.setStateInformation (loadable.getData(), -5);
    EXPECT_EQ (stateOf (processor), before);
    EXPECT_EQ (processor.getCurrentProgram(), 1);
}

TEST (StateTest, TruncatedChunksNeverLeaveParametersOutOfRange)
{
    TilvarProcessor source;
    source.setCurrentProgram (2);
    const auto full = stateOf (source);

    // Every proper prefix of a real chunk goes into a fresh processor. Some prefixes may load in
    // part, but every value must end in range.
    for (size_t length = 0; length < full.getSize(); ++length)
    {
        TilvarProcessor processor;
        processor.setStateInformation (full.getData(), (int) length);
        expectAllInRange (processor);
    }
}

TEST (StateTest, MutatedAndRandomChunksNeverLeaveParametersOutOfRange)
{
    TilvarProcessor source;
    const auto valid = stateOf (source);
    TilvarProcessor processor;
    juce::Random random (20261212);

    // One round in four uses random bytes up to 599 long. The rest overwrite 1 to 8 bytes of a
    // valid chunk and, half the time, cut it to a random shorter length. The same processor takes
    // every round, so damage from one round carries into the next.
    for (int round = 0; round < 4000; ++round)
    {
        juce::MemoryBlock chunk;
        if (round % 4 == 0)
        {
            chunk.setSize ((size_t) random.nextInt (600));
            random.fillBitsRandomly (chunk.getData(), chunk.getSize());
        }
        else
        {
            chunk = valid;
            auto* bytes = static_cast<unsigned char*> (chunk.getData());
            for (int flips = 1 + random.nextInt (8); --flips >= 0;)
                bytes[random.nextInt ((int) chunk.getSize())] = (unsigned char) random.nextInt (256);
            if (random.nextBool())
                chunk.setSize ((size_t) random.nextInt ((int) chunk.getSize()));
        }

        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        expectAllInRange (processor);
        // FAIL reports the first failing round and ends the test, instead of logging thousands of
        // failures.
        if (HasFailure())
            FAIL() << "round " << round;
    }
}

// A memory stream that gives up, by throwing, after a few reads past its
// end: a reader that ignores the end of its data would go round as often as
// a hostile count says, up to 2^31 times, each read finding nothing. One that
// stops where the data ends reads past it only once for each loop or count
// it was in the middle of.
class EndOfDataStream : public juce::MemoryInputStream
{
public:
    struct ReadOnAndOn
    {
    };

    // Up to eight reads may come up short before the stream throws.
    static constexpr int readsPastTheEndAllowed = 8;

    explicit EndOfDataStream (const juce::MemoryBlock& chunk) : juce::MemoryInputStream (chunk, false) {}

    int read (void* destination, int numBytes) override
    {
        const auto numRead = juce::MemoryInputStream::read (destination, numBytes);
        // A read that returns fewer bytes than asked counts as past the end. The ninth such read
        // throws.
        if (numRead < numBytes && ++readsPastTheEnd > readsPastTheEndAllowed)
            throw ReadOnAndOn {};
        return numRead;
    }

    int readsPastTheEnd = 0;
};

// The number of reads that found the data's end, or -1 for too many.
int readsPastTheEndOfDecoding (const juce::MemoryBlock& chunk)
{
    EndOfDataStream stream (chunk);
    try
    {
        // Decodes from a stream instead of a pointer and length, so the throw escapes decode if it
        // keeps reading.
        StateChunk::decode (stream);
        return stream.readsPastTheEnd;
    }
    catch (const EndOfDataStream::ReadOnAndOn&)
    {
        return -1;
    }
}

TEST (StateTest, HostileCountsEndWhereTheDataEnds)
{
    // "PARAMETERS\0" followed by counts of 2^31 - 1 where a count is expected.
    const juce::MemoryBlock header ("PARAMETERS", 11);
    const unsigned char hugeCount[] { 4, 0xff, 0xff, 0xff, 0x7f };

    auto withTail = [&] (std::initializer_list<unsigned char> tail)
    {
        // Each chunk starts from a copy of the same 11-byte header.
        auto chunk = header;
        std::vector<unsigned char> bytes (tail);
        chunk.append (bytes.data(), bytes.size());
        return chunk;
    };

    const juce::MemoryBlock chunks[] {
        withTail ({ hugeCount[0], hugeCount[1], hugeCount[2], hugeCount[3], hugeCount[4] }),
        withTail ({ 0, hugeCount[0], hugeCount[1], hugeCount[2], hugeCount[3], hugeCount[4] }),
        withTail ({ 1, 'v', 0, hugeCount[0], hugeCount[1], hugeCount[2], hugeCount[3], hugeCount[4], 8 }),
        withTail ({ 1, 'v', 0, 2, 7, hugeCount[0], hugeCount[1], hugeCount[2], hugeCount[3], hugeCount[4] }),
    };

    for (const auto& chunk : chunks)
    {
        const auto readsPastTheEnd = readsPastTheEndOfDecoding (chunk);
        // Fails only if decoding went over the stream's allowance. The hex string shows which
        // chunk it was.
        ASSERT_GE (readsPastTheEnd, 0) << juce::String::toHexString (chunk.getData(), (int) chunk.getSize());

        TilvarProcessor processor;
        // reso is moved to 0.9 first, and after loading each hostile chunk it must read 0.15. The
        // load still replaces the values.
        setValue (processor, "reso", 0.9f);
        load (processor, chunk);
        EXPECT_FLOAT_EQ (valueOf (processor, "reso"), 0.15f);
        expectAllInRange (processor);
    }
}
} // namespace
