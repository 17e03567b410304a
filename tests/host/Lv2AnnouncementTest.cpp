// What a listening LV2 host hears from the built bundle on the notify output:
// every parameter's value once it starts, after a state restore and after a
// preset, changed or not, and nothing while nothing happens.
#include "host/LilvHost.h"
#include "support/ExpectedParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace
{
using qeltest::LilvHost;
using qeltest::PropertyValue;

using Values = std::map<std::string, float>; // by parameter ID

const std::string pluginUri = QEL_LV2_URI;

std::string propertyOf (const std::string& id)
{
    return pluginUri + ":" + id;
}

Values defaults()
{
    Values values;
    for (const auto& parameter : qeltest::expectedParameters)
        values[parameter.id] = parameter.defaultValue;
    return values;
}

Values overlaid (Values values, const Values& changes)
{
    for (const auto& [id, value] : changes)
        values[id] = value;
    return values;
}

// Each parameter announced exactly once, at its expected value in its own
// unit; floats travel exactly, only the unit's conversion rounds.
void expectAnnounced (const std::vector<PropertyValue>& announced, const Values& expected, const std::string& when)
{
    std::map<std::string, int> times;
    for (const auto& [property, value] : announced)
    {
        ++times[property];
        const auto id = property.substr (std::min (property.size(), pluginUri.size() + 1));
        const auto it = expected.find (id);
        if (it == expected.end())
        {
            ADD_FAILURE() << when << ": announced " << property << ", not a parameter";
            continue;
        }
        EXPECT_NEAR (value, it->second, 1.0e-5f * std::max (1.0f, std::abs (it->second))) << when << ", " << id;
    }

    for (const auto& [id, value] : expected)
        EXPECT_EQ (times[propertyOf (id)], 1) << when << ": times " << id << " was announced";
}

std::unique_ptr<LilvHost> startedHost()
{
    return std::make_unique<LilvHost> (QEL_LV2_BUNDLE_PATH, pluginUri);
}

TEST (Lv2Announcement, EveryValueReachesTheHostAfterStartRestoreAndPreset)
{
    auto host = startedHost();
    expectAnnounced (host->run(), defaults(), "after start");
    EXPECT_TRUE (host->run().empty()) << "a second block repeats the announcements";

    // The other instance's state differs in three values only, so eight of
    // the eleven restored values equal the ones before.
    const Values set { { "cutoff", 1200.0f }, { "reso", 0.5f }, { "volume", -20.0f } };
    auto other = startedHost();
    other->run();
    std::vector<PropertyValue> messages;
    for (const auto& [id, value] : set)
        messages.push_back ({ propertyOf (id), value });
    EXPECT_TRUE (other->run (messages).empty()) << "the plug-in echoes values the host set";
    const auto state = other->save();

    host->restore (*state);
    const auto restored = overlaid (defaults(), set);
    expectAnnounced (host->run(), restored, "after a state restore");
    EXPECT_TRUE (host->run().empty()) << "a second block repeats the announcements";

    host->restore (*state);
    expectAnnounced (host->run(), restored, "after restoring the same state again");

    // "FM Zone" sets three values of its own and leaves the restored ones.
    host->applyPreset ("FM Zone");
    expectAnnounced (host->run(), overlaid (restored, { { "tilvar", 0.4f }, { "motion", 0.1f }, { "drive", 0.3f } }),
                     "after the preset FM Zone");
}
} // namespace
