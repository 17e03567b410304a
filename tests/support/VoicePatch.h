// The values a voice reads, held outside any processor for tests and
// benchmarks that drive voices directly: each starts at its default in the
// parameter table, so the default patch is said in one place.
#pragma once

#include "plugin/Params.h"
#include "plugin/voice/VoiceParams.h"

#include <stdexcept>
#include <string_view>

namespace qeltest
{
// The parameter table's default for `id`.
constexpr float tableDefault (std::string_view id)
{
    for (const auto& row : Params::table)
        if (id == row.id)
            return row.defaultValue;
    throw std::out_of_range ("no parameter with that ID");
}

struct VoicePatch
{
    VoicePatch() = default;
    VoicePatch (const VoicePatch&) = delete;
    VoicePatch& operator= (const VoicePatch&) = delete;

    std::atomic<float> tilvar { tableDefault (Params::ID::tilvar) }, motion { tableDefault (Params::ID::motion) },
        rate { tableDefault (Params::ID::rate) }, cutoff { tableDefault (Params::ID::cutoff) },
        reso { tableDefault (Params::ID::reso) }, attack { tableDefault (Params::ID::attack) },
        decay { tableDefault (Params::ID::decay) }, sustain { tableDefault (Params::ID::sustain) },
        release { tableDefault (Params::ID::release) };
    VoiceParams params { &tilvar, &motion, &rate, &cutoff, &reso, &attack, &decay, &sustain, &release };
};
} // namespace qeltest
