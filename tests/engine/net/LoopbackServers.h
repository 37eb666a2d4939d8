#pragma once
// Test servers on 127.0.0.1 only: an HTTP server (cpp-httplib) for well-formed answers and a
// raw socket server for misbehaving peers (silence, trickling, lying about the length).

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace engine::net {
class WebClient;
}

namespace throng_test {

class HttpServer {
public:
    HttpServer();
    ~HttpServer();
    httplib::Server& routes() { return *server_; }
    void start();  // after the routes are set
    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

class RawServer {
public:
    // Runs once per accepted connection on its own thread; must return soon after `stop` is set.
    using Behaviour = std::function<void(int fd, const std::atomic<bool>& stop)>;
    explicit RawServer(Behaviour behaviour);
    ~RawServer();
    int port() const { return port_; }
    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int accepted() const { return accepted_; }

    static void readRequest(int fd);  // up to the blank line, or 1 s
    static bool sendAll(int fd, const std::string& data);
    static void idle(const std::atomic<bool>& stop, std::chrono::milliseconds limit = std::chrono::seconds(20));

private:
    Behaviour behaviour_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::vector<int> fds_;
};

// Pumps until `done` holds or the limit passes; returns `done()`.
bool pumpUntil(engine::net::WebClient& client, const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

// A free loopback port with nothing listening on it.
int closedPort();

}  // namespace throng_test
