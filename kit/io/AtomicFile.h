// A file that appears at its target only once it is completely written: the
// data goes to a hidden temporary file beside the target, which commit()
// renames over the target and which is deleted on any failure. A reader or a
// second writer sees the old whole file or the new whole file, never a part.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace qel::io
{
class AtomicFile
{
public:
    enum class Folder
    {
        mustExist,
        isCreated
    };

    // What commit() does to a file already at the target.
    enum class Existing
    {
        isReplaced,
        isKept // commit() fails instead, even against a writer that got there first
    };

    explicit AtomicFile (const juce::File& target);
    ~AtomicFile();

    // The stream into the temporary file, so an unwritable target fails before
    // any work is done; null, with the reason in `error`, when it cannot be.
    std::unique_ptr<juce::FileOutputStream> open (Folder folder, juce::String& error);

    // Moves the written file into place; every stream from open() must be
    // closed by then.
    bool commit (juce::String& error, Existing existing = Existing::isReplaced);

    // "cannot write <target>", with the reason when there is one.
    juce::String cannotWrite (const juce::String& reason = {}) const;

private:
    bool moveIntoPlaceUnlessTaken (juce::String& error);

    juce::File target;
    juce::TemporaryFile temporary;
};
} // namespace qel::io
