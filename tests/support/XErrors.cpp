// Installs an X error handler that ignores errors, as hosts do.
#include "support/XErrors.h"

#include <X11/Xlib.h>

namespace qeltest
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
} // namespace qeltest
