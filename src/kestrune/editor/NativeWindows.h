#pragma once

/** What the editor asks the X server about its native window, over a connection of its own
    whose errors come back with their requests and never reach a host's X error handler
    (message thread; nothing here when there is no display).

    The host window anchor: a small X window that lives until the last instance goes and is
    handed through the host's editor window once per editor opening. Some Linux hosts (Ardour
    7's LXVST support) remember the last window reparented into their editor window, keep it
    after the editor closes, and move it whenever a child of their window is configured. JUCE
    reparents the editor's own window into the host's, sized before the reparent, so after a
    close and a reopen such a host moves a window that is gone; the error that brings back can
    reach its fatal X error handler. Passed through right after the editor's window, the anchor
    is the window such a host remembers, and it is always there. It is InputOnly, unmapped when
    handed over and kept in a holder that is never mapped: nothing shows, nothing takes input. */
namespace NativeWindows
{
    /** The host window the editor's native window sits in, 0 when it sits on the desktop. */
    unsigned long findHostWindow (unsigned long editorWindow);

    /** True while the window and all its ancestors are mapped (a host that hides its window
        unmaps it or one of its parents). */
    bool isViewable (unsigned long window);

    /** Moves the anchor into hostWindow and straight out again, and waits until the server has
        handled both; false without a display or when hostWindow is gone. */
    bool passAnchorThrough (unsigned long hostWindow);

    /** The anchor's window id, 0 before the first passAnchorThrough. */
    unsigned long getAnchorWindow();

    /** Closes the connection and the windows; the last instance calls it. */
    void release();
}
