// A small HTTP/1.1 server on 127.0.0.1 for tests: each path answers with the raw bytes its
// handler gives (status line, headers, body), one connection at a time on its own thread.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

// Handlers are keyed by path without the query, and one port is chosen by the system for each
// instance.
class LocalHttpServer {
public:
    // Method and Path are the first two words of the request line; Headers is everything before
    // the blank line, the request line included.
    struct Request {
        std::string Method, Path, Headers;
    };
    using Handler = std::function<std::string(const Request&)>;

    LocalHttpServer()
    {
        // Binding to port 0 lets the system pick a free loopback port, and getsockname reads it
        // back into FPort before the thread starts, so Port and Url are valid as soon as the
        // constructor returns.
        FSocket = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(FSocket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &len);
        FPort = ntohs(a.sin_port);
        listen(FSocket, 16);
        FThread = std::thread([this] { Loop(); });
    }
    ~LocalHttpServer()
    {
        // Shutting down the listening socket makes a blocked accept fail, which ends Loop; FStop
        // also stops a trickling send, so join can return.
        FStop = true;
        shutdown(FSocket, SHUT_RDWR);
        close(FSocket);
        FThread.join();
    }

    int Port() const { return FPort; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(FPort) + path; }
    void On(const std::string& path, Handler h)
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // Registering a path again replaces its handler; the mutex guards the map against the
        // serving thread's lookup.
        FHandlers[path] = std::move(h);
    }
    // A plain 200 answer with a length.
    static std::string Ok(const std::string& body, const std::string& type = "application/x-shockwave-flash")
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }
    int Requests() const { return FRequests; }
    // Answers go out in pieces of this many bytes with a pause between them, for slow transfers.
    void Trickle(size_t bytes, int pauseMs)
    {
        // Zero bytes, the default, sends each answer in a single piece with no pause.
        FTrickleBytes = bytes;
        FTricklePauseMs = pauseMs;
    }
    std::string LastHeaders()
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return FLastHeaders;
    }

private:
    void Loop()
    {
        // Connections are served one after another on this thread, so a slow or trickled answer
        // holds up the next connection.
        while (!FStop) {
            int c = accept(FSocket, nullptr, nullptr);
            if (c < 0)
                break;
            Serve(c);
            close(c);
        }
    }
    void Serve(int c)
    {
        // A browser opens spare connections it may never use; one must not hold up the rest.
        timeval wait{2, 0};
        setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        std::string in;
        char buf[4096];
        // Reading stops at the blank line after the headers; any request body is never read.
        while (in.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                return;
            in.append(buf, size_t(n));
        }
        Request r;
        // For "GET /a/m.swf?v=2 HTTP/1.1" the two spaces surround "/a/m.swf?v=2", which becomes
        // Path.
        size_t sp1 = in.find(' '), sp2 = in.find(' ', sp1 + 1);
        r.Method = in.substr(0, sp1);
        r.Path = in.substr(sp1 + 1, sp2 - sp1 - 1);
        r.Headers = in.substr(0, in.find("\r\n\r\n"));
        Handler h;
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FLastHeaders = r.Headers;
            ++FRequests;
            // The query is dropped for the lookup, so "/a/m.swf?v=2" finds the handler for
            // "/a/m.swf"; a request naming a whole address is keyed by that address.
            std::string key = r.Path.substr(0, r.Path.find('?'));
            auto it = FHandlers.find(key);
            if (it != FHandlers.end())
                h = it->second;
        }
        // The handler is called after the lock is released, so it can itself call On or
        // LastHeaders without deadlocking on FMutex.
        std::string out = h ? h(r)
                            : "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 9\r\n"
                              "Connection: close\r\n\r\nnot found";
        size_t sent = 0;
        const size_t piece = FTrickleBytes ? size_t(FTrickleBytes) : out.size();
        while (sent < out.size() && !FStop) {
            // MSG_NOSIGNAL makes a send to a client that has closed return an error instead of
            // raising SIGPIPE in the test process.
            ssize_t n = send(c, out.data() + sent, std::min(piece, out.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += size_t(n);
            // The pause falls only between pieces: after the last piece the answer is done and the
            // connection closes at once.
            if (FTrickleBytes && sent < out.size())
                std::this_thread::sleep_for(std::chrono::milliseconds(FTricklePauseMs));
        }
    }

    // Both are set once in the constructor and only read after that.
    int FSocket = -1, FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<int> FRequests{0};
    std::atomic<size_t> FTrickleBytes{0};
    std::atomic<int> FTricklePauseMs{0};
    std::mutex FMutex;
    std::map<std::string, Handler> FHandlers;
    std::string FLastHeaders;
    std::thread FThread;
};
