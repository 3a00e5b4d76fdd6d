/*
 * Carries out the editor's desktop requests on a POSIX system: starting programs, dialogs,
 * clipboard, account names and file owners. Callers reach it through get(), which prefers an
 * installed replacement over the built-in object. Programs go through spawnProgram, and then
 * either launchDetached leaves the waiting to a background thread or runAndWait polls for the exit
 * code. repairOwner combines several of these steps: it finds pkexec, builds the arguments and
 * waits for the result. File choosers and message boxes return at once and answer later through
 * callbacks.
 */
#include "editor/PlatformLayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
    std::atomic<PlatformLayer*> replacementLayer { nullptr };

    bool hasScheme (const juce::String& address, const char* scheme)
    {
        return address.startsWithIgnoreCase (scheme);
    }
}

int64_t PlatformLayer::currentTimeMillis()
{
    return juce::Time::currentTimeMillis();
}

bool PlatformLayer::openUrl (const juce::String& address)
{
    const auto trimmed = address.trim();
    if (trimmed.isEmpty())
        return false;
    // The scheme check keeps other text, such as a plain path or "file:/tmp", from reaching
    // xdg-open. It works on the trimmed text, so a leading blank does not hide a valid scheme.
    if (! (hasScheme (trimmed, "https:") || hasScheme (trimmed, "http:") || hasScheme (trimmed, "mailto:")))
        return false;
    return launchDetached ({ "xdg-open", trimmed });
}

bool PlatformLayer::openFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;
    return launchDetached ({ "xdg-open", folder.getFullPathName() });
}

juce::String PlatformLayer::getClipboardText()
{
    return juce::SystemClipboard::getTextFromClipboard();
}

void PlatformLayer::copyToClipboard (const juce::String& text)
{
    juce::SystemClipboard::copyTextToClipboard (text);
}

namespace
{
    /** Starts a program by argument vector with its standard streams on /dev/null. */
    bool spawnProgram (const juce::StringArray& arguments, bool newSession, pid_t& pid)
    {
        if (arguments.isEmpty() || arguments[0].isEmpty())
            return false;

        // Copies of the texts that stay alive until posix_spawnp has run.
        std::vector<std::string> texts;
        for (const auto& a : arguments)
            texts.push_back (a.toStdString());
        std::vector<char*> argv;
        // Pointers are taken only after texts is complete: growing that vector can move its
        // strings and would leave earlier pointers dangling.
        for (auto& t : texts)
            argv.push_back (t.data());
        // The spawned program finds the end of its arguments by this null pointer.
        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        // Reading gives the child an immediate end of file, and its output does not mix with that
        // of the host process.
        posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        if (newSession)
            posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSID);   // detached from our session

        // posix_spawnp returns the error number itself, with 0 for success, and searches PATH only
        // when the program name has no slash.
        const int result = posix_spawnp (&pid, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        posix_spawnattr_destroy (&attributes);
        return result == 0;
    }

