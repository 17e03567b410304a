// Name rules: anything that could leave the preset folder, hide the file or
// garble a list line is refused with the reason.
#include "plugin/presets/PresetName.h"

namespace PresetName
{
namespace
{
bool isControlCharacter (juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}
} // namespace

juce::String tidy (const juce::String& typed)
{
    return typed.trim();
}

juce::String problemWith (const juce::String& name)
{
    if (name.isEmpty())
        return "A preset needs a name.";

    if (name.length() > longest)
        return "A preset's name can have at most " + juce::String (longest) + " characters; this one has "
               + juce::String (name.length()) + ".";

    if (name.containsAnyOf ("/\\"))
        return "A preset's name cannot contain / or \\.";

    if (name.contains (".."))
        return "A preset's name cannot contain two dots in a row.";

    if (name.startsWithChar ('.'))
        return "A preset's name cannot start with a dot.";

    for (auto c = name.getCharPointer(); ! c.isEmpty(); ++c)
        if (isControlCharacter (*c))
            return "A preset's name cannot contain control characters (tabs, line breaks and the like).";

    if (name != tidy (name))
        return "A preset's name cannot start or end with a space.";

    return {};
}
} // namespace PresetName
