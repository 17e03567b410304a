// The factory preset table. Each preset sets only the parameters it names.
#include "plugin/Presets.h"

#include "plugin/Params.h"

namespace Presets
{
const std::vector<Preset>& getFactoryPresets()
{
    namespace ID = Params::ID;
    static const std::vector<Preset> presets {
        { "VA Start", { { ID::tilvar, 0.05f }, { ID::motion, 0.2f } } },
        { "FM Zone", { { ID::tilvar, 0.4f }, { ID::motion, 0.1f }, { ID::drive, 0.3f } } },
        { "Slow Traveler",
          { { ID::tilvar, 0.5f }, { ID::motion, 1.0f }, { ID::rate, 0.08f }, { ID::attack, 0.8f }, { ID::release, 2.0f } } },
        { "Organ End", { { ID::tilvar, 0.95f }, { ID::motion, 0.1f } } },
    };
    return presets;
}
} // namespace Presets
