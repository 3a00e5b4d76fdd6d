#pragma once

/** The editor's input from the X server, where JUCE's event loop can leave it waiting.

    JUCE reads the display connection when the connection's socket has data. Any other call that
    waits for an answer on that connection (the GL driver swapping buffers on the render thread,
    a look at the pointer from a timer) reads whatever else has arrived into the connection's own
    queue, where it then sits, the socket empty, until some later event makes the socket readable:
    on a busy machine a click may wait until the mouse moves again. */
namespace X11Events
{
    /** Hands every event the connection has queued to JUCE's handler, on the message thread. */
    void deliverQueued();
}
