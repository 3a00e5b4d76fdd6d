/*
 * Holds one X11 connection of its own with two tiny windows, the holder and the anchor, to query
 * other windows and to pass the anchor through a host window. The connection opens on the first
 * call that needs it and stays open until release(), after which a later call starts afresh. The
 * public functions share it under one lock, while open() relies on its caller to hold that lock.
 * Other platforms get fixed answers: no host, viewable, no anchor.
 */
#include "editor/NativeWindows.h"

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xlib.h>
#endif

namespace NativeWindows
{
#if JUCE_LINUX || JUCE_BSD
    namespace
    {
        struct Anchor
        {
            Display* display = nullptr;
            Window holder = 0, anchor = 0;
        };

        Anchor state;
        juce::CriticalSection lock;

        bool open()
        {
            if (state.display != nullptr)
                return true;

            state.display = XOpenDisplay (nullptr);
            if (state.display == nullptr)
                return false;

            const auto root = DefaultRootWindow (state.display);
            XSetWindowAttributes attributes {};
            attributes.override_redirect = True;

            // The holder is never mapped, so whatever a host does to the anchor stays unseen.
            state.holder = XCreateWindow (state.display, root, -10, -10, 1, 1, 0, CopyFromParent, InputOutput,
                                          nullptr, CWOverrideRedirect, &attributes);
            // An InputOnly window must have depth 0 and border 0, and it draws nothing.
            state.anchor = XCreateWindow (state.display, state.holder, 0, 0, 1, 1, 0, 0, InputOnly,
                                          nullptr, 0, nullptr);
            // The server has created both windows once this returns, so their ids are valid for
            // other connections too.
            XSync (state.display, False);
            return true;
        }
    }

    bool passAnchorThrough (unsigned long hostWindow)
    {
        const juce::ScopedLock sl (lock);
        if (hostWindow == 0 || ! open())
            return false;

        // A host may have mapped and sized the anchor it remembered: it goes through small and
        // unmapped, so for that moment it covers nothing.
        XUnmapWindow (state.display, state.anchor);
        XMoveResizeWindow (state.display, state.anchor, 0, 0, 1, 1);
        XReparentWindow (state.display, state.anchor, (Window) hostWindow, 0, 0);
        // Back under the holder, the anchor survives when the host window is destroyed, which
        // would take its children along.
        XReparentWindow (state.display, state.anchor, state.holder, 0, 0);
        XSync (state.display, False);
        return true;
    }

    unsigned long findHostWindow (unsigned long editorWindow)
    {
        const juce::ScopedLock sl (lock);
        if (editorWindow == 0 || ! open())
            return 0;

        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (state.display, (Window) editorWindow, &root, &parent, &children, &count) == 0)
            return 0;

        // Xlib allocates the child list even though only the parent is wanted here.
        if (children != nullptr)
            XFree (children);

        // A parent equal to the root means that the editor window is top level, so there is no
        // host and the answer is 0.
        return parent != root ? (unsigned long) parent : 0;
    }

    bool isViewable (unsigned long window)
    {
        const juce::ScopedLock sl (lock);
        if (window == 0 || ! open())
            return false;

        XWindowAttributes attributes {};
        // IsViewable needs every ancestor to be mapped too: a mapped window inside an unmapped one
        // does not count.
        return XGetWindowAttributes (state.display, (Window) window, &attributes) != 0
                && attributes.map_state == IsViewable;
    }

    unsigned long getAnchorWindow()
    {
        const juce::ScopedLock sl (lock);
        return state.anchor;
    }

    void release()
    {
        const juce::ScopedLock sl (lock);
        if (state.display == nullptr)
            return;

        // Destroying the holder destroys the anchor inside it as well.
        XDestroyWindow (state.display, state.holder);
        XCloseDisplay (state.display);
        state = {};
    }
#else
    unsigned long findHostWindow (unsigned long) { return 0; }
    bool isViewable (unsigned long)             { return true; }
    bool passAnchorThrough (unsigned long)      { return false; }
    unsigned long getAnchorWindow()             { return 0; }
    void release()                              {}
#endif
}
