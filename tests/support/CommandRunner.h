// Runs a built command as a user would and collects what it says.
#pragma once

#include <juce_core/juce_core.h>

namespace qeltest
{
struct CommandResult
{
    int exitCode = -1; // -1 when the command did not start or did not finish in time
    juce::String output; // the streams asked for
};

// Runs `command` with `args`, "{dir}" in each argument standing for `folder`,
// and waits up to a minute for it to finish.
inline CommandResult runCommand (const juce::String& command, const juce::StringArray& args, const juce::File& folder,
                                 int streams)
{
    constexpr int commandTimeoutMs = 60000;

    juce::StringArray commandLine { command };
    for (const auto& arg : args)
        commandLine.add (arg.replace ("{dir}", folder.getFullPathName()));

    juce::ChildProcess process;
    CommandResult result;
    if (! process.start (commandLine, streams))
        return result;

    result.output = process.readAllProcessOutput();
    if (process.waitForProcessToFinish (commandTimeoutMs))
        result.exitCode = (int) process.getExitCode();
    return result;
}
} // namespace qeltest
