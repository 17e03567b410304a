// The bundle's own VST3 factory, read straight from the module: vendor, class
// names and the class IDs that hosts store in projects. Also what the host
// library says about bundles it cannot load.
#include "tools/common/CommandLine.h"
#include "tools/host/PluginSession.h"
#include "tools/host/Vst3Factory.h"

#include <gtest/gtest.h>

namespace
{
const juce::File bundle = qel::tools::defaultBundle();

TEST (Vst3Factory, NamesTheVendorAndGivesEveryClassTheProductsIdentity)
{
    juce::String error;
    const auto listing = qel::host::readVst3Factory (bundle, error);
    ASSERT_TRUE (listing.has_value()) << error;

    EXPECT_EQ (listing->vendor.toStdString(), "QEL Audio");
    EXPECT_EQ (listing->url.toStdString(), "");
    EXPECT_EQ (listing->email.toStdString(), "");
    EXPECT_EQ (listing->flags, 16) << "the factory's Unicode flag only";

    struct ExpectedClass
    {
        const char* category;
        const char* subCategories;
        const char* classId;
        juce::uint32 classFlags;
    };

    // The last two words of every ID are the manufacturer code "Qelv" and the
    // plug-in code "Tvx1"; hosts find the plug-in in saved projects by them.
    const std::vector<ExpectedClass> expected {
#if JUCE_MAJOR_VERSION >= 8
        { "Plugin Compatibility Class", "", "AB CD EF 01 C0 DE F0 0D 51 65 6C 76 54 76 78 31", 0 },
#endif
        // Flag 2: simple mode supported, which JUCE gives synthesisers.
        { "Audio Module Class", "Instrument|Synth", "AB CD EF 01 91 82 FA EB 51 65 6C 76 54 76 78 31", 2 },
        { "Component Controller Class", "Instrument|Synth", "AB CD EF 01 12 34 AB CD 51 65 6C 76 54 76 78 31", 2 },
    };

    ASSERT_EQ (listing->classes.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& actual = listing->classes[i];
        EXPECT_EQ (actual.category.toStdString(), expected[i].category) << "class " << i;
        EXPECT_EQ (qel::host::toHex (actual.classId).toStdString(), expected[i].classId) << expected[i].category;
        EXPECT_EQ (actual.name.toStdString(), "QEL TILVAR") << expected[i].category;
        EXPECT_EQ (actual.version.toStdString(), QEL_PROJECT_VERSION) << expected[i].category;
        EXPECT_EQ (actual.subCategories.toStdString(), expected[i].subCategories) << expected[i].category;
        EXPECT_EQ (actual.classFlags, expected[i].classFlags) << expected[i].category;
        EXPECT_EQ (actual.cardinality, 0x7FFFFFFF) << expected[i].category << ": many instances";
    }
}

TEST (Vst3Factory, UnloadableBundlesGiveAReasonInsteadOfAPlugin)
{
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getNonexistentChildFile ("qel_host_tests", {});
    const auto emptyBundle = scratch.getChildFile ("Empty.vst3");
    const auto brokenBundle = scratch.getChildFile ("Broken.vst3");
    ASSERT_TRUE (emptyBundle.createDirectory());
    ASSERT_TRUE (qel::host::vst3ModuleFile (brokenBundle).create());
    ASSERT_TRUE (qel::host::vst3ModuleFile (brokenBundle).replaceWithText ("not a shared object"));

    for (const auto& candidate : { scratch.getChildFile ("Missing.vst3"), emptyBundle, brokenBundle })
    {
        juce::String factoryError, loadError;
        EXPECT_FALSE (qel::host::readVst3Factory (candidate, factoryError).has_value()) << candidate.getFileName();
        EXPECT_TRUE (factoryError.isNotEmpty()) << candidate.getFileName();
        EXPECT_EQ (qel::host::PluginSession::open (candidate, loadError), nullptr) << candidate.getFileName();
        EXPECT_TRUE (loadError.isNotEmpty()) << candidate.getFileName();
    }

    scratch.deleteRecursively();
}
} // namespace
