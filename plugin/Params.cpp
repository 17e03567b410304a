// Builds the parameter layout and the value texts and parsers it uses.
#include "plugin/Params.h"

#include "kit/ExactlyEqual.h"

#include <cmath>
#include <cstdint>

namespace Params
{
namespace
{
struct Unit
{
    const char* suffix;
    double scale;
};

// The skewed mapping of juce::NormalisableRange, with values snapped to the
// row's interval grid in double precision. Snapping in float lands a hair below the
// grid (0.2 becomes 0.19999999), which the truncating value texts would then
// show one step low ("19 %" for a default of 20 %).
juce::NormalisableRange<float> makeRange (const Row& row)
{
    const auto skew = row.skew;
    const auto interval = row.interval;

    auto from0To1 = [skew] (float start, float end, float proportion)
    {
        if (! qel::exactlyEqual (skew, 1.0f) && proportion > 0.0f)
            proportion = std::exp (std::log (proportion) / skew);
        return start + (end - start) * proportion;
    };

    auto to0To1 = [skew] (float start, float end, float value)
    {
        const auto proportion = juce::jlimit (0.0f, 1.0f, (value - start) / (end - start));
        return qel::exactlyEqual (skew, 1.0f) ? proportion : std::pow (proportion, skew);
    };

    auto snap = [interval] (float start, float end, float value)
    {
        const auto steps = std::floor (((double) value - start) / interval + 0.5);
        return juce::jlimit (start, end, (float) ((double) start + steps * interval));
    };

    juce::NormalisableRange<float> range { row.minimum, row.maximum, from0To1, to0To1, snap };
    range.interval = (float) interval;
    range.skew = skew;
    return range;
}

// Reads the leading number of a text (locale-independent) and scales it by
// the first unit whose suffix the rest of the text spells, ignoring case and
// surrounding space. A number followed by anything else is taken in the
// parameter's own unit.
template <size_t numUnits>
float readWithUnits (const juce::String& text, const Unit (&units)[numUnits])
{
    auto cursor = text.getCharPointer();
    cursor.incrementToEndOfWhitespace();
    const auto number = juce::CharacterFunctions::readDoubleValue (cursor);
    const auto rest = juce::String (cursor).trim().toLowerCase();

    for (const auto& unit : units)
        if (rest == unit.suffix)
            return (float) (number * unit.scale);

    return (float) number;
}
} // namespace

juce::String fixedDecimals (double value, int decimals)
{
    const auto scale = std::pow (10.0, decimals);
    const auto digits = (std::int64_t) (std::abs (value) * scale + 0.5);
    const auto divisor = (std::int64_t) scale;

    auto text = juce::String (value < 0.0 ? "-" : "") + juce::String (digits / divisor);

    if (decimals > 0)
        text << "." << juce::String (digits % divisor).paddedLeft ('0', decimals);

    return text;
}

juce::String percentText (float value, int)
{
    return juce::String ((int) (value * 100.0f)) + " %";
}

juce::String timeText (float value, int)
{
    if (value < 1.0f)
        return juce::String ((int) (value * 1000.0f)) + " ms";

    return fixedDecimals (value, 2) + " s";
}

juce::String cutoffText (float value, int)
{
    if (value < 1000.0f)
        return juce::String ((int) value) + " Hz";

    return fixedDecimals (value / 1000.0f, 2) + " kHz";
}

juce::String rateText (float value, int)
{
    return fixedDecimals (value, 2) + " Hz";
}

juce::String gainText (float value, int)
{
    return fixedDecimals (value, 1) + " dB";
}

float percentFromText (const juce::String& text)
{
    static constexpr Unit units[] { { "%", 0.01 } };
    return readWithUnits (text, units);
}

float timeFromText (const juce::String& text)
{
    static constexpr Unit units[] { { "ms", 0.001 }, { "s", 1.0 } };
    return readWithUnits (text, units);
}

float frequencyFromText (const juce::String& text)
{
    static constexpr Unit units[] { { "khz", 1000.0 }, { "hz", 1.0 } };
    return readWithUnits (text, units);
}

float gainFromText (const juce::String& text)
{
    static constexpr Unit units[] { { "db", 1.0 } };
    return readWithUnits (text, units);
}

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;

    for (const auto& row : table)
    {
        auto attributes = juce::AudioParameterFloatAttributes()
                              .withStringFromValueFunction (row.toText)
                              .withValueFromStringFunction (row.fromText);

        parameters.push_back (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { row.id, versionHint }, row.name, makeRange (row), row.defaultValue, attributes));
    }

    return { parameters.begin(), parameters.end() };
}

void fetchVoiceParams (juce::AudioProcessorValueTreeState& state, VoiceParams& voiceParams)
{
    for (const auto& row : table)
        if (row.voiceField != nullptr)
            voiceParams.*row.voiceField = state.getRawParameterValue (row.id);
}
} // namespace Params
