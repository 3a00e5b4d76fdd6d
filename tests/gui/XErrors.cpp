// Kept apart from JUCE's headers: Xlib's macros (None, Bool, Status) clash with JUCE names.

#include <X11/Xlib.h>

#include <cstdio>
#include <set>
#include <utility>

namespace guitest
{
    namespace
    {
        // Without a window manager some of the atoms JUCE sets on its windows do not exist, and
        // Xlib's default handler ends the process on the first such error. JUCE leaves the
        // handler to the host inside a plug-in; this program is the host here.
        int logXError (Display* display, XErrorEvent* event)
        {
            // Once per kind of error: the same requests repeat for every window.
            static std::set<std::pair<int, int>> seen;

            if (! seen.insert ({ (int) event->error_code, (int) event->request_code }).second)
                return 0;

            char text[128] = {};
            XGetErrorText (display, event->error_code, text, (int) sizeof (text));
            std::fprintf (stderr, "X error ignored: %s (request %d)\n", text, (int) event->request_code);
            return 0;
        }
    }

    void installXErrorLogger()
    {
        static const bool installed = []
        {
            XSetErrorHandler (logXError);
            return true;
        }();

        (void) installed;
    }
}
