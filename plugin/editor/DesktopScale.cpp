// GDK_SCALE read as GTK reads it.
#include "plugin/editor/DesktopScale.h"

#include <juce_core/juce_core.h>

namespace qel::editor
{
int gtkWindowScale()
{
    const auto value = juce::SystemStats::getEnvironmentVariable ("GDK_SCALE", {}).trim();
    return value.containsOnly ("0123456789") ? juce::jmax (1, value.getIntValue()) : 1;
}
} // namespace qel::editor
