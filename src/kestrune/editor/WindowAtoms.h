#pragma once

/** The window manager's atoms that JUCE's X11 windows name in their properties.

    JUCE looks WM_PROTOCOLS, WM_STATE and the protocols' atoms up only where they already exist,
    once, when it connects to the X server, and then sets WM_PROTOCOLS on every window it makes.
    On a server where no window manager or other client has made them yet, that request names
    atom 0: the server answers BadAtom, and a host without an X error handler of its own is
    ended by Xlib's default one.

    In a plug-in JUCE connects inside the VST 2 entry point, before any of the plug-in's own code
    runs, so the atoms are made while the library loads, on $DISPLAY. The connection that made
    them stays open until the library is unloaded: a server that resets when its last client
    leaves (Xvfb does) would otherwise take them back before JUCE connects, or before it
    connects again for an instance made after the last one went. */
namespace WindowAtoms
{
    /** Makes the atoms (once; again after a load-time attempt that found no server). Nothing
        happens without $DISPLAY, without an X library or without a server. The editor calls it
        before it makes anything of JUCE's that could connect. */
    void ensureExist();
}
