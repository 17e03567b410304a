// Writing through a temporary file beside the target.
#include "tools/common/AtomicFile.h"

namespace qel::tools
{
// The hidden temporary sits beside the target, and the destructor deletes it, so a write that is
// never committed leaves the target as it was.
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
    // A folder at the target's path is refused before anything is created.
    if (target.isDirectory())
    {
        error = cannotWrite ("it is a folder");
        return nullptr;
    }

    if (folder == Folder::isCreated)
    {
        if (const auto made = target.getParentDirectory().createDirectory(); made.failed())
        {
            error = cannotWrite (made.getErrorMessage());
            return nullptr;
        }
    }

    // Bytes go to the temporary, never straight to the target.
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());

    if (! stream->openedOk())
    {
        error = cannotWrite (stream->getStatus().getErrorMessage());
        return nullptr;
    }

    return stream;
}

bool AtomicFile::commit (juce::String& error)
{
    // The target changes only here; on failure the message names the target without a reason.
    if (! temporary.overwriteTargetFileWithTemporary())
    {
        error = cannotWrite();
        return false;
    }

    return true;
}
} // namespace qel::tools
