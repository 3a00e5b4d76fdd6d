#include "kestrune/core/ProductSettingsStore.h"

#include "kestrune/core/SettingsFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    const char* const rootTag = "Kestrune";

    void logFolderBusy (const juce::File& file)
    {
        juce::Logger::writeToLog ("Settings file " + file.getFullPathName()
                                      + ": another process keeps the data folder locked; nothing is written");
    }

    void logWriteFailure (const juce::File& file, const juce::String& problem)
    {
        juce::Logger::writeToLog ("Settings file " + file.getFullPathName() + ": " + problem);
    }
}

//==============================================================================
bool ProductSettingsStore::FileStamp::operator== (const FileStamp& other) const noexcept
{
    if (! valid || ! other.valid)
        return valid == other.valid;

    return modified == other.modified && changed == other.changed && inode == other.inode
        && device == other.device && size == other.size;
}

ProductSettingsStore::FileStamp ProductSettingsStore::FileStamp::of (const juce::File& file)
{
    FileStamp stamp;
    struct stat info {};

    if (file.getFullPathName().isEmpty() || stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return stamp;

    stamp.modified = (int64_t) info.st_mtim.tv_sec * 1000000000 + (int64_t) info.st_mtim.tv_nsec;
    stamp.changed = (int64_t) info.st_ctim.tv_sec * 1000000000 + (int64_t) info.st_ctim.tv_nsec;
    stamp.inode = (uint64_t) info.st_ino;
    stamp.device = (uint64_t) info.st_dev;
    stamp.size = (int64_t) info.st_size;
    stamp.valid = true;
    return stamp;
}

//==============================================================================
ProductSettingsStore::ProductSettingsStore() = default;

ProductSettingsStore::~ProductSettingsStore()
{
    if (folderLockHandle >= 0)
        ::close (folderLockHandle);
}

ProductSettingsStore& ProductSettingsStore::getProcessStore()
{
    static ProductSettingsStore store;
    return store;
}

juce::File ProductSettingsStore::getConfigFilePath() const
{
    const juce::ScopedLock sl (configCacheLock);
    return configCachePath;
}

void ProductSettingsStore::releaseCache()
{
    const juce::ScopedLock sl (configCacheLock);
    configCache.reset();
    configCacheFileStamp = {};
    reloadBeforeNextWrite = false;
}

//==============================================================================
ProductSettingsStore::ScopedFileLock::ScopedFileLock (ProductSettingsStore& owner, bool acrossProcessesArgument)
    : store (owner), acrossProcesses (acrossProcessesArgument)
{
    store.configFileLock.enter();

    if (acrossProcesses && store.folderLockDepth++ == 0)
        store.lockDataFolder();
}

bool ProductSettingsStore::ScopedFileLock::holdsDataFolder() const noexcept
{
    return acrossProcesses && store.folderLocked;
}

ProductSettingsStore::ScopedFileLock::~ScopedFileLock()
{
    if (acrossProcesses && --store.folderLockDepth == 0)
        store.unlockDataFolder();

    store.configFileLock.exit();
}

bool ProductSettingsStore::lockDataFolder()
{
    // An advisory lock on the folder itself: no lock file joins the user's data. Writing
    // without it could lose another process's update, so a lock that cannot be had within the
    // patience fails the write instead.
    folderLocked = false;
    const auto folder = SettingsFile::getConfigPath();
    const auto start = juce::Time::getMillisecondCounter();
    const auto patienceLeft = [&] { return juce::Time::getMillisecondCounter() - start <= (uint32_t) folderLockPatienceMs; };

    for (;;)
    {
        folder.createDirectory();
        folderLockHandle = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderLockHandle < 0)
            return false;

        while (::flock (folderLockHandle, LOCK_EX | LOCK_NB) != 0)
        {
            if ((errno != EWOULDBLOCK && errno != EINTR) || ! patienceLeft())
                return false;

            juce::Thread::sleep (1);
        }

        // An import or a deletion replaces the folder while holding its lock: once it lets go,
        // the lock held here is on a folder that is no longer the data folder, and protects
        // nothing. Lock the folder now in its place instead.
        struct stat held {}, current {};
        if (::fstat (folderLockHandle, &held) == 0 && ::stat (folder.getFullPathName().toRawUTF8(), &current) == 0
            && held.st_ino == current.st_ino && held.st_dev == current.st_dev)
        {
            folderLocked = true;
            return true;
        }

        ::close (folderLockHandle);
        folderLockHandle = -1;
        if (! patienceLeft())
            return false;
    }
}

void ProductSettingsStore::unlockDataFolder()
{
    if (folderLockHandle < 0)
        return;

    if (folderLocked)
        ::flock (folderLockHandle, LOCK_UN);

    ::close (folderLockHandle);
    folderLockHandle = -1;
    folderLocked = false;
}

