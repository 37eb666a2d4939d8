/*
 * Runs WebClient against loopback servers and checks how each kind of answer, failure and
 * cancellation reaches the caller. The fixture starts an HTTP server with fixed routes for
 * well-formed answers; tests that need a silent, slow or lying peer start a RawServer of their
 * own. A request is sent, then pumpUntil delivers its result on the test thread, and the test
 * reads status, text and error kind. The limits come from testSettings, and a test that needs one
 * particular limit to act first moves the others out of its way.
 */
#include "LoopbackServers.h"

#include "engine/net/WebClient.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

using namespace engine::net;
using throng_test::HttpServer;
using throng_test::pumpUntil;
using throng_test::RawServer;

namespace {

// Limits small enough to be reached within seconds. Several tests expect error texts that quote
// these numbers, such as 65536 bytes, 3 redirects and 1000 bytes per second, so a change here has
// to be repeated there.
NetSettings testSettings() {
    NetSettings s;
    s.allowLoopbackHttp = true;
    s.connectTimeoutMs = 1000;
    s.totalTimeoutMs = 3000;
    s.lowSpeedBytesPerSec = 1000;
    s.lowSpeedSeconds = 1;
    s.maxBytes = 64 * 1024;
    s.maxRedirects = 3;
    return s;
}

// Each test gets a fresh server. It is a member of the fixture, so it outlives a client declared
// inside the test body.
class WebClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& r = server.routes();
        r.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
        r.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("{\"code\":101}", "application/json");
        });
        r.Get("/broken", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
        r.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
            // Chunked answers announce no length, so the client can notice the excess only by
            // counting the bytes that arrive.
            res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                static const std::string chunk(16 * 1024, 'x');
                // Returning false ends the answer after about 64 MiB, roughly a thousand times the
                // client's limit of 64 KiB.
                if (offset > (64u << 20)) return false;  // bounded even if the client never stops
                return sink.write(chunk.data(), chunk.size());
            });
        });
        r.Get("/echo-key", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("X-Client-Key"), "text/plain");
        });
        r.Post("/echo-body", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.method + " " + req.body, "text/plain");
        });
        // /hop/n leads to /hop/n-1 and /hop/0 to /ok, so a start at n costs n + 1 redirects. The
        // address is built when the request arrives, by which time the port is known.
        r.Get(R"(/hop/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            int n = std::stoi(req.matches[1]);
            res.set_redirect(n == 0 ? server.url("/ok") : server.url("/hop/" + std::to_string(n - 1)));
        });
        r.Get("/to-ftp", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("ftp://127.0.0.1/file");
        });
        r.Get("/to-file", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/passwd"); });
        // 0.0.0.0 is not loopback by the policy; if a fault let it through it would still only reach this machine.
        r.Get("/to-outside", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://0.0.0.0:9/x");
        });
        // Comes after the routes because the port and the serving thread start here.
        server.start();
    }

    HttpServer server;
};

TEST_F(WebClientTest, StatusCodesMapToSuccessOrHttpError) {
    struct Case {
        const char* path;
        bool ok;
        long status;
        const char* body;
    };
    const Case cases[] = {
        {"/ok", true, 200, "hello"},
        {"/missing", false, 404, "{\"code\":101}"},
        {"/broken", false, 500, ""},
    };
    // One client serves the cases in turn, so a failed request must not spoil the next one.
    WebClient client(testSettings());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto r = client.get(server.url(c.path));
        ASSERT_TRUE(pumpUntil(client, [&] { return r->isDone(); }));
        EXPECT_EQ(r->succeeded(), c.ok);
        EXPECT_EQ(r->status(), c.status);
        // The body is kept even for an error status, so a caller can read the details a server
        // sends along with a 404.
        EXPECT_EQ(r->text(), c.body);
        if (c.ok) {
            EXPECT_TRUE(r->error().empty());
        } else {
            EXPECT_EQ(r->errorKind(), NetError::HttpStatus);
            EXPECT_EQ(r->error(), "The server answered with HTTP status " + std::to_string(c.status) + ".");
        }
    }
}

