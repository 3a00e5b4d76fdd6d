#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <vector>

/** The link to a remote peer of the editor data channel. */
class RemoteDataChannel
{
public:
    virtual ~RemoteDataChannel() = default;
    virtual bool send (int tag, const juce::var& payload) = 0;
    virtual bool receive (int& tag, juce::var& payload) = 0;
};

/** The item and message interface a processor offers to a remote editor or peer. */
class AudioProcessorRemoteDSP
{
public:
    virtual ~AudioProcessorRemoteDSP() = default;
    virtual uint64_t getChannelCapacity() const = 0;
    virtual void setReplyChannel (RemoteDataChannel* channel) = 0;
    virtual int getNumItems() const = 0;
    virtual juce::String getItemName (int index) const = 0;
    virtual float getItemValue (int index) const = 0;
    virtual void setItemValue (int index, float value) = 0;
    virtual bool handleMessage (int& tag, juce::var& payload) = 0;
    virtual juce::String valueToText (float value) const = 0;
    virtual bool textToValue (int index, const juce::String& text, float& out) const = 0;
    virtual int getItemIndex (const juce::String& name) const = 0;
    virtual bool isItemFlagged (int index) const = 0;
};

/** The editor-to-processor data channel. The editor asks for numbered data items; the values
    are produced under the processing lock, by the editor itself when the lock is free or by the
    audio thread between two chunks while the editor waits, and kept in a cache with a changed
    bit per id.

    Producing a value is split in two so the audio thread never allocates: `captureData` copies
    what the value needs into storage the product reserved beforehand (it runs under the
    processing lock, on whichever thread serves), and `buildData` turns that copy into the
    `juce::var` the editor reads, always on the editor's side. `getData` is both in one. */
class DataInterface : public AudioProcessorRemoteDSP
{
public:
    static constexpr int requestTag = 0x72657130;   // 'req0'
    static constexpr int replyTag   = 0x72657030;   // 'rep0'
    static constexpr int controlTag = 0x63747230;   // 'ctr0'

    DataInterface (const juce::CriticalSection& processingLock, int numDataIds);
    ~DataInterface() override = default;

    //==============================================================================
    uint64_t getChannelCapacity() const override         { return channelCapacity; }
    void setReplyChannel (RemoteDataChannel* channel) override { replyChannel = channel; }
    int getNumItems() const override                     { return items.size(); }
    juce::String getItemName (int index) const override  { return items[index]; }
    float getItemValue (int) const override              { return 0.0f; }
    void setItemValue (int, float) override              {}
    bool handleMessage (int& tag, juce::var& payload) override;
    juce::String valueToText (float value) const override { return juce::String (value); }
    bool textToValue (int index, const juce::String& text, float& out) const override;
    int getItemIndex (const juce::String&) const override { return -1; }
    bool isItemFlagged (int) const override              { return false; }

    /** The value of a data id; void means nothing new. Called with the processing lock held. */
    virtual juce::var getData (int id);

    /** A control message from the editor. Called with the processing lock held. */
    virtual void handleControl (int id, const juce::var& value);

    //==============================================================================
    // Editor side, on the message thread.

    /** Asks for a fresh value of an id at the next readReplies: clears its changed bit. */
    void requestData (int id);

    /** Serves or collects the pending requests; then the cache holds the answers. */
    void readReplies();

    bool hasChanged (int id) const;
    juce::var getCachedValue (int id) const;
    void clearChanged (int id);

    int getNumDataIds() const noexcept                   { return numIds; }
    bool hasRemoteChannel() const noexcept               { return replyChannel != nullptr; }
    RemoteDataChannel* getReplyChannel() const noexcept  { return replyChannel; }

    /** Whether a request for the id waits to be served. */
    bool isRequestPending (int id) const noexcept
    {
        return isValidId (id) && pendingRequests[(size_t) id].load (std::memory_order_acquire) != 0;
    }
    const juce::CriticalSection* getLockPointer() const noexcept { return lockPointer; }

    //==============================================================================
    /** The audio thread's part, after each chunk: serves the requests of a waiting editor. */
    void serveWaitingEditor();

    bool isEditorWaiting() const noexcept                { return editorWaiting.load (std::memory_order_acquire); }

protected:
    /** Audio-thread-safe half of getData: copies what the value needs; true when there is
        something new for the id. */
    virtual bool captureData (int id);

    /** Editor-side half of getData: the value from what captureData copied. */
    virtual juce::var buildData (int id);

    const juce::CriticalSection* lockPointer;

    /** How long the editor waits for the audio thread to start serving, and then to finish,
        before it serves the requests itself under the processing lock. */
    int serviceStartTimeoutMs = 10;
    int serviceDoneTimeoutMs = 1000;

private:
    /** The audio thread's wake-up for a waiting editor. A semaphore post takes no lock, so the
        audio thread never blocks on it (a juce::WaitableEvent locks a mutex that the waiting
        thread holds). Each post is consumed by one wait; drain discards posts left over. */
    class ServiceSignal
    {
    public:
        ServiceSignal()                 { sem_init (&semaphore, 0, 0); }
        ~ServiceSignal()                { sem_destroy (&semaphore); }

        void signal() noexcept          { sem_post (&semaphore); }
        bool wait (int milliseconds) noexcept;
        void drain() noexcept           { while (sem_trywait (&semaphore) == 0) {} }

    private:
        sem_t semaphore;

        JUCE_DECLARE_NON_COPYABLE (ServiceSignal)
    };

    bool isValidId (int id) const noexcept               { return id >= 0 && id < numIds; }
    void servePendingRequests();
    void buildCapturedValues();

    const int numIds;
    std::vector<juce::var> cachedValues;
    std::unique_ptr<std::atomic<int>[]> pendingRequests;
    std::atomic<uint64_t> changedValues { 0 };
    std::atomic<uint64_t> capturedValues { 0 };
    juce::CriticalSection replyLock;
    RemoteDataChannel* replyChannel = nullptr;
    uint64_t channelCapacity = 8192;
    juce::StringArray items;
    std::atomic<bool> editorWaiting { false };
    ServiceSignal serviceStarted, serviceDone;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DataInterface)
};
