#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>

/** The product settings file ("<product title>.conf" in the per-user data folder): its
    settings sections and keys, read from one cached document shared by every instance in the
    process, and the file lock under which the preset operations read and write the same file.

    Lock order: a state mutex before `configCacheLock`, `configCacheLock` before the file lock;
    nothing takes `configCacheLock` while holding the file lock.

    Keeping the presets safe: every read-modify-write of the file (a setting written, a preset
    saved or deleted) holds the file lock, which also takes an advisory lock on the data folder
    so another process doing the same waits. The cache is reloaded before a settings write when
    the file on disk differs from what the cache was loaded from, judged by a stamp (sub-second
    modification and change times, inode and size: a replacing write always makes a new inode),
    or when a preset operation of this process wrote the file since. */
class ProductSettingsStore
{
public:
    ProductSettingsStore();
    ~ProductSettingsStore();

    /** The store of this process; every instance uses it. */
    static ProductSettingsStore& getProcessStore();

    /** Reads [section] key (else alternativeKey when not empty) from the cached document,
        loading it first when there is none; false, with out unchanged, when it is absent or the
        file cannot be parsed. Never looks at the disk once the cache exists. */
    bool getConfigValue (const juce::String& fileName, const juce::String& section, const juce::String& key,
                         const juce::String& alternativeKey, juce::String& out);

    /** Sets [section] key and writes the whole document at once, after reloading it when the file
        changed. A value equal to the cached one writes nothing. A file that cannot be parsed is
        never overwritten. Answers whether the value is now on disk (true also when unchanged). */
    bool setConfigValue (const juce::String& fileName, const juce::String& section, const juce::String& key,
                         const juce::String& value);

    /** Drops the cached document; the next read or write loads it again. */
    void releaseCache();

    /** Counts loads and writes of the cache; editors re-read their settings when it moves. */
    uint32_t getConfigGeneration() const noexcept       { return configGeneration.load (std::memory_order_acquire); }

    /** The file the cache was last loaded from (empty before the first load). */
    juce::File getConfigFilePath() const;

    /** Holds the process-wide file lock; with acrossProcesses also the advisory lock on the data
        folder, for the length of a read-modify-write of the file. Recursive on one thread. */
    class ScopedFileLock
    {
    public:
        explicit ScopedFileLock (ProductSettingsStore& store, bool acrossProcesses = false);
        ~ScopedFileLock();

        /** With acrossProcesses: whether the data folder's lock is held. When another process
            kept it past the patience, it is not, and the caller must not write. */
        bool holdsDataFolder() const noexcept;

    private:
        ProductSettingsStore& store;
        const bool acrossProcesses;

        JUCE_DECLARE_NON_COPYABLE (ScopedFileLock)
    };

    /** Writes a document that a preset operation changed; the caller holds a ScopedFileLock
        across processes. The cache reloads before its next write. False, with nothing written,
        when the data folder's lock could not be had. */
    bool writeDocument (const juce::XmlElement& document, const juce::File& file);

    /** Guards the cache. */
    juce::CriticalSection configCacheLock;

    /** How long a write waits for another process to let go of the data folder before it
        fails (2 s). */
    void setFolderLockPatience (int milliseconds) noexcept  { folderLockPatienceMs = milliseconds; }

    /** What identifies one version of a file on disk. */
    struct FileStamp
    {
        int64_t modified = 0, changed = 0;
        uint64_t inode = 0, device = 0;
        int64_t size = -1;
        bool valid = false;

        bool operator== (const FileStamp& other) const noexcept;
        bool operator!= (const FileStamp& other) const noexcept  { return ! operator== (other); }

        static FileStamp of (const juce::File& file);
    };

private:
    void refreshConfigCache (const juce::String& fileName);
    bool findConfigValue (const juce::String& section, const juce::String& key, const juce::String& alternativeKey, juce::String& out) const;
    bool lockDataFolder();
    void unlockDataFolder();

    juce::CriticalSection configFileLock;
    int folderLockDepth = 0;
    int folderLockHandle = -1;
    bool folderLocked = false;
    int folderLockPatienceMs = 2000;

    std::unique_ptr<juce::XmlElement> configCache;
    juce::File configCachePath;
    FileStamp configCacheFileStamp;
    uint64_t configCacheWriteSerial = 0;
    bool reloadBeforeNextWrite = false;

    std::atomic<uint32_t> configGeneration { 0 };
    std::atomic<uint64_t> documentWriteSerial { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProductSettingsStore)
};
