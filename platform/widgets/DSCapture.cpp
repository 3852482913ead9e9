/*
 * Hands out the capture set with setSharedCapture() while there is one, else a desktop capture
 * that is built on first use and never deleted.
 */
#include "platform/widgets/DSCapture.h"

#include "platform/widgets/DesktopScreenCapture.h"

namespace {

DSCapture*& replacement()
{
    static DSCapture* capture = nullptr;
    return capture;
}

} // namespace

DSCapture& DSCapture::sharedCapture()
{
    if (replacement())
        return *replacement();
    static DesktopScreenCapture* desktop = new DesktopScreenCapture();
    return *desktop;
}

void DSCapture::setSharedCapture(DSCapture* capture)
{
    replacement() = capture;
}