// The request is left alone long enough to finish in the background, and must still look
// unfinished until the test thread pumps. Callers can rely on this to use their own data in
// callbacks without locks.
TEST_F(WebClientTest, ResultsArriveOnlyThroughPumpAndCallbacksRunThere) {
    WebClient client(testSettings());
    int calls = 0;
    std::thread::id callbackThread;
    auto r = client.get(server.url("/ok"), [&](WebRequest& req) {
        ++calls;
        callbackThread = std::this_thread::get_id();
        EXPECT_TRUE(req.isDone());
    });
    int continued = 0;
    // A second callback beside the one given to get(); both must run exactly once.
    r->onDone([&](WebRequest&) { ++continued; });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the worker has long finished
    // The wait above involves no pump, so neither the state nor the counter may have changed.
    EXPECT_FALSE(r->isDone());
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(pumpUntil(client, [&] { return r->isDone(); }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(continued, 1);
    // Compares thread ids to prove that the callback ran on the pumping thread and not on the
    // worker.
    EXPECT_EQ(callbackThread, std::this_thread::get_id());
    int late = 0;
    r->onDone([&](WebRequest&) { ++late; });  // already done: runs at once
    EXPECT_EQ(late, 1);
    // A delivered request no longer counts as pending.
    EXPECT_EQ(client.pendingCount(), 0u);
}

// The route echoes method and body, so one comparison covers both.
TEST_F(WebClientTest, PostSendsMethodAndBody) {
    WebClient client(testSettings());
    RequestOptions o;
    o.method = "POST";
    o.body = "{\"a\":1}";
    auto r = client.send(server.url("/echo-body"), o);
    ASSERT_TRUE(pumpUntil(client, [&] { return r->isDone(); }));
    EXPECT_TRUE(r->succeeded()) << r->error();
    EXPECT_EQ(r->text(), "POST {\"a\":1}");
}

TEST_F(WebClientTest, ServerThatNeverAnswersHitsTheTotalTimeout) {
    // Takes the request and then keeps the connection open without a word, so connecting succeeds
    // and just the answer is missing.
    RawServer silent([](int fd, const std::atomic<bool>& stop) {
        RawServer::readRequest(fd);
        RawServer::idle(stop);
    });
    NetSettings s = testSettings();
    s.totalTimeoutMs = 400;
    s.lowSpeedSeconds = 30;  // only the total timeout may end it
    WebClient client(s);
    auto start = std::chrono::steady_clock::now();
    auto r = client.get(silent.url());
    ASSERT_TRUE(pumpUntil(client, [&] { return r->isDone(); }));
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r->errorKind(), NetError::Timeout) << r->error();
    EXPECT_EQ(r->error(), "The transfer did not finish within 400 ms.");
    // The limit is 400 ms; the wide margin allows for a slow machine while still ruling out an
    // endless wait.
    EXPECT_LT(took, std::chrono::seconds(3));
}

// One byte every 50 ms is about 20 bytes per second, far below the required 1000. The connection
// is never idle for long, so a check for silence alone would miss it.
TEST_F(WebClientTest, TricklingServerIsAbortedAsTooSlow) {
    RawServer trickle([](int fd, const std::atomic<bool>& stop) {
        RawServer::readRequest(fd);
        if (!RawServer::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n")) return;
        // At most 400 bytes of the 1000 announced, over about 20 seconds. The loop ends early when
        // the server stops, or when sending fails because the client has hung up.
        for (int i = 0; i < 400 && !stop; ++i) {
            if (!RawServer::sendAll(fd, "x")) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    NetSettings s = testSettings();
    // Well above the one second of the speed check, so the error must be TooSlow and not Timeout.
    s.totalTimeoutMs = 15000;
    WebClient client(s);
    auto r = client.get(trickle.url());
    ASSERT_TRUE(pumpUntil(client, [&] { return r->isDone(); }));
    EXPECT_EQ(r->errorKind(), NetError::TooSlow) << r->error();
    EXPECT_EQ(r->error(), "The transfer was slower than 1000 bytes per second for 1 s and was stopped.");
}

TEST_F(WebClientTest, EndlessBodyStopsAtTheByteCap) {
    WebClient client(testSettings());
    auto r = client.get(server.url("/endless"));
    ASSERT_TRUE(pumpUntil(client, [&] { return r->isDone(); }));
    EXPECT_EQ(r->errorKind(), NetError::TooLarge) << r->error();
    EXPECT_EQ(r->error(), "The response is larger than the limit of 65536 bytes.");
    // What was received before the stop may be kept, but not more than the limit.
    EXPECT_LE(r->text().size(), 64u * 1024u);

    RequestOptions tighter;  // a per-request cap below the client's
    // "hello" has 5 bytes, one more than this cap, though far below the client's 64 KiB.
    tighter.maxBytes = 4;
    auto small = client.send(server.url("/ok"), tighter);
    ASSERT_TRUE(pumpUntil(client, [&] { return small->isDone(); }));
    EXPECT_EQ(small->errorKind(), NetError::TooLarge);
}

// Three bytes arrive, so the byte count alone would not reach the limit. The announced length has
// to trigger the refusal, and it must be reported as too large and not as a slow or truncated
// transfer.
TEST_F(WebClientTest, DeclaredLengthLargerThanTheCapIsRefused) {
    RawServer liar([](int fd, const std::atomic<bool>& stop) {
        RawServer::readRequest(fd);
        RawServer::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 999999999\r\n\r\nabc");
        RawServer::idle(stop, std::chrono::seconds(2));
    });
    WebClient client(testSettings());
    auto r = client.get(liar.url());
    ASSERT_TRUE(pumpUntil(client, [&] { return r->isDone(); }));
    EXPECT_EQ(r->errorKind(), NetError::TooLarge) << r->error();
}

TEST_F(WebClientTest, TruncatedBodyIsAnError) {
    // shutdown ends the connection after 10 of 1000 bytes. Returning from the behaviour would not
    // do it, because RawServer closes its sockets in its destructor.
    RawServer truncated([](int fd, const std::atomic<bool>&) {
        RawServer::readRequest(fd);
        RawServer::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n0123456789");
        ::shutdown(fd, SHUT_RDWR);
    });
    WebClient client(testSettings());
    auto r = client.get(truncated.url());
    ASSERT_TRUE(pumpUntil(client, [&] { return r->isDone(); }));
    EXPECT_FALSE(r->succeeded());
    EXPECT_EQ(r->errorKind(), NetError::Truncated) << r->error();
    EXPECT_EQ(r->error(), "The response ended early: 10 of 1000 announced bytes arrived.");
}

// /hop/2 goes through /hop/1 and /hop/0 to /ok, which is exactly 3 redirects. /hop/3 needs a
// fourth and must fail, so the pair tests both sides of the limit.
TEST_F(WebClientTest, RedirectsAreFollowedWithinTheLimit) {
    WebClient client(testSettings());
    auto ok = client.get(server.url("/hop/2"));  // 3 redirects, the limit
    auto tooMany = client.get(server.url("/hop/3"));
    ASSERT_TRUE(pumpUntil(client, [&] { return ok->isDone() && tooMany->isDone(); }));
    EXPECT_TRUE(ok->succeeded()) << ok->error();
    EXPECT_EQ(ok->text(), "hello");
    EXPECT_EQ(ok->redirects(), 3);
    EXPECT_EQ(tooMany->errorKind(), NetError::TooManyRedirects);
    EXPECT_EQ(tooMany->error(), "The server redirected more than 3 times.");
}

// The first address is acceptable in each case, so the refusal has to come from checking the
// redirect target as well. The messages tell a wrong scheme apart from plain http to an outside
// address.
TEST_F(WebClientTest, RedirectsToOtherSchemesOrOutsideAddressesAreRefused) {
    struct Case {
        const char* path;
        const char* error;
    };
    const Case cases[] = {
        {"/to-ftp", "The server redirected to a refused address: The scheme 'ftp' is refused; only https addresses may be downloaded."},
        {"/to-file", "The server redirected to a refused address: The scheme 'file' is refused; only https addresses may be downloaded."},
        {"/to-outside", "The server redirected to a refused address: Plain http is allowed only to loopback addresses, not to 0.0.0.0."},
    };
    WebClient client(testSettings());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto r = client.get(server.url(c.path));
        ASSERT_TRUE(pumpUntil(client, [&] { return r->isDone(); }));
        EXPECT_EQ(r->errorKind(), NetError::SchemeRefused);
        EXPECT_EQ(r->error(), c.error);
        // The status is that of the redirecting answer, since the target was not contacted.
        EXPECT_EQ(r->status(), 302);
    }
}

// The second server has the same host but another port, which makes it a different origin. A
// header carrying a key must not travel there.
TEST_F(WebClientTest, HeadersStayWithTheirOriginAcrossRedirects) {
    HttpServer other;
    other.routes().Get("/echo-key", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("key=" + req.get_header_value("X-Client-Key"), "text/plain");
    });
    other.start();
    server.routes().Get("/elsewhere", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(other.url("/echo-key"));
    });
    WebClient client(testSettings());
    RequestOptions o;
    o.headers = {{"X-Client-Key", "secret-123"}};
    // The direct request proves that the header is sent at all; without it, an empty value after
    // the redirect could simply mean that headers do not work.
    auto same = client.send(server.url("/echo-key"), o);
    auto moved = client.send(server.url("/elsewhere"), o);
    ASSERT_TRUE(pumpUntil(client, [&] { return same->isDone() && moved->isDone(); }));
    EXPECT_EQ(same->text(), "secret-123");
    // The fixed "key=" shows that the other server was reached and saw no value, which an empty
    // body would not.
    EXPECT_EQ(moved->text(), "key=");
}

TEST_F(WebClientTest, PlainHttpNeedsTheLoopbackAllowance) {
    NetSettings s = testSettings();
    // The server is running and reachable, so the refusal can come only from the address rule.
    s.allowLoopbackHttp = false;
    WebClient client(s);
    auto r = client.get(server.url("/ok"));
    ASSERT_TRUE(pumpUntil(client, [&] { return r->isDone(); }));
    EXPECT_EQ(r->errorKind(), NetError::SchemeRefused);
    EXPECT_EQ(r->error(), "Plain http is refused; only https addresses may be downloaded.");
}

TEST_F(WebClientTest, UnreachablePortIsAConnectError) {
    WebClient client(testSettings());
    // Nothing listens on this port, so the kernel turns the connection down at once and the test
    // need not wait for the connect timeout.
    auto r = client.get("http://127.0.0.1:" + std::to_string(throng_test::closedPort()) + "/");
    ASSERT_TRUE(pumpUntil(client, [&] { return r->isDone(); }));
    EXPECT_EQ(r->errorKind(), NetError::Connect) << r->error();
}

// Both ways of registering a callback are used, and cancelling must silence both.
TEST_F(WebClientTest, CancelledRequestNeverCallsBack) {
    RawServer silent([](int fd, const std::atomic<bool>& stop) {
        RawServer::readRequest(fd);
        RawServer::idle(stop);
    });
    WebClient client(testSettings());
    int calls = 0;
    auto r = client.get(silent.url(), [&](WebRequest&) { ++calls; });
    r->onDone([&](WebRequest&) { ++calls; });
    // Gives the worker time to start the transfer, so that cancelling meets a request already
    // under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    r->cancel();
    // Cancelling takes effect at once on the calling thread, without a pump.
    EXPECT_TRUE(r->isDone());
    EXPECT_TRUE(r->isCancelled());
    auto next = client.get(server.url("/ok"));  // the worker goes on serving others
    // These pumps would also deliver a callback left over from the cancelled request, which is why
    // the counter is read afterwards.
    ASSERT_TRUE(pumpUntil(client, [&] { return next->isDone(); }));
    EXPECT_TRUE(next->succeeded());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(client.pendingCount(), 0u);
}

TEST_F(WebClientTest, DestroyingTheClientWithHangingTransfersReturnsWithinTwoSeconds) {
    RawServer silent([](int fd, const std::atomic<bool>& stop) {
        RawServer::readRequest(fd);
        RawServer::idle(stop);
    });
    NetSettings s = testSettings();
    // One minute for both limits, so that neither can end the transfers; a quick return must come
    // from the teardown itself.
    s.totalTimeoutMs = 60000;
    s.lowSpeedSeconds = 60;
    int calls = 0;
    std::vector<std::shared_ptr<WebRequest>> requests;
    auto client = std::make_unique<WebClient>(s);
    for (int i = 0; i < 4; ++i) requests.push_back(client->get(silent.url(), [&](WebRequest&) { ++calls; }));
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Waits until the four connections are accepted, so the client is destroyed with transfers in
    // progress and not merely queued. The client is not pumped meanwhile.
    while (silent.accepted() < 4 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(silent.accepted(), 4);
    auto start = std::chrono::steady_clock::now();
    // Destroys the client while the test still holds the requests, which must remain usable and
    // report that they were cancelled.
    client.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(calls, 0);
    for (auto& r : requests) {
        EXPECT_TRUE(r->isCancelled());
        r->cancel();  // safe after teardown
    }
}

// A request made after shutdown() comes back already finished, so a caller waiting for isDone()
// does not wait forever. The later pump has nothing to deliver and returns 0.
TEST_F(WebClientTest, RequestsAfterShutdownFailAtOnce) {
    WebClient client(testSettings());
    client.shutdown();
    auto r = client.get(server.url("/ok"));
    EXPECT_TRUE(r->isDone());
    EXPECT_EQ(r->errorKind(), NetError::Cancelled);
    EXPECT_EQ(client.pump(), 0);
}

}  // namespace
