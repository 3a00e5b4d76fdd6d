// Kept apart from JUCE's headers: Xlib's macros (None, Bool, Status) clash with them.
#include "gl/WindowPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern "C"
{
    // From libGL; declared here so that no GL header comes before JUCE's anywhere.
    Display* glXGetCurrentDisplay();
    XID glXGetCurrentDrawable();
}

std::vector<uint32_t> gltest::readCurrentDrawable (int width, int height)
{
    Display* display = glXGetCurrentDisplay();
    const XID drawable = glXGetCurrentDrawable();

    if (display == nullptr || drawable == 0 || width <= 0 || height <= 0)
        return {};

    // A round trip on the context's own connection: the last swap's image is in the server by now.
    XImage* image = XGetImage (display, drawable, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);

    if (image == nullptr)
        return {};

    std::vector<uint32_t> pixels ((size_t) width * (size_t) height);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[(size_t) (y * width + x)] = (uint32_t) (XGetPixel (image, x, y) & 0xffffff);

    XDestroyImage (image);
    return pixels;
}
