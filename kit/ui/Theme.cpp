// The obsidian palette, the process-wide theme and the font factories.
#include "kit/ui/Theme.h"

namespace qel::ui
{
// Each call builds a fresh Theme. Every colour is ARGB with an alpha of 0xff, so all are opaque.
Theme obsidianTheme()
{
    Theme theme;
    theme.background = juce::Colour (0xff0c0c0e);
    theme.surface = juce::Colour (0xff141417);
    theme.surfaceRaised = juce::Colour (0xff1a1a1e);
    theme.track = juce::Colour (0xff26262b);
    theme.outline = juce::Colour (0xff34343b);
    theme.accent = juce::Colour (0xffe8b24c);
    theme.accentBright = juce::Colour (0xfff3d38a);
    theme.accentDeep = juce::Colour (0xffc9922f);
    theme.rust = juce::Colour (0xff8a2f1c);
    theme.teal = juce::Colour (0xff37b9a8);
    theme.tealBright = juce::Colour (0xff7fe6d6);
    theme.text = juce::Colour (0xffeceae6);
    theme.textMuted = juce::Colour (0xffa6988a);
    theme.textDim = juce::Colour (0xff6f6357);
    theme.danger = juce::Colour (0xffff5c4d);
    theme.success = juce::Colour (0xff8fcb6e);

    // The sizes from titleSize to smallSize are the heights handed to monoFont and sansFont.
    theme.cornerRadius = 12.0f;
    theme.knobThickness = 0.16f;
    theme.spacing = 6.0f;
    theme.titleSize = 22.0f;
    theme.headingSize = 15.0f;
    theme.labelSize = 12.0f;
    theme.bodySize = 11.0f;
    theme.smallSize = 10.0f;
    return theme;
}

Theme& mutableTheme()
{
    // This is built from the obsidian palette on the first call and shared after that. Code that
    // reads it on each use sees any change at once, as drawRotarySlider and styleCaption do.
    // Colours copied earlier do not change.
    static Theme theme = obsidianTheme();
    return theme;
}

juce::Font monoFont (float size, bool bold)
{
    // The style name picks the face from the default monospaced family. Both branches build the
    // same name, style and height, through FontOptions in JUCE 8 and later and through the older
    // constructor before that.
    const auto style = bold ? "Bold" : "Regular";
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions {}
                           .withName (juce::Font::getDefaultMonospacedFontName())
                           .withHeight (size)
                           .withStyle (style));
#else
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), style, size);
#endif
}

juce::Font sansFont (float size, bool bold)
{
    // No name is given, so JUCE's default sans-serif face is used at this height.
    const auto flags = bold ? juce::Font::bold : juce::Font::plain;
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (size, flags));
#else
    return juce::Font (size, flags);
#endif
}
} // namespace qel::ui