    /** Reaped in the background, so no zombie is left whatever the program does. */
    void reapInBackground (pid_t pid)
    {
        // The pid is captured by value because the thread outlives this call.
        std::thread ([pid]
        {
            int status = 0;
            // A signal can interrupt the wait before the child has ended, so only EINTR repeats
            // it.
            while (waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
        }).detach();
    }

    juce::String accountName (uid_t uid)
    {
        std::vector<char> buffer (16384);
        passwd entry {};
        passwd* found = nullptr;
        // An unknown uid is not an error for getpwuid_r: it returns 0 and leaves found null, so
        // both are checked.
        if (getpwuid_r (uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr || entry.pw_name == nullptr)
            return {};
        // The entry's texts point into buffer, so the name is copied into a String before the
        // buffer goes away.
        return juce::String::fromUTF8 (entry.pw_name);
    }
}

bool PlatformLayer::launchDetached (const juce::StringArray& arguments)
{
    pid_t pid = 0;
    if (! spawnProgram (arguments, true, pid))
        return false;

    // True tells only that the program was started; its exit code is discarded by the reaping
    // thread.
    reapInBackground (pid);
    return true;
}

// Blocks the calling thread and returns the exit code, or -1 when the program could not start, was
// ended by a signal or ran past the timeout.
int PlatformLayer::runAndWait (const juce::StringArray& arguments, int timeoutMs)
{
    pid_t pid = 0;
    if (! spawnProgram (arguments, false, pid))
        return -1;

    // The deadline is tested after each poll, so even a timeout of 0 polls once. With 25 ms and
    // sleeps of 10 ms, the polls fall at about 0, 10, 20 and 30 ms, and the last one gives up.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    for (;;)
    {
        int status = 0;
        const auto done = waitpid (pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        if (done < 0 && errno != EINTR)
            return -1;

        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
        {
            // The program is not killed at the timeout. It may run on, so its reaping moves to the
            // background.
            reapInBackground (pid);
            return -1;
        }
        juce::Thread::sleep (10);
    }
}

juce::String PlatformLayer::findProgram (const juce::String& name, const juce::String& searchPath)
{
    // A slash would let the name point outside the folder being searched.
    if (name.isEmpty() || name.containsChar ('/'))
        return {};

    for (const auto& folder : juce::StringArray::fromTokens (searchPath, ":", {}))
    {
        // Empty and relative entries are skipped, so the current directory plays no part:
        // ":bin:/usr/bin" searches only /usr/bin.
        if (! juce::File::isAbsolutePath (folder))
            continue;
        const auto candidate = juce::File (folder).getChildFile (name);
        // Folders can carry the execute bit too, hence the file test first. The earliest match in
        // the search path wins.
        if (candidate.existsAsFile() && access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate.getFullPathName();
    }
    return {};
}

juce::StringArray PlatformLayer::ownerRepairArguments (const juce::String& user, const juce::File& folder)
{
    juce::StringArray arguments;
    arguments.add ("pkexec");
    arguments.add ("chown");
    // Ends chown's options, so a user name beginning with "-" is not read as one.
    arguments.add ("--");
    arguments.add (user);
    arguments.add (folder.getFullPathName());
    return arguments;
}

//==============================================================================
void PlatformLayer::chooseFile (const FileChooserRequest& request, std::function<void (const juce::File&)> onChosen)
{
    auto chooser = std::make_shared<juce::FileChooser> (request.title, request.initialFolder, request.pattern, true);

    int flags = juce::FileBrowserComponent::canSelectFiles
              | (request.saveMode ? juce::FileBrowserComponent::saveMode : juce::FileBrowserComponent::openMode);
    if (request.warnAboutOverwriting)
        flags |= juce::FileBrowserComponent::warnAboutOverwriting;

    // The callback keeps the chooser alive; it lets go of it only after the callback returned.
    chooser->launchAsync (flags, [chooser, onChosen] (const juce::FileChooser& c)
    {
        // A cancelled dialog gives an empty File, and onChosen is still called with it.
        const auto chosen = c.getResult();
        // The empty message holds one more reference until a later turn of the message loop, so
        // the chooser is not deleted inside its own call.
        juce::MessageManager::callAsync ([keep = chooser] {});
        if (onChosen)
            onChosen (chosen);
    });
}

void PlatformLayer::showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                                    const juce::String& buttonText, juce::Component* associated)
{
    juce::AlertWindow::showMessageBoxAsync (icon, title, message, buttonText, associated);
}

void PlatformLayer::showConfirmation (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                                      const juce::String& firstButton, const juce::String& secondButton,
                                      juce::Component* associated, std::function<void (bool)> onAnswer)
{
    juce::AlertWindow::showOkCancelBox (icon, title, message, firstButton, secondButton, associated,
                                        juce::ModalCallbackFunction::create ([onAnswer] (int result)
                                        {
                                            // JUCE reports 1 for the first button and 0 for the
                                            // second, so anything but the first counts as a no.
                                            if (onAnswer)
                                                onAnswer (result == 1);
                                        }));
}

//==============================================================================
juce::String PlatformLayer::getLoginName()
{
    return accountName (getuid());
}

juce::String PlatformLayer::getFullUserName()
{
    std::vector<char> buffer (16384);
    passwd entry {};
    passwd* found = nullptr;
    if (getpwuid_r (getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return {};

    const auto gecos = juce::String::fromUTF8 (entry.pw_gecos != nullptr ? entry.pw_gecos : "");
    // The account's comment field separates its parts by commas, with the full name first: "Guest
    // User,Room 4" gives "Guest User". An empty first part, as in ",Room 4", falls back to the
    // login name.
    const auto fullName = gecos.upToFirstOccurrenceOf (",", false, false).trim();
    return fullName.isNotEmpty() ? fullName : juce::String::fromUTF8 (entry.pw_name != nullptr ? entry.pw_name : "");
}

juce::String PlatformLayer::getFileOwnerName (const juce::File& file)
{
    struct stat info {};
    // stat follows links, so for a link this is the owner of its target.
    if (stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};
    return accountName (info.st_uid);
}

bool PlatformLayer::repairOwner (const juce::String& user, const juce::File& folder)
{
    // chown would follow a link and change its target, so a link is refused.
    if (user.isEmpty() || folder.isSymbolicLink() || ! folder.exists())
        return false;

    // Looking first gives a quick failure where pkexec is not installed. The default path applies
    // when PATH is unset.
    const auto pkexec = findProgram ("pkexec", juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"));
    if (pkexec.isEmpty())
        return false;

    auto arguments = ownerRepairArguments (user, folder);
    // With the full path in place of the bare name, the program found above is the one started,
    // without a second PATH search.
    arguments.set (0, pkexec);
    // The wait includes the time the user takes to answer pkexec's authentication prompt, and a
    // timeout counts as failure.
    return runAndWait (arguments, ownerRepairWaitMs) == 0;
}

PlatformLayer& PlatformLayer::get()
{
    static PlatformLayer realLayer;
    // Read on each call, so a change takes effect at the next get(); references handed out earlier
    // still name the previous layer.
    if (auto* r = replacementLayer.load())
        return *r;
    return realLayer;
}

// The replacement must stay alive until another one or nullptr is installed, because only its
// pointer is kept.
void PlatformLayer::setForTesting (PlatformLayer* replacement)
{
    replacementLayer.store (replacement);
}
