// Bounded reader for the value-tree encoding of saved state.
#include "plugin/StateChunk.h"

namespace StateChunk
{
namespace
{
// Far deeper than any state this plug-in or a host writes, far shallower
// than the stack allows.
constexpr int maximumDepth = 64;

// The value type markers of juce::var's binary encoding.
enum VarMarker
{
    varInt = 1,
    varBoolTrue = 2,
    varBoolFalse = 3,
    varDouble = 4,
    varString = 5,
    varInt64 = 6,
    varArray = 7,
    varBinary = 8
};

// Each var is a compressed byte count covering its marker byte and payload. A count of zero or
// less yields void without reading a marker.
juce::var readVar (juce::InputStream& input, int depth)
{
    const auto numBytes = input.readCompressedInt();
    if (numBytes <= 0)
        return {};

    const auto payloadBytes = (juce::int64) numBytes - 1;

    switch (input.readByte())
    {
        // Fixed-size types read their own width, whatever the count declared.
        case varInt: return input.readInt();
        case varInt64: return input.readInt64();
        case varBoolTrue: return true;
        case varBoolFalse: return false;
        case varDouble: return input.readDouble();

        case varString:
        {
            juce::MemoryOutputStream text;
            text.writeFromInputStream (input, payloadBytes);
            return text.toUTF8();
        }

        case varBinary:
        {
            juce::MemoryBlock block;
            // Capped at the bytes remaining, so a huge declared length cannot ask for more than
            // the stream holds.
            input.readIntoMemoryBlock (block, (ssize_t) juce::jmin (payloadBytes, input.getNumBytesRemaining()));
            return block;
        }

        case varArray:
        {
            juce::Array<juce::var> elements;
            // Past maximumDepth the elements are not read, and the loop stops once the stream is
            // exhausted, so an inflated count cannot spin.
            if (depth < maximumDepth)
                for (auto i = input.readCompressedInt(); --i >= 0 && ! input.isExhausted();)
                    elements.add (readVar (input, depth + 1));
            return elements;
        }

        default:
            // An unknown marker skips its declared payload and gives void.
            input.skipNextBytes (payloadBytes);
            return {};
    }
}

// Reads a type name, a property count with name and var pairs, then a child count with children in
// turn. An empty type or a depth past the limit gives an invalid tree.
juce::ValueTree readTree (juce::InputStream& input, int depth)
{
    const auto type = input.readString();
    if (type.isEmpty() || depth > maximumDepth)
        return {};

    juce::ValueTree tree { juce::Identifier (type) };

    const auto numProperties = input.readCompressedInt();
    // A negative count returns the tree without reading properties or children.
    if (numProperties < 0)
        return tree;

    for (int i = 0; i < numProperties && ! input.isExhausted(); ++i)
    {
        const auto name = input.readString();
        if (name.isNotEmpty())
            tree.setProperty (name, readVar (input, depth), nullptr);
    }

    const auto numChildren = input.readCompressedInt();
    for (int i = 0; i < numChildren; ++i)
    {
        auto child = readTree (input, depth + 1);
        // The first invalid child, such as one read from an exhausted stream, stops the remaining
        // children.
        if (! child.isValid())
            break;
        tree.appendChild (child, nullptr);
    }

    return tree;
}
} // namespace

juce::ValueTree decode (const void* data, size_t numBytes)
{
    // A null or empty buffer gives an invalid tree.
    if (data == nullptr || numBytes == 0)
        return {};

    juce::MemoryInputStream input (data, numBytes, false);
    return decode (input);
}

juce::ValueTree decode (juce::InputStream& input)
{
    return readTree (input, 0);
}
} // namespace StateChunk
