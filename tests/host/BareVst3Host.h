// A VST3 host reduced to what shows which edits a plug-in hands its host: the
// component and controller straight from the module's factory, connected, a
// component handler that records every beginEdit, performEdit, endEdit and
// restartComponent, and process calls that only collect the parameter changes
// the plug-in reports on its output. Below JUCE's hosting, which would turn
// these calls into its own parameter notices.
#pragma once

#include "tools/host/Vst3Module.h"

#include <memory>
#include <string>
#include <vector>

namespace qeltest
{
struct HostEdits
{
    int beginEdits = 0, performEdits = 0, endEdits = 0;
    std::vector<int> restartFlags;           // one entry per restartComponent call
    std::vector<std::string> outputChanges; // titles of the parameters changed on the process output
};

class BareVst3Host
{
public:
    // Loads the bundle's component and controller and connects them; throws
    // std::runtime_error on failure.
    explicit BareVst3Host (const juce::File& bundle);
    ~BareVst3Host();

    BareVst3Host (const BareVst3Host&) = delete;
    BareVst3Host& operator= (const BareVst3Host&) = delete;

    // Sets up 48 kHz processing and activates the component, which prepares the plug-in.
    void activate();

    // Sets a parameter through the controller, as a host's own control does.
    void setParameter (const std::string& title, double normalised);

    // The component's state, and both halves of a session's restore.
    juce::MemoryBlock componentState();
    void restore (const juce::MemoryBlock& state);

    // Chooses a program through the controller's program-change parameter.
    void selectProgram (int index);

    // Everything the plug-in handed the host since the last call, with a
    // parameter flush (a process call of no samples) to collect its output changes.
    HostEdits takeEdits();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
} // namespace qeltest
