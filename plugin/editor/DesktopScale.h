// The desktop's scale, for LV2 hosts that size the UI's window by it but do
// not say so. GTK hosts make the window in their own logical pixels, GDK_SCALE
// physical pixels each; without ui:scaleFactor the UI learns of it only here.
#pragma once

namespace qel::editor
{
// GDK_SCALE, GTK's whole-number window scale; 1 when unset or not a scale.
int gtkWindowScale();
} // namespace qel::editor
