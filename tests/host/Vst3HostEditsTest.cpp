// What the built VST3 hands its host of its own accord: starting, a session's
// restore and a program change must reach the host as no user edit (no
// beginEdit, performEdit or endEdit, which hosts write into automation and
// undo and take for a changed project), and a program's new values only on
// the process output, where a host reads the plug-in's own changes.
#include "host/BareVst3Host.h"
#include "support/ExpectedParameters.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using qeltest::BareVst3Host;
using qeltest::HostEdits;

const juce::File bundle (QEL_VST3_BUNDLE_PATH);

// After a restore the controller asks the host to re-read every value (the
// SDK's kParamValuesChanged). Built with JUCE 8, which lists a compatibility
// class, it also asks it to re-read the parameter ID mapping
// (kParamIDMappingChanged, which JUCE 7's copy of the SDK lacks).
#if JUCE_MAJOR_VERSION >= 8
constexpr int restoreRestartFlags = (1 << 2) | (1 << 11);
#else
constexpr int restoreRestartFlags = 1 << 2;
#endif

std::string nameOf (const char* id)
{
    return qeltest::expectedParameter (id).name;
}

const std::vector<std::string> none;

void expectNoUserEdit (const HostEdits& edits, const char* when)
{
    EXPECT_EQ (edits.beginEdits, 0) << when;
    EXPECT_EQ (edits.performEdits, 0) << when;
    EXPECT_EQ (edits.endEdits, 0) << when;
}

TEST (Vst3HostEdits, StartRestoreAndProgramChangeHandTheHostNoUserEdit)
{
    BareVst3Host first (bundle);
    first.activate();
    auto edits = first.takeEdits();
    expectNoUserEdit (edits, "after start");
    EXPECT_EQ (edits.outputChanges, none) << "after start";
    EXPECT_TRUE (edits.restartFlags.empty()) << "after start";

    // The host's own settings are not echoed back to it.
    first.setParameter (nameOf ("cutoff"), 0.3);
    first.setParameter (nameOf ("reso"), 0.5);
    edits = first.takeEdits();
    expectNoUserEdit (edits, "after the host set two values");
    EXPECT_EQ (edits.outputChanges, none) << "after the host set two values";
    const auto session = first.componentState();

    // A session reopening: a fresh instance, its state restored, then started.
    BareVst3Host reopened (bundle);
    reopened.restore (session);
    reopened.activate();
    edits = reopened.takeEdits();
    expectNoUserEdit (edits, "after a restore");
    EXPECT_EQ (edits.outputChanges, none) << "after a restore";
    EXPECT_EQ (edits.restartFlags, std::vector<int> { restoreRestartFlags }) << "after a restore";

    // "FM Zone" changes three values; only they reach the process output.
    reopened.selectProgram (1);
    edits = reopened.takeEdits();
    expectNoUserEdit (edits, "after a program change");
    std::sort (edits.outputChanges.begin(), edits.outputChanges.end());
    std::vector<std::string> programValues { nameOf ("drive"), nameOf ("motion"), nameOf ("tilvar") };
    std::sort (programValues.begin(), programValues.end());
    EXPECT_EQ (edits.outputChanges, programValues) << "after a program change";
}
} // namespace
