// The plainest Linux host there is: one Xlib window, no X error handler of its own (so Xlib's
// default one ends the process with status 1 on any X error the plug-in causes), the plug-in's
// editor opened into it and closed again.
//
//     bare_x_host PLUGIN.so
//
// Exit status: 0 when the editor's window showed inside the host's window and closed again;
// 1 from Xlib's default error handler; 2 without a display; 3 when the plug-in did not load or
// gave no editor; 4 when the editor's window never showed.

#include "VstHost.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace
{
    /** Whether the window has a child that is mapped and viewable: the editor's own window. */
    bool hasViewableChild (Display* display, Window window)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return false;

        bool found = false;
        for (unsigned int i = 0; i < count && ! found; ++i)
        {
            XWindowAttributes attributes {};
            found = XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable;
        }
        if (children != nullptr)
            XFree (children);
        return found;
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: bare_x_host PLUGIN.so\n");
        return 3;
    }

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return 2;

    const Window window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 800, 600, 0, 0, 0);
    XMapWindow (display, window);
    XSync (display, False);

    int status = 0;
    {
        vsthost::Library library (argv[1]);
        vsthost::Instance instance (library);
        if (! instance.isValid())
            return 3;

        instance.open();
        if (! instance.openEditor (window))
            return 3;

        // The plug-in's message loop runs inside effEditIdle, as hosts on Linux drive it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        bool shown = false;
        while (! shown && std::chrono::steady_clock::now() < deadline)
        {
            instance.idle();
            shown = hasViewableChild (display, window);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));   // a host's idle rate
        }
        status = shown ? 0 : 4;

        instance.closeEditor();
        instance.close();
    }

    XDestroyWindow (display, window);
    XCloseDisplay (display);
    return status;
}
