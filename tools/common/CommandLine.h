// What every command-line tool does the same way: reading its options,
// finding the bundle it works on, and failing with one line.
#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace qel::tools
{
enum ExitCode
{
    succeeded = 0,
    failed = 1,
    badUsage = 2
};

// Prints "program: message" as one line on stderr and returns exitCode, for
// main() to return.
int fail (const char* program, const juce::String& message, int exitCode = failed);

struct Option
{
    const char* name; // with its leading "--"
    bool takesValue;
};

struct Arguments
{
    std::vector<std::pair<juce::String, juce::String>> given; // option and value ("" for a flag), in order
    bool helpRequested = false;
    juce::String error; // one line for the first unknown option, stray word or missing value
};

// Reads the arguments after the program name against the options a tool
// knows. A value may not start with "--", so a forgotten one is reported
// instead of swallowing the next option. --help or -h stops the reading.
Arguments readArguments (const juce::StringArray& args, std::initializer_list<Option> known);

// This build's bundle, the one the tools work on unless told otherwise.
juce::File defaultBundle();

// The bundle a user named, relative to the working directory; this build's
// when the path is empty.
juce::File bundleAt (const juce::String& path);
} // namespace qel::tools
