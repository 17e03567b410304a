// The factory preset table. Each preset sets only the parameters it names.
#include "plugin/Presets.h"

namespace Presets
{
const std::vector<Preset>& getFactoryPresets()
{
    static const std::vector<Preset> presets {
        { "VA Start", { { "tilvar", 0.05f }, { "motion", 0.2f } } },
        { "FM Zone", { { "tilvar", 0.4f }, { "motion", 0.1f }, { "drive", 0.3f } } },
        { "Slow Traveler",
          { { "tilvar", 0.5f }, { "motion", 1.0f }, { "rate", 0.08f }, { "attack", 0.8f }, { "release", 2.0f } } },
        { "Organ End", { { "tilvar", 0.95f }, { "motion", 0.1f } } },
    };
    return presets;
}
} // namespace Presets
