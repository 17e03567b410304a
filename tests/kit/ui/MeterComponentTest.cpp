// The level meter's geometry, its ballistics on each polling tick, the
// colour its bar is painted in and which ticks repaint it.
#include "kit/ui/MeterComponent.h"
#include "support/UiTestSupport.h"

namespace
{
using qel::ui::MeterComponent;

// Each case gives a component size, a bar level and the three rectangles expected from
// meterGeometry. The caption is a 15-pixel strip along the bottom. The track is inset 2 pixels on
// the left, top and right and ends 2 pixels above the caption. The bar is the track's lower part,
// scaled by the level.
TEST (MeterComponentTest, GeometryPutsTheCaptionBelowAndTheBarOnTheTrackBottom)
{
    struct Case
    {
        int width, height;
        float level;
        juce::Rectangle<float> caption, track, bar;
    };
    // The 44-high cases put the caption at 44 - 15 = 29, and the track from 2 down to 27, so 25
    // high. At level 0.5 the bar is 12.5 high, with its top at 27 - 12.5 = 14.5. At height 20 the
    // track keeps 20 - 15 - 2 - 2 = 1 pixel. At height 10 the caption takes everything and the
    // track has no height. At width 3 the track width is 0, not negative.
    const Case cases[] {
        { 52, 44, 1.0f, { 0, 29, 52, 15 }, { 2, 2, 48, 25 }, { 2, 2, 48, 25 } },
        { 52, 44, 0.5f, { 0, 29, 52, 15 }, { 2, 2, 48, 25 }, { 2, 14.5f, 48, 12.5f } },
        { 52, 44, 0.0f, { 0, 29, 52, 15 }, { 2, 2, 48, 25 }, { 2, 27, 48, 0 } },
        { 52, 10, 1.0f, { 0, 0, 52, 10 }, { 2, 2, 48, 0 }, { 2, 2, 48, 0 } },
        { 52, 20, 1.0f, { 0, 5, 52, 15 }, { 2, 2, 48, 1 }, { 2, 2, 48, 1 } },
        { 3, 44, 1.0f, { 0, 29, 3, 15 }, { 2, 2, 0, 25 }, { 2, 2, 0, 25 } },
    };

    for (const auto& c : cases)
    {
        const auto meter = qel::ui::meterGeometry (c.width, c.height, c.level);
        // Labels every expectation with the case's size and level, so a failure names its row.
        const auto where = ::testing::Message() << c.width << "x" << c.height << " at level " << c.level;
        EXPECT_EQ (meter.caption, c.caption) << where;
        EXPECT_EQ (meter.track, c.track) << where;
        EXPECT_EQ (meter.bar, c.bar) << where;
    }
}

// The expected levels for modes 1, 0 and 7 fit 1 + 20·log10(reading)/60, clamped to 0..1. For
// example, 0.5 gives 1 - 6.0206/60 ≈ 0.899657, and 0.001 or less gives 0. Mode 2 fits reading/18
// clamped, so 9 gives 0.5 and 36 gives 1. Full scale paints danger in modes 0 and 1 but accentDeep
// in mode 2. An empty bar leaves the track colour.
TEST (MeterComponentTest, OneTickJumpsToTheModesTargetAndPaintsItsColour)
{
    const auto& theme = qel::ui::mutableTheme();
    struct Case
    {
        int mode;
        float value;
        float level;
        juce::Colour bar;
    };
    const Case cases[] {
        { 1, 1.0f, 1.0f, theme.danger },
        { 1, 0.5f, 0.899657f, theme.accent },
        { 1, 0.001f, 0.0f, theme.track },
        { 1, 0.0001f, 0.0f, theme.track },
        { 1, 0.0f, 0.0f, theme.track },
        { 1, -0.5f, 0.0f, theme.track },
        { 1, 4.0f, 1.0f, theme.danger },
        { 0, 0.5f, 0.899657f, theme.teal },
        { 0, 1.0f, 1.0f, theme.danger },
        { 2, 9.0f, 0.5f, theme.accentDeep },
        { 2, 18.0f, 1.0f, theme.accentDeep },
        { 2, 36.0f, 1.0f, theme.accentDeep },
        { 2, -3.0f, 0.0f, theme.track },
        { 7, 0.5f, 0.899657f, theme.accent },
    };

    for (const auto& c : cases)
    {
        // Declared before the meter, so the value the meter reads outlives it.
        std::atomic<float> value { c.value };
        MeterComponent meter (value, c.mode, "OUT");
        // Without a size the geometry has no track, so the probed pixel would not show the bar.
        meter.setSize (52, 44);
        meter.tick();

        const auto where = ::testing::Message() << "mode " << c.mode << " reading " << c.value;
        EXPECT_NEAR (meter.getLevel(), c.level, 1e-5f) << where;
        // Just above the track's bottom edge at y 27: bar whenever it shows at all.
        EXPECT_EQ (qeltest::renderOf (meter).getPixelAt (26, 25), c.bar) << where;
    }
}

// Falling, the level moves a fifth of the way to its target each tick: 1 → 0.8 → 0.64 → 0.512.
TEST (MeterComponentTest, FallsByAFifthOfTheGapPerTickAndShrinksTheBar)
{
    std::atomic<float> peak { 1.0f };
    MeterComponent meter (peak, 1, "OUT");
    meter.setSize (52, 44);
    // The first tick jumps straight to full scale, as the previous test shows for every mode.
    meter.tick();
    ASSERT_FLOAT_EQ (meter.getLevel(), 1.0f);

    peak = 0.0f;
    const float expected[] { 0.8f, 0.64f, 0.512f };
    for (auto level : expected)
    {
        meter.tick();
        EXPECT_NEAR (meter.getLevel(), level, 1e-6f);
    }

    // 0.512 of the 25-pixel track: the bar's top is at 27 - 12.8 = 14.2.
    const auto image = qeltest::renderOf (meter);
    // Row 13 lies above the bar's top at 14.2, so it shows the track. Row 15 lies inside the bar.
    EXPECT_EQ (image.getPixelAt (26, 13), qel::ui::mutableTheme().track);
    EXPECT_EQ (image.getPixelAt (26, 15), qel::ui::mutableTheme().accent);
}

TEST (MeterComponentTest, RepaintsOnlyOnTicksThatMoveTheBar)
{
    std::atomic<float> peak { 0.0f };
    // The meter sits in a parent window, so the recorded repaint areas are in the window's
    // coordinates.
    juce::Component window;
    MeterComponent meter (peak, 1, "OUT");
    window.setSize (100, 100);
    window.addAndMakeVisible (meter);
    // The offset bounds make the expected repaint area, the meter's bounds, different from the
    // meter's local rectangle.
    meter.setBounds (10, 20, 52, 44);
    window.setVisible (true);
    auto& repaints = qeltest::recordRepaints (window);

    struct Step
    {
        const char* what;
        float outputPeak;
        bool repaints;
    };
    // Each step runs on the state the previous one left, so their order is part of the test.
    const Step steps[] {
        { "silence from the start", 0.0f, false },
        { "a signal arrives", 0.5f, true },
        { "the same signal", 0.5f, false },
        { "a louder one", 1.0f, true },
        { "silence: the bar falls", 0.0f, true },
    };
    for (const auto& step : steps)
    {
        // Cleared before each tick, so each check sees only that tick's repaints.
        repaints.clear();
        peak = step.outputPeak;
        meter.tick();

        if (step.repaints)
            EXPECT_EQ (repaints.areas.getBounds(), meter.getBounds()) << step.what;
        else
            EXPECT_TRUE (repaints.nothingRepainted()) << step.what << ": " << repaints.areas.getBounds().toString();
    }

    // Silence lets the bar fall until the level stops changing; from there on
    // a silent meter repaints nothing.
    constexpr int ticksToRest = 1000; // about 460 from full scale in floats
    int ticks = 0;
    do
    {
        // The post-increment allows at most ticksToRest ticks before the test fails.
        ASSERT_LT (ticks++, ticksToRest) << "still falling at level " << meter.getLevel();
        repaints.clear();
        meter.tick();
    } while (! repaints.nothingRepainted());

    // One more tick confirms the level has stopped changing rather than paused for a single tick.
    meter.tick();
    EXPECT_TRUE (repaints.nothingRepainted()) << "moved again at level " << meter.getLevel();
}

// Matches the geometry row for a 52 by 10 meter, in which the caption fills the whole height.
TEST (MeterComponentTest, TenPixelsHighShowsOnlyTheCaption)
{
    std::atomic<float> peak { 1.0f };
    MeterComponent meter (peak, 1, "OUT");
    meter.setSize (52, 10);
    meter.tick();

    // Track and bar have no height, so nothing of the danger colour shows.
    const auto image = qeltest::renderOf (meter);
    // Every pixel is scanned because the bar at level 1 would be painted in the danger colour
    // anywhere it had area.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_NE (image.getPixelAt (x, y), qel::ui::mutableTheme().danger) << x << "," << y;
}
} // namespace
