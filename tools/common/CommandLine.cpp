// Option reading, bundle lookup and one-line failures for the tools.
#include "tools/common/CommandLine.h"

#include <algorithm>
#include <iostream>

namespace qel::tools
{
int fail (const char* program, const juce::String& message, int exitCode)
{
    std::cerr << program << ": " << message << std::endl;
    return exitCode;
}

Arguments readArguments (const juce::StringArray& args, std::initializer_list<Option> known)
{
    Arguments result;

    // The loop stops at the first error, so `error` names only the first problem and `given` keeps
    // the options read before it.
    for (int i = 0; i < args.size() && result.error.isEmpty(); ++i)
    {
        const auto& argument = args[i];

        // Help returns at once, without checking what follows: `--foo --help` reports the unknown
        // --foo, but `--help --foo` only asks for help.
        if (argument == "--help" || argument == "-h")
        {
            result.helpRequested = true;
            return result;
        }

        const auto option = std::find_if (known.begin(), known.end(), [&] (const Option& o) { return argument == o.name; });

        if (! argument.startsWith ("--"))
            result.error = "unexpected argument '" + argument + "' (see --help)";
        else if (option == known.end())
            result.error = "unknown option '" + argument + "' (see --help)";
        else if (! option->takesValue)
            result.given.emplace_back (argument, juce::String());
        else if (i + 1 == args.size() || args[i + 1].startsWith ("--"))
            result.error = argument + " needs a value";
        else
            result.given.emplace_back (argument, args[++i]);
    }

    return result;
}

juce::File defaultBundle()
{
    return juce::File (QEL_VST3_BUNDLE_PATH);
}

juce::File bundleAt (const juce::String& path)
{
    // getChildFile takes an absolute path as it is, so both relative and absolute paths work here.
    return path.isEmpty() ? defaultBundle() : juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
} // namespace qel::tools
