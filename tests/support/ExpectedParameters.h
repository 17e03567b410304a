// What a host and a user see of each parameter, written out by hand so that
// the tests check the plug-in's own table instead of reading it back.
#pragma once

#include <array>
#include <iterator>
#include <stdexcept>
#include <string_view>

namespace qeltest
{
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float minimum, maximum, skew;
    float defaultValue;
    const char* defaultText;
    float normalisedDefault; // ((default - minimum) / (maximum - minimum))^skew
    const char* caption;
};

inline constexpr ExpectedParameter expectedParameters[] {
    { "tilvar", "Tilvar (VA-FM-WT-ADD)", 0.0f, 1.0f, 1.0f, 0.2f, "20 %", 0.2f, "TILVAR" },
    { "motion", "Motion", 0.0f, 1.0f, 1.0f, 0.3f, "30 %", 0.3f, "MOTION" },
    { "rate", "Rate", 0.02f, 8.0f, 0.35f, 0.3f, "0.30 Hz", 0.3096f, "RATE" },
    { "cutoff", "Cutoff", 20.0f, 20000.0f, 0.28f, 9000.0f, "9.00 kHz", 0.7994f, "CUTOFF" },
    { "reso", "Resonance", 0.0f, 1.0f, 1.0f, 0.15f, "15 %", 0.15f, "RESO" },
    { "attack", "Attack", 0.001f, 5.0f, 0.3f, 0.03f, "30 ms", 0.2133f, "ATK" },
    { "decay", "Decay", 0.001f, 5.0f, 0.3f, 0.4f, "400 ms", 0.4684f, "DEC" },
    { "sustain", "Sustain", 0.0f, 1.0f, 1.0f, 0.8f, "80 %", 0.8f, "SUS" },
    { "release", "Release", 0.001f, 8.0f, 0.3f, 0.5f, "500 ms", 0.4350f, "REL" },
    { "drive", "Drive", 0.0f, 1.0f, 1.0f, 0.15f, "15 %", 0.15f, "DRIVE" },
    { "volume", "Volume", -60.0f, 6.0f, 2.5f, -9.0f, "-9.0 dB", 0.5249f, "VOLUME" },
};

inline constexpr int numParameters = (int) std::size (expectedParameters);

// The IDs alone, in table order.
inline constexpr auto parameterIds = []
{
    std::array<const char*, numParameters> ids {};
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = expectedParameters[i].id;
    return ids;
}();

// The row of `id`; every ID a test names is in the table.
inline const ExpectedParameter& expectedParameter (const char* id)
{
    for (const auto& parameter : expectedParameters)
        if (std::string_view (parameter.id) == id)
            return parameter;
    throw std::out_of_range (id);
}
} // namespace qeltest
