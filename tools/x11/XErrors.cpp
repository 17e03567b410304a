// Installs an X error handler that ignores errors, as hosts do.
#include "tools/x11/XErrors.h"

#include <X11/Xlib.h>

namespace qel::x11
{
namespace
{
int ignoreError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void ignoreXErrors()
{
    XSetErrorHandler (ignoreError);
}
} // namespace qel::x11
