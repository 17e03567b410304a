// The editor window: layout at its fixed size and when squeezed, header
// painting and what gets repainted, the preset selector, and the controls and
// keyboard acting on the processor.
#include "plugin/Presets.h"
#include "EditorFixture.h"

#include <algorithm>
#include <thread>

namespace
{
using qeltest::EditorTest;
using qeltest::pressAt;
using Rect = juce::Rectangle<int>;

// Comparing the first knob's look-and-feel object with the editor's shows that the editor's own
// one, the QelLookAndFeel checked next, reaches the controls.
TEST_F (EditorTest, OpensAt720By400WithoutAResizer)
{
    ASSERT_NO_FATAL_FAILURE (open());
    EXPECT_EQ (editor->getWidth(), 720);
    EXPECT_EQ (editor->getHeight(), 400);
    EXPECT_FALSE (editor->isResizable());
    EXPECT_EQ (&editor->getLookAndFeel(), &knobs[0]->getLookAndFeel());
    EXPECT_NE (dynamic_cast<qel::ui::QelLookAndFeel*> (&editor->getLookAndFeel()), nullptr);
    EXPECT_EQ (keyboard->getKeyWidth(), 20.0f);
    EXPECT_EQ (keyboard->getLowestVisibleKey(), 36);
    EXPECT_EQ (keyboard->getOrientation(), juce::KeyboardComponentBase::horizontalKeyboard);
}

TEST_F (EditorTest, LaysOutHeaderGridAndKeyboardAt720By400)
{
    ASSERT_NO_FATAL_FAILURE (open());
    // The keyboard spans the 720-pixel width less an 18-pixel margin on each side: 18 + 684 = 702
    // = 720 − 18.
    EXPECT_EQ (presets->getBounds(), Rect (546, 32, 152, 28));
    EXPECT_EQ (meter->getBounds(), Rect (486, 24, 52, 44));
    EXPECT_EQ (keyboard->getBounds(), Rect (18, 314, 684, 62));

    // Seven cells a row from (18, 80), in table order.
    for (int i = 0; i < numControls; ++i)
    {
        // Captions come from the same table that fixes the cell order, so reordering that table
        // moves both the text and the cell.
        const auto* caption = qeltest::expectedParameters[i].caption;
        EXPECT_EQ (knobs[i]->label.getText(), caption) << "control " << i;
        // Cell i sits in column i % 7 and row i / 7; control 9, for example, lands at x = 18 +
        // 2·86 = 190, y = 80 + 90 = 170.
        EXPECT_EQ (knobs[i]->getBounds(), Rect (18 + (i % 7) * 86, 80 + (i / 7) * 90, 86, 90)) << caption;
    }
}

TEST_F (EditorTest, SmallSizesShrinkTheHeaderAndKeyboardAndStackTheGrid)
{
    struct Case
    {
        int width, height;
        Rect presets, meter, keyboard;
        juce::Point<int> second, last; // top-left corners of controls 1 and 10
    };
    // The corners can be traced by hand. At 280 wide the working width 280 − 2·18 = 244 holds two
    // 86-pixel columns, so control 1 sits at 18 + 86 = 104 and control 10, in row 5, at y = 80 +
    // 5·90 = 530. At 200 wide, 164 holds one column and control 10 falls to y = 80 + 10·90 = 980.
    // At 36 high, control 10 is row 1, column 3: x = 18 + 3·86 = 276, y = 18 + 90 = 108.
    const Case cases[] {
        // Narrower than 286: no room right of the header texts.
        { 280, 400, { 266, 32, 0, 28 }, { 266, 24, 0, 44 }, { 18, 314, 244, 62 }, { 104, 80 }, { 18, 530 } },
        // Working width below 172: one column.
        { 200, 400, { 186, 32, 0, 28 }, { 186, 24, 0, 44 }, { 18, 314, 164, 62 }, { 18, 170 }, { 18, 980 } },
        // 36 high: no header, no body; the grid starts at the margin.
        { 720, 36, { 546, 32, 152, 0 }, { 486, 24, 52, 0 }, { 18, 24, 684, 0 }, { 104, 18 }, { 276, 108 } },
        // A header squeezed to 30 and no body below it.
        { 720, 66, { 546, 32, 152, 2 }, { 486, 24, 52, 18 }, { 18, 54, 684, 0 }, { 104, 48 }, { 276, 138 } },
    };

    ASSERT_NO_FATAL_FAILURE (open());
    for (const auto& c : cases)
    {
        // JUCE calls resized inside setSize, so the new bounds can be read at once without pumping
        // messages.
        editor->setSize (c.width, c.height);
        // One label per size, reused so a failure names the case it came from.
        const auto where = ::testing::Message() << c.width << "x" << c.height;
        EXPECT_EQ (presets->getBounds(), c.presets) << where;
        EXPECT_EQ (meter->getBounds(), c.meter) << where;
        EXPECT_EQ (keyboard->getBounds(), c.keyboard) << where;
        EXPECT_EQ (knobs[1]->getBounds(), Rect (c.second.x, c.second.y, 86, 90)) << where;
        EXPECT_EQ (knobs[10]->getBounds(), Rect (c.last.x, c.last.y, 86, 90)) << where;
    }
}

// How strongly a pixel shows a colour over the background: the share of the
// way from background to colour, and how far the pixel strays from that line.
struct Coverage
{
    float share = 0.0f;
    float stray = 0.0f;
};

Coverage coverageOf (juce::Colour pixel, juce::Colour colour, juce::Colour background)
{
    const float p[] { (float) pixel.getRed(), (float) pixel.getGreen(), (float) pixel.getBlue() };
    const float c[] { (float) colour.getRed(), (float) colour.getGreen(), (float) colour.getBlue() };
    const float b[] { (float) background.getRed(), (float) background.getGreen(), (float) background.getBlue() };

    float along = 0.0f, length = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        along += (p[i] - b[i]) * (c[i] - b[i]);
        length += (c[i] - b[i]) * (c[i] - b[i]);
    }
    Coverage coverage;
    coverage.share = along / length;
    for (int i = 0; i < 3; ++i)
        coverage.stray = juce::jmax (coverage.stray, std::abs (p[i] - (b[i] + coverage.share * (c[i] - b[i]))));
    return coverage;
}

