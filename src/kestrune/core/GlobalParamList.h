#pragma once

#include "kestrune/core/ParamList.h"

#include <cstdint>

/** The seven settings that every plug-in of the family shares, kept in "global.conf" in the
    per-user data folder. Each instance loads the file when it is created; while its editor is
    open it reloads the file whenever another instance or plug-in has written it. */
class GlobalParamList : public ParamList
{
public:
    enum Index
    {
        sliderModeIndex,
        mouseSensitivityIndex,
        useOpenGLIndex,
        checkForUpdateIndex,
        showUpdateNotificationsIndex,
        cacheAnalyzedAudioFilesIndex,
        idIndex,
        numSettings
    };

    /** Seven empty slots; the settings are made by createSettings and read by load. */
    GlobalParamList();

    /** Creates the seven settings at their defaults (the id a new random number). */
    void createSettings();

    /** Reads "global.conf", writing it with the current values when it is missing, and
        remembers the file's modification time. */
    bool load();

    /** Writes "global.conf" and remembers its new modification time, so that this instance does
        not reload its own write. False when the file could not be written. */
    bool saveAndStamp();

    /** The editor's check: at most once per 1000 ms, reloads the file when it changed since this
        instance last read or wrote it. True when it was reloaded. */
    bool reloadIfChanged (int64_t nowMilliseconds);

    /** The setting at an index, or the shared placeholder parameter for an index outside. */
    Parameter& getParameter (int index) const noexcept;

    const juce::String& getFileName() const noexcept    { return fileName; }
    const juce::String& getFilePath() const noexcept    { return filePath; }

    /** The remembered modification time of the file in whole milliseconds, 0 when it had none. */
    int64_t getFileTime() const noexcept                { return fileStamp.nanoseconds / 1000000; }
    int64_t getLastCheckTime() const noexcept           { return lastCheckTime; }

    /** Modification time of a file in whole milliseconds, 0 when it cannot be examined. */
    static int64_t modificationTimeMilliseconds (const juce::File& file);

    static constexpr int64_t checkInterval = 1000;

private:
    /** What tells one version of the file from the next. Every write replaces the file with a new
        one, so a new inode shows a write even within the file system's time granularity. */
    struct FileStamp
    {
        int64_t nanoseconds = 0;
        uint64_t inode = 0;
        int64_t size = 0;

        bool operator== (const FileStamp& other) const noexcept
        {
            return nanoseconds == other.nanoseconds && inode == other.inode && size == other.size;
        }
        bool operator!= (const FileStamp& other) const noexcept  { return ! operator== (other); }
    };

    FileStamp stampOfFile() const;

    const juce::String fileName { "global.conf" };
    juce::String filePath;
    FileStamp fileStamp;
    int64_t lastCheckTime = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalParamList)
};
