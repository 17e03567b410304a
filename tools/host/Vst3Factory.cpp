// Lists a VST3 module's factory through the SDK's interfaces.
#include "tools/host/Vst3Factory.h"

#include "tools/host/Vst3Module.h"

// The SDK's headers are not clean under our warning flags.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow")
#include <pluginterfaces/base/ipluginbase.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <cstring>

namespace qel::host
{
namespace
{
#if defined(__x86_64__)
// Chosen at compile time as the bundle subfolder holding this machine's module; any other
// architecture stops the build.
constexpr const char* moduleArchitecture = "x86_64-linux";
#elif defined(__aarch64__)
constexpr const char* moduleArchitecture = "aarch64-linux";
#elif defined(__i386__)
constexpr const char* moduleArchitecture = "i386-linux";
#else
#error "Unknown VST3 module architecture"
#endif

// The SDK's fixed-size text fields are not terminated when they are full.
template <size_t size>
juce::String fromField (const Steinberg::char8 (&field)[size])
{
    // strnlen stops at the field's end. A full field without a terminator therefore yields all
    // `size` bytes and nothing past them.
    return juce::String::fromUTF8 (field, (int) strnlen (field, size));
}

// A field keeps its default (zero class ID, empty strings, zero flags) when its getClassInfo call
// fails or when the factory has no IPluginFactory2.
FactoryClass describeClass (Steinberg::IPluginFactory& factory, Steinberg::IPluginFactory2* factory2, int index)
{
    FactoryClass result;
    Steinberg::PClassInfo info;

    if (factory.getClassInfo (index, &info) == Steinberg::kResultOk)
    {
        // Copies the 16 raw ID bytes unchanged, in the order the module stores them.
        std::memcpy (result.classId.data(), info.cid, result.classId.size());
        result.category = fromField (info.category);
        result.name = fromField (info.name);
        result.cardinality = info.cardinality;
    }

    Steinberg::PClassInfo2 info2;

    if (factory2 != nullptr && factory2->getClassInfo2 (index, &info2) == Steinberg::kResultOk)
    {
        result.subCategories = fromField (info2.subCategories);
        result.version = fromField (info2.version);
        result.classFlags = info2.classFlags;
    }

    return result;
}

FactoryListing describeFactory (Steinberg::IPluginFactory& factory)
{
    FactoryListing listing;
    Steinberg::PFactoryInfo info;

    if (factory.getFactoryInfo (&info) == Steinberg::kResultOk)
    {
        listing.vendor = fromField (info.vendor);
        listing.url = fromField (info.url);
        listing.email = fromField (info.email);
        listing.flags = info.flags;
    }

    // A successful queryInterface adds a reference, which the release after the loop balances. Any
    // other result leaves factory2 null, so describeClass skips the second call.
    Steinberg::IPluginFactory2* factory2 = nullptr;

    if (factory.queryInterface (Steinberg::IPluginFactory2_iid, reinterpret_cast<void**> (&factory2)) != Steinberg::kResultOk)
        factory2 = nullptr;

    for (int index = 0; index < factory.countClasses(); ++index)
        listing.classes.push_back (describeClass (factory, factory2, index));

    if (factory2 != nullptr)
        factory2->release();

    return listing;
}
} // namespace

// For example, on x86_64 the bundle Foo.vst3 gives Foo.vst3/Contents/x86_64-linux/Foo.so.
juce::File vst3ModuleFile (const juce::File& bundle)
{
    return bundle.getChildFile ("Contents")
        .getChildFile (moduleArchitecture)
        .getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}

std::optional<FactoryListing> readVst3Factory (const juce::File& bundle, juce::String& error)
{
    const auto moduleFile = vst3ModuleFile (bundle);

    if (! moduleFile.existsAsFile())
    {
        error = "no VST3 module at " + moduleFile.getFullPathName();
        return std::nullopt;
    }

    // The module stays loaded until `loaded` goes out of scope when this function returns. Every
    // return path after this point unloads it again.
    Vst3Module loaded (moduleFile);

    // A non-empty error means either dlopen failed or ModuleEntry returned false; a module without
    // ModuleEntry passes this check.
    if (loaded.getError().isNotEmpty())
    {
        error = loaded.getError();
        return std::nullopt;
    }

    auto* factory = loaded.factory();

    if (factory == nullptr)
    {
        error = "no plug-in factory in " + moduleFile.getFullPathName();
        return std::nullopt;
    }

    auto listing = describeFactory (*factory);
    // The factory is released first, before loaded's destructor runs ModuleExit and dlclose,
    // because the factory's code lives in that module.
    factory->release();
    return listing;
}

juce::String toHex (const ClassId& classId)
{
    juce::StringArray bytes;

    // Each byte becomes two upper-case hex digits, for example 10 becomes "0A", and the pairs are
    // joined by spaces.
    for (const auto byte : classId)
        bytes.add (juce::String::toHexString ((int) byte).paddedLeft ('0', 2).toUpperCase());

    return bytes.joinIntoString (" ");
}

juce::String toText (const FactoryListing& listing)
{
    juce::String text;
    text << "Factory vendor: " << listing.vendor << "\n"
         << "Factory URL:    " << listing.url << "\n"
         << "Factory e-mail: " << listing.email << "\n"
         << "Classes (" << (int) listing.classes.size() << "):\n";

    // One line per class, giving its ID, category, name, subcategories and version.
    for (const auto& factoryClass : listing.classes)
        text << "  " << toHex (factoryClass.classId) << "  " << factoryClass.category.quoted() << "  "
             << factoryClass.name.quoted() << "  " << factoryClass.subCategories.quoted() << "  "
             << factoryClass.version << "\n";

    return text;
}
} // namespace qel::host