TEST_F (EditorTest, PaintsTheHeaderTextsInTheirThemeColoursOverTheGlow)
{
    ASSERT_NO_FATAL_FAILURE (open());
    const auto& theme = qel::ui::mutableTheme();
    const auto image = qeltest::renderOf (*editor);

    struct Case
    {
        const char* text;
        Rect area;
        juce::Colour colour;
    };
    const Case cases[] {
        { "QEL", { 20, 16, 60, 14 }, theme.accent },
        { "TILVAR", { 20, 28, 380, 30 }, theme.text },
        { "Engine tilvarer (VA-FM-WT-Additive)", { 20, 58, 380, 16 }, theme.textDim },
    };
    for (const auto& c : cases)
    {
        // The most strongly inked pixel of the text's box must be of its colour.
        Coverage strongest;
        for (int y = c.area.getY(); y < c.area.getBottom(); ++y)
            for (int x = c.area.getX(); x < c.area.getRight(); ++x)
                if (const auto coverage = coverageOf (image.getPixelAt (x, y), c.colour, theme.background);
                    coverage.share > strongest.share)
                    strongest = coverage;

        // A share above 0.6 lets antialiasing weaken even the strongest pixel. A stray under 8 per
        // channel rejects a pixel of another hue that merely lies as far from the background.
        EXPECT_GT (strongest.share, 0.6f) << c.text;
        EXPECT_LT (strongest.stray, 8.0f) << c.text;
    }

    // Outside the glow's 270-pixel radius around (360, 110) the fill is plain.
    EXPECT_EQ (image.getPixelAt (710, 300), theme.background);
    EXPECT_EQ (image.getPixelAt (2, 2), theme.background);
    // (360, 290) is 180 pixels below the glow's centre, inside its radius. It must carry a faint
    // teal tint that stays close to the background-to-teal line.
    const auto glow = coverageOf (image.getPixelAt (360, 290), theme.teal, theme.background);
    EXPECT_GT (glow.share, 0.005f);
    EXPECT_LT (glow.stray, 2.0f);
}

