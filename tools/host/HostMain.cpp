// tilvar-host: prints what a host sees of a VST3 bundle, by default this
// build's; with --scan, every VST3 and LV2 plug-in in the folders where hosts
// look for them.
#include "tools/common/CommandLine.h"
#include "tools/host/PluginReport.h"
#include "tools/host/Vst3Factory.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
constexpr const char* program = "tilvar-host";

// One line per plug-in: format, name, vendor and where the host found it.
int scan()
{
    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;

    for (juce::AudioPluginFormat* format : { (juce::AudioPluginFormat*) &vst3, (juce::AudioPluginFormat*) &lv2 })
    {
        for (const auto& found : format->searchPathsForPlugins (format->getDefaultLocationsToSearch(), true, false))
        {
            juce::OwnedArray<juce::PluginDescription> types;
            format->findAllTypesForFile (types, found);

            for (const auto* type : types)
                std::cout << format->getName() << "\t" << type->name << "\t" << type->manufacturerName << "\t"
                          << type->fileOrIdentifier << "\n";
        }
    }

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc > 2)
        return qel::tools::fail (program, "usage: tilvar-host [bundle.vst3 | --scan]");

    juce::ScopedJuceInitialiser_GUI juce;

    if (argc == 2 && juce::String (argv[1]) == "--scan")
        return scan();

    const auto bundle = qel::tools::bundleAt (argc == 2 ? argv[1] : "");
    juce::String error;

    auto session = qel::host::PluginSession::open (bundle, error);

    if (session == nullptr)
        return qel::tools::fail (program, "cannot load " + bundle.getFullPathName() + ": " + error);

    const auto factory = qel::host::readVst3Factory (bundle, error);

    if (! factory)
        return qel::tools::fail (program, "cannot read the factory of " + bundle.getFullPathName() + ": " + error);

    std::cout << "Bundle:        " << bundle.getFullPathName() << "\n"
              << qel::host::toText (qel::host::describe (*session)) << "\n"
              << qel::host::toText (*factory);
    return 0;
}
