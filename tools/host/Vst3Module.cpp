/*
 * Opens a VST3 shared object with dlopen, calls its ModuleEntry if it has one, and hands out its
 * factory through GetPluginFactory. The destructor calls ModuleExit only when ModuleEntry
 * succeeded, then closes the handle, so any factory taken from it must be released before the
 * Vst3Module is destroyed.
 */
#include "tools/host/Vst3Module.h"

#include <dlfcn.h>

namespace qel::host
{
namespace
{
using ModuleEntryFunction = bool (*) (void*);
using ModuleExitFunction = bool (*)();
using GetFactoryFunction = Steinberg::IPluginFactory* (*)();
} // namespace

Vst3Module::Vst3Module (const juce::File& moduleFile)
    : handle (dlopen (moduleFile.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL))
{
    if (handle == nullptr)
    {
        error = dlerror();
        return;
    }

    // A module without ModuleEntry is not an error: entered stays false, so ModuleExit is never
    // called for it.
    if (auto entry = reinterpret_cast<ModuleEntryFunction> (dlsym (handle, "ModuleEntry")))
    {
        entered = entry (handle);

        if (! entered)
            error = "ModuleEntry failed in " + moduleFile.getFullPathName();
    }
}

Vst3Module::~Vst3Module()
{
    if (entered)
        if (auto exit = reinterpret_cast<ModuleExitFunction> (dlsym (handle, "ModuleExit")))
            exit();

    if (handle != nullptr)
        dlclose (handle);
}

Steinberg::IPluginFactory* Vst3Module::factory() const
{
    auto getFactory = handle != nullptr ? reinterpret_cast<GetFactoryFunction> (dlsym (handle, "GetPluginFactory")) : nullptr;
    return getFactory != nullptr ? getFactory() : nullptr;
}
} // namespace qel::host
