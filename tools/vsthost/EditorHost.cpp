/*
 * Plays the part of a plug-in host's user interface on X11: it creates a parent window, lets the
 * plug-in attach its editor, feeds it idle calls and synthetic input, and captures what it draws.
 * The connection class wraps Xlib queries and input, the counter watches drawing requests from all
 * clients, and the host class ties a plug-in instance to one window. Most host actions end in a
 * pump, which first delivers X events and then gives the plug-in its idle time. Without pumping,
 * an open editor may neither react nor paint.
 */
#include "EditorHost.h"
#include "VstHost.h"

#include <X11/Xatom.h>
#include <X11/Xproto.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>

namespace vsthost
{

namespace
{
    // Xlib calls one error handler for every connection in the process, the plug-in's too. A
    // host keeps going when a window vanished under a request (the default handler exits), and
    // counts what went wrong on its own connection.
    std::mutex displaysLock;
    // Guarded by displaysLock, as is lastHostError, because Xlib calls the handler on whichever
    // thread was using the connection.
    std::set<Display*> hostDisplays;
    std::atomic<int> hostErrors { 0 };
    std::string lastHostError;

    // Errors on the plug-in's connections are swallowed without being counted. The handler must
    // not send requests of its own; XGetErrorText only looks the text up locally.
    int countError (Display* display, XErrorEvent* error)
    {
        const std::lock_guard<std::mutex> lock (displaysLock);
        if (hostDisplays.count (display) != 0)
        {
            ++hostErrors;
            char text[64] = {};
            XGetErrorText (display, error->error_code, text, sizeof (text) - 1);
            lastHostError = std::string (text) + ", request " + std::to_string ((int) error->request_code)
                            + ", resource " + std::to_string (error->resourceid);
        }
        return 0;
    }

    // Gives the shift that brings a colour mask down to bit 0, for example 8 for 0xff00. An empty
    // mask gives 0, and the first test keeps the loop from running forever.
    int lowestBit (unsigned long mask)
    {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0)
        {
            mask >>= 1;
            ++shift;
        }
        return shift;
    }

    uint8_t channel (unsigned long pixel, unsigned long mask)
    {
        // An empty mask would make the maximum 0 and the division below fail.
        if (mask == 0)
            return 0;

        const unsigned long value = (pixel & mask) >> lowestBit (mask);
        const unsigned long maximum = mask >> lowestBit (mask);
        // Scales any channel width to 8 bits and rounds to nearest. With a 5-bit channel, 16
        // becomes (16 * 255 + 15) / 31 = 132 and 31 becomes 255.
        return (uint8_t) ((value * 255 + maximum / 2) / maximum);
    }
}

//==============================================================================
X11Connection::X11Connection()
{
    const char* name = std::getenv ("DISPLAY");
    // Without a display the object stays empty: queries return nothing and input calls do nothing,
    // so callers can test for a connection and skip.
    if (name == nullptr || *name == 0)
        return;

    // Has to come before the other Xlib calls, or Xlib does no locking when several threads use
    // it.
    XInitThreads();
    display = XOpenDisplay (name);
    if (display == nullptr)
        return;

    {
        const std::lock_guard<std::mutex> lock (displaysLock);
        // Entered before the handler is installed, so an error on this connection is counted from
        // the first one on.
        hostDisplays.insert (display);
    }
    XSetErrorHandler (countError);

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Without the XTest extension the windows can still be queried and captured, but pointer,
    // button and key calls have no effect.
    xtest = XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor) != 0;
}

X11Connection::~X11Connection()
{
    if (display == nullptr)
        return;

    // Closing still flushes requests and can report errors, so the display remains listed until
    // that is done. The lock is taken only afterwards, because the error handler takes the same
    // one.
    XCloseDisplay (display);
    const std::lock_guard<std::mutex> lock (displaysLock);
    hostDisplays.erase (display);
}

unsigned long X11Connection::getRootWindow() const
{
    return display != nullptr ? DefaultRootWindow (display) : 0;
}

