// A VST3 module's shared object opened with dlopen and entered as Linux hosts
// must, so that nothing of JUCE's hosting stands between a tool and the SDK's
// interfaces.
#pragma once

#include <juce_core/juce_core.h>

namespace Steinberg
{
class IPluginFactory;
}

namespace qel::host
{
class Vst3Module
{
public:
    explicit Vst3Module (const juce::File& moduleFile);
    ~Vst3Module();

    // Empty once the module is open and entered.
    const juce::String& getError() const noexcept { return error; }

    // The module's factory, which the caller releases; null when it has none.
    Steinberg::IPluginFactory* factory() const;

private:
    void* handle = nullptr;
    juce::String error;
    bool entered = false;

    JUCE_DECLARE_NON_COPYABLE (Vst3Module)
};
} // namespace qel::host
