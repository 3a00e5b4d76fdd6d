#include "support/OnScreen.h"

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <thread>

namespace juce
{
    // JUCE's own message pump step (juce_events), declared only inside JUCE.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    // Xlib's types, opaque here: the handler only has to return.
    using ErrorHandler = int (*) (void* display, void* event);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

    int ignoreError (void*, void*)
    {
        return 0;
    }
}

bool testsupport::prepareOnScreenTest()
{
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == 0)
        return false;

    // The same library JUCE loads at run time, so the handler is the one its calls reach.
    if (void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        if (auto setHandler = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
            setHandler (ignoreError);

    return true;
}

void testsupport::dispatchPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

bool testsupport::dispatchMessagesUntil (const std::function<bool()>& condition, int timeLimitMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeLimitMs);

    for (;;)
    {
        dispatchPendingMessages();

        if (condition())
            return true;

        if (std::chrono::steady_clock::now() > end)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
}
