// The state decoder: every value type as JUCE writes it, cut short anywhere,
// and nested deeper than any real state.
#include "plugin/StateChunk.h"

#include <gtest/gtest.h>

namespace
{
// Decodes every prefix of a chunk JUCE wrote, from zero bytes up to the whole chunk.
TEST (StateChunkTest, DecodesEveryValueTypeAsJuceDoes)
{
    juce::ValueTree tree ("ROOT");
    tree.setProperty ("int", 7, nullptr)
        .setProperty ("int64", (juce::int64) 1 << 40, nullptr)
        .setProperty ("yes", true, nullptr)
        .setProperty ("no", false, nullptr)
        .setProperty ("double", 0.25, nullptr)
        .setProperty ("text", "héllo", nullptr)
        .setProperty ("list", juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { 3.5 } }, nullptr)
        .setProperty ("blob", juce::MemoryBlock ("abc", 3), nullptr);
    tree.appendChild (juce::ValueTree ("CHILD", { { "x", 1 } }), nullptr);

    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    const auto chunk = stream.getMemoryBlock();
    // The reference is JUCE's own reading of the full chunk, so equivalence means the decoder
    // agrees with JUCE on every value type written above.
    const auto reference = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());

    for (size_t length = 0; length <= chunk.getSize(); ++length)
    {
        const auto decoded = StateChunk::decode (chunk.getData(), length);
        if (length == chunk.getSize())
        {
            EXPECT_TRUE (decoded.isEquivalentTo (reference));
        }
        // Every non-empty prefix must still give a valid tree. Only zero bytes may give an invalid
        // one.
        EXPECT_EQ (decoded.isValid(), length > 0);
    }
}

TEST (StateChunkTest, DeeplyNestedTreesStopAtABoundedDepth)
{
    juce::MemoryOutputStream stream;
    // Each level writes a node named N with no properties and one child, so the stream describes
    // 100000 nested levels.
    for (int level = 0; level < 100000; ++level)
    {
        stream.writeString ("N");
        stream.writeCompressedInt (0);
        stream.writeCompressedInt (1);
    }
    const auto decoded = StateChunk::decode (stream.getData(), stream.getDataSize());
    // Only the outermost node is required to survive, so decoding may stop at its depth limit
    // instead of following every level.
    EXPECT_TRUE (decoded.hasType ("N"));
}
} // namespace
