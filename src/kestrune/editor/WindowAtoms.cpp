#include "kestrune/editor/WindowAtoms.h"

#include <cstdlib>
#include <dlfcn.h>
#include <mutex>

namespace
{
    // Xlib's types, opaque here: like JUCE, the plug-in loads the X library at run time and
    // does not link it.
    using Display = void;
    using Atom = unsigned long;
    using OpenDisplay = Display* (*) (const char*);
    using InternAtoms = int (*) (Display*, char**, int, int, Atom*);
    using CloseDisplay = int (*) (Display*);

    // What JUCE reads with only-if-exists and uses without looking whether it found them.
    const char* const names[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                  "WM_CHANGE_STATE", "WM_STATE" };

    class HeldAtoms
    {
    public:
        HeldAtoms()     { make(); }

        ~HeldAtoms()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            if (display != nullptr)
                closeDisplay (display);
            if (x11 != nullptr)
                dlclose (x11);
        }

        void make()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            if (display != nullptr)
                return;

            const char* name = std::getenv ("DISPLAY");
            if (name == nullptr || *name == 0)
                return;

            if (x11 == nullptr)
                x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
            if (x11 == nullptr)
                return;

            const auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
            const auto internAtoms = reinterpret_cast<InternAtoms> (dlsym (x11, "XInternAtoms"));
            closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));
            if (openDisplay == nullptr || internAtoms == nullptr || closeDisplay == nullptr)
                return;

            display = openDisplay (name);
            if (display == nullptr)
                return;

            constexpr int count = (int) (sizeof (names) / sizeof (names[0]));
            Atom atoms[count] {};
            // Only-if-exists false: the missing ones are made. The call waits for the server's
            // answer, so they exist when it returns.
            internAtoms (display, const_cast<char**> (names), count, 0, atoms);
        }

    private:
        std::mutex mutex;
        void* x11 = nullptr;
        CloseDisplay closeDisplay = nullptr;
        Display* display = nullptr;
    };

    // Made while the library loads, before the host can call the entry point.
    HeldAtoms heldAtoms;
}

void WindowAtoms::ensureExist()
{
    heldAtoms.make();
}
