// Parameter layout, value texts and the parsing of typed values.
#include "plugin/Params.h"
#include "support/ExpectedParameters.h"
#include "support/ParameterHost.h"

#include <gtest/gtest.h>

namespace
{
using TextFunction = juce::String (*) (float, int);

struct TextCase
{
    TextFunction function;
    float value;
    const char* expected;
};

TEST (ParamsTest, ValueTextsTruncateOrRoundAsEachUnitPrints)
{
    const TextCase cases[] {
        { Params::timeText, 0.001f, "1 ms" },        { Params::timeText, 0.999f, "999 ms" },
        { Params::timeText, 1.0f, "1.00 s" },        { Params::timeText, 5.0f, "5.00 s" },
        { Params::timeText, 2.5f, "2.50 s" },        { Params::timeText, 0.03f, "30 ms" },
        { Params::cutoffText, 20.0f, "20 Hz" },      { Params::cutoffText, 999.99f, "999 Hz" },
        { Params::cutoffText, 1000.0f, "1.00 kHz" }, { Params::cutoffText, 20000.0f, "20.00 kHz" },
        { Params::percentText, 0.579f, "57 %" },     { Params::percentText, 0.999f, "99 %" },
        { Params::percentText, 1.0f, "100 %" },      { Params::percentText, 0.001f, "0 %" },
        { Params::gainText, -60.0f, "-60.0 dB" },    { Params::gainText, 6.0f, "6.0 dB" },
        { Params::gainText, -0.04f, "-0.0 dB" },     { Params::gainText, -9.0f, "-9.0 dB" },
        { Params::rateText, 0.02f, "0.02 Hz" },      { Params::rateText, 0.125f, "0.13 Hz" },
        { Params::rateText, 8.0f, "8.00 Hz" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.function (c.value, 0), juce::String (c.expected)) << "value " << c.value;
}

class ParamsLayoutTest : public ::testing::Test
{
protected:
    // Looks a parameter up by id in the holder's state.
    juce::RangedAudioParameter& param (const char* id) { return *holder.apvts.getParameter (id); }

    // Built from Params::createLayout() alone, with no processor.
    qeltest::ParameterHost holder { Params::createLayout() };
};

TEST_F (ParamsLayoutTest, ListsTheParametersInTableOrderWithTheirRangesAndDefaultTexts)
{
    const auto& params = holder.getParameters();
    // Checks the count first, so the indexed loop below cannot run past either list.
    ASSERT_EQ (params.size(), qeltest::numParameters);

    for (int i = 0; i < qeltest::numParameters; ++i)
    {
        const auto& expected = qeltest::expectedParameters[i];
        // Every parameter must be an AudioParameterFloat, or the range checks below would be
        // meaningless.
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), juce::String (expected.id));
        EXPECT_EQ (p->getName (100), juce::String (expected.name));
        EXPECT_EQ (p->range.start, expected.minimum) << expected.id;
        EXPECT_EQ (p->range.end, expected.maximum) << expected.id;
        EXPECT_EQ (p->range.skew, expected.skew) << expected.id;
        // Every parameter shares the 0.0001 step.
        EXPECT_EQ (p->range.interval, 0.0001f) << expected.id;
        EXPECT_FLOAT_EQ (p->get(), expected.defaultValue) << expected.id;
        EXPECT_EQ (p->getCurrentValueAsText(), juce::String (expected.defaultText)) << expected.id;
        EXPECT_NEAR (params[i]->getDefaultValue(), expected.normalisedDefault, 1e-4) << expected.id;
        // Labels are empty, since the units appear in the value texts.
        EXPECT_EQ (p->getLabel(), juce::String());
    }
}

TEST_F (ParamsLayoutTest, ValuesSnapToTheExactDecimalGrid)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    const Case cases[] {
        { "tilvar", 0.2f, "20 %" },  { "sustain", 0.8f, "80 %" },    { "drive", 0.3f, "30 %" },
        { "decay", 0.4f, "400 ms" }, { "cutoff", 440.0f, "440 Hz" }, { "volume", -0.05f, "-0.1 dB" },
    };

    for (const auto& c : cases)
    {
        auto& p = param (c.id);
        // The value goes to normalised form and back, so the 0.0001 step applies. The stored float
        // must then equal c.value exactly. For example, -0.05 dB stays -0.05 but prints as "-0.1
        // dB".
        p.setValueNotifyingHost (p.convertTo0to1 (c.value));
        EXPECT_EQ (holder.apvts.getRawParameterValue (c.id)->load(), c.value) << c.id;
        EXPECT_EQ (p.getCurrentValueAsText(), juce::String (c.text)) << c.id;
    }
}

