#pragma once

// The host's side of a plug-in editor on Linux: an X11 top-level window handed to effEditOpen,
// the UI loop a host runs while the editor is open, pixels read back, and real input events
// (XTest). Xlib stays out of this header: its macros (None, Bool, Status...) clash with others.

#include "RgbImage.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct _XDisplay;
union _XEvent;

namespace vsthost
{

class Instance;

/** The host's own connection to the X server ($DISPLAY); the plug-in keeps its own. */
class X11Connection
{
public:
    X11Connection();
    ~X11Connection();

    X11Connection (const X11Connection&) = delete;
    X11Connection& operator= (const X11Connection&) = delete;

    bool isOpen() const noexcept                { return display != nullptr; }
    _XDisplay* getDisplay() const noexcept      { return display; }
    unsigned long getRootWindow() const;

    /** True when the display answers XTest (needed for the input events). */
    bool hasXTest() const noexcept              { return xtest; }

    /** The root's children; by default only the mapped (viewable) ones, which is what a user sees. */
    std::vector<unsigned long> listTopLevelWindows (bool viewableOnly = true) const;
    std::vector<unsigned long> listChildWindows (unsigned long window, bool viewableOnly = true) const;

    /** The viewable top-level windows a process made (by their _NET_WM_PID, which JUCE and
        this host set): other programs on the same display do not count. */
    std::vector<unsigned long> listTopLevelWindowsOfProcess (long pid) const;

    /** The window's _NET_WM_PID, -1 when it has none. */
    long getWindowProcess (unsigned long window) const;
    bool isViewable (unsigned long window) const;

    struct Geometry { int x = 0, y = 0, width = 0, height = 0; };
    /** Position relative to the root, size; all zero when the window is gone. */
    Geometry getGeometry (unsigned long window) const;

    /** Reads the window's pixels as shown (children included); empty when it is not viewable. */
    RgbImage capture (unsigned long window) const;
    RgbImage capture (unsigned long window, int x, int y, int width, int height) const;

    /** Input events at root coordinates, as the X server would get them from a real device.
        Each waits until the server has handled it. */
    void movePointer (int x, int y);
    void button (int number, bool down);      // 1 left, 2 middle, 3 right, 4/5 wheel up/down
    /** A key by its X name ("a", "Return", "Escape", "Shift_L", "z"...); false when unknown. */
    bool key (const std::string& keyName, bool down);

    /** Waits until the server has handled everything sent, then reads the host's own events
        and hands each to the event handler (without one they are dropped: a host with no window
        manager has nothing to do with them). */
    void sync();

    /** What sync does with each of the host's events; null drops them. */
    void setEventHandler (std::function<void (const _XEvent&)> handler)     { eventHandler = std::move (handler); }

    /** X errors seen on this connection since it opened (a host must survive the plug-in's
        windows going away under it). */
    int getErrorCount() const;

    /** The last of those errors: its text, request code and resource. */
    std::string getLastError() const;

private:
    _XDisplay* display = nullptr;
    bool xtest = false;
    std::function<void (const _XEvent&)> eventHandler;
};

/** Counts the drawing requests any client sends to a window or its descendants (images put
    into them, plain or through shared memory, and presented pixmaps), read through the X RECORD
    extension as the server receives them: what a client draws into an unmapped window counts
    too, though nothing of it shows. */
class DrawingCounter
{
public:
    DrawingCounter (X11Connection& connection, unsigned long window);
    ~DrawingCounter();

    DrawingCounter (const DrawingCounter&) = delete;
    DrawingCounter& operator= (const DrawingCounter&) = delete;

    /** False when the display has no RECORD extension. */
    bool isAvailable() const noexcept           { return context != 0; }

    /** Reads what the server recorded so far and gives the count since the counter was made. */
    int poll();

private:
    friend struct DrawingCounterAccess;
    void take (unsigned long drawable);
    bool isInWatchedTree (unsigned long drawable);

