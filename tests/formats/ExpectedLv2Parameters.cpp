// Prints the expected parameter table for lv2-turtle-test.sh, one line a
// parameter: ID|label|minimum|maximum|default, each in its own unit, as the
// LV2 bundle's Turtle writes them.
#include "support/ExpectedParameters.h"

#include <cstdio>

int main()
{
    for (const auto& p : qeltest::expectedParameters)
        std::printf ("%s|%s|%g|%g|%g\n", p.id, p.name, (double) p.minimum, (double) p.maximum, (double) p.defaultValue);
}