TEST_F (ParamsLayoutTest, HalfwayNormalisedValuesFollowTheSkews)
{
    struct Case
    {
        const char* id;
        float expected;
        float tolerance;
    };
    // The skews pull the midpoint well below the middle of each range. For example, cutoff at 0.5
    // normalised is about 1700 Hz, not about 10 kHz.
    const Case cases[] {
        { "rate", 1.1f, 0.05f },   { "cutoff", 1700.0f, 50.0f }, { "attack", 0.5f, 0.02f },
        { "decay", 0.5f, 0.02f }, { "release", 0.8f, 0.02f },   { "volume", -10.0f, 0.3f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (param (c.id).convertFrom0to1 (0.5f), c.expected, c.tolerance) << c.id;
}

TEST_F (ParamsLayoutTest, TypedTextWithItsUnitGivesTheValueBack)
{
    struct Case
    {
        const char* id;
        const char* text;
        float expected;
    };
    // Units match in any case and with or without a space. A bare number is read in the unit
    // shown: "2" is 2 s for attack, and "0.5" is 0.5 for tilvar. Out-of-range input clamps: "250"
    // gives attack's top of 5 s, "2" gives cutoff's bottom of 20 Hz, and "-80 dB" gives -60.
    // Surrounding spaces are ignored, and "junk" gives attack's minimum.
    const Case cases[] {
        { "attack", "250 ms", 0.25f },    { "attack", "250ms", 0.25f },     { "attack", "1.5 S", 1.5f },
        { "attack", "2", 2.0f },          { "attack", "250", 5.0f },        { "release", "2.00 s", 2.0f },
        { "cutoff", "2.00 kHz", 2000.0f }, { "cutoff", "2khz", 2000.0f },   { "cutoff", "440 Hz", 440.0f },
        { "cutoff", "440", 440.0f },      { "cutoff", "2", 20.0f },         { "cutoff", "30 kHz", 20000.0f },
        { "rate", "0.30 Hz", 0.3f },      { "rate", "0.08hz", 0.08f },      { "tilvar", "57 %", 0.57f },
        { "tilvar", "57%", 0.57f },       { "tilvar", "0.5", 0.5f },        { "sustain", "250 %", 1.0f },
        { "volume", "-12.5 dB", -12.5f }, { "volume", "-3DB", -3.0f },      { "volume", "-80 dB", -60.0f },
        { "drive", " 40 % ", 0.4f },      { "attack", "junk", 0.001f },
    };

    for (const auto& c : cases)
    {
        auto& p = param (c.id);
        // getValueForText returns a normalised value, which is converted back to the parameter's
        // own units.
        const auto value = p.convertFrom0to1 (p.getValueForText (c.text));
        // The tolerance is relative, with an absolute floor of 1e-4 for small values.
        EXPECT_NEAR (value, c.expected, 1e-4f * std::max (1.0f, std::abs (c.expected))) << c.id << " '" << c.text << "'";
    }
}

// The detail a value text keeps: one step of its last printed digit.
float resolutionOf (const juce::String& text)
{
    // Counts the digits after the first decimal point: "2.50 s" has 2, and "57 %" has 0.
    const auto decimals = text.containsChar ('.') ? text.fromFirstOccurrenceOf (".", false, false).initialSectionContainingOnly ("0123456789").length() : 0;
    // Scales one step into the parameter's units: "1.00 kHz" gives 0.01 × 1000 = 10 Hz, "999 ms"
    // gives 0.001 s, and "57 %" gives 0.01.
    const auto unitScale = text.endsWith (" ms") ? 0.001f : text.endsWith (" kHz") ? 1000.0f : text.endsWith (" %") ? 0.01f : 1.0f;
    return std::pow (10.0f, (float) -decimals) * unitScale;
}

TEST_F (ParamsLayoutTest, EveryShownTextParsesBackWithinItsRounding)
{
    // A fixed seed makes the 200 sampled values the same on every run.
    juce::Random random (42);

    for (auto* p : holder.getParameters())
    {
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*p);
        for (int i = 0; i <= 200; ++i)
        {
            // The last pass uses exactly 1.0, so the top of each range is always checked.
            const auto normalised = i < 200 ? random.nextFloat() : 1.0f;
            const auto value = ranged.convertFrom0to1 (normalised);
            const auto text = ranged.getText (normalised, 100);
            const auto parsed = ranged.convertFrom0to1 (ranged.getValueForText (text));

            // A parsed value may differ from the shown one by at most one step of its last printed
            // digit, covering both truncated and rounded texts.
            EXPECT_NEAR (parsed, value, resolutionOf (text)) << ranged.getParameterID() << " '" << text << "'";
        }
    }
}
} // namespace
