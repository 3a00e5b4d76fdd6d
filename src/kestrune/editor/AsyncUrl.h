#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <mutex>

/** Fetches one address on a thread of its own ("url"), as text or as an image, and hands the
    outcome to its listeners while holding the message-thread lock, so listeners may touch
    components directly. One fetch per start of the thread; it can be started again once the
    thread has ended.

    The owner stops a running fetch with stop() before destroying the fetcher (or lets the
    destructor do it): the request is cancelled first, so the thread always ends by itself
    instead of being killed inside the HTTP library. Requests also carry a connection time-out,
    so a server that accepts and never answers cannot hold the thread for long. */
class AsyncUrl : public juce::Thread,
                 public juce::ChangeBroadcaster
{
public:
    enum Mode
    {
        textMode = 0,
        imageMode = 1
    };

    /** Every callback but urlProgress runs on the fetch thread under the message-thread lock. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** A text fetch gave a non-empty body with a status of 399 or lower (0 for a local file). */
        virtual void urlTextReceived (AsyncUrl*, const juce::String&) {}
        /** An image fetch ended; the image is null when nothing could be decoded. */
        virtual void urlImageReceived (AsyncUrl*, const juce::Image&) {}
        /** A text fetch failed; the text is statusCode in decimal (0 when no HTTP status came). */
        virtual void urlFailed (AsyncUrl*, const juce::String&) {}
        /** Progress of sending a request body (on the fetch thread, without the lock). */
        virtual void urlProgress (AsyncUrl*, float) {}
    };

    AsyncUrl();
    ~AsyncUrl() override;

    /** Appends the listener unless it is already there. Only while the thread is idle. */
    void addListener (Listener* listener);

    /** Sets mode, statusCode (-1), abortRequested (false) and url, and starts the thread.
        Does nothing and answers false while a fetch is running. Message thread. */
    bool startFetch (int fetchMode, const juce::URL& address);

    /** Asks a running fetch to stop: no listener is called any more and a request in progress
        is cancelled. Any thread. */
    void cancel();

    /** cancel(), then waits up to timeoutMs for the thread to end. True when it ended by itself. */
    bool stop (int timeoutMs);

    /** The progress hook of the stream's request: answers whether to go on. */
    static bool progressCallback (void* context, int bytesSent, int totalBytes);

    /** Text replies are read up to this many bytes: a version number is a few bytes, and a
        portal or proxy page must not be slurped whole. */
    static constexpr int maxTextBytes = 4096;
    /** Image replies are read up to this many bytes. */
    static constexpr int maxImageBytes = 16 * 1024 * 1024;
    /** Connection time-out of every request; also the time a stalled transfer may take. */
    static constexpr int connectionTimeoutMs = 10000;
    /** Redirects followed before a request fails. */
    static constexpr int maxRedirects = 5;

    juce::Array<Listener*> listeners;
    int mode = -1;
    std::atomic<int> statusCode { -1 };
    juce::URL url;
    juce::String resultText;
    std::atomic<bool> abortRequested { false };

    void run() override;

private:
    class ProgressForwarder;

    void fetchText();
    void fetchImage();
    /** Opens a stream on url (local files directly); null when nothing could be opened.
        For remote addresses the stream is registered so that cancel() can reach it. */
    std::unique_ptr<juce::InputStream> openStream (bool wantStatus);
    void forgetStream();

    template <typename Call>
    void notifyListeners (Call&& call)
    {
        // Last registered first; the index is clamped after each call, so a listener that
        // changes the list never leads to a stale position.
        for (int index = listeners.size(); index >= 1;)
        {
            if (auto* l = listeners.getUnchecked (index - 1))
                call (*l);
            index = juce::jmin (index - 1, listeners.size());
        }
    }

    std::mutex streamLock;
    juce::WebInputStream* currentStream = nullptr;   // guarded by streamLock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AsyncUrl)
};
