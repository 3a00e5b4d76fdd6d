/*
 * Hands numbered data values from the processing side to an editor through a cache, with a request
 * flag and a changed bit per id. requestData raises the flag, and readReplies gets it answered:
 * from a remote reply when a channel is set, otherwise by capturing under the processing lock or
 * by letting the audio thread capture while the editor waits. Capturing marks the id in
 * capturedValues; building then fills the cache and sets the bit that hasChanged reports.
 * handleMessage is the answering end of the remote path, turning a list of ids into id and value
 * pairs.
 */
#include "kestrune/core/DataInterface.h"

#include "kestrune/core/Parameter.h"

#include <cerrno>
#include <ctime>

// The count is limited to 64 because changedValues and capturedValues keep one bit per id in 64
// bits: a count of 100 becomes 64, and isValidId then refuses id 64 and above.
DataInterface::DataInterface (const juce::CriticalSection& processingLock, int numDataIds)
    : lockPointer (&processingLock),
      numIds (juce::jlimit (0, 64, numDataIds)),
      cachedValues ((size_t) numIds),
      pendingRequests (new std::atomic<int>[(size_t) juce::jmax (1, numIds)])
{
    for (int i = 0; i < numIds; ++i)
        pendingRequests[(size_t) i].store (0);
}

juce::var DataInterface::getData (int id)
{
    return captureData (id) ? buildData (id) : juce::var();
}

void DataInterface::handleControl (int, const juce::var&) {}
bool DataInterface::captureData (int)       { return false; }
juce::var DataInterface::buildData (int)    { return {}; }

bool DataInterface::textToValue (int, const juce::String& text, float& out) const
{
    double v = 0.0;
    if (Parameter::readLeadingNumber (text, v))
        out = (float) v;
    return true;
}

bool DataInterface::ServiceSignal::wait (int milliseconds) noexcept
{
    timespec deadline {};
    clock_gettime (CLOCK_MONOTONIC, &deadline);
    // The carry keeps tv_nsec below one second, as sem_clockwait demands: 999500000 ns plus 10 ms
    // gives 1009500000, which becomes one more second and 9500000 ns.
    deadline.tv_nsec += (long) milliseconds * 1000000L;
    deadline.tv_sec += deadline.tv_nsec / 1000000000L;
    deadline.tv_nsec %= 1000000000L;

    for (;;)
    {
        if (sem_clockwait (&semaphore, CLOCK_MONOTONIC, &deadline) == 0)
            return true;

        // A signal handler can interrupt the wait. The deadline is an absolute time, so starting
        // over does not lengthen it.
        if (errno != EINTR)
            return false;
    }
}

//==============================================================================
void DataInterface::requestData (int id)
{
    if (! isValidId (id))
        return;

    // From here on hasChanged stays false until an answer to this request arrives, while
    // getCachedValue still gives the old value. Repeated requests before a service collapse into
    // one, since the entry is a flag and not a count.
    clearChanged (id);
    pendingRequests[(size_t) id].store (1, std::memory_order_release);
}

bool DataInterface::hasChanged (int id) const
{
    return isValidId (id) && (changedValues.load (std::memory_order_acquire) & (uint64_t { 1 } << id)) != 0;
}

void DataInterface::clearChanged (int id)
{
    if (isValidId (id))
        changedValues.fetch_and (~(uint64_t { 1 } << id), std::memory_order_acq_rel);
}

juce::var DataInterface::getCachedValue (int id) const
{
    return isValidId (id) ? cachedValues[(size_t) id] : juce::var();
}

//==============================================================================
void DataInterface::servePendingRequests()
{
    for (int id = 0; id < numIds; ++id)
    {
        int expected = 1;
        // The flag is cleared before the capture, so a request raised during the capture stays
        // pending for the next service. When captureData has nothing new the request is used up
        // all the same.
        if (pendingRequests[(size_t) id].compare_exchange_strong (expected, 0, std::memory_order_acq_rel))
            if (captureData (id))
                capturedValues.fetch_or (uint64_t { 1 } << id, std::memory_order_acq_rel);
    }
}

