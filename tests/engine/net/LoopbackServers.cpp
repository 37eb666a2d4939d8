/*
 * Runs the loopback servers and the pump loop that the network tests share. Both servers let the
 * kernel choose a port and work on background threads, which their destructors stop and join.
 * HttpServer leaves the protocol to httplib and needs its routes before start(), while RawServer
 * listens from construction and gives each accepted socket to a behaviour function on a thread of
 * its own. pumpUntil drives a WebClient on the calling thread until a condition holds.
 */
#include "LoopbackServers.h"

#include "engine/net/WebClient.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace throng_test {

HttpServer::HttpServer() : server_(std::make_unique<httplib::Server>()) {}

void HttpServer::start() {
    // Binding happens on the calling thread, so port_ is set before start() returns and url() can
    // be used straight away. The listening call blocks until stop() and therefore gets a thread.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Waits until the server reports that it runs, for at most 5 seconds. Running out of time is
    // not reported; the caller's first request would show it.
    while (!server_->is_running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

HttpServer::~HttpServer() {
    server_->stop();
    // The thread is not joinable when start() was not called or threw before creating it.
    if (thread_.joinable()) thread_.join();
}

RawServer::RawServer(Behaviour behaviour) : behaviour_(std::move(behaviour)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel for a free port; getsockname reads back the one it chose.
    a.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd_, 16) != 0)
        throw std::runtime_error("cannot listen on loopback");
    socklen_t len = sizeof a;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] {
        while (!stop_) {
            pollfd p{listenFd_, POLLIN, 0};
            // The 20 ms limit brings the loop back to check stop_ even when nobody connects, so
            // the destructor can join this thread soon.
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            // Counted before the worker exists, so a test that sees the count may be ahead of the
            // behaviour's first step.
            ++accepted_;
            std::lock_guard lock(mutex_);
            fds_.push_back(fd);
            workers_.emplace_back([this, fd] { behaviour_(fd, stop_); });
        }
    });
}

// The order matters. Once the acceptor is joined, no socket or worker can be added. Shutting the
// sockets down wakes workers blocked in recv or send so that they can be joined. Closing comes
// last, because a closed descriptor number could be reused while a worker still holds it.
RawServer::~RawServer() {
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    std::lock_guard lock(mutex_);
    for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
    for (auto& w : workers_) w.join();
    for (int fd : fds_) ::close(fd);
    ::close(listenFd_);
}

void RawServer::readRequest(int fd) {
    // Collects the pieces so that a blank line split between two reads is still found. The request
    // is then dropped.
    std::string got;
    char buf[1024];
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (got.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        got.append(buf, static_cast<size_t>(n));
    }
}

bool RawServer::sendAll(int fd, const std::string& data) {
    size_t off = 0;
    while (off < data.size()) {
        // send may take just part of the data, so the loop goes on from off. MSG_NOSIGNAL turns a
        // closed peer into an error return instead of a SIGPIPE that would end the test process.
        ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return false;
        off += static_cast<size_t>(n);
    }
    return true;
}

void RawServer::idle(const std::atomic<bool>& stop, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!stop && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

bool pumpUntil(engine::net::WebClient& client, const std::function<bool()>& done, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < until) {
        client.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One more pump after the loop, so a result that became ready during the last sleep still
    // counts, and the client is pumped even if done() held from the start.
    client.pump();
    return done();
}

// Binds to port 0 to learn a free number, then closes the socket without having listened on it.
int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    int port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

}  // namespace throng_test