TEST_F (EditorTest, ShowsItsBackdropAsIfPaintedAfreshAtEachSizeAndScale)
{
    ASSERT_NO_FATAL_FAILURE (open());

    struct Case
    {
        int width, height;
        float scale;
    };
    // In turn on one editor; the second has as many pixels as the first, with the glow elsewhere.
    const Case cases[] { { 720, 400, 1.0f }, { 360, 200, 2.0f }, { 360, 200, 1.0f }, { 720, 400, 1.5f } };
    // The cases run in turn on one editor, so a backdrop kept from an earlier size or scale would
    // show up here as differing pixels.
    for (const auto& c : cases)
    {
        editor->setSize (c.width, c.height);
        const auto shown = qeltest::renderOf (*editor, c.scale);

        // The expected image starts cleared and gets the same scale transform, so it is a fresh
        // paint at exactly the current size and scale.
        juce::Image expected (juce::Image::ARGB, shown.getWidth(), shown.getHeight(), true);
        {
            juce::Graphics g (expected);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            // paintBackdrop takes only the width, so the backdrop depends on width and on the
            // scale applied through the transform.
            TilvarEditor::paintBackdrop (g, c.width);
        }

        // Wherever no child covers the backdrop.
        int compared = 0, differing = 0;
        // Each pixel's centre is mapped back to logical coordinates; at scale 2, pixel (100, 40)
        // becomes (50.25, 20.25). Pixels whose centre falls inside any child's bounds are skipped.
        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
                if (const juce::Point<float> logical { ((float) x + 0.5f) / c.scale, ((float) y + 0.5f) / c.scale };
                    std::none_of (editor->getChildren().begin(), editor->getChildren().end(),
                                  [&] (auto* child) { return child->getBounds().toFloat().contains (logical); }))
                {
                    ++compared;
                    // Colours must match exactly, with no tolerance, so resampling a cached image
                    // would fail the test.
                    differing += shown.getPixelAt (x, y) == expected.getPixelAt (x, y) ? 0 : 1;
                }

        const auto where = ::testing::Message() << c.width << " x " << c.height << " at scale " << c.scale;
        // Requiring at least a quarter of all pixels to be compared keeps the check from passing
        // on an editor whose children cover almost everything.
        EXPECT_GT (compared, shown.getWidth() * shown.getHeight() / 4) << where;
        EXPECT_EQ (differing, 0) << where;
    }
}

TEST_F (EditorTest, IdleTicksRepaintNothingAndAChangeOnlyWhatShowsIt)
{
    ASSERT_NO_FATAL_FAILURE (open());
    editor->setVisible (true);
    qeltest::pumpMessages();
    // The recorder is held by reference, so clear() below resets what later checks see.
    auto& repaints = qeltest::recordRepaints (*editor);
    const Rect headerTexts { 20, 16, 380, 58 };

    // Two seconds' worth of the editor's and the meter's timers, nothing changing.
    for (int i = 0; i < 30; ++i)
    {
        tilvarEditor->tick();
        meter->tick();
        // With two meter ticks per editor tick, 30 rounds over two seconds means 15 editor ticks
        // and 30 meter ticks a second.
        meter->tick();
    }
    qeltest::pumpMessages();
    EXPECT_TRUE (repaints.nothingRepainted()) << repaints.areas.getBounds().toString();

    // The host moves one parameter: its knob repaints, nothing else.
    qeltest::setValue (processor, "cutoff", 1200.0f);
    qeltest::pumpMessages();
    EXPECT_FALSE (repaints.wholeComponent);
    EXPECT_FALSE (repaints.areas.isEmpty());
    // Knob 3 drives "cutoff". Every recorded area must fall inside that knob's bounds.
    EXPECT_TRUE (knobs[3]->getBounds().contains (repaints.areas.getBounds())) << repaints.areas.getBounds().toString();

    // Sound reaches the meter: the meter repaints.
    repaints.clear();
    processor.levels.outputPeak = 0.5f;
    // This is checked straight after the tick with no message pump, so the meter must ask for its
    // repaint within tick itself.
    meter->tick();
    EXPECT_EQ (repaints.areas.getBounds(), meter->getBounds());

    // The host switches programs: selector and knobs follow, the header stays.
    repaints.clear();
    processor.setCurrentProgram (1);
    // The selector learns of the program change only through the editor's tick.
    tilvarEditor->tick();
    qeltest::pumpMessages();
    EXPECT_FALSE (repaints.wholeComponent);
    EXPECT_TRUE (repaints.areas.intersects (presets->getBounds()));
    // The header texts' box must stay untouched even though the selector beside it repaints.
    EXPECT_FALSE (repaints.areas.intersects (headerTexts)) << repaints.areas.getBounds().toString();
}