void DataInterface::buildCapturedValues()
{
    const auto captured = capturedValues.exchange (0, std::memory_order_acq_rel);

    for (int id = 0; id < numIds; ++id)
    {
        if ((captured & (uint64_t { 1 } << id)) == 0)
            continue;

        auto value = buildData (id);
        // A void result keeps the old cached value and leaves the changed bit alone. Otherwise the
        // value is stored before its bit is set, so whoever sees the bit finds the new value.
        if (! value.isVoid())
        {
            cachedValues[(size_t) id] = std::move (value);
            changedValues.fetch_or (uint64_t { 1 } << id, std::memory_order_acq_rel);
        }
    }
}

void DataInterface::serveWaitingEditor()
{
    // Claiming the wait makes each wait served at most once: a service can never run on behalf
    // of a wait that already ended, while the editor reads what an earlier service captured.
    bool waiting = true;
    if (! editorWaiting.compare_exchange_strong (waiting, false, std::memory_order_acq_rel))
        return;

    // Sent before the capture, so the editor's short wait for a start ends and its longer wait for
    // the finish begins.
    serviceStarted.signal();
    servePendingRequests();
    serviceDone.signal();
}

void DataInterface::readReplies()
{
    if (replyChannel != nullptr)
    {
        int tag = 0;
        juce::var payload;
        if (! replyChannel->receive (tag, payload) || tag != replyTag)
            return;

        const juce::ScopedLock sl (replyLock);
        if (auto* array = payload.getArray(); array != nullptr && array->size() >= 2)
        {
            // Ids and values alternate: in [3, a, 7, b] i is 1 and then 3, pairing 3 with a and 7
            // with b. An id left over without a value is ignored.
            for (int i = 1; i < array->size(); i += 2)
            {
                const auto& idVar = array->getReference (i - 1);
                const auto& value = array->getReference (i);
                if (! idVar.isInt() || ! isValidId ((int) idVar))
                    continue;

                const int id = (int) idVar;
                int expected = 1;
                // A value nobody asked for is dropped because its flag is 0. A void value still
                // clears the flag, but leaves the cache as it was.
                if (pendingRequests[(size_t) id].compare_exchange_strong (expected, 0) && ! value.isVoid())
                {
                    cachedValues[(size_t) id] = value;
                    changedValues.fetch_or (uint64_t { 1 } << id);
                }
            }
        }
        return;
    }

    bool anyPending = false;
    for (int id = 0; id < numIds && ! anyPending; ++id)
        anyPending = pendingRequests[(size_t) id].load (std::memory_order_acquire) != 0;

    if (! anyPending)
        return;

    {
        const juce::ScopedTryLock tryLock (*lockPointer);
        if (tryLock.isLocked())
        {
            servePendingRequests();
            buildCapturedValues();
            return;
        }
    }

    // A late signal from an earlier wait must not count as service for this one. A service
    // signals under the processing lock, and an earlier wait ended only with its service done
    // or with this thread holding that lock after it: whatever is left has arrived already.
    serviceStarted.drain();
    serviceDone.drain();

    editorWaiting.store (true, std::memory_order_release);
    bool started = serviceStarted.wait (serviceStartTimeoutMs);

    if (! started)
    {
        // Withdraw the wait; when that fails, the audio thread has just claimed it.
        bool waiting = true;
        started = ! editorWaiting.compare_exchange_strong (waiting, false, std::memory_order_acq_rel);
    }

    if (started && serviceDone.wait (serviceDoneTimeoutMs))
    {
        // No processing lock is needed here: the claimed wait is over, and serveWaitingEditor
        // captures nothing more until editorWaiting is set again.
        buildCapturedValues();
        return;
    }

    // The last resort blocks until the lock is free. Requests the audio thread captured meanwhile
    // are no longer pending, but their bits in capturedValues remain and are built here too.
    const juce::ScopedLock sl (*lockPointer);
    servePendingRequests();
    buildCapturedValues();
}

//==============================================================================
bool DataInterface::handleMessage (int& tag, juce::var& payload)
{
    if (tag == requestTag && payload.isArray())
    {
        juce::Array<juce::var> reply;
        for (const auto& element : *payload.getArray())
        {
            if (! element.isInt() || ! isValidId ((int) element))
                continue;

            reply.add (element);
            // A void value is added as well, which keeps the pairs aligned and lets readReplies at
            // the other end clear the request.
            reply.add (getData ((int) element));
        }

        tag = replyTag;
        payload = reply;
        return true;
    }

    if (tag == controlTag && payload.isArray() && payload.size() == 2 && payload[0].isInt())
    {
        handleControl ((int) payload[0], payload[1]);
        tag = 0;
        payload = juce::var();
        return true;
    }

    return false;
}
