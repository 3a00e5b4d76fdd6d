/*
 * Sets up a real TLS server on the loopback address and checks that AsyncUrl turns its self-signed
 * certificate down. Two openssl runs, each wrapped in a Program, first write the key and
 * certificate and then serve them on a free port. The fetch runs as in normal use, with messages
 * dispatched until Outcome has been told the result. As the fetcher reports only "0", the server's
 * own log is read afterwards to prove that the certificate was the cause.
 */
#include "kestrune/editor/AsyncUrl.h"
#include "support/OnScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. Passing it on gives the child the same environment
// as the test.
extern char** environ;

namespace
{
    /** A program started by argument vector, its output (both streams) going to a file. */
    class Program
    {
    public:
        Program (const std::vector<std::string>& arguments, const juce::File& output)
        {
            // The argument vector takes writable pointers, so it points into these copies. They
            // are complete before the first pointer is taken, and must stay until the spawn call
            // has returned.
            std::vector<std::string> texts (arguments);
            std::vector<char*> argv;
            for (auto& t : texts)
                argv.push_back (t.data());
            argv.push_back (nullptr);

            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init (&actions);
            posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
            posix_spawn_file_actions_addopen (&actions, 1, output.getFullPathName().toRawUTF8(),
                                              O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // The actions run in the order added: stream 2 becomes a copy of 1 only after 1 has
            // been opened on the file, so both write to the same place.
            posix_spawn_file_actions_adddup2 (&actions, 1, 2);
            if (posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
                pid = -1;
            posix_spawn_file_actions_destroy (&actions);
        }

        ~Program()
        {
            // A limit of 0 looks just once. A program still running is killed and then waited for,
            // so that it does not stay behind as a zombie; one already collected gets no signal,
            // as its pid may belong to another process by now.
            if (pid > 0 && ! waitForExit (0))
            {
                ::kill (pid, SIGKILL);
                waitForExit (5000);
            }
        }

        bool started() const   { return pid > 0; }

        /** Whether the program ended within the time limit; its exit status goes to status. */
        bool waitForExit (int timeLimitMs)
        {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeLimitMs);
            for (;;)
            {
                // Must come before waitpid, which can collect a child only once; a second call
                // would fail and look like a program still running.
                if (exited)
                    return true;
                if (::waitpid (pid, &status, WNOHANG) == pid)
                    return exited = true;
                if (std::chrono::steady_clock::now() >= end)
                    return false;
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        }

        // Gives -1 while the program has not been collected, and also when a signal ended it.
        int exitCode() const   { return exited && WIFEXITED (status) ? WEXITSTATUS (status) : -1; }

    private:
        pid_t pid = -1;
        int status = 0;
        bool exited = false;
    };

    int freeLocalPort()
    {
        const int s = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays 0, which makes bind pick a free one; getsockname then reads back which.
        sockaddr_in where {};
        where.sin_family = AF_INET;
        where.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        ::bind (s, reinterpret_cast<sockaddr*> (&where), sizeof (where));
        socklen_t length = sizeof (where);
        ::getsockname (s, reinterpret_cast<sockaddr*> (&where), &length);
        ::close (s);
        return ntohs (where.sin_port);
    }

    bool waitForText (const juce::File& file, const juce::String& text, int timeLimitMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeLimitMs);
        // A file that does not exist yet reads as empty, so the wait may begin before the program
        // has created it.
        while (! file.loadFileAsString().contains (text))
        {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        return true;
    }

    // Holds only the latest outcome; an empty kind means that no callback has come yet.
    struct Outcome : public AsyncUrl::Listener
    {
        void urlTextReceived (AsyncUrl*, const juce::String& text) override   { kind = "text"; detail = text; }
        void urlFailed (AsyncUrl*, const juce::String& status) override       { kind = "failed"; detail = status; }
        juce::String kind, detail;
    };
}

// The certificate check of secure requests stays on: a server with a self-made certificate is
// refused during the handshake, never trusted.
TEST (AsyncUrlTls, ASelfSignedServerIsRefused)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tls", {});
    ASSERT_TRUE (folder.createDirectory());
    const auto key = folder.getChildFile ("key.pem"), certificate = folder.getChildFile ("cert.pem");

    {
        Program makeCertificate ({ "openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                   "-nodes", "-keyout", key.getFullPathName().toStdString(),
                                   "-out", certificate.getFullPathName().toStdString(), "-days", "1",
                                   "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1" },
                                 folder.getChildFile ("req.log"));
        ASSERT_TRUE (makeCertificate.started()) << "openssl is needed (scripts/packages.txt)";
        ASSERT_TRUE (makeCertificate.waitForExit (20000));
        ASSERT_EQ (makeCertificate.exitCode(), 0) << folder.getChildFile ("req.log").loadFileAsString();
    }

    const int port = freeLocalPort();
    const auto log = folder.getChildFile ("server.log");
    {
        // With -www the server would answer an accepted client with a page, which would arrive as
        // text and fail the test. With -naccept 1 it ends by itself after one connection.
        Program server ({ "openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string (port),
                          "-cert", certificate.getFullPathName().toStdString(),
                          "-key", key.getFullPathName().toStdString(), "-www", "-naccept", "1" },
                        log);
        ASSERT_TRUE (server.started());
        // Connecting before the server listens would also report "failed" and "0", but for the
        // wrong reason.
        ASSERT_TRUE (waitForText (log, "ACCEPT", 10000)) << log.loadFileAsString();

        AsyncUrl fetcher;
        Outcome outcome;
        fetcher.addListener (&outcome);
        ASSERT_TRUE (fetcher.startFetch (AsyncUrl::textMode,
                                         juce::URL ("https://127.0.0.1:" + juce::String (port) + "/api/version.php")));
        ASSERT_TRUE (testsupport::dispatchMessagesUntil ([&] { return outcome.kind.isNotEmpty(); }, 15000));
        EXPECT_TRUE (fetcher.stop (2000));

        EXPECT_EQ (outcome.kind, "failed");
        EXPECT_EQ (outcome.detail, "0");
        // The server has to end before its log is read, as the closing statistics come last.
        EXPECT_TRUE (server.waitForExit (5000));
    }

    // The client reached the server and broke the handshake off over the certificate.
    const auto serverLog = log.loadFileAsString();
    EXPECT_TRUE (serverLog.contains ("alert unknown ca")) << serverLog;
    EXPECT_TRUE (serverLog.contains ("0 server accepts that finished")) << serverLog;
    // Not reached when an ASSERT has stopped the test, so the logs then remain in the folder.
    folder.deleteRecursively();
}
