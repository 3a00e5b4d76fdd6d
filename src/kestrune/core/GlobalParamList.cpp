/*
 * Keeps the shared settings in step with their file by comparing a stamp of modification time,
 * inode and size. createSettings fills the slots, load reads the file and takes the first stamp,
 * and saveAndStamp renews it after a write. reloadIfChanged then compares the file against that
 * stamp and reads it again when they differ.
 */
#include "kestrune/core/GlobalParamList.h"

#include "kestrune/core/ParameterKinds.h"
#include "kestrune/core/SettingsFile.h"

#include <sys/stat.h>

GlobalParamList::GlobalParamList()
    : ParamList (numSettings)
{
}

void GlobalParamList::createSettings()
{
    juce::Random random;
    random.setSeedRandomly();
    // nextInt leaves out its upper bound, so the id lies between 0 and 99999999.
    const int randomId = random.nextInt (100000000);

    setParam (sliderModeIndex,              std::make_unique<DiscreteParameter> ("sliderMode", "", "", 0, 1, 0, "velocity|linear"));
    setParam (mouseSensitivityIndex,        std::make_unique<DiscreteParameter> ("mouseSensitivity", "", "", 1, 200, 100, ""));
    setParam (useOpenGLIndex,               std::make_unique<DiscreteParameter> ("useOpenGL", "", "", 0, 1, 0, "no|yes"));
    setParam (checkForUpdateIndex,          std::make_unique<DiscreteParameter> ("checkForUpdate", "", "", 0, 1, 0, "no|yes"));
    setParam (showUpdateNotificationsIndex, std::make_unique<DiscreteParameter> ("showUpdateNotifications", "", "", 0, 1, 0, "no|yes"));
    setParam (cacheAnalyzedAudioFilesIndex, std::make_unique<DiscreteParameter> ("cacheAnalyzedAudioFiles", "", "", 0, 1, 0, "no|yes"));
    setParam (idIndex,                      std::make_unique<DiscreteParameter> ("id", "", "", 0, 100000000, randomId, ""));

    for (int i = 0; i < size(); ++i)
        if (auto* p = get (i); p != nullptr && p->getNumSteps() == 0)
            p->createDefaultSnapPoints();
}

bool GlobalParamList::load()
{
    const bool read = loadFromFile (fileName);
    // The path must be set before stampOfFile runs, which gives an all-zero stamp for an empty
    // path.
    filePath = SettingsFile::getConfigPath (fileName).getFullPathName();
    fileStamp = stampOfFile();
    return read;
}

bool GlobalParamList::saveAndStamp()
{
    // A failed write keeps the old stamp, so a change made by another instance is still noticed.
    if (! saveToFile (fileName))
        return false;

    if (filePath.isEmpty())
        filePath = SettingsFile::getConfigPath (fileName).getFullPathName();

    fileStamp = stampOfFile();
    return true;
}

bool GlobalParamList::reloadIfChanged (int64_t nowMilliseconds)
{
    // A clock set back counts as time gone by, so the check never stops.
    const int64_t elapsed = nowMilliseconds - lastCheckTime;
    // With a last check at 5000, a call at 5999 is too early, while 6000 and, after the clock was
    // set back, 4000 both go on.
    if (elapsed >= 0 && elapsed < checkInterval)
        return false;

    // Noted even when the file turns out unchanged, so the file system is asked no more often than
    // the interval allows.
    lastCheckTime = nowMilliseconds;

    // Stamped before reading: a write that lands during the reload shows at the next check.
    const auto stamp = stampOfFile();
    if (stamp == fileStamp)
        return false;

    loadFromFile (fileName);
    fileStamp = stamp;
    return true;
}

// An empty slot, as before createSettings, gives the placeholder too, so the caller has a
// parameter to refer to in either case.
Parameter& GlobalParamList::getParameter (int index) const noexcept
{
    if (juce::isPositiveAndBelow (index, size()))
        if (auto* p = get (index))
            return *p;

    return Parameter::getPlaceholder();
}

int64_t GlobalParamList::modificationTimeMilliseconds (const juce::File& file)
{
    return SettingsFile::modificationTimeNanoseconds (file) / 1000000;
}

GlobalParamList::FileStamp GlobalParamList::stampOfFile() const
{
    FileStamp stamp;
    if (filePath.isEmpty())
        return stamp;

    const juce::File file (filePath);
    stamp.nanoseconds = SettingsFile::modificationTimeNanoseconds (file);

    struct stat info {};
    // A file that cannot be examined keeps the zero stamp. It differs from the stamp of an
    // existing file, but two such stamps in a row are equal and cause no reload.
    if (stamp.nanoseconds != 0 && stat (filePath.toRawUTF8(), &info) == 0)
    {
        stamp.inode = (uint64_t) info.st_ino;
        stamp.size = (int64_t) info.st_size;
    }

    return stamp;
}
