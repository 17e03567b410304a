// Compiled as a kit source by the kit boundary test, which expects the
// second include to fail: the kits cannot see the plug-in.
#include "kit/ExactlyEqual.h"

#include "plugin/PluginProcessor.h"
