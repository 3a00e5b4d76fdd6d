/*
 * Fetches a local file or a web address on a background thread and tells the listeners about the
 * outcome. startFetch() sets the shared fields and starts the thread; run() picks the text or
 * image path, which opens a stream, reads a limited number of bytes, decodes them and then takes
 * the message-thread lock to notify. cancel() may come from another thread, so the stream in use
 * is registered under streamLock and has to be unregistered before it is destroyed.
 */
#include "kestrune/editor/AsyncUrl.h"

namespace
{
    // The length of the UTF-8 sequence that starts at data[0], or 0 when it is not a valid one.
    int validSequenceLength (const unsigned char* data, size_t available)
    {
        const unsigned char c = data[0];
        int length = 0;
        // The lead byte gives the length. Continuation bytes (0x80 to 0xbf), 0xc0 and 0xc1
        // (overlong forms) and everything above 0xf4 (beyond U+10FFFF) cannot start a sequence.
        if (c < 0x80)                    length = 1;
        else if (c >= 0xc2 && c <= 0xdf) length = 2;
        else if (c >= 0xe0 && c <= 0xef) length = 3;
        else if (c >= 0xf0 && c <= 0xf4) length = 4;
        else                             return 0;

        // A sequence cut off by the read limit ends here instead of being read past the data.
        if ((size_t) length > available)
            return 0;
        for (int i = 1; i < length; ++i)
            if ((data[i] & 0xc0) != 0x80)
                return 0;
        if (! juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (data), length))
            return 0;
        return length;
    }

    /** The bytes up to the first zero byte, as UTF-8; a byte that starts no valid sequence
        becomes U+FFFD, so a hostile reply never yields a malformed string. */
    juce::String textUpToFirstZero (const juce::MemoryBlock& block)
    {
        const auto* data = static_cast<const unsigned char*> (block.getData());
        size_t size = 0;
        while (size < block.getSize() && data[size] != 0)
            ++size;

        // A wholly valid text is converted in one go; the slower loop below runs only for damaged
        // input.
        if (juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (data), (int) size))
            return juce::String (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (data)),
                                 juce::CharPointer_UTF8 (reinterpret_cast<const char*> (data + size)));

        juce::String text;
        // Each round moves on by at least one byte, so the loop ends. The bytes 41 ff 42 become
        // "A", U+FFFD, "B".
        for (size_t i = 0; i < size;)
        {
            if (const int n = validSequenceLength (data + i, size - i))
            {
                text += juce::String (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (data + i)),
                                      juce::CharPointer_UTF8 (reinterpret_cast<const char*> (data + i + n)));
                i += (size_t) n;
            }
            else
            {
                text += juce::String::charToString ((juce::juce_wchar) 0xfffd);
                ++i;
            }
        }
        return text;
    }

    // Appends to the block until it holds limit bytes or a read gives nothing. End of data and a
    // read error look the same here, so a caller that cares has to ask the stream.
    void readAtMost (juce::InputStream& stream, juce::MemoryBlock& block, size_t limit)
    {
        char buffer[4096];
        while (block.getSize() < limit)
        {
            // Short reads are normal, so the rest is worked out each time: with a limit of 4096
            // and 1000 bytes read, at most 3096 more are requested.
            const auto wanted = (int) juce::jmin (sizeof (buffer), limit - block.getSize());
            const int got = stream.read (buffer, wanted);
            if (got <= 0)
                break;
            block.append (buffer, (size_t) got);
        }
    }

    juce::Image decodeImage (const juce::MemoryBlock& block)
    {
        if (block.getSize() < 5)
            return {};

        // The stream refers to the block's memory without copying it, so the block must outlive
        // it.
        juce::MemoryInputStream input (block, false);
        juce::PNGImageFormat png;
        juce::JPEGImageFormat jpeg;
        juce::GIFImageFormat gif;
        juce::ImageFileFormat* formats[] = { &png, &jpeg, &gif };

        for (auto* format : formats)
        {
            const bool understood = format->canUnderstand (input);
            // The test for a format consumes bytes; both the decoder and the next test need to
            // start at the beginning.
            input.setPosition (0);
            if (understood)
                return format->decodeImage (input);
        }
        return {};
    }
}

/** Hands the stream's upload progress to progressCallback. */
class AsyncUrl::ProgressForwarder : public juce::WebInputStream::Listener
{
public:
    explicit ProgressForwarder (AsyncUrl& o) : owner (o) {}

    bool postDataSendProgress (juce::WebInputStream&, int bytesSent, int totalBytes) override
    {
        return AsyncUrl::progressCallback (&owner, bytesSent, totalBytes);
    }

private:
    AsyncUrl& owner;
};

AsyncUrl::AsyncUrl() : juce::Thread ("url")
{
}

AsyncUrl::~AsyncUrl()
{
    // The owner normally stopped the fetch already; this keeps a forgotten one from running on.
    stop (2000);
}

void AsyncUrl::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

