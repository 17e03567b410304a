// Writing through a temporary file beside the target.
#include "kit/io/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qel::io
{
AtomicFile::AtomicFile (const juce::File& targetFile)
    : target (targetFile), temporary (targetFile, juce::TemporaryFile::useHiddenFile)
{
}

AtomicFile::~AtomicFile()
{
    temporary.deleteTemporaryFile();
}

juce::String AtomicFile::cannotWrite (const juce::String& reason) const
{
    return "cannot write " + target.getFullPathName() + (reason.isEmpty() ? juce::String() : ": " + reason);
}

std::unique_ptr<juce::FileOutputStream> AtomicFile::open (Folder folder, juce::String& error)
{
    if (target.isDirectory())
    {
        error = cannotWrite ("it is a folder");
        return nullptr;
    }

    if (folder == Folder::isCreated)
    {
        // Another writer may make a folder of the chain between JUCE's look
        // and its mkdir, which then fails; each new try finds one more folder
        // made and goes on from there.
        constexpr int attempts = 8;
        const auto parent = target.getParentDirectory();
        auto made = parent.createDirectory();
        for (int attempt = 1; attempt < attempts && made.failed() && ! parent.isDirectory(); ++attempt)
            made = parent.createDirectory();

        if (made.failed() && ! parent.isDirectory())
        {
            error = cannotWrite (made.getErrorMessage());
            return nullptr;
        }
    }

    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());

    if (! stream->openedOk())
    {
        error = cannotWrite (stream->getStatus().getErrorMessage());
        return nullptr;
    }

    return stream;
}

bool AtomicFile::commit (juce::String& error, Existing existing)
{
    if (existing == Existing::isKept)
        return moveIntoPlaceUnlessTaken (error);

    if (! temporary.overwriteTargetFileWithTemporary())
    {
        error = cannotWrite();
        return false;
    }

    return true;
}

// A check for the target followed by a rename would let two writers both see
// it free; the kernel's no-replace rename decides between them in one step.
// File systems without it (EINVAL) take a hard link, which cannot replace
// either, and the temporary file is deleted with this object.
bool AtomicFile::moveIntoPlaceUnlessTaken (juce::String& error)
{
    const auto from = temporary.getFile().getFullPathName();
    const auto to = target.getFullPathName();

    auto moved = renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), RENAME_NOREPLACE) == 0;
    if (! moved && errno == EINVAL)
        moved = link (from.toRawUTF8(), to.toRawUTF8()) == 0;

    if (moved)
        return true;

    error = cannotWrite (errno == EEXIST ? juce::String ("it exists already") : juce::String (std::strerror (errno)));
    return false;
}
} // namespace qel::io
