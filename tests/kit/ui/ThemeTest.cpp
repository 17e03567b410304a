// The obsidian palette, the shared process-wide theme and the two font faces.
#include "support/UiTestSupport.h"

namespace
{
using qel::ui::Theme;

// Pairs a field's name and pointer-to-member with its expected 0xAARRGGBB value, so one loop
// checks every colour.
struct ColourField
{
    const char* name;
    juce::Colour Theme::*field;
    juce::uint32 argb;
};

// The same idea for the theme's float sizes.
struct SizeField
{
    const char* name;
    float Theme::*field;
    float value;
};

// The colours include ones no component reads, so a palette edit fails here even if nothing
// renders it.
const ColourField obsidianColours[] {
    { "background", &Theme::background, 0xff0c0c0e },     { "surface", &Theme::surface, 0xff141417 },
    { "surfaceRaised", &Theme::surfaceRaised, 0xff1a1a1e }, { "track", &Theme::track, 0xff26262b },
    { "outline", &Theme::outline, 0xff34343b },           { "accent", &Theme::accent, 0xffe8b24c },
    { "accentBright", &Theme::accentBright, 0xfff3d38a }, { "accentDeep", &Theme::accentDeep, 0xffc9922f },
    { "rust", &Theme::rust, 0xff8a2f1c },                 { "teal", &Theme::teal, 0xff37b9a8 },
    { "tealBright", &Theme::tealBright, 0xff7fe6d6 },     { "text", &Theme::text, 0xffeceae6 },
    { "textMuted", &Theme::textMuted, 0xffa6988a },       { "textDim", &Theme::textDim, 0xff6f6357 },
    { "danger", &Theme::danger, 0xffff5c4d },             { "success", &Theme::success, 0xff8fcb6e },
};

const SizeField obsidianSizes[] {
    { "cornerRadius", &Theme::cornerRadius, 12.0f }, { "knobThickness", &Theme::knobThickness, 0.16f },
    { "spacing", &Theme::spacing, 6.0f },            { "titleSize", &Theme::titleSize, 22.0f },
    { "headingSize", &Theme::headingSize, 15.0f },   { "labelSize", &Theme::labelSize, 12.0f },
    { "bodySize", &Theme::bodySize, 11.0f },         { "smallSize", &Theme::smallSize, 10.0f },
};

// The which text tells failure messages whether the check came from obsidianTheme() or
// mutableTheme().
void expectObsidian (const Theme& theme, const char* which)
{
    for (const auto& c : obsidianColours)
        EXPECT_EQ (theme.*c.field, juce::Colour (c.argb)) << which << "." << c.name;
    for (const auto& s : obsidianSizes)
        EXPECT_FLOAT_EQ (theme.*s.field, s.value) << which << "." << s.name;
}

TEST (ThemeTest, ObsidianHoldsEveryPaletteValueIncludingUnreadOnes)
{
    expectObsidian (qel::ui::obsidianTheme(), "obsidianTheme()");
    // This passes only while no other test has left changes in the shared theme.
    expectObsidian (qel::ui::mutableTheme(), "mutableTheme()");
}

TEST (ThemeTest, MutableThemeIsOneSharedRecordThatLeavesObsidianAlone)
{
    // Held for the whole test because the test writes to the process-wide theme.
    qeltest::ThemeGuard guard;
    auto& first = qel::ui::mutableTheme();
    auto& second = qel::ui::mutableTheme();
    // Both calls return the same object, not copies.
    EXPECT_EQ (&first, &second);

    first.accent = juce::Colour (0xff123456);
    first.labelSize = 30.0f;
    EXPECT_EQ (second.accent, juce::Colour (0xff123456));
    EXPECT_FLOAT_EQ (second.labelSize, 30.0f);

    // Writes through mutableTheme() do not reach obsidianTheme(), so the two are separate records.
    expectObsidian (qel::ui::obsidianTheme(), "obsidianTheme() after a write");
}

TEST (ThemeTest, FontsUseTheDefaultFacesAtTheGivenHeightAndWeight)
{
    struct Case
    {
        const char* call;
        juce::Font font;
        juce::String face;
        float height;
        bool bold;
    };
    // The const references bind to the returned strings and extend their lifetime to the end of
    // the test.
    const auto& mono = juce::Font::getDefaultMonospacedFontName();
    const auto& sans = juce::Font::getDefaultSansSerifFontName();
    // The first two rows omit the weight argument and expect bold, so monoFont defaults to bold.
    // sansFont is always called with the weight given.
    const Case cases[] {
        { "monoFont (12)", qel::ui::monoFont (12.0f), mono, 12.0f, true },
        { "monoFont (10)", qel::ui::monoFont (10.0f), mono, 10.0f, true },
        { "monoFont (11, false)", qel::ui::monoFont (11.0f, false), mono, 11.0f, false },
        { "sansFont (22, true)", qel::ui::sansFont (22.0f, true), sans, 22.0f, true },
        { "sansFont (11, false)", qel::ui::sansFont (11.0f, false), sans, 11.0f, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.font.getTypefaceName(), c.face) << c.call;
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height) << c.call;
        EXPECT_EQ (c.font.isBold(), c.bold) << c.call;
        // No font is italic, whatever the weight.
        EXPECT_FALSE (c.font.isItalic()) << c.call;
    }
}
} // namespace
