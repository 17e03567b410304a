// Caption set-up and styling from the current theme.
#include "kit/ui/Caption.h"

#include "kit/ui/Theme.h"

namespace qel::ui
{
void setUpCaption (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    styleCaption (label);
}

void styleCaption (juce::Label& label)
{
    const auto& theme = mutableTheme();
    label.setFont (monoFont (theme.labelSize));
    label.setColour (juce::Label::textColourId, theme.textMuted);
}
} // namespace qel::ui
