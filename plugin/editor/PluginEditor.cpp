// Editor construction, painting, layout, zoom and the program-following timer.
#include "plugin/editor/PluginEditor.h"

#include "kit/ui/LabeledKnob.h"
#include "kit/ui/Theme.h"
#include "plugin/editor/LabeledCombo.h"
#include "plugin/Params.h"

namespace
{
constexpr int editorWidth = 720;
constexpr int editorHeight = 400;
constexpr int programPollPeriodMs = 66;

constexpr int margin = 18;
constexpr int headerHeight = 56;
constexpr int headerTextWidth = 250;
constexpr int presetWidth = 160;
constexpr int presetInsetX = 4;
constexpr int presetInsetY = 14;
constexpr int meterWidth = 60;
constexpr int meterInsetX = 4;
constexpr int meterInsetY = 6;
constexpr int keyboardHeight = 74;
constexpr int keyboardInsetY = 6;
constexpr int gridGap = 6;
constexpr int cellWidth = 86;
constexpr int cellHeight = 90;

constexpr float keyWidth = 20.0f;
constexpr int lowestVisibleKey = 36;

constexpr juce::uint8 glowAlpha = 0x1a;
constexpr float glowCentreY = 110.0f;
constexpr float glowEdgeY = 380.0f;

} // namespace

TilvarEditor::TilvarEditor (TilvarProcessor& p)
    : juce::AudioProcessorEditor (p),
      proc (p),
      presetBox (p, presetPanel),
      meter (p.levels.outputPeak, qel::ui::MeterComponent::peakMode, "OUT"),
      keyboard (p.keyboardState, juce::KeyboardComponentBase::horizontalKeyboard)
{
    // First, so every child created below draws with it.
    setLookAndFeel (&lnf);

    for (const auto& row : Params::table)
    {
        auto control = makeControl ({ row.id, row.caption }, proc.apvts);
        addAndMakeVisible (*control);
        controls.push_back (std::move (control));
    }

    addAndMakeVisible (presetBox);

    addAndMakeVisible (meter);

    keyboard.setKeyWidth (keyWidth);
    keyboard.setLowestVisibleKey (lowestVisibleKey);
    addAndMakeVisible (keyboard);

    // Last, so it covers what lies under it while it asks.
    addChildComponent (presetPanel);

    // A host's shortcuts (Space for the transport, Ctrl+S) must keep working
    // with the editor open and clicked, and the host has no way to ask for
    // its keys back. The standalone app has no host: there a click on the
    // keyboard lets the computer keys play it, as JUCE intends.
    if (proc.wrapperType != juce::AudioProcessor::wrapperType_Standalone)
        keysToHost = std::make_unique<qel::ui::KeysToHost> (*this);

    startTimer (programPollPeriodMs);
    applyZoom (qel::zoom::load());
}

TilvarEditor::~TilvarEditor()
{
    stopTimer();
    // lnf is destroyed before the controls that would otherwise still use it.
    setLookAndFeel (nullptr);
}

std::unique_ptr<juce::Component> TilvarEditor::makeControl (const Cell& cell, juce::AudioProcessorValueTreeState& state)
{
    using State = juce::AudioProcessorValueTreeState;

    if (cell.isChoice)
    {
        auto combo = std::make_unique<LabeledCombo> (cell.caption);
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (cell.paramId)))
            combo->box.addItemList (choice->choices, 1);
        combo->attachment = std::make_unique<State::ComboBoxAttachment> (state, cell.paramId, combo->box);
        return combo;
    }

    auto knob = std::make_unique<qel::ui::LabeledKnob> (cell.caption);
    knob->attachment = std::make_unique<State::SliderAttachment> (state, cell.paramId, knob->slider);
    return knob;
}

void TilvarEditor::paintBackdrop (juce::Graphics& g, int width)
{
    const auto& theme = qel::ui::mutableTheme();
    const auto centreX = (float) width * 0.5f;

    g.fillAll (theme.background);
    g.setGradientFill (juce::ColourGradient (theme.teal.withAlpha (glowAlpha), centreX, glowCentreY,
                                             theme.background.withAlpha ((juce::uint8) 0), centreX, glowEdgeY, true));
    g.fillAll();

    const auto smallTextSize = theme.smallSize + 1.0f;

    g.setColour (theme.accent);
    g.setFont (qel::ui::monoFont (smallTextSize));
    g.drawText ("QEL", juce::Rectangle<float> (20.0f, 16.0f, 60.0f, 14.0f), juce::Justification::left, true);

    g.setColour (theme.text);
    g.setFont (qel::ui::sansFont (theme.titleSize, true));
    g.drawText ("TILVAR", juce::Rectangle<float> (20.0f, 28.0f, 380.0f, 30.0f), juce::Justification::left, true);

    g.setColour (theme.textDim);
    g.setFont (qel::ui::sansFont (smallTextSize, false));
    g.drawText ("Engine tilvarer (VA-FM-WT-Additive)", juce::Rectangle<float> (20.0f, 58.0f, 380.0f, 16.0f),
                juce::Justification::left, true);
}

