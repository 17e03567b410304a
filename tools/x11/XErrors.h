// Hosts install their own X error handler before showing a plug-in's window,
// and so do the tools and tests that put an editor on screen: on a bare X
// server (no window manager) JUCE's window set-up names atoms that do not
// exist yet, and Xlib's default handler would end the process over it.
#pragma once

namespace qel::x11
{
void ignoreXErrors();
} // namespace qel::x11
