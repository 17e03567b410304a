// Factory presets as programs: names, what each applies and what it leaves.
#include "support/ProcessorFixture.h"

#include "plugin/Presets.h"

namespace
{
using namespace qeltest;

// Indexes 4 and -1 sit just outside the four programs on either side, and both must return an
// empty name instead of failing.
TEST (PresetsTest, FourNamedProgramsAndEmptyNamesOutsideThem)
{
    TilvarProcessor processor;
    // ASSERT stops the test here if the count is not exactly four, because the name checks below
    // assume four programs.
    ASSERT_EQ (processor.getNumPrograms(), 4);
    EXPECT_EQ (processor.getProgramName (0), "VA Start");
    EXPECT_EQ (processor.getProgramName (1), "FM Zone");
    EXPECT_EQ (processor.getProgramName (2), "Slow Traveler");
    EXPECT_EQ (processor.getProgramName (3), "Organ End");
    EXPECT_EQ (processor.getProgramName (4), "");
    EXPECT_EQ (processor.getProgramName (-1), "");
}

TEST (PresetsTest, FreshInstanceReportsProgramZeroOnTheDefaults)
{
    TilvarProcessor processor;
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Every parameter in the fixture's table must still hold its default. Reporting program 0
    // therefore does not mean program 0's values were applied at construction.
    for (size_t i = 0; i < std::size (parameterIds); ++i)
        EXPECT_FLOAT_EQ (valueOf (processor, parameterIds[i]), expectedParameters[i].defaultValue) << parameterIds[i];
}

TEST (PresetsTest, EveryPresetSetsExactlyItsOwnValues)
{
    for (int index = 0; index < 4; ++index)
    {
        TilvarProcessor processor;
        // Move everything off its default so untouched parameters are visible.
        for (auto* id : parameterIds)
        {
            auto* parameter = processor.apvts.getParameter (id);
            // setValueNotifyingHost takes a normalised 0..1 value, so 0.37 lands on a different
            // real value for each parameter. The map below records those real values.
            parameter->setValueNotifyingHost (0.37f);
        }
        std::map<juce::String, float> before;
        for (auto* id : parameterIds)
            before[id] = valueOf (processor, id);

        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), index);

        // expected starts as the values before the change, and only the ids the preset lists are
        // overwritten. Any parameter the preset leaves out must keep its 0.37 setting.
        std::map<juce::String, float> expected = before;
        for (const auto& [id, value] : Presets::getFactoryPresets()[(size_t) index].values)
            expected[id] = value;

        for (auto* id : parameterIds)
            EXPECT_NEAR (valueOf (processor, id), expected[id], 1e-4f * std::max (1.0f, std::abs (expected[id])))
                << "program " << index << " " << id;
    }
}

TEST (PresetsTest, SlowTravelerShowsItsValuesAndAPresetAppliesOnTopOfTheCurrentSettings)
{
    TilvarProcessor processor;
    processor.setCurrentProgram (2);
    // These compare display text, so they also pin down each parameter's text format, such as two
    // decimals for seconds.
    EXPECT_EQ (processor.apvts.getParameter ("rate")->getCurrentValueAsText(), "0.08 Hz");
    EXPECT_EQ (processor.apvts.getParameter ("attack")->getCurrentValueAsText(), "800 ms");
    EXPECT_EQ (processor.apvts.getParameter ("release")->getCurrentValueAsText(), "2.00 s");
    EXPECT_FLOAT_EQ (valueOf (processor, "cutoff"), 9000.0f);

    // After switching to program 0, these five must still hold the values the test expects. For
    // rate, attack and release, those are the values program 2 set above, so a preset applies on
    // top of current settings instead of resetting them.
    processor.setCurrentProgram (0);
    EXPECT_NEAR (valueOf (processor, "tilvar"), 0.05f, 1e-6f);
    EXPECT_NEAR (valueOf (processor, "motion"), 0.2f, 1e-6f);
    EXPECT_NEAR (valueOf (processor, "rate"), 0.08f, 1e-6f);
    EXPECT_NEAR (valueOf (processor, "attack"), 0.8f, 1e-6f);
    EXPECT_NEAR (valueOf (processor, "release"), 2.0f, 1e-6f);
}

TEST (PresetsTest, OutOfRangeIndexesChangeNothing)
{
    TilvarProcessor processor;
    processor.setCurrentProgram (1);
    const auto state = stateOf (processor);

    // The cases are one past the end, negative, far out, and the most negative int. Each must
    // leave both the reported program and the whole saved chunk, byte for byte, as they were.
    for (int index : { 4, -1, 1000, std::numeric_limits<int>::min() })
    {
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), 1) << index;
        EXPECT_EQ (stateOf (processor), state) << index;
    }
}

TEST (PresetsTest, ReselectingTheCurrentProgramOverwritesLaterEdits)
{
    TilvarProcessor processor;
    // Program 3 puts tilvar at 0.95, as checked below. The edit to 0.1 between the two selections
    // must not stop the second selection from applying again.
    processor.setCurrentProgram (3);
    setValue (processor, "tilvar", 0.1f);
    processor.setCurrentProgram (3);
    EXPECT_NEAR (valueOf (processor, "tilvar"), 0.95f, 1e-6f);
}

TEST (PresetsTest, RenamingAProgramHasNoEffect)
{
    TilvarProcessor processor;
    // changeProgramName is accepted, but the factory name still comes back unchanged.
    processor.changeProgramName (1, "Mine");
    EXPECT_EQ (processor.getProgramName (1), "FM Zone");
}
} // namespace
