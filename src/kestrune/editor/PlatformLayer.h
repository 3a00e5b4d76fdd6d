#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

/** What the editor asks of the operating system: the clock, launching a web address or a folder,
    and the clipboard. Everything goes through the one object that get() answers, so tests can
    replace it with a fake (setForTesting) and no test opens a browser or touches the real
    clipboard, chooser or message box, and no test changes the owner of a file.

    Programs are started with an argument vector and never through a shell: JUCE's Linux
    browser and document launchers hand their text to /bin/sh. */
class PlatformLayer
{
public:
    virtual ~PlatformLayer() = default;

    /** Milliseconds since 1970 (juce::Time::currentTimeMillis for the real layer). */
    virtual int64_t currentTimeMillis();

    /** Opens a web or mail address ("https:", "http:", "mailto:") in the user's default program
        ("xdg-open" with the address as its one argument). False when nothing was started or the
        address is empty or of another scheme. */
    virtual bool openUrl (const juce::String& address);

    /** Shows a folder in the user's file manager ("xdg-open" with the path as its one argument).
        False when the folder does not exist or nothing was started. */
    virtual bool openFolder (const juce::File& folder);

    /** The system clipboard's text, and replacing it. */
    virtual juce::String getClipboardText();
    virtual void copyToClipboard (const juce::String& text);

    //==============================================================================
    /** What a file chooser asks for. */
    struct FileChooserRequest
    {
        juce::String title;
        juce::File initialFolder;
        juce::String pattern;
        bool saveMode = false;
        bool warnAboutOverwriting = false;
    };

    /** Shows the native file chooser (asynchronous) and calls back on the message thread with
        the chosen file, or with an empty File when the user cancelled. */
    virtual void chooseFile (const FileChooserRequest& request, std::function<void (const juce::File&)> onChosen);

    /** An asynchronous alert window with one button (an empty text gives JUCE's "OK"), centred
        on the associated component when there is one. */
    virtual void showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                                 const juce::String& buttonText, juce::Component* associated);

    /** An asynchronous alert window with two buttons; calls back with true when the first one
        was pressed, false for the second, escape or a dismissed window. */
    virtual void showConfirmation (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                                   const juce::String& firstButton, const juce::String& secondButton,
                                   juce::Component* associated, std::function<void (bool confirmed)> onAnswer);

    //==============================================================================
    /** The account name of this process's user; empty when the account database has no entry. */
    virtual juce::String getLoginName();

    /** The user's full name: the account database's name field up to its first comma, or the
        login name when that field is empty. */
    virtual juce::String getFullUserName();

    /** The account name of a file's owner (the link's target for a symbolic link); empty when
        the file cannot be examined or its owner has no entry in the account database. */
    virtual juce::String getFileOwnerName (const juce::File& file);

    /** Makes user the owner of the folder (not of its content) with administrator rights:
        "pkexec chown -- user path", started by argument vector, waiting at most
        ownerRepairWaitMs (the user answers the system's password prompt meanwhile). Refused
        for a symbolic link, and skipped when pkexec is not installed. True when chown ended
        with status 0. */
    virtual bool repairOwner (const juce::String& user, const juce::File& folder);

    static constexpr int ownerRepairWaitMs = 120000;

    /** The argument vector of the owner repair: user and path stay one argument each. */
    static juce::StringArray ownerRepairArguments (const juce::String& user, const juce::File& folder);

    /** The full path of a program found in a PATH-like list of folders, else empty. */
    static juce::String findProgram (const juce::String& name, const juce::String& searchPath);

    /** Starts a program by argument vector (arguments[0] is looked up on PATH) in a process
        group of its own, with its standard streams on /dev/null, and waits until it ends, at
        most timeoutMs. Its exit status, or -1 when it could not be started or did not end
        normally. A program still running at the limit is ended with its process group
        (SIGTERM, after endGraceMs SIGKILL) and reaped before the call returns. */
    static int runAndWait (const juce::StringArray& arguments, int timeoutMs);

    static constexpr int endGraceMs = 1000;

    //==============================================================================
    /** Starts a program by argument vector (arguments[0] is looked up on PATH), detached from this
        process in a session of its own, its standard streams on /dev/null. It is started
        through an intermediate child that is reaped at once, so the program is not a child of
        this process: no zombie remains and nothing here waits for it. False when it could not
        be started. */
    static bool launchDetached (const juce::StringArray& arguments);

    /** The layer in use: the fake a test installed, else the real one. */
    static PlatformLayer& get();

    /** Installs a replacement (not owned; nullptr restores the real layer). For tests. */
    static void setForTesting (PlatformLayer* replacement);
};