std::vector<unsigned long> X11Connection::listChildWindows (unsigned long window, bool viewableOnly) const
{
    std::vector<unsigned long> result;
    if (display == nullptr || window == 0)
        return result;

    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;

    // The window may have gone since its number was obtained. That ends in an empty list and a
    // counted error, not in a crash.
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return result;

    // The server lists children from the bottom of the stack to the top, and the filter keeps that
    // order.
    for (unsigned int i = 0; i < count; ++i)
        if (! viewableOnly || isViewable (children[i]))
            result.push_back (children[i]);

    if (children != nullptr)
        XFree (children);

    return result;
}

std::vector<unsigned long> X11Connection::listTopLevelWindows (bool viewableOnly) const
{
    return listChildWindows (getRootWindow(), viewableOnly);
}

std::vector<unsigned long> X11Connection::listTopLevelWindowsOfProcess (long pid) const
{
    std::vector<unsigned long> result;
    for (auto window : listTopLevelWindows (true))
        if (getWindowProcess (window) == pid)
            result.push_back (window);
    return result;
}

long X11Connection::getWindowProcess (unsigned long window) const
{
    if (display == nullptr || window == 0)
        return -1;

    // With True the atom is only looked up, not created. If it does not exist, no window can carry
    // the property.
    const Atom property = XInternAtom (display, "_NET_WM_PID", True);
    if (property == 0)
        return -1;

    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    long pid = -1;

    // Xlib returns 32-bit properties as an array of unsigned long, even where a long has 64 bits,
    // hence the cast. Type, format and count are filled in by the server, so a property of another
    // shape leaves the result at -1.
    if (XGetWindowProperty (display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success
        && data != nullptr && format == 32 && count == 1)
        pid = (long) *reinterpret_cast<unsigned long*> (data);

    if (data != nullptr)
        XFree (data);

    return pid;
}

bool X11Connection::isViewable (unsigned long window) const
{
    if (display == nullptr || window == 0)
        return false;

    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, window, &attributes) == 0)
        return false;

    // Viewable means that the window and all its ancestors are mapped, which is more than being
    // mapped itself.
    return attributes.map_state == IsViewable;
}

X11Connection::Geometry X11Connection::getGeometry (unsigned long window) const
{
    Geometry geometry;
    if (display == nullptr || window == 0)
        return geometry;

    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, window, &attributes) == 0)
        return geometry;

    Window child = 0;
    int x = 0, y = 0;
    // The position in the attributes is relative to the parent, so the window's own corner is
    // translated to the root window to get screen coordinates.
    if (XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child) == 0)
        return geometry;

    return { x, y, attributes.width, attributes.height };
}

RgbImage X11Connection::capture (unsigned long window) const
{
    const auto geometry = getGeometry (window);
    return capture (window, 0, 0, geometry.width, geometry.height);
}

RgbImage X11Connection::capture (unsigned long window, int x, int y, int w, int h) const
{
    RgbImage image;
    // XGetImage raises an error for a window that is not viewable, so this is checked first. An
    // empty image stands for failure.
    if (display == nullptr || w <= 0 || h <= 0 || ! isViewable (window))
        return image;

    XImage* pixels = XGetImage (display, window, x, y, (unsigned int) w, (unsigned int) h, AllPlanes, ZPixmap);
    if (pixels == nullptr)
        return image;

    image.width = w;
    image.height = h;
    // Three bytes for each pixel, row after row without padding, whatever the row layout of the X
    // image.
    image.rgb.resize ((size_t) w * (size_t) h * 3);
    auto* out = image.rgb.data();

    for (int row = 0; row < h; ++row)
        for (int column = 0; column < w; ++column)
        {
            const unsigned long pixel = XGetPixel (pixels, column, row);
            *out++ = channel (pixel, pixels->red_mask);
            *out++ = channel (pixel, pixels->green_mask);
            *out++ = channel (pixel, pixels->blue_mask);
        }

    // Frees the pixel data along with the image structure.
    XDestroyImage (pixels);
    return image;
}

void X11Connection::movePointer (int x, int y)
{
    if (display == nullptr || ! xtest)
        return;

    // The event is injected in the server, so the plug-in receives it on its own connection as it
    // would from a real mouse.
    XTestFakeMotionEvent (display, DefaultScreen (display), x, y, CurrentTime);
    sync();
}

void X11Connection::button (int number, bool down)
{
    if (display == nullptr || ! xtest)
        return;

    XTestFakeButtonEvent (display, (unsigned int) number, down ? True : False, CurrentTime);
    sync();
}

