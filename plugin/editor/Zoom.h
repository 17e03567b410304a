// The user's zoom of the editor: the steps offered, and the one chosen last,
// kept per user so that every new editor, in every format, opens at it.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qel::zoom
{
inline constexpr int offeredPercents[] { 100, 125, 150, 175, 200 };
inline constexpr int defaultPercent = 100;

bool isOffered (int percent) noexcept;

// The zoom chosen last; 100 % when none was, or when the settings hold one
// that is not offered.
int load();

// Keeps `percent` for every editor opened from now on. False when the
// settings file cannot be written.
bool save (int percent);

// Adds one item per offered zoom, its ID the percentage, the current one ticked.
void addItems (juce::PopupMenu& menu, int currentPercent);
} // namespace qel::zoom
