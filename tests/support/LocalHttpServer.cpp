/*
 * Serves scripted replies over a loopback socket, one connection at a time. The constructor binds
 * and listens before it starts the thread, so a client can connect as soon as it returns. On that
 * thread serve() polls and accepts, then handle() takes the next reply, reads the request and
 * answers or stays silent. The mutex guards what both threads touch: the replies, the request
 * lines, the served count and the hang-up flag; the condition variable wakes waiting tests.
 */
#include "support/LocalHttpServer.h"

#include <chrono>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
    using Clock = std::chrono::steady_clock;

    const char* reasonPhrase (int status)
    {
        switch (status)
        {
            case 200: return "OK";
            case 302: return "Found";
            case 404: return "Not Found";
            case 500: return "Internal Server Error";
            default:  return "Status";
        }
    }

    void sendAll (int connection, const std::string& data)
    {
        size_t sent = 0;
        while (sent < data.size())
        {
            // send may take only part of the data, hence the loop. MSG_NOSIGNAL makes writing to a
            // closed connection return an error instead of raising SIGPIPE, which would by default
            // end the test process.
            const auto n = ::send (connection, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += (size_t) n;
        }
    }

    int millisecondsUntil (Clock::time_point end)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - Clock::now()).count();
        // Never negative, because poll takes a negative timeout as "wait without limit".
        return left > 0 ? (int) left : 0;
    }
}

namespace testsupport
{
    LocalHttpServer::LocalHttpServer (int deadlineMs)
    {
        listeningSocket = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt (listeningSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof (on));

        sockaddr_in where {};
        where.sin_family = AF_INET;
        where.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        where.sin_port = 0;
        ::bind (listeningSocket, reinterpret_cast<sockaddr*> (&where), sizeof (where));
        ::listen (listeningSocket, 8);

        // Binding to port 0 let the system pick a free port; this asks which one it picked.
        socklen_t length = sizeof (where);
        ::getsockname (listeningSocket, reinterpret_cast<sockaddr*> (&where), &length);
        listeningPort = ntohs (where.sin_port);

        thread = std::thread ([this, deadlineMs] { serve (deadlineMs); });
    }

    LocalHttpServer::~LocalHttpServer()
    {
        // Must come before the join, since the polling loops end on this flag. The socket is
        // closed only after the join, because the thread still polls it until then.
        stopping = true;
        if (thread.joinable())
            thread.join();
        ::close (listeningSocket);
    }

    std::string LocalHttpServer::address (const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string (listeningPort) + path;
    }

    void LocalHttpServer::addReply (Reply reply)
    {
        std::lock_guard<std::mutex> l (lock);
        replies.push_back (std::move (reply));
    }

    std::vector<std::string> LocalHttpServer::requestLines() const
    {
        std::lock_guard<std::mutex> l (lock);
        return lines;
    }

    bool LocalHttpServer::waitForServed (int count, int timeLimitMs) const
    {
        std::unique_lock<std::mutex> l (lock);
        // The condition is tested before sleeping, so connections served before this call count
        // too, and a spurious wake-up does not end the wait.
        return changed.wait_for (l, std::chrono::milliseconds (timeLimitMs), [&] { return served >= count; });
    }

    bool LocalHttpServer::waitForClientHangUp (int timeLimitMs) const
    {
        std::unique_lock<std::mutex> l (lock);
        return changed.wait_for (l, std::chrono::milliseconds (timeLimitMs), [&] { return clientHungUp; });
    }

    void LocalHttpServer::serve (int deadlineMs)
    {
        // Also kept in the member, because readRequestHead() and handle() must stop at the same
        // moment.
        const auto end = deadline = Clock::now() + std::chrono::milliseconds (deadlineMs);

        while (! stopping && Clock::now() < end)
        {
            pollfd waiting { listeningSocket, POLLIN, 0 };
            // Short waits let the loop notice stopping; with 20 ms left before the deadline it
            // waits 20 rather than 50.
            if (::poll (&waiting, 1, std::min (50, millisecondsUntil (end))) <= 0)
                continue;

            const int connection = ::accept4 (listeningSocket, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            // Raised before handling, so a connection held open already counts as accepted while
            // it is not yet served.
            ++accepted;
            handle (connection);
            ::close (connection);

            std::lock_guard<std::mutex> l (lock);
            // Comes after the close, so a successful waitForServed() means those connections are
            // finished on this side. Changing the count under the lock keeps a waiter from missing
            // the notification between its test and its sleep.
            ++served;
            changed.notify_all();
        }
    }

    std::string LocalHttpServer::readRequestHead (int connection)
    {
        // Up to the blank line that ends the head; a few seconds at most.
        std::string head;
        const auto end = std::min (deadline, Clock::now() + std::chrono::seconds (5));
        // The end mark may be split between two reads, so the whole text is searched each time.
        // The size is tested before a read of up to 1024 bytes, so the head can reach 65535 + 1024
        // = 66559 bytes.
        while (head.find ("\r\n\r\n") == std::string::npos && head.size() < 65536 && ! stopping)
        {
            pollfd waiting { connection, POLLIN, 0 };
            const int wait = std::min (50, millisecondsUntil (end));
            if (wait == 0)
                break;
            if (::poll (&waiting, 1, wait) <= 0)
                continue;
            char buffer[1024];
            const auto n = ::recv (connection, buffer, sizeof (buffer), 0);
            if (n <= 0)
                break;
            head.append (buffer, (size_t) n);
        }
        return head;
    }

    void LocalHttpServer::handle (int connection)
    {
        // The reply is taken before the request is read, so replies follow the order of
        // connections, whatever path is asked for.
        Reply reply = Reply::text (500, "no reply scripted");
        {
            std::lock_guard<std::mutex> l (lock);
            if (! replies.empty())
            {
                reply = std::move (replies.front());
                replies.pop_front();
            }
        }

        // Leaves before the request is read, so such a connection adds no request line.
        if (reply.kind == Reply::Kind::closeAtOnce)
            return;

        const auto head = readRequestHead (connection);
        {
            std::lock_guard<std::mutex> l (lock);
            // Without a line end, find gives npos and the whole text is kept; a client that sent
            // nothing adds an empty entry.
            lines.push_back (head.substr (0, head.find ("\r\n")));
        }

        if (reply.kind == Reply::Kind::neverAnswer)
        {
            // Silent until the client leaves, the server is destroyed or its deadline passes.
            while (! stopping && Clock::now() < deadline)
            {
                pollfd waiting { connection, POLLIN, 0 };
                if (::poll (&waiting, 1, 50) <= 0)
                    continue;
                char buffer[256];
                // Arriving bytes are discarded. Zero means the client closed and a negative result
                // is an error; both count as a hang-up, while running into the deadline does not.
                if (::recv (connection, buffer, sizeof (buffer), 0) <= 0)
                {
                    std::lock_guard<std::mutex> l (lock);
                    clientHungUp = true;
                    changed.notify_all();
                    break;
                }
            }
            return;
        }

        std::string response = "HTTP/1.1 " + std::to_string (reply.status) + " " + reasonPhrase (reply.status) + "\r\n";
        response += "Content-Type: text/plain\r\n";
        response += "Content-Length: " + std::to_string (reply.body.size()) + "\r\n";
        if (! reply.location.empty())
            response += "Location: " + reply.location + "\r\n";
        response += "Connection: close\r\n\r\n";
        response += reply.body;
        sendAll (connection, response);
        ::shutdown (connection, SHUT_WR);
    }
}