bool AsyncUrl::startFetch (int fetchMode, const juce::URL& address)
{
    // The fields below are read by the fetch thread, so they are changed only while it is not
    // running.
    if (isThreadRunning())
        return false;

    mode = fetchMode;
    statusCode = -1;
    abortRequested = false;
    url = address;
    return startThread();
}

void AsyncUrl::cancel()
{
    // The lock is held across the call to the stream, so the fetch thread cannot unregister and
    // destroy it in between.
    std::lock_guard<std::mutex> lock (streamLock);
    abortRequested = true;
    if (currentStream != nullptr)
        currentStream->cancel();
}

bool AsyncUrl::stop (int timeoutMs)
{
    if (! isThreadRunning())
        return true;
    // Cancelling first lets a blocked connect or read return, so that the wait below can succeed.
    cancel();
    return stopThread (timeoutMs);
}

bool AsyncUrl::progressCallback (void* context, int bytesSent, int totalBytes)
{
    auto& self = *static_cast<AsyncUrl*> (context);
    // An unknown total is reported as 0; 512 of 2048 bytes gives 0.25.
    const float fraction = totalBytes > 0 ? (float) bytesSent / (float) totalBytes : 0.0f;

    self.notifyListeners ([&] (Listener& l) { l.urlProgress (&self, fraction); });
    return ! self.abortRequested;
}

void AsyncUrl::run()
{
    if (mode == textMode)
        fetchText();
    else if (mode == imageMode)
        fetchImage();
}

// On success a web stream stays registered, and the caller must call forgetStream() before
// destroying it. With wantStatus the status is stored even when the connection fails.
std::unique_ptr<juce::InputStream> AsyncUrl::openStream (bool wantStatus)
{
    if (url.isLocalFile())
    {
        auto file = std::make_unique<juce::FileInputStream> (url.getLocalFile());
        if (file->openedOk())
            return file;
        return nullptr;
    }

    auto web = std::make_unique<juce::WebInputStream> (url, false);
    web->withConnectionTimeout (connectionTimeoutMs).withNumRedirectsToFollow (maxRedirects);
    {
        // Flag and pointer share one lock: either the abort is seen here, or cancel() finds the
        // registered stream.
        std::lock_guard<std::mutex> lock (streamLock);
        if (abortRequested)
            return nullptr;
        currentStream = web.get();
    }

    ProgressForwarder forwarder (*this);
    const bool connected = web->connect (&forwarder);
    if (wantStatus)
        statusCode = web->getStatusCode();

    if (! connected || web->isError())
    {
        // The stream is destroyed on return, so cancel() must lose its pointer first.
        forgetStream();
        return nullptr;
    }
    return web;
}

void AsyncUrl::forgetStream()
{
    std::lock_guard<std::mutex> lock (streamLock);
    currentStream = nullptr;
}

void AsyncUrl::fetchText()
{
    // A local file sets no status, so it keeps this 0 and passes the test for 399 or lower.
    statusCode = 0;
    resultText = {};

    bool transferFailed = false;
    if (auto stream = openStream (true))
    {
        juce::MemoryBlock block;
        readAtMost (*stream, block, (size_t) maxTextBytes);

        // A transfer cut short (connection lost, stalled, cancelled) is no reply.
        if (auto* web = dynamic_cast<juce::WebInputStream*> (stream.get()))
            transferFailed = web->isError();

        // Unregistered before reset(), or cancel() could reach a destroyed stream.
        forgetStream();
        stream.reset();

        if (! transferFailed)
            resultText = textUpToFirstZero (block);
    }

    if (abortRequested)
        return;

    // The wait for the lock is given up when the thread is told to exit, so a stop() on the
    // message thread does not block on it. The abort flag is tested again because a cancel may
    // have come during the wait.
    const juce::MessageManagerLock lock (this);
    if (! lock.lockWasGained() || abortRequested)
        return;

    const int status = statusCode;
    // A 404 with a page reports "404". An empty body or a broken transfer after status 200 also
    // counts as a failure, and reports "200".
    if (resultText.isNotEmpty() && status <= 399 && ! transferFailed)
    {
        const auto text = resultText;
        notifyListeners ([&] (Listener& l) { l.urlTextReceived (this, text); });
    }
    else
    {
        const auto text = juce::String (status);
        notifyListeners ([&] (Listener& l) { l.urlFailed (this, text); });
    }
}

void AsyncUrl::fetchImage()
{
    juce::MemoryBlock block;
    if (auto stream = openStream (false))
    {
        readAtMost (*stream, block, (size_t) maxImageBytes);
        forgetStream();
    }

    // Decoded before the lock is taken, so a large image does not hold up the message thread. A
    // stream that did not open leaves the block empty, which gives a null image that the listeners
    // still receive.
    const auto image = decodeImage (block);

    // Nobody is told once the owner has cancelled: it is going away.
    if (abortRequested)
        return;

    const juce::MessageManagerLock lock (this);
    if (! lock.lockWasGained() || abortRequested)
        return;

    notifyListeners ([&] (Listener& l) { l.urlImageReceived (this, image); });
}
