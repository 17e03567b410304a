// tilvar-host: prints what a host sees of a VST3 bundle, by default this build's.
#include "tools/host/PluginReport.h"
#include "tools/host/Vst3Factory.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "tilvar-host: " << message << std::endl;
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc > 2)
        return fail ("usage: tilvar-host [bundle.vst3]");

    const juce::File bundle (argc == 2 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                       : juce::File (QEL_VST3_BUNDLE_PATH));
    juce::ScopedJuceInitialiser_GUI juce;
    juce::String error;

    auto session = qel::host::PluginSession::open (bundle, error);

    if (session == nullptr)
        return fail ("cannot load " + bundle.getFullPathName() + ": " + error);

    const auto factory = qel::host::readVst3Factory (bundle, error);

    if (! factory)
        return fail ("cannot read the factory of " + bundle.getFullPathName() + ": " + error);

    std::cout << "Bundle:        " << bundle.getFullPathName() << "\n"
              << qel::host::toText (qel::host::describe (*session)) << "\n"
              << qel::host::toText (*factory);
    return 0;
}
