#include "kestrune/editor/PlatformLayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <string>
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
    /** An argument vector as exec takes it; the texts live as long as the object. */
    struct ArgumentVector
    {
        explicit ArgumentVector (const juce::StringArray& arguments)
        {
            for (const auto& a : arguments)
                texts.push_back (a.toStdString());
            for (auto& t : texts)
                pointers.push_back (t.data());
            pointers.push_back (nullptr);
        }

        char* const* get()      { return pointers.data(); }

        std::vector<std::string> texts;
        std::vector<char*> pointers;
    };

    /** Starts a program by argument vector in a process group of its own (so it can be ended
        with everything it started), its standard streams on /dev/null. */
    bool spawnProgram (const juce::StringArray& arguments, pid_t& pid)
    {
        if (arguments.isEmpty() || arguments[0].isEmpty())
            return false;

        ArgumentVector argv (arguments);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup (&attributes, 0);

        const int result = posix_spawnp (&pid, argv.get()[0], &actions, &attributes, argv.get(), environ);
        posix_spawn_file_actions_destroy (&actions);
        posix_spawnattr_destroy (&attributes);
        return result == 0;
    }

    /** Whether the child has ended, without reaping it: while it is not reaped, its id (and so
        its process group's) cannot be given to another process. A child someone else reaped
        (a host that ignores SIGCHLD, say) counts as ended. */
    bool hasEnded (pid_t pid)
    {
        siginfo_t info {};
        for (;;)
        {
            if (waitid (P_PID, (id_t) pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0)
                return info.si_pid == pid;
            if (errno != EINTR)
                return true;
        }
    }

    /** Waits until the child has ended or the time is up; true when it ended. */
    bool waitUntilEnded (pid_t pid, double timeoutMs)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        while (! hasEnded (pid))
        {
            if (juce::Time::getMillisecondCounterHiRes() >= deadline)
                return false;
            juce::Thread::sleep (10);
        }
        return true;
    }

    /** Reaps an ended child: its exit status, or -1 when it did not exit normally. */
    int reap (pid_t pid)
    {
        int status = 0;
        pid_t reaped;
        while ((reaped = waitpid (pid, &status, 0)) < 0 && errno == EINTR) {}
        return reaped == pid && WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }

    /** A program for exec: a name with a slash as it stands, else the first executable of that
        name on PATH; empty when there is none. */
    juce::String resolveProgram (const juce::String& name)
    {
        if (name.containsChar ('/'))
            return access (name.toRawUTF8(), X_OK) == 0 ? name : juce::String();
        return PlatformLayer::findProgram (name, juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"));
    }

    juce::String accountName (uid_t uid)
    {
        std::vector<char> buffer (16384);
        passwd entry {};
        passwd* found = nullptr;
        if (getpwuid_r (uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr || entry.pw_name == nullptr)
            return {};
        return juce::String::fromUTF8 (entry.pw_name);
    }
}

bool PlatformLayer::launchDetached (const juce::StringArray& arguments)
{
    if (arguments.isEmpty())
        return false;
    const auto path = resolveProgram (arguments[0]);
    if (path.isEmpty())
        return false;

    // Everything the children use is made here: a child of a process with other threads may
    // only make async-signal-safe calls until it runs the program.
    const auto program = path.toStdString();
    ArgumentVector argv (arguments);
    sigset_t noSignals;
    sigemptyset (&noSignals);

    const pid_t intermediate = fork();
    if (intermediate < 0)
        return false;

    if (intermediate == 0)
    {
        // A session of its own, one more fork, and gone at once: the program is nobody's child
        // here, so nothing of the plug-in waits for it or outlives the call.
        setsid();
        const pid_t child = fork();
        if (child == 0)
        {
            const int null = open ("/dev/null", O_RDWR);
            if (null >= 0)
            {
                dup2 (null, 0);
                dup2 (null, 1);
                dup2 (null, 2);
                if (null > 2)
                    close (null);
            }
            sigprocmask (SIG_SETMASK, &noSignals, nullptr);
            execve (program.c_str(), argv.get(), environ);
            _exit (127);
        }
        _exit (child > 0 ? 0 : 1);
    }

    int status = 0;
    pid_t reaped;
    while ((reaped = waitpid (intermediate, &status, 0)) < 0 && errno == EINTR) {}

    // A host that reaps every child itself leaves nothing to read: the fork was made.
    return reaped != intermediate || (WIFEXITED (status) && WEXITSTATUS (status) == 0);
}

int PlatformLayer::runAndWait (const juce::StringArray& arguments, int timeoutMs)
{
    pid_t pid = 0;
    if (! spawnProgram (arguments, pid))
        return -1;

    if (waitUntilEnded (pid, timeoutMs))
        return reap (pid);

    // Past its time: the program and whatever it started are ended and reaped here, so no
    // process of ours and no thread is left to wait for it. The group is signalled only while
    // its leader is not reaped, so its id still names this group.
    kill (-pid, SIGTERM);
    waitUntilEnded (pid, endGraceMs);
    kill (-pid, SIGKILL);
    reap (pid);
    return -1;
}

juce::String PlatformLayer::findProgram (const juce::String& name, const juce::String& searchPath)
{
    if (name.isEmpty() || name.containsChar ('/'))
        return {};

    for (const auto& folder : juce::StringArray::fromTokens (searchPath, ":", {}))
    {
        if (! juce::File::isAbsolutePath (folder))
            continue;
        const auto candidate = juce::File (folder).getChildFile (name);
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
        const auto chosen = c.getResult();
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
    const auto fullName = gecos.upToFirstOccurrenceOf (",", false, false).trim();
    return fullName.isNotEmpty() ? fullName : juce::String::fromUTF8 (entry.pw_name != nullptr ? entry.pw_name : "");
}

juce::String PlatformLayer::getFileOwnerName (const juce::File& file)
{
    struct stat info {};
    if (stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};
    return accountName (info.st_uid);
}

bool PlatformLayer::repairOwner (const juce::String& user, const juce::File& folder)
{
    if (user.isEmpty() || folder.isSymbolicLink() || ! folder.exists())
        return false;

    const auto pkexec = resolveProgram ("pkexec");
    if (pkexec.isEmpty())
        return false;

    auto arguments = ownerRepairArguments (user, folder);
    arguments.set (0, pkexec);
    return runAndWait (arguments, ownerRepairWaitMs) == 0;
}

PlatformLayer& PlatformLayer::get()
{
    static PlatformLayer realLayer;
    if (auto* r = replacementLayer.load())
        return *r;
    return realLayer;
}

void PlatformLayer::setForTesting (PlatformLayer* replacement)
{
    replacementLayer.store (replacement);
}
