// https against a loopback server with a self-signed certificate: refused by default,
// accepted when that certificate is the trusted CA, refused again when the name differs.

#include <httplib.h>

#include "LoopbackServers.h"
#include "TestCertificate.h"

#include "engine/net/WebClient.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace engine::net;

namespace {

class WebClientTlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X characters, so the template has to be a
        // writable array and not a pointer to a literal.
        char tmpl[] = "/tmp/throng-tls-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        cert = throng_test::makeLoopbackCertificate(dir);
        ASSERT_TRUE(cert.ok);
        server = std::make_unique<httplib::SSLServer>(cert.certPath.c_str(), cert.keyPath.c_str());
        ASSERT_TRUE(server->is_valid());
        server->Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("secure", "text/plain"); });
        // Binding comes before the thread starts, so the port is already known when url() needs
        // it; the system picks a free one.
        port = server->bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server->listen_after_bind(); });
        while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    void TearDown() override {
        // TearDown also runs after an ASSERT has cut SetUp short, when the server may be null or
        // the thread not started. stop() makes listen_after_bind() return, which lets join()
        // finish.
        if (server) server->stop();
        if (thread.joinable()) thread.join();
        std::filesystem::remove_all(dir);
    }
    std::string url(const std::string& host) const { return "https://" + host + ":" + std::to_string(port) + "/ok"; }

    std::string dir;
    throng_test::TestCertificate cert;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
};

TEST_F(WebClientTlsTest, CertificatesAreVerified) {
    NetSettings untrusting;
    untrusting.connectTimeoutMs = 2000;
    untrusting.totalTimeoutMs = 4000;
    NetSettings trusting = untrusting;
    trusting.caInfoPath = cert.certPath;

    // No caInfoPath is set here, so nothing vouches for the self-signed certificate and the
    // request has to end in a Tls error.
    WebClient plain(untrusting);
    auto refused = plain.get(url("127.0.0.1"));
    ASSERT_TRUE(throng_test::pumpUntil(plain, [&] { return refused->isDone(); }));
    EXPECT_EQ(refused->errorKind(), NetError::Tls) << refused->error();

    WebClient pinned(trusting);
    // Both requests share one client and one trusted certificate, so the host name is the only
    // difference behind their two outcomes.
    auto accepted = pinned.get(url("127.0.0.1"));
    auto wrongName = pinned.get(url("localhost"));  // the certificate names only 127.0.0.1
    ASSERT_TRUE(throng_test::pumpUntil(pinned, [&] { return accepted->isDone() && wrongName->isDone(); }));
    EXPECT_TRUE(accepted->succeeded()) << accepted->error();
    EXPECT_EQ(accepted->text(), "secure");
    EXPECT_EQ(wrongName->errorKind(), NetError::Tls) << wrongName->error();
}

}  // namespace
