// A bare LV2 host on lilv, as small hosts are built: it loads one bundle,
// instantiates its plug-in with the features JUCE's wrapper asks for, runs
// blocks with patch:Set messages on the control input, and reads what the
// plug-in writes on its notify output. It knows nothing of JUCE, so what it
// sees is what any listening host sees.
#pragma once

#include <lilv/lilv.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qeltest
{
// One property's value, in its own unit, as a patch:Set message carries it.
struct PropertyValue
{
    std::string property; // the full URI
    float value = 0.0f;
};

struct StateDeleter
{
    void operator() (LilvState* state) const { lilv_state_free (state); }
};
using SavedState = std::unique_ptr<LilvState, StateDeleter>;

class LilvHost
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr uint32_t blockSize = 64;

    // Loads the bundle at `bundlePath` and instantiates the plug-in `uri`;
    // throws std::runtime_error when either fails.
    LilvHost (const std::string& bundlePath, const std::string& uri);
    ~LilvHost();

    LilvHost (const LilvHost&) = delete;
    LilvHost& operator= (const LilvHost&) = delete;

    // Runs one block, with `toSet` sent as patch:Set messages at its start;
    // returns the patch:Set messages of the notify output, in order.
    std::vector<PropertyValue> run (const std::vector<PropertyValue>& toSet = {});

    // The plug-in's state through the LV2 state interface.
    SavedState save();
    void restore (const LilvState& state);

    // Restores the preset of the bundle labelled `label`, as a host's preset
    // menu does; throws std::runtime_error when there is none.
    void applyPreset (const std::string& label);

private:
    struct UridMap;
    struct Ports;

    std::unique_ptr<UridMap> urids;
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    std::unique_ptr<Ports> ports;
};
} // namespace qeltest
