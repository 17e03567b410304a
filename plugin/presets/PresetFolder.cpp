// The preset folder: where it is, what it holds, and changes made to it only
// through whole files.
#include "plugin/presets/PresetFolder.h"

#include "kit/io/AtomicFile.h"
#include "plugin/presets/PresetName.h"
#include "plugin/Presets.h"

namespace
{
// Compares without regard to case, so "pad" clashes with a factory preset called "Pad"; names()
// and problemWithNewName both rely on this.
bool isFactoryName (const juce::String& name)
{
    for (const auto& preset : Presets::getFactoryPresets())
        if (preset.name.equalsIgnoreCase (name))
            return true;
    return false;
}

juce::String quoted (const juce::String& name)
{
    return "\"" + name + "\"";
}
} // namespace

juce::File PresetFolder::standardLocation()
{
    // The empty default means an unset variable fails the absolute-path test below, the same as a
    // relative one.
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto base = juce::File::isAbsolutePath (dataHome)
                          ? juce::File (dataHome)
                          : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
    return base.getChildFile ("qel-tilvar/presets");
}

PresetFolder::PresetFolder (const juce::File& location) : folder (location) {}

juce::StringArray PresetFolder::names() const
{
    juce::StringArray result;

    // Searches this folder only, not its subfolders, and only files with the preset extension.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + PresetFile::extension))
    {
        const auto name = file.getFileNameWithoutExtension();
        // A file called ".x.tilvar", for example, fails PresetName's leading-dot rule and never
        // appears in the list.
        if (PresetName::problemWith (name).isEmpty() && ! isFactoryName (name))
            result.add (name);
    }

    // Natural order puts "Pad 2" before "Pad 10".
    result.sortNatural();
    return result;
}

juce::String PresetFolder::find (const juce::String& name) const
{
    // Reads the folder again on every call, so the answer matches what is on disk right now.
    for (const auto& existing : names())
        if (existing.equalsIgnoreCase (name))
            return existing;
    return {};
}

juce::File PresetFolder::fileOf (const juce::String& name) const
{
    return folder.getChildFile (name + PresetFile::extension);
}

std::optional<PresetFile::Preset> PresetFolder::load (const juce::String& name, juce::String& error) const
{
    auto preset = PresetFile::read (fileOf (name), error);
    if (! preset)
    {
        // read's one-line reason is wrapped with the preset's name, for example: Cannot load
        // "Pad": there is no such file.
        error = "Cannot load " + quoted (name) + ": " + error + ".";
        return std::nullopt;
    }

    // The list shows the file's name; a file renamed by hand keeps its own.
    preset->name = name;
    return preset;
}

juce::String PresetFolder::problemWithNewName (const juce::String& name, const juce::String& except) const
{
    if (const auto problem = PresetName::problemWith (name); problem.isNotEmpty())
        return problem;

    if (isFactoryName (name))
        return quoted (name) + " is the name of a factory preset.";

    // With `except`, a rename that only changes case goes through: rename("pad", "Pad") finds
    // "pad", which equals `except`.
    if (const auto existing = find (name); existing.isNotEmpty() && existing != except)
        return "There is a preset called " + quoted (existing) + " already.";

    return {};
}

juce::String PresetFolder::write (const PresetFile::Preset& preset, bool mayReplace) const
{
    qel::io::AtomicFile file (fileOf (preset.name));
    juce::String error;

    // The preset folder is created when missing.
    if (auto stream = file.open (qel::io::AtomicFile::Folder::isCreated, error))
    {
        const auto written = stream->writeText (PresetFile::toText (preset), false, false, nullptr);
        stream->flush();
        const auto status = stream->getStatus();
        // The stream is checked and closed before commit, so a short or failed write never takes
        // the place of an existing file.
        stream.reset();

        if (! written || status.failed())
            error = file.cannotWrite (status.getErrorMessage());
        else if (file.commit (error, mayReplace ? qel::io::AtomicFile::Existing::isReplaced
                                                : qel::io::AtomicFile::Existing::isKept))
            return {};
    }

    return "Cannot save " + quoted (preset.name) + ": " + error + ".";
}

juce::String PresetFolder::saveAsNew (const PresetFile::Preset& preset) const
{
    if (const auto problem = problemWithNewName (preset.name, {}); problem.isNotEmpty())
        return problem;

    return write (preset, false);
}

juce::String PresetFolder::replace (const PresetFile::Preset& preset) const
{
    // Checks only the name rules; it skips the factory-name and existing-name checks that
    // saveAsNew makes.
    if (const auto problem = PresetName::problemWith (preset.name); problem.isNotEmpty())
        return problem;

    return write (preset, true);
}

juce::String PresetFolder::rename (const juce::String& from, const juce::String& to) const
{
    // Compares exactly, so a case-only change still goes through the whole write-then-remove path.
    if (to == from)
        return {};

    if (const auto problem = problemWithNewName (to, from); problem.isNotEmpty())
        return problem;

    juce::String error;
    auto preset = load (from, error);
    if (! preset)
        return error;

    // The new file is whole before the old one goes: a failure between the
    // two leaves both, never neither.
    preset->name = to;
    if (const auto failed = write (*preset, false); failed.isNotEmpty())
        return failed;

    return remove (from);
}

juce::String PresetFolder::remove (const juce::String& name) const
{
    const auto file = fileOf (name);

    // A file that has vanished since the list was read is reported rather than counted as removed.
    if (! file.existsAsFile())
        return "There is no preset called " + quoted (name) + " any more.";

    if (! file.deleteFile())
        return "Cannot delete " + quoted (name) + ": " + file.getFullPathName() + " cannot be removed.";

    return {};
}
