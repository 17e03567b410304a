// Flags of the test binaries.
#pragma once

namespace qeltest
{
// Set by --update-golden: golden tests write their renders instead of comparing.
extern bool updateGolden;
}
