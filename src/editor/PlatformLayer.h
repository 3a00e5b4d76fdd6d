#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** What the editor asks of the operating system: the clock, launching a web address or a folder,
    and the clipboard. Everything goes through the one object that get() answers, so tests can
    replace it with a fake (setForTesting) and no test opens a browser or touches the real
    clipboard. Later needs (file chooser, message boxes, user names, file owners) are added here
    as further virtuals with the same pattern.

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

    /** Starts a program by argument vector (arguments[0] is looked up on PATH), detached from this
        process, its standard streams on /dev/null; the child is reaped so no zombie remains.
        False when it could not be started. */
    static bool launchDetached (const juce::StringArray& arguments);

    /** The layer in use: the fake a test installed, else the real one. */
    static PlatformLayer& get();

    /** Installs a replacement (not owned; nullptr restores the real layer). For tests. */
    static void setForTesting (PlatformLayer* replacement);
};
