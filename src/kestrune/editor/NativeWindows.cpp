/*
 * Asks the X server about windows over one connection that is opened by the first call needing it
 * and kept in state with the ids of the holder and anchor windows. The lookups turn a failed
 * request into 0 or false, while the anchor is moved into a host window and back to the holder.
 * Each public function takes lock before it touches state, and release() resets state, so a later
 * call starts afresh. On platforms without X the same functions give fixed answers.
 */
#include "kestrune/editor/NativeWindows.h"

#include "kestrune/core/LastInstanceCleanup.h"

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_BSD
 #include <xcb/xcb.h>
#endif

namespace NativeWindows
{
#if JUCE_LINUX || JUCE_BSD
    namespace
    {
        // XCB hands every error back with its own request, so nothing here goes through the
        // process-wide Xlib error handler a host may have installed (or swaps in and out on
        // another thread): a window gone under a request is an answer, not an event.
        struct Connection
        {
            // Null means not open. It is set only once a usable screen is found, and the ids below
            // belong to it and become 0 again with it.
            xcb_connection_t* connection = nullptr;
            xcb_window_t root = 0, holder = 0, anchor = 0;
        };

        Connection state;
        // Guards state. open() and succeeded() do not take it themselves, so their callers must
        // already hold it.
        juce::CriticalSection lock;

        // Waits for the server's answer to a request sent with a _checked call. The error belongs
        // to the caller, and freeing null is harmless.
        bool succeeded (xcb_void_cookie_t cookie)
        {
            auto* error = xcb_request_check (state.connection, cookie);
            std::free (error);
            return error == nullptr;
        }

        bool open()
        {
            if (state.connection != nullptr)
                return true;

            int screenNumber = 0;
            auto* connection = xcb_connect (nullptr, &screenNumber);
            if (connection == nullptr || xcb_connection_has_error (connection) != 0)
            {
                // A failed connection is still an object that must be disconnected. state stays
                // untouched, so the next call tries again.
                xcb_disconnect (connection);
                return false;
            }

            auto screens = xcb_setup_roots_iterator (xcb_get_setup (connection));
            // Steps to the display's default screen: for ":0.1" screenNumber is 1, so one step is
            // taken. rem counts the screens left and stops the walk at the end of the list.
            for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
                xcb_screen_next (&screens);

            if (screens.rem == 0)
            {
                xcb_disconnect (connection);
                return false;
            }

            state.connection = connection;
            state.root = screens.data->root;
            LastInstanceCleanup::add (release);

            // The holder is never mapped, so whatever a host does to the anchor stays unseen.
            state.holder = xcb_generate_id (connection);
            // Keeps window managers from handling the holder, which is a child of the root.
            const uint32_t overrideRedirect = 1;
            xcb_create_window (connection, XCB_COPY_FROM_PARENT, state.holder, state.root, -10, -10, 1, 1, 0,
                               XCB_WINDOW_CLASS_INPUT_OUTPUT, screens.data->root_visual, XCB_CW_OVERRIDE_REDIRECT,
                               &overrideRedirect);
            state.anchor = xcb_generate_id (connection);
            // An InputOnly window must have depth 0 and border 0, or the server refuses it.
            // Requests on one connection are handled in order, so this one wait covers the
            // holder's creation too.
            succeeded (xcb_create_window_checked (connection, 0, state.anchor, state.holder, 0, 0, 1, 1, 0,
                                                  XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr));
            return true;
        }
    }

    unsigned long findHostWindow (unsigned long editorWindow)
    {
        const juce::ScopedLock sl (lock);
        if (editorWindow == 0 || ! open())
            return 0;

        auto* tree = xcb_query_tree_reply (state.connection, xcb_query_tree (state.connection, (xcb_window_t) editorWindow), nullptr);
        if (tree == nullptr)
            return 0;

        // Compared with the root of the window's own screen, which need not be the screen
        // state.root belongs to.
        const auto parent = tree->parent != tree->root ? tree->parent : 0;
        std::free (tree);
        return parent;
    }

    bool isViewable (unsigned long window)
    {
        const juce::ScopedLock sl (lock);
        if (window == 0 || ! open())
            return false;

        auto* attributes = xcb_get_window_attributes_reply (state.connection,
                                                            xcb_get_window_attributes (state.connection, (xcb_window_t) window),
                                                            nullptr);
        if (attributes == nullptr)
            return false;

        const bool viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free (attributes);
        return viewable;
    }

    bool passAnchorThrough (unsigned long hostWindow)
    {
        const juce::ScopedLock sl (lock);
        if (hostWindow == 0 || ! open())
            return false;

        // A host may have mapped and sized the anchor it remembered: it goes through small and
        // unmapped, so for that moment it covers nothing.
        const uint32_t corner[] = { 0, 0, 1, 1 };
        // Neither this nor the configure is checked: the server handles them before the reparent
        // below, whose check waits for all three.
        xcb_unmap_window (state.connection, state.anchor);
        xcb_configure_window (state.connection, state.anchor,
                              XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                              corner);
        // If the host window is gone this fails and the anchor stays in the holder. The way back
        // is attempted either way, but only the way in decides the result.
        const bool through = succeeded (xcb_reparent_window_checked (state.connection, state.anchor, (xcb_window_t) hostWindow, 0, 0));
        succeeded (xcb_reparent_window_checked (state.connection, state.anchor, state.holder, 0, 0));
        return through;
    }

    unsigned long getAnchorWindow()
    {
        const juce::ScopedLock sl (lock);
        // Does not open the connection, so the id is 0 until another call has done so, and again
        // after release().
        return state.anchor;
    }

    void release()
    {
        const juce::ScopedLock sl (lock);
        if (state.connection == nullptr)
            return;

        // Takes the anchor along, since destroying a window destroys its children.
        succeeded (xcb_destroy_window_checked (state.connection, state.holder));
        xcb_disconnect (state.connection);
        state = {};
    }
#else
    unsigned long findHostWindow (unsigned long) { return 0; }
    // With no server to ask, a window counts as shown, whereas the X version answers false when it
    // cannot connect.
    bool isViewable (unsigned long)             { return true; }
    bool passAnchorThrough (unsigned long)      { return false; }
    unsigned long getAnchorWindow()             { return 0; }
    void release()                              {}
#endif
}