bool X11Connection::key (const std::string& keyName, bool down)
{
    // The name is turned into a key symbol and then into the physical key of the current layout. A
    // name that is unknown or has no key gives false and sends nothing. Only the key itself is
    // pressed: "a" and "A" share one, so a capital needs Shift as a modifier.
    if (display == nullptr || ! xtest)
        return false;

    const KeySym symbol = XStringToKeysym (keyName.c_str());
    if (symbol == NoSymbol)
        return false;

    const KeyCode code = XKeysymToKeycode (display, symbol);
    if (code == 0)
        return false;

    XTestFakeKeyEvent (display, code, down ? True : False, CurrentTime);
    sync();
    return true;
}

void X11Connection::sync()
{
    if (display == nullptr)
        return;

    // Waits until the server has handled everything sent so far. False keeps the events that
    // arrived, and the loop below hands them out.
    XSync (display, False);

    while (XPending (display) > 0)
    {
        XEvent event;
        XNextEvent (display, &event);
        // Events are taken off the queue even without a handler; otherwise they would pile up.
        if (eventHandler != nullptr)
            eventHandler (event);
    }
}

int X11Connection::getErrorCount() const
{
    // The count covers all host connections in the process, not just this one, so a test should
    // compare it with an earlier reading.
    return hostErrors.load();
}

std::string X11Connection::getLastError() const
{
    const std::lock_guard<std::mutex> lock (displaysLock);
    return lastHostError;
}

//==============================================================================
struct DrawingCounterAccess
{
    // Called by the record extension for each recorded item while replies are processed. closure
    // is the counter that was passed in when recording was enabled.
    static void intercept (XPointer closure, XRecordInterceptData* data)
    {
        // A request as the client sent it: the drawable follows the opcode and the length, in
        // every request counted here.
        if (data->category == XRecordFromClient && data->data_len >= 2)
        {
            // data_len counts units of 4 bytes, so at least 8 bytes are there. The opcode and
            // length fill the first 4, and the drawable is read from the next 4.
            uint32_t drawable = 0;
            std::memcpy (&drawable, data->data + 4, sizeof (drawable));
            reinterpret_cast<DrawingCounter*> (closure)->take (drawable);
        }

        // The callback owns the data and has to free it for every category, including those it
        // ignores.
        XRecordFreeData (data);
    }
};

DrawingCounter::DrawingCounter (X11Connection& connection, unsigned long window)
    : x11 (connection), watched (window)
{
    auto* display = x11.getDisplay();
    int major = 0, minor = 0;
    // After any early return here the context stays 0, and poll then reports 0.
    if (display == nullptr || window == 0 || ! XRecordQueryVersion (display, &major, &minor))
        return;

    // Recorded data comes over a connection of its own.
    dataDisplay = XOpenDisplay (DisplayString (display));
    if (dataDisplay == nullptr)
        return;

    std::vector<XRecordRange*> ranges;
    if (auto* range = XRecordAllocRange())
    {
        range->core_requests.first = range->core_requests.last = X_PutImage;
        ranges.push_back (range);
    }

    for (const auto& [name, drawingMinor] : { std::pair<const char*, int> { "MIT-SHM", 3 },    // ShmPutImage
                                              std::pair<const char*, int> { "Present", 1 } })  // PresentPixmap
    {
        int opcode = 0, event = 0, error = 0;
        // The server assigns an extension's major opcode at run time, so it is asked for by name.
        // An extension it does not have is left out of the recording.
        if (! XQueryExtension (display, name, &opcode, &event, &error))
            continue;

        if (auto* range = XRecordAllocRange())
        {
            range->ext_requests.ext_major.first = range->ext_requests.ext_major.last = (unsigned char) opcode;
            range->ext_requests.ext_minor.first = range->ext_requests.ext_minor.last = (unsigned short) drawingMinor;
            ranges.push_back (range);
        }
    }

    // The plug-in draws through connections of its own, so every client is recorded and the
    // sorting by window happens afterwards.
    XRecordClientSpec clients = XRecordAllClients;
    context = XRecordCreateContext (display, 0, &clients, 1, ranges.data(), (int) ranges.size());
    for (auto* range : ranges)
        XFree (range);

    // The context is created on one connection and enabled on another. The server keeps no order
    // between the two, so the creation has to be complete before the next step.
    XSync (display, False);

    // Returns at once; recorded data reaches the callback only when replies are processed in poll
    // or in the destructor.
    if (context == 0 || ! XRecordEnableContextAsync (dataDisplay, context, DrawingCounterAccess::intercept,
                                                     reinterpret_cast<XPointer> (this)))
    {
        if (context != 0)
            XRecordFreeContext (display, context);
        context = 0;
    }
}