    X11Connection& x11;
    const unsigned long watched;
    _XDisplay* dataDisplay = nullptr;
    unsigned long context = 0;
    std::vector<unsigned long> tree;
    int count = 0;
};

/** A plug-in's editor in a host window, driven from the calling thread as a Linux host drives
    it: that thread must be the host's UI thread for the instance (JUCE makes the thread that
    opens the editor and calls effEditIdle its message thread while the editor is open). */
class EditorHost
{
public:
    EditorHost (Instance& instance, X11Connection& connection);
    ~EditorHost();

    EditorHost (const EditorHost&) = delete;
    EditorHost& operator= (const EditorHost&) = delete;

    /** effEditGetRect; false when the plug-in gives no editor. */
    bool getEditorSize (int& width, int& height);

    /** Asks the editor's size, maps a top-level window of that size at (x, y) of the screen and
        hands it to effEditOpen. False (and no window) when the plug-in opens no editor. */
    bool open (int x = 0, int y = 0);

    /** effEditClose, then the host window goes; the UI loop runs once more so the plug-in can
        finish what the close posted. Does nothing when not open. */
    void close();

    bool isOpen() const noexcept                { return window != 0; }
    unsigned long getWindow() const noexcept    { return window; }
    int getWidth() const noexcept               { return width; }
    int getHeight() const noexcept              { return height; }

    /** How often the UI loop calls effEditIdle (a host's idle timer). */
    void setIdleInterval (int milliseconds)     { idleIntervalMs = milliseconds < 1 ? 1 : milliseconds; }

    /** Runs the host's UI loop (its own X events, effEditIdle) for a while. */
    void run (int milliseconds);

    /** Runs the UI loop for a number of its turns (each gives the plug-in one effEditIdle). */
    void runIdles (int count);

    /** Runs the UI loop until the condition holds; false when it still does not after the limit. */
    bool runUntil (const std::function<bool()>& condition, int timeLimitMs = 5000);

    /** The plug-in's window inside the host window, once mapped (0 before). */
    unsigned long getEditorWindow() const;

    /** Runs the UI loop until the plug-in's window inside the host window is mapped. */
    bool waitForEditorWindow (int timeLimitMs = 5000);

    /** The host window's pixels now (without running the loop). */
    RgbImage capture() const;

    /** Input at the host window's coordinates; each runs the UI loop briefly so the plug-in
        gets the event before the call returns. */
    void mouseMove (int x, int y);
    void mouseDown (int x, int y, int buttonNumber = 1);
    void mouseUp (int x, int y, int buttonNumber = 1);
    void click (int x, int y, int buttonNumber = 1);
    /** Press at the start, moves in steps, release at the end. */
    void drag (int fromX, int fromY, int toX, int toY, int steps = 10, int buttonNumber = 1);
    /** Wheel clicks at a point: positive up, negative down. */
    void scroll (int x, int y, int clicks);
    /** Presses and releases a key with modifiers held ({"Control_L"}, {"Shift_L"}...). */
    bool pressKey (const std::string& keyName, const std::vector<std::string>& modifiers = {});

    /** The host's answer to audioMasterSizeWindow: the editor asked for a new size. */
    int getResizeRequests() const noexcept      { return resizeRequests; }

    /** Behaves as Ardour 7's LXVST host does with the windows in its own: it remembers the last
        window reparented into its window and never forgets it, not even when the editor closes
        and its window goes; whenever a child of its window is configured it moves that window
        to the corner, and a size the editor asks for goes to that window too. Set before open. */
    void setRemembersReparentedWindow (bool shouldRemember)     { remembersReparentedWindow = shouldRemember; }
    unsigned long getRememberedWindow() const noexcept          { return rememberedWindow; }

    /** Unmaps or maps the host window again, as a host hiding and showing its editor window
        does, and waits until the server has done it. */
    void hideWindow();
    void showWindow();

private:
    void pumpOnce();
    void handleHostEvent (const _XEvent&);
    void toScreen (int& x, int& y) const;

    Instance& instance;
    X11Connection& x11;
    unsigned long window = 0;
    int width = 0, height = 0;
    int idleIntervalMs = 10;
    int resizeRequests = 0;
    bool remembersReparentedWindow = false;
    unsigned long rememberedWindow = 0;
};

} // namespace vsthost
