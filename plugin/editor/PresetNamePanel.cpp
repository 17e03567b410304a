// The naming strip: a line of text, a field, and accept and cancel buttons.
#include "plugin/editor/PresetNamePanel.h"

#include "kit/ui/Theme.h"

namespace
{
constexpr int inset = 4;
constexpr int lineHeight = 20;
constexpr int buttonWidth = 72;
constexpr int gap = 6;
} // namespace

// Starts hidden with only the message and accept button marked visible; open() decides per request
// whether the field and Cancel show. Return and the accept button both go through accept(), Escape
// and Cancel through close(), which also drops the pending callback.
PresetNamePanel::PresetNamePanel()
{
    const auto& theme = qel::ui::mutableTheme();
    message.setColour (juce::Label::textColourId, theme.text);
    message.setFont (qel::ui::sansFont (theme.smallSize + 1.0f, false));
    // A scale of 1 means a long line is never squeezed narrower to fit.
    message.setMinimumHorizontalScale (1.0f);
    message.setJustificationType (juce::Justification::centredLeft);

    field.setWantsKeyboardFocus (true);
    field.onReturnKey = [this] { accept(); };
    field.onEscapeKey = [this] { close(); };
    acceptButton.onClick = [this] { accept(); };
    cancelButton.onClick = [this] { close(); };

    addAndMakeVisible (message);
    addChildComponent (field);
    addAndMakeVisible (acceptButton);
    addChildComponent (cancelButton);
    setVisible (false);
}

void PresetNamePanel::askForName (const juce::String& prompt, const juce::String& initial,
                                  const juce::String& acceptText, Accept accepted)
{
    // Replaced before opening, so a callback left from an earlier request can never answer this
    // one.
    onAccept = std::move (accepted);
    field.setText (initial, false);
    open (prompt, acceptText, true, true);
    field.selectAll();
    // Focus is taken only once the strip is actually on screen.
    if (isShowing())
        field.grabKeyboardFocus();
}

void PresetNamePanel::askToConfirm (const juce::String& question, const juce::String& acceptText, Accept accepted)
{
    onAccept = std::move (accepted);
    open (question, acceptText, false, true);
}

void PresetNamePanel::showNotice (const juce::String& line)
{
    // With no callback, accept() gets an empty refusal and simply closes the strip.
    onAccept = nullptr;
    open (line, "OK", false, false);
}

// The visibilities must be set before resized(), whose layout depends on which of the field and
// Cancel are visible; toFront (false) raises the strip over its siblings without taking focus.
void PresetNamePanel::open (const juce::String& line, const juce::String& acceptText, bool withField, bool withCancel)
{
    message.setText (line, juce::dontSendNotification);
    acceptButton.setButtonText (acceptText);
    field.setVisible (withField);
    cancelButton.setVisible (withCancel);
    resized();
    setVisible (true);
    toFront (false);
}

void PresetNamePanel::close()
{
    onAccept = nullptr;
    setVisible (false);
}

void PresetNamePanel::accept()
{
    // A refusal such as a taken name replaces the prompt while the strip stays open with the typed
    // text intact, so the user can correct it.
    const auto refusal = onAccept ? onAccept (field.getText()) : juce::String();

    if (refusal.isEmpty())
        close();
    else
        message.setText (refusal, juce::dontSendNotification);
}

void PresetNamePanel::paint (juce::Graphics& g)
{
    const auto& theme = qel::ui::mutableTheme();
    g.setColour (theme.surfaceRaised);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), theme.cornerRadius);
    g.setColour (theme.accent);
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), theme.cornerRadius, 1.0f);
}

void PresetNamePanel::resized()
{
    auto area = getLocalBounds().reduced (inset);

    // A name's field runs under its prompt; a notice or a question, which has
    // no field, has the strip's whole height beside its buttons, room for a
    // long line (a folder's path, say) to wrap.
    if (field.isVisible())
        message.setBounds (area.removeFromTop (juce::jmin (lineHeight, area.getHeight())));

    // With the 56-pixel header as the strip's height, the inner area is 48 tall: with a field, the
    // prompt takes the top 20 and the field and buttons share the remaining 28; without one, the
    // buttons sit in a bottom row 24 tall and the message uses all 48 to their left.
    auto row = field.isVisible() ? area : area.removeFromBottom (juce::jmin (area.getHeight(), lineHeight + inset));
    if (cancelButton.isVisible())
    {
        cancelButton.setBounds (row.removeFromRight (buttonWidth));
        row.removeFromRight (gap);
    }
    acceptButton.setBounds (row.removeFromRight (buttonWidth));
    row.removeFromRight (gap);

    // Cancel sits to the right of accept, so ending the message at accept's left edge keeps it
    // clear of both buttons.
    if (field.isVisible())
        field.setBounds (row);
    else
        message.setBounds (getLocalBounds().reduced (inset).withRight (acceptButton.getX() - gap));
}