DrawingCounter::~DrawingCounter()
{
    if (context != 0)
    {
        // The order matters: recording is stopped, the stop is forced through to the server, and
        // what is still under way is delivered while this object exists, since the callback uses
        // it. Only then is the context freed.
        XRecordDisableContext (x11.getDisplay(), context);
        XSync (x11.getDisplay(), False);
        XRecordProcessReplies (dataDisplay);
        XRecordFreeContext (x11.getDisplay(), context);
        XSync (x11.getDisplay(), False);
    }

    if (dataDisplay != nullptr)
        XCloseDisplay (dataDisplay);
}

int DrawingCounter::poll()
{
    if (context == 0)
        return 0;

    // Everything sent before now has reached the server and its recording.
    XSync (x11.getDisplay(), False);
    // Forgets the windows seen at the last poll, so a window number that has been destroyed and
    // reused is not counted by mistake.
    tree.clear();
    XRecordProcessReplies (dataDisplay);
    return count;
}

void DrawingCounter::take (unsigned long drawable)
{
    if (isInWatchedTree (drawable))
        ++count;
}

bool DrawingCounter::isInWatchedTree (unsigned long drawable)
{
    // A drawable in the cached list is accepted without asking the server. Any other one causes
    // the tree to be listed again, since its window may have been created since.
    if (std::find (tree.begin(), tree.end(), drawable) != tree.end())
        return true;

    // The windows below the watched one as they are now (a GL context makes its own window).
    tree.clear();
    // Walks down from the watched window, which counts itself, and includes children that are not
    // mapped. The queries use the host's main connection, not the one whose recorded data is being
    // processed.
    std::vector<unsigned long> pending { watched };
    while (! pending.empty())
    {
        const auto window = pending.back();
        pending.pop_back();
        tree.push_back (window);
        for (auto child : x11.listChildWindows (window, false))
            pending.push_back (child);
    }

    return std::find (tree.begin(), tree.end(), drawable) != tree.end();
}

//==============================================================================
EditorHost::EditorHost (Instance& pluginInstance, X11Connection& connection)
    : instance (pluginInstance), x11 (connection)
{
    // The handler refers to this object, so a connection serves one host at a time and the
    // destructor has to remove it.
    x11.setEventHandler ([this] (const XEvent& event) { handleHostEvent (event); });
}

EditorHost::~EditorHost()
{
    // Closing syncs and may still deliver events, so the handler is removed only afterwards.
    close();
    x11.setEventHandler (nullptr);
}

bool EditorHost::getEditorSize (int& w, int& h)
{
    return instance.getEditorSize (w, h);
}

