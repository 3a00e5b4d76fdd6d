#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport
{
    /** A small HTTP server on 127.0.0.1 for tests that fetch: one listening socket on a free
        port, one thread that accepts connections one at a time and answers each with the next
        scripted reply (then closes it). The thread ends at the latest at its hard deadline, so
        a test that forgets the server cannot hang. Every request line is recorded. */
    class LocalHttpServer
    {
    public:
        struct Reply
        {
            enum class Kind
            {
                answer,        // status, headers and body, then close
                neverAnswer,   // keep the connection open without a byte until the client leaves
                closeAtOnce    // close the connection as soon as it is accepted
            };

            Kind kind = Kind::answer;
            int status = 200;
            std::string body;       // may hold zero bytes
            std::string location;   // a Location header when not empty

            static Reply text (int status, std::string body)    { return { Kind::answer, status, std::move (body), {} }; }
            static Reply redirect (std::string location)         { return { Kind::answer, 302, {}, std::move (location) }; }
            static Reply hang()                                  { return { Kind::neverAnswer, 0, {}, {} }; }
            static Reply closeImmediately()                      { return { Kind::closeAtOnce, 0, {}, {} }; }
        };

        /** Starts listening; the serving thread ends after deadlineMs whatever happens. */
        explicit LocalHttpServer (int deadlineMs = 30000);
        ~LocalHttpServer();

        LocalHttpServer (const LocalHttpServer&) = delete;
        LocalHttpServer& operator= (const LocalHttpServer&) = delete;

        int port() const   { return listeningPort; }

        /** "http://127.0.0.1:<port>" followed by the path. */
        std::string address (const std::string& path) const;

        /** Queues a reply for the next connection. A connection with nothing queued gets a 500. */
        void addReply (Reply reply);

        /** The request lines received so far ("GET /path HTTP/1.1"), in order. */
        std::vector<std::string> requestLines() const;

        /** Connections accepted so far. */
        int connectionsAccepted() const   { return accepted.load(); }

        /** Waits until the given number of connections has been served completely (or the time
            limit passes): answers whether that many were. */
        bool waitForServed (int count, int timeLimitMs = 15000) const;

        /** For a hung connection: whether the client closed it (rather than the server's
            deadline ending it). Waits up to timeLimitMs for that. */
        bool waitForClientHangUp (int timeLimitMs) const;

    private:
        void serve (int deadlineMs);
        void handle (int connection);
        std::string readRequestHead (int connection);

        int listeningSocket = -1;
        int listeningPort = 0;
        std::atomic<bool> stopping { false };
        std::atomic<int> accepted { 0 };

        mutable std::mutex lock;
        mutable std::condition_variable changed;
        std::deque<Reply> replies;
        std::vector<std::string> lines;
        int served = 0;
        bool clientHungUp = false;

        std::chrono::steady_clock::time_point deadline;
        std::thread thread;
    };
}
