// Hosts install their own X error handler before showing a plug-in's window.
// Tests that put an editor on screen do the same, because on a bare X server
// (no window manager) JUCE's window set-up names atoms that do not exist yet,
// and Xlib's default handler would end the process over it.
#pragma once

namespace qeltest
{
void ignoreXErrors();
} // namespace qeltest