bool EditorHost::open (int x, int y)
{
    // A second call while the editor is open changes nothing and reports success.
    if (window != 0 || ! x11.isOpen())
        return window != 0;

    // Some plug-ins (LSP's) know their editor's size only once it is open: such a window starts
    // at a provisional size and takes the editor's after effEditOpen.
    int w = 0, h = 0;
    const bool sizeKnown = instance.getEditorSize (w, h);
    if (! sizeKnown)
    {
        // A missing size is accepted only from a plug-in that declares an editor.
        if (instance.getEffect() == nullptr || (instance.getEffect()->flags & effFlagsHasEditor) == 0)
            return false;
        w = 640;
        h = 480;
    }

    auto* display = x11.getDisplay();
    const int screen = DefaultScreen (display);
    const Window created = XCreateSimpleWindow (display, DefaultRootWindow (display), x, y, (unsigned int) w, (unsigned int) h,
                                                0, BlackPixel (display, screen), BlackPixel (display, screen));
    if (created == 0)
        return false;

    XStoreName (display, created, "Kestrune Test Host");
    // A property of format 32 is passed as an array of long, so the process id is widened first;
    // the address of an int would be read past its end.
    const unsigned long pid = (unsigned long) getpid();
    XChangeProperty (display, created, XInternAtom (display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (&pid), 1);
    // Events about child windows are requested only if reparented windows are to be remembered, so
    // that setting has to be made before opening.
    XSelectInput (display, created, StructureNotifyMask | (remembersReparentedWindow ? SubstructureNotifyMask : 0));
    XMapRaised (display, created);
    x11.sync();

    // Set before the wait below, because both the condition and the event handler look at this
    // member.
    window = created;
    width = w;
    height = h;

    // A host maps its window before it hands it over, so the editor attaches to a shown parent.
    runUntil ([this] { return x11.isViewable (window); }, 2000);

    // In place before the editor opens, since a plug-in may ask for another size while it is
    // opening. The result tells the plug-in whether the request was carried out; sizes of zero or
    // less are refused, as X does not allow them.
    instance.setEditorResizeHandler ([this] (int newWidth, int newHeight)
    {
        if (window == 0 || newWidth <= 0 || newHeight <= 0)
            return false;

        XResizeWindow (x11.getDisplay(), window, (unsigned int) newWidth, (unsigned int) newHeight);
        if (remembersReparentedWindow && rememberedWindow != 0)
            XResizeWindow (x11.getDisplay(), rememberedWindow, (unsigned int) newWidth, (unsigned int) newHeight);
        x11.sync();
        width = newWidth;
        height = newHeight;
        ++resizeRequests;
        return true;
    });

    if (! instance.openEditor (window))
    {
        // Undoes everything in reverse, so a failed opening leaves the host as it was and open can
        // be tried again.
        instance.setEditorResizeHandler (nullptr);
        XDestroyWindow (display, window);
        x11.sync();
        window = 0;
        width = height = 0;
        return false;
    }

    // The provisional 640 by 480 gives way to the real size, if the plug-in can name it now.
    if (! sizeKnown && instance.getEditorSize (w, h))
    {
        XResizeWindow (display, window, (unsigned int) w, (unsigned int) h);
        width = w;
        height = h;
    }

    x11.sync();
    return true;
}

void EditorHost::close()
{
    if (window == 0)
        return;

    // The plug-in takes its window out first; then the host's own goes.
    instance.closeEditor();
    // The handler stays until the editor is closed, so a resize request made during closing still
    // finds a window.
    instance.setEditorResizeHandler (nullptr);

    XDestroyWindow (x11.getDisplay(), window);
    x11.sync();
    window = 0;
    width = height = 0;
}

void EditorHost::hideWindow()
{
    if (window == 0)
        return;

    // Only the host's window is hidden. The editor stays open and still gets its idle calls.
    XUnmapWindow (x11.getDisplay(), window);
    x11.sync();
}

void EditorHost::showWindow()
{
    if (window == 0)
        return;

    XMapRaised (x11.getDisplay(), window);
    x11.sync();
    // Mapping takes effect some time after the request, so this waits up to two seconds and pumps
    // meanwhile.
    runUntil ([this] { return x11.isViewable (window); }, 2000);
}

void EditorHost::handleHostEvent (const XEvent& event)
{
    if (! remembersReparentedWindow || window == 0)
        return;

    // Imitates a host that takes note of whichever window was last placed into its own.
    if (event.type == ReparentNotify && event.xreparent.parent == window)
        rememberedWindow = event.xreparent.window;

    // The window a child's configuration moves is the remembered one, whichever child it was.
    if (event.type == ConfigureNotify && event.xconfigure.event == window && event.xconfigure.window != window
        && rememberedWindow != 0)
        XMoveWindow (x11.getDisplay(), rememberedWindow, 0, 0);
}

void EditorHost::pumpOnce()
{
    x11.sync();

    // While its editor is open, JUCE's Linux wrapper stops its own message thread and runs its
    // event loop (its X connection, timers, posted messages) only inside effEditIdle.
    if (instance.isEditorOpen())
        instance.idle();

    // Sets the pace of the idle calls and keeps the waiting loops from using a whole processor
    // core.
    std::this_thread::sleep_for (std::chrono::milliseconds (idleIntervalMs));
}

void EditorHost::run (int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
    // Pumps at least once, even for a duration of 0.
    do
        pumpOnce();
    while (std::chrono::steady_clock::now() < end);
}

// Counts idle calls and not time, for checks that depend on how often the plug-in was served.
void EditorHost::runIdles (int count)
{
    for (int i = 0; i < count; ++i)
        pumpOnce();
}

bool EditorHost::runUntil (const std::function<bool()>& condition, int timeLimitMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeLimitMs);

    for (;;)
    {
        // Tested before the clock, so a condition that already holds succeeds without pumping, and
        // one met during the last pump is still noticed. A single slow pump can exceed the limit.
        if (condition())
            return true;

        if (std::chrono::steady_clock::now() > end)
            return false;

        pumpOnce();
    }
}

