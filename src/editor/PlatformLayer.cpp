#include "editor/PlatformLayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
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

bool PlatformLayer::launchDetached (const juce::StringArray& arguments)
{
    if (arguments.isEmpty() || arguments[0].isEmpty())
        return false;

    // Copies of the texts that stay alive until posix_spawnp has run.
    std::vector<std::string> texts;
    for (const auto& a : arguments)
        texts.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& t : texts)
        argv.push_back (t.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSID);   // detached from our session

    pid_t pid = 0;
    const int result = posix_spawnp (&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);
    if (result != 0)
        return false;

    // Reaped in the background, so no zombie is left whatever the program does.
    std::thread ([pid]
    {
        int status = 0;
        while (waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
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