bool ProductSettingsStore::writeDocument (const juce::XmlElement& document, const juce::File& file)
{
    const ScopedFileLock fl (*this, true);
    if (! fl.holdsDataFolder())
    {
        logFolderBusy (file);
        return false;
    }

    juce::String problem;
    const bool written = SettingsFile::write (document, file, &problem);
    if (! written)
        logWriteFailure (file, problem);

    // Even a failed write may have replaced the file: the cache must look again.
    documentWriteSerial.fetch_add (1, std::memory_order_acq_rel);
    return written;
}

//==============================================================================
bool ProductSettingsStore::findConfigValue (const juce::String& section, const juce::String& key,
                                            const juce::String& alternativeKey, juce::String& out) const
{
    if (configCache == nullptr || section.isEmpty())
        return false;

    auto* element = SettingsFile::findChildIgnoringCase (*configCache, section);
    if (element == nullptr)
        return false;

    if (key.isNotEmpty() && element->hasAttribute (key))
    {
        out = element->getStringAttribute (key);
        return true;
    }

    if (alternativeKey.isNotEmpty() && element->hasAttribute (alternativeKey))
    {
        out = element->getStringAttribute (alternativeKey);
        return true;
    }

    return false;
}

bool ProductSettingsStore::getConfigValue (const juce::String& fileName, const juce::String& section, const juce::String& key,
                                           const juce::String& alternativeKey, juce::String& out)
{
    const juce::ScopedLock sl (configCacheLock);

    // Another product's file in the same process (a test) is never answered from this cache.
    if (configCache == nullptr || (fileName.isNotEmpty() && configCachePath != SettingsFile::getConfigPath (fileName)))
        refreshConfigCache (fileName);

    return findConfigValue (section, key, alternativeKey, out);
}

bool ProductSettingsStore::setConfigValue (const juce::String& fileName, const juce::String& section, const juce::String& key,
                                           const juce::String& value)
{
    if (section.isEmpty() || key.isEmpty())
        return false;

    const juce::ScopedLock sl (configCacheLock);

    juce::String existing;
    if (findConfigValue (section, key, {}, existing) && existing == value)
        return true;

    // The reload and the write form one step: no preset operation, here or in another
    // process, may land between them.
    const ScopedFileLock fl (*this, true);
    if (! fl.holdsDataFolder())
    {
        logFolderBusy (SettingsFile::getConfigPath (fileName));
        return false;
    }

    refreshConfigCache (fileName);
    if (configCache == nullptr)
        return false;

    auto* element = SettingsFile::findChildIgnoringCase (*configCache, section);
    if (element == nullptr)
        element = configCache->createNewChildElement (section);

    element->setAttribute (key, value);

    juce::String problem;
    const bool written = SettingsFile::write (*configCache, configCachePath, &problem);
    if (! written)
        logWriteFailure (configCachePath, problem);
    configGeneration.fetch_add (1, std::memory_order_acq_rel);

    // After a failed write the cache keeps the change and the next write tries again with the
    // whole document; only a successful one tells which version of the file the cache holds.
    if (written && ! reloadBeforeNextWrite)
    {
        configCacheFileStamp = FileStamp::of (configCachePath);
        configCacheWriteSerial = documentWriteSerial.load (std::memory_order_acquire);
    }

    return written;
}

void ProductSettingsStore::refreshConfigCache (const juce::String& fileName)
{
    const auto path = fileName.isNotEmpty() ? SettingsFile::getConfigPath (fileName) : juce::File();

    if (configCache != nullptr && ! reloadBeforeNextWrite && path != juce::File() && path == configCachePath
        && path.existsAsFile()
        && documentWriteSerial.load (std::memory_order_acquire) == configCacheWriteSerial
        && FileStamp::of (path) == configCacheFileStamp)
        return;

    const ScopedFileLock fl (*this);

    auto folder = SettingsFile::getConfigPath();
    folder.createDirectory();
    if (! folder.isDirectory())
        return;

    configCachePath = path;

    // The stamp and the serial are taken before the file is read: a change after them only
    // makes the next write reload once more.
    const auto stamp = FileStamp::of (path);
    const auto serial = documentWriteSerial.load (std::memory_order_acquire);

    // A folder or anything else in the file's place is read (and refused) like a damaged file,
    // so no write goes to it.
    if (path == juce::File() || ! path.exists())
    {
        configCache = std::make_unique<juce::XmlElement> (rootTag);
        configCacheFileStamp = {};
        configCacheWriteSerial = serial;
        reloadBeforeNextWrite = false;
        configGeneration.fetch_add (1, std::memory_order_acq_rel);
        return;
    }

    juce::String problem;
    configCache = SettingsFile::read (path, &problem);

    if (configCache == nullptr)
        juce::Logger::writeToLog ("Settings file " + path.getFullPathName()
                                      + ": " + problem + "; it is left as it is and no setting is written to it");

    if (configCache != nullptr && SettingsFile::tagEqualsIgnoringCase (*configCache, rootTag))
    {
        configCacheFileStamp = stamp;
        configCacheWriteSerial = serial;
        reloadBeforeNextWrite = false;
        configGeneration.fetch_add (1, std::memory_order_acq_rel);
    }
    else
    {
        // A root of another name serves as it is, but is read again before the next write.
        reloadBeforeNextWrite = true;
    }
}