unsigned long EditorHost::getEditorWindow() const
{
    // With no window open the list is empty and the result 0. Otherwise it is the lowest visible
    // child in the stack.
    const auto children = x11.listChildWindows (window, true);
    return children.empty() ? 0 : children.front();
}

bool EditorHost::waitForEditorWindow (int timeLimitMs)
{
    return window != 0 && runUntil ([this] { return getEditorWindow() != 0; }, timeLimitMs);
}

RgbImage EditorHost::capture() const
{
    return x11.capture (window);
}

void EditorHost::toScreen (int& x, int& y) const
{
    // Turns positions inside the host's window into screen positions. The place is asked for each
    // time, since a window manager may have moved the window.
    const auto geometry = x11.getGeometry (window);
    x += geometry.x;
    y += geometry.y;
}

void EditorHost::mouseMove (int x, int y)
{
    toScreen (x, y);
    x11.movePointer (x, y);
    // Lets the editor handle the motion before a button follows, so its hover state is up to date.
    pumpOnce();
}

void EditorHost::mouseDown (int x, int y, int buttonNumber)
{
    // A synthetic button press lands wherever the pointer is, so the pointer has to move there
    // first.
    mouseMove (x, y);
    x11.button (buttonNumber, true);
    pumpOnce();
}

void EditorHost::mouseUp (int x, int y, int buttonNumber)
{
    mouseMove (x, y);
    x11.button (buttonNumber, false);
    pumpOnce();
}

void EditorHost::click (int x, int y, int buttonNumber)
{
    mouseDown (x, y, buttonNumber);
    mouseUp (x, y, buttonNumber);
}

void EditorHost::drag (int fromX, int fromY, int toX, int toY, int steps, int buttonNumber)
{
    if (steps < 1)
        steps = 1;

    mouseDown (fromX, fromY, buttonNumber);
    // Integer steps along the line: from 10 to 20 in 4 steps gives 12, 15, 17 and 20. Multiplying
    // before dividing makes the last step land exactly on the target.
    for (int i = 1; i <= steps; ++i)
        mouseMove (fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    mouseUp (toX, toY, buttonNumber);
}

void EditorHost::scroll (int x, int y, int clicks)
{
    mouseMove (x, y);
    // X11 reports the wheel as buttons, 4 for up and 5 for down, and a press with its release is
    // one notch. With 0 clicks only the pointer moves.
    const int buttonNumber = clicks > 0 ? 4 : 5;
    for (int i = 0; i < std::abs (clicks); ++i)
    {
        x11.button (buttonNumber, true);
        x11.button (buttonNumber, false);
        pumpOnce();
    }
}

bool EditorHost::pressKey (const std::string& keyName, const std::vector<std::string>& modifiers)
{
    // Lists only the modifiers that did go down, so only those are released later.
    std::vector<std::string> held;
    bool known = true;

    for (const auto& modifier : modifiers)
    {
        if (! x11.key (modifier, true))
        {
            known = false;
            break;
        }
        held.push_back (modifier);
    }

    // After an unknown modifier the key itself is not sent, since it would arrive as a different
    // shortcut.
    if (known)
        known = x11.key (keyName, true) && x11.key (keyName, false);

    // Never leave a modifier down for the next test.
    for (auto modifier = held.rbegin(); modifier != held.rend(); ++modifier)
        x11.key (*modifier, false);

    // Pumped in the failing case too, so the editor sees that the modifiers have been released
    // before the caller goes on.
    pumpOnce();
    return known;
}

} // namespace vsthost