void TilvarEditor::paint (juce::Graphics& g)
{
    g.addTransform (juce::AffineTransform::scale (zoomScale()));

    // Nothing the editor paints itself changes at a given size and scale, and
    // the full-window glow is the costliest thing in it to draw: drawn once,
    // the backdrop is copied from then on, only where a child repaints.
    const auto layout = layoutBounds();
    const auto width = juce::jmax (1, layout.getWidth());
    const auto height = juce::jmax (1, layout.getHeight());
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto pixelWidth = juce::jmax (1, juce::roundToInt ((float) width * scale));
    const auto pixelHeight = juce::jmax (1, juce::roundToInt ((float) height * scale));
    const auto toPixels = juce::AffineTransform::scale ((float) pixelWidth / (float) width,
                                                        (float) pixelHeight / (float) height);

    if (backdrop.getWidth() != pixelWidth || backdrop.getHeight() != pixelHeight)
    {
        backdrop = juce::Image (juce::Image::RGB, pixelWidth, pixelHeight, false);
        juce::Graphics picture (backdrop);
        picture.addTransform (toPixels);
        paintBackdrop (picture, width);
    }

    g.drawImageTransformed (backdrop, toPixels.inverted());
}

void TilvarEditor::resized()
{
    // The glow is centred on the new width.
    backdrop = {};

    // Every child is laid out in layout units and drawn zoomed, as vectors.
    for (auto* child : getChildren())
        child->setTransform (juce::AffineTransform::scale (zoomScale()));

    const auto layout = layoutBounds();
    const auto areaWidth = juce::jmax (0, layout.getWidth() - 2 * margin);
    const auto areaHeight = juce::jmax (0, layout.getHeight() - 2 * margin);
    const auto header = juce::jmin (headerHeight, areaHeight);
    const auto right = margin + areaWidth;

    const auto rightOfText = juce::jmax (0, areaWidth - headerTextWidth);
    const auto preset = juce::jmin (presetWidth, rightOfText);
    presetBox.setBounds (right - preset + presetInsetX,
                         margin + presetInsetY,
                         juce::jmax (0, preset - 2 * presetInsetX),
                         juce::jmax (0, header - 2 * presetInsetY));

    const auto meterSpace = juce::jmin (meterWidth, rightOfText - preset);
    meter.setBounds (right - preset - meterSpace + meterInsetX,
                     margin + meterInsetY,
                     juce::jmax (0, meterSpace - 2 * meterInsetX),
                     juce::jmax (0, header - 2 * meterInsetY));

    // Over the header's texts, beside the meter and the selector.
    presetPanel.setBounds (margin, margin, juce::jmax (0, areaWidth - preset - meterSpace), header);

    const auto body = areaHeight - header;
    const auto keys = juce::jmin (keyboardHeight, body);
    keyboard.setBounds (margin,
                        margin + areaHeight - keys + keyboardInsetY,
                        areaWidth,
                        juce::jmax (0, keys - 2 * keyboardInsetY));

    // Rows that do not fit overlap the keyboard rather than vanish.
    const auto gap = juce::jmin (gridGap, body - keys);
    const auto gridTop = margin + header + gap;
    const auto columns = juce::jmax (1, areaWidth / cellWidth);
    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto index = (int) i;
        controls[i]->setBounds (margin + (index % columns) * cellWidth, gridTop + (index / columns) * cellHeight,
                                cellWidth, cellHeight);
    }
}

void TilvarEditor::mouseDown (const juce::MouseEvent& event)
{
    if (! event.mods.isPopupMenu())
        return;

    zoomMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                              [editor = juce::Component::SafePointer<TilvarEditor> (this)] (int percent)
                              {
                                  if (editor != nullptr)
                                      editor->setZoom (percent);
                              });
}

juce::PopupMenu TilvarEditor::zoomMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Zoom");
    qel::zoom::addItems (menu, zoomPercent);
    return menu;
}

void TilvarEditor::setZoom (int percent)
{
    // A dismissed menu gives 0.
    if (! qel::zoom::isOffered (percent))
        return;

    // Where the settings cannot be written, this editor zooms all the same.
    qel::zoom::save (percent);
    applyZoom (percent);
}

void TilvarEditor::applyZoom (int percent)
{
    zoomPercent = percent;
    const juce::Rectangle<int> zoomed { juce::roundToInt ((float) editorWidth * zoomScale()),
                                        juce::roundToInt ((float) editorHeight * zoomScale()) };

    // Through the editor's own size, which every format's wrapper passes on to
    // its host as a resize request.
    if (getLocalBounds() == zoomed)
        resized();
    else
        setSize (zoomed.getWidth(), zoomed.getHeight());
}

float TilvarEditor::zoomScale() const noexcept
{
    return (float) zoomPercent / 100.0f;
}

juce::Rectangle<int> TilvarEditor::layoutBounds() const
{
    return { juce::roundToInt ((float) getWidth() / zoomScale()), juce::roundToInt ((float) getHeight() / zoomScale()) };
}

void TilvarEditor::tick()
{
    presetBox.refresh();
}

void TilvarEditor::timerCallback()
{
    tick();
}
