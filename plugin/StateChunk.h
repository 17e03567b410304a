// Decodes a saved state chunk (JUCE's binary value-tree encoding) without
// trusting the counts inside it.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace StateChunk
{
// Reads the tree exactly as juce::ValueTree::readFromData does for any chunk
// a plug-in wrote, truncated or not. Damaged counts cannot make it allocate
// by them, loop past the end of the data or recurse without bound; such
// data ends the tree where the bytes run out.
juce::ValueTree decode (const void* data, size_t numBytes);

// The same from a stream of known length, read from its current position.
juce::ValueTree decode (juce::InputStream& input);
} // namespace StateChunk