TEST_F (EditorTest, PresetSelectorListsTheFactoryPresetsInTableOrder)
{
    ASSERT_NO_FATAL_FAILURE (open());
    const char* const names[] { "VA Start", "FM Zone", "Slow Traveler", "Organ End" };
    ASSERT_EQ (presets->getNumItems(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (presets->getItemText (i), names[i]);
        EXPECT_EQ (presets->getItemId (i), i + 1) << names[i];
    }
    // JUCE ComboBox IDs must be non-zero, so each preset's ID is its index plus one, and ID 1
    // marks program 0.
    EXPECT_EQ (presets->getSelectedId(), 1);
}

TEST_F (EditorTest, ChoosingAPresetLoadsThatProgram)
{
    ASSERT_NO_FATAL_FAILURE (open());
    // ID 3 is index 2: "Slow Traveler".
    presets->setSelectedId (3, juce::sendNotificationSync);

    EXPECT_EQ (processor.getCurrentProgram(), 2);
    // Every value the preset stores must be applied exactly.
    for (const auto& [id, value] : Presets::getFactoryPresets()[2].values)
        EXPECT_FLOAT_EQ (qeltest::valueOf (processor, id.toRawUTF8()), value) << id;
}

TEST_F (EditorTest, OpeningShowsTheCurrentProgramWithoutApplyingIt)
{
    processor.setCurrentProgram (2);
    qeltest::setValue (processor, "tilvar", 0.9f);

    ASSERT_NO_FATAL_FAILURE (open());
    qeltest::pumpMessages();

    // Marked, since "tilvar" moved after the program set it.
    EXPECT_EQ (presets->getText(), "Slow Traveler *");
    // Opening must not reapply program 2, which would have reset "tilvar".
    EXPECT_FLOAT_EQ (qeltest::valueOf (processor, "tilvar"), 0.9f);
}

TEST_F (EditorTest, HostProgramChangeReachesTheSelectorOnTheNextTickWithoutReapplying)
{
    ASSERT_NO_FATAL_FAILURE (open());
    processor.setCurrentProgram (3);
    qeltest::setValue (processor, "tilvar", 0.33f);
    // setCurrentProgram alone leaves the selector showing ID 1.
    ASSERT_EQ (presets->getSelectedId(), 1);

    tilvarEditor->tick();
    qeltest::pumpMessages();

    // The mark appears because "tilvar" was set after program 3.
    EXPECT_EQ (presets->getText(), "Organ End *");
    EXPECT_EQ (processor.getCurrentProgram(), 3);
    EXPECT_FLOAT_EQ (qeltest::valueOf (processor, "tilvar"), 0.33f);
}

TEST_F (EditorTest, TurningAKnobSetsItsParameter)
{
    ASSERT_NO_FATAL_FAILURE (open());
    for (int i = 0; i < numControls; ++i)
    {
        auto& slider = knobs[i]->slider;
        // Each knob is set 30 % along its own range, whatever that range is.
        const auto target = slider.proportionOfLengthToValue (0.3);
        slider.setValue (target, juce::sendNotificationSync);

        // Within the parameter's 0.0001 grid and float precision at its size.
        const auto* id = qeltest::expectedParameters[i].id;
        // The tolerance grows with size; a target of 2000 allows 1e-4 + 0.002 = 0.0021.
        EXPECT_NEAR (qeltest::valueOf (processor, id), target, 1e-4 + 1e-6 * std::abs (target)) << id;
    }
}

TEST_F (EditorTest, HostParameterChangeFromAnotherThreadMovesTheKnob)
{
    ASSERT_NO_FATAL_FAILURE (open());
    // The std::thread plays the host's thread. Updates made off the message thread reach the knobs
    // only once the pumpMessages call below lets them run.
    std::thread host ([this]
                      {
                          for (const auto* id : qeltest::parameterIds)
                              processor.apvts.getParameter (id)->setValueNotifyingHost (0.75f);
                      });
    host.join();
    qeltest::pumpMessages();

    for (int i = 0; i < numControls; ++i)
    {
        const auto* id = qeltest::expectedParameters[i].id;
        EXPECT_NEAR (knobs[i]->slider.getValue(), qeltest::valueOf (processor, id), 1e-3) << id;
        // A normalised 0.75 must sit 0.75 along each slider, so every slider's mapping must match
        // its parameter's normalisation.
        EXPECT_NEAR (knobs[i]->slider.valueToProportionOfLength (knobs[i]->slider.getValue()), 0.75, 1e-3) << id;
    }
}

TEST_F (EditorTest, TypingIntoAValueBoxSetsTheParameter)
{
    ASSERT_NO_FATAL_FAILURE (open());
    showOnScreen(); // a text box takes keyboard focus only on screen
    struct Case
    {
        int control;
        const char* typed;
        float value;
    };
    // The typed text carries units: "2 kHz" must become 2000 and "250 ms" 0.25.
    const Case cases[] { { 3, "2 kHz", 2000.0f }, { 10, "-12 dB", -12.0f }, { 5, "250 ms", 0.25f } };

    for (const auto& c : cases)
    {
        auto& slider = knobs[c.control]->slider;
        juce::Label* box = nullptr;
        // Without a break, box ends as the slider's last Label child.
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                box = label;
        ASSERT_NE (box, nullptr) << c.typed;

        box->showEditor();
        ASSERT_NE (box->getCurrentTextEditor(), nullptr) << c.typed;
        box->getCurrentTextEditor()->setText (c.typed);
        // Passing false keeps the typed text, so the label hands it to the slider.
        box->hideEditor (false);
        qeltest::pumpMessages();

        const auto* id = qeltest::expectedParameters[c.control].id;
        EXPECT_NEAR (qeltest::valueOf (processor, id), c.value, 1e-3f) << id << " typed " << c.typed;
    }
}

TEST_F (EditorTest, AKeyClickedOnTheKeyboardSoundsInTheNextBlock)
{
    ASSERT_NO_FATAL_FAILURE (open());
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    // An idle block may hold rounding residue far below hearing; a note is far above it.
    constexpr float audible = 1.0e-4f;
    processor.processBlock (buffer, midi);
    // This overload measures samples 0 to 512 across all channels.
    ASSERT_LT (buffer.getMagnitude (0, 512), audible) << "sound before any key";

    // The keyboard only answers clicks that land on it in a window on screen;
    // this key lies clear of the scroll buttons.
    showOnScreen();
    constexpr int note = 48;
    const auto key = keyboard->getRectangleForKey (note);
    const auto onKey = key.getCentre().withY (key.getBottom() - 4.0f);
    // mouseDown is called directly with an event built by pressAt, so no real pointer is involved.
    keyboard->mouseDown (pressAt (*keyboard, onKey));
    EXPECT_TRUE (processor.keyboardState.isNoteOn (1, note));

    midi.clear();
    processor.processBlock (buffer, midi);
    // Both channels must carry the note.
    EXPECT_GT (buffer.getMagnitude (0, 0, 512), audible);
    EXPECT_GT (buffer.getMagnitude (1, 0, 512), audible);

    keyboard->mouseUp (pressAt (*keyboard, onKey));
    EXPECT_FALSE (processor.keyboardState.isNoteOn (1, note));
}

TEST_F (EditorTest, CaptionsStayBoldMonospacedAndMutedUnderTheEditorsLookAndFeel)
{
    ASSERT_NO_FATAL_FAILURE (open());
    for (auto* knob : knobs)
        qeltest::expectCaptionStyle (knob->label, knob->label.getText(), qel::ui::mutableTheme());
}

TEST_F (EditorTest, MeterShowsTheProcessorsOutputPeak)
{
    ASSERT_NO_FATAL_FAILURE (open());
    processor.levels.outputPeak = 1.0f;
    // Zeroing the two other level fields leaves outputPeak as the only nonzero input, so the
    // reading of 1 ties to it.
    processor.levels.spareLevel = 0.0f;
    processor.levels.spareAmount = 0.0f;
    meter->tick();
    EXPECT_FLOAT_EQ (meter->getLevel(), 1.0f);
}
} // namespace
