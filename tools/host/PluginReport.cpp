// Collects and prints what a host sees of a loaded plug-in.
#include "tools/host/PluginReport.h"

namespace qel::host
{
namespace
{
// Used only to prepare the plug-in while the tail is read; no block is processed.
constexpr int reportBlockSize = 512;
// Generous upper bound on the name length asked of each parameter, so names are not cut short.
constexpr int longestParameterName = 1024;

// The layouts offered to each bus: none, the common ones and a few surround sets.
std::vector<juce::AudioChannelSet> candidateLayouts()
{
    return { juce::AudioChannelSet::disabled(),        juce::AudioChannelSet::mono(),
             juce::AudioChannelSet::stereo(),          juce::AudioChannelSet::createLCR(),
             juce::AudioChannelSet::quadraphonic(),    juce::AudioChannelSet::create5point0(),
             juce::AudioChannelSet::create5point1(),   juce::AudioChannelSet::create7point1() };
}

// Expects an index below getBusCount, since the bus pointer is dereferenced without a check. Each
// candidate is offered to this one bus while every other bus keeps its current layout. The result
// records whether the plug-in accepts that whole combination; the plug-in is only asked, not
// changed.
BusReport describeBus (const juce::AudioPluginInstance& plugin, bool isInput, int index)
{
    const auto* bus = plugin.getBus (isInput, index);
    BusReport report { isInput, bus->getName(), bus->getLastEnabledLayout(), bus->isEnabled(), {} };

    for (const auto& candidate : candidateLayouts())
    {
        // The current layout is read fresh for each candidate, so one candidate never carries over
        // into the next.
        auto layouts = plugin.getBusesLayout();
        layouts.getChannelSet (isInput, index) = candidate;
        report.layoutChecks.push_back ({ candidate, plugin.checkBusesLayoutSupported (layouts) });
    }

    return report;
}

ParameterReport describeParameter (const juce::AudioProcessorParameter& parameter)
{
    // Only hosted parameters carry a string ID; any other parameter gets an empty id.
    const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter);
    return { hosted != nullptr ? hosted->getParameterID() : juce::String(),
             parameter.getName (longestParameterName),
             parameter.getDefaultValue(),
             parameter.getValue(),
             parameter.getCurrentValueAsText(),
             parameter.isAutomatable() };
}

// JUCE describes the empty set as a discrete layout of no channels.
juce::String layoutName (const juce::AudioChannelSet& layout)
{
    return layout.isDisabled() ? juce::String ("Disabled") : layout.getDescription();
}

juce::String yesNo (bool value)
{
    return value ? "yes" : "no";
}

// Joins the descriptions of the candidates with the given outcome, separated by ", ". It gives
// "none" when no candidate had that outcome, for example when every layout was accepted and
// `accepted` is false.
juce::String layoutsWhere (const BusReport& bus, bool accepted)
{
    juce::StringArray names;

    for (const auto& check : bus.layoutChecks)
        if (check.accepted == accepted)
            names.add (layoutName (check.layout));

    return names.isEmpty() ? juce::String ("none") : names.joinIntoString (", ");
}
} // namespace

PluginReport describe (PluginSession& session)
{
    // On a prepared session the tail step below would still end with release(), so the caller
    // would get it back unprepared.
    jassert (! session.isPrepared());
    auto& plugin = session.plugin();
    const auto& description = session.description();

    PluginReport report;
    report.name = plugin.getName();
    report.vendor = description.manufacturerName;
    report.version = description.version;
    report.category = description.category;
    report.isInstrument = description.isInstrument;
    report.acceptsMidi = plugin.acceptsMidi();
    report.producesMidi = plugin.producesMidi();

    // Layouts can only be offered to an inactive plug-in.
    for (const auto isInput : { true, false })
        for (int index = 0; index < plugin.getBusCount (isInput); ++index)
            report.buses.push_back (describeBus (plugin, isInput, index));

    // The tail is read only while prepared, at reportSampleRate. release follows at once, so the
    // parameter, program and state reads, and the caller, all see an unprepared session.
    session.prepare (reportSampleRate, reportBlockSize);
    report.tailSeconds = plugin.getTailLengthSeconds();
    session.release();

    for (const auto* parameter : plugin.getParameters())
        report.parameters.push_back (describeParameter (*parameter));

    for (int index = 0; index < plugin.getNumPrograms(); ++index)
        report.programs.add (plugin.getProgramName (index));

    report.currentProgram = plugin.getCurrentProgram();
    // componentState keeps only the IComponent chunk of the saved state, so this is 0 when the
    // state holds no such element.
    report.componentStateSize = session.componentState().getSize();
    return report;
}

juce::String toText (const PluginReport& report)
{
    juce::String text;
    text << "Name:          " << report.name << "\n"
         << "Vendor:        " << report.vendor << "\n"
         << "Version:       " << report.version << "\n"
         << "Category:      " << report.category << "\n"
         << "Instrument:    " << yesNo (report.isInstrument) << "\n"
         << "MIDI in/out:   " << yesNo (report.acceptsMidi) << " / " << yesNo (report.producesMidi) << "\n"
         << "Tail:          " << report.tailSeconds << " s (at " << reportSampleRate << " Hz)\n"
         << "State:         " << (int) report.componentStateSize << " bytes from the component\n";

    text << "\nBuses (" << (int) report.buses.size() << "):\n";

    for (const auto& bus : report.buses)
        text << "  " << (bus.isInput ? "input  " : "output ") << bus.name.quoted() << ": "
             << layoutName (bus.layout) << (bus.enabled ? "" : " (off)") << "\n"
             << "    accepts: " << layoutsWhere (bus, true) << "\n"
             << "    refuses: " << layoutsWhere (bus, false) << "\n";

    text << "\nParameters (" << (int) report.parameters.size() << "):\n";
    // Counts skipped parameters, so that a single summary line stands in for all of them.
    int hidden = 0;

    for (size_t index = 0; index < report.parameters.size(); ++index)
    {
        const auto& parameter = report.parameters[index];

        // JUCE's wrapper adds thousands of non-automatable MIDI controller stand-ins.
        if (! parameter.automatable)
        {
            ++hidden;
            continue;
        }

        // The printed index is the position in the full list, hidden parameters included, so
        // numbering can have gaps. For example, if parameters 0 and 2 are automatable and 1 is
        // not, the lines read 0 and 2. Values are shown to four decimal places.
        text << "  " << juce::String ((int) index).paddedLeft (' ', 3) << "  " << parameter.name.quoted()
             << "  id " << parameter.id << "  default " << juce::String (parameter.defaultValue, 4)
             << "  value " << juce::String (parameter.value, 4) << "  " << parameter.valueText.quoted() << "\n";
    }

    if (hidden > 0)
        text << "  (" << hidden << " non-automatable parameters not listed)\n";

    // Programs are numbered from 0, the same numbering findProgram accepts.
    text << "\nPrograms (" << report.programs.size() << ", current " << report.currentProgram << "):\n";

    for (int index = 0; index < report.programs.size(); ++index)
        text << "  " << index << "  " << report.programs[index].quoted() << "\n";

    return text;
}
} // namespace qel::host
