/*
 * Gives tests an engine whose outside services are scripted, with plain pointers through which a
 * test steers them and reads what they recorded. The install method makes each part, keeps a
 * pointer to the scripted ones and hands ownership to the services system, so the pointers are
 * good only while that system lives. Tests then step the engine with frames, or poll with runUntil
 * when an answer comes over a real connection. The loopback server answers on its own thread,
 * which is why its hit counts are behind a lock.
 */
#pragma once
// A fresh engine per test with the scripted services installed through the services system
// (ads, backend, analytics, video ads, reachability, phone bridge with recording openers) and
// a real web client that may reach loopback servers only. Also a loopback HTTP server.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/net/ScriptedReachability.h"
#include "engine/net/WebClient.h"
#include "engine/services/DesktopPhoneBridge.h"
#include "engine/services/RecordingUrlOpener.h"
#include "engine/services/ScriptedAdsService.h"
#include "engine/services/ScriptedAnalytics.h"
#include "engine/services/ScriptedBackend.h"
#include "engine/services/ScriptedVideoAdsService.h"
#include "engine/services/ServiceConfig.h"
#include "engine/services/ServicesSystem.h"
#include "engine/ui/UiModule.h"
#include "game/monetisation/GX_ADManager.h"
#include "game/monetisation/MonetisationComponents.h"
#include "game/promotion_feed/AdManager.h"
#include "game/promotion_feed/MenuAdPage.h"
#include "game/promotion_feed/PromotionFeedComponents.h"
#include "game/promotion_feed/XMLReader.h"
#include "tests/support/EngineFixture.h"

using namespace game;

namespace servicestest {

// Serves routes on 127.0.0.1 and counts the requests per path.
class LoopbackServer {
public:
    // The port is bound at once, so addresses can be written before the routes are set.
    LoopbackServer() {
        // One request per connection, so stopping never waits on a client's idle connection.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
    }
    // Stopping makes the listener return, and only then can the thread be joined. Destroying a
    // thread that is still joinable would end the program. A server that was never started has no
    // thread to join.
    ~LoopbackServer() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    httplib::Server& routes() { return server_; }
    void serve(const std::string& path, std::string body, std::string type, int status = 200) {
        // The handler outlives this call, so it holds its own copies of the path, body and type.
        // It also holds this object's address, so the object must stay where it is.
        server_.Get(path, [this, path, body, type, status](const httplib::Request&, httplib::Response& res) {
            // Only routes made by serve count by themselves; a handler added through routes()
            // would have to call count.
            count(path);
            res.status = status;
            res.set_content(body, type);
        });
    }
    void start() {
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits until the listener runs, so that a request or a stop right after start meets a
        // running server. After five seconds it returns anyway, without reporting an error.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!server_.is_running() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int hits(const std::string& path) {
        std::lock_guard lock(mutex_);
        // An unknown path gets a new entry of 0, so a test can ask about a picture that was never
        // requested.
        return hits_[path];
    }
    void count(const std::string& path) {
        std::lock_guard lock(mutex_);
        ++hits_[path];
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    // Guards hits_, which the server writes while tests read it.
    std::mutex mutex_;
    std::map<std::string, int> hits_;
};

inline std::string readFile(const std::string& path) {
    // The path is relative to the working directory, and a file that cannot be opened gives an
    // empty string, not an error. Binary mode keeps picture bytes unchanged.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Tests repeat several of these values, such as ThrongSw, org.throng.game as the game's own
// package and the Brindlewick address, so a change here has to be made there too.
inline const char* kTestConfig = R"({
  "ads": {"appId": "ca-app-pub-0000000000000001~0000000001", "bannerUnitId": "unit-banner",
          "interstitialUnitId": "unit-interstitial", "rewardedVideoUnitId": "unit-rewarded"},
  "backend": {"switchRecordId": "ThrongSw"},
  "analytics": {"appKey": "0123456789abcdef01234567"},
  "videoAds": {"gameId": "31847"},
  "store": {"ownPackage": "org.throng.game", "webDetailsAddress": "https://play.google.com/store/apps/details?id="},
  "feed": {"addresses": {"Brindlewick": "bundled:feed/brindlewick.xml", "Harrowfen": "bundled:feed/harrowfen.xml",
                         "Pellucan": "bundled:feed/pellucan.xml", "Ostrivale": "bundled:feed/ostrivale.xml",
                         "Tamsk": "bundled:feed/tamsk.xml"}}
})";

// Has to stand outside ServicesTest: default member values of a nested struct are not yet usable
// in a default argument of the enclosing class, as install has.
struct ServicesOptions {
    bool storeApp = false;  // a store app takes market links
    std::string config = kTestConfig;
    std::string assets = "assets";
};

class ServicesTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        testsupport::EngineTest::SetUp();
        engine::ui::registerUiComponents();
        registerMonetisationComponents();
        registerPromotionFeedComponents();
    }

    using Options = ServicesOptions;

    // Installs the services; call before the objects that use them are made.
    void install(Options o = {}) {
        using namespace engine::services;
        ServicesSystem::Parts parts;
        engine::net::NetSettings net;
        net.allowLoopbackHttp = true;
        net.connectTimeoutMs = 2000;
        // Shorter than the ten seconds of runUntil, so a request that hangs ends as a failure
        // before the wait gives up.
        net.totalTimeoutMs = 5000;
        parts.web = std::make_unique<engine::net::WebClient>(net);
        auto reach = std::make_unique<engine::net::ScriptedReachability>();
        // The pointer is taken before the move, which leaves the unique_ptr empty. The parts below
        // follow the same pattern.
        reachability = reach.get();
        parts.reachability = std::move(reach);
        auto b = std::make_unique<RecordingUrlOpener>(false);
        browser = b.get();
        parts.browser = std::move(b);
        // Without the option storeApp is not set, and the bridge gets no app for market links.
        if (o.storeApp) {
            auto s = std::make_unique<RecordingUrlOpener>(true);
            storeApp = s.get();
            parts.storeHandler = std::move(s);
        }
        // Comes after both openers because it is built on them.
        auto br = std::make_unique<DesktopPhoneBridge>(*browser, storeApp);
        bridge = br.get();
        parts.bridge = std::move(br);
        auto a = std::make_unique<ScriptedAdsService>();
        ads = a.get();
        parts.ads = std::move(a);
        auto v = std::make_unique<ScriptedVideoAdsService>();
        video = v.get();
        parts.videoAds = std::move(v);
        auto bk = std::make_unique<ScriptedBackend>();
        backend = bk.get();
        parts.backend = std::move(bk);
        auto an = std::make_unique<ScriptedAnalytics>();
        analytics = an.get();
        parts.analytics = std::move(an);
        // From here the services system owns the parts, and tests reach them only through the
        // plain pointers.
        services = &engine().addSystem<ServicesSystem>(ServiceConfig::parse(o.config, "test configuration"),
                                                        std::move(parts), o.assets);
    }

    // Frames until `done` holds (network answers come back on the worker's own time).
    bool runUntil(const std::function<bool()>& done, double limitSeconds = 10) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
        // The condition is tested first, so one that already holds runs no frame. The limit is
        // real time, not game time, and the short sleep lets the network thread work.
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // None of these own anything, and they are null until install has run.
    engine::services::ServicesSystem* services = nullptr;
    engine::net::ScriptedReachability* reachability = nullptr;
    engine::services::RecordingUrlOpener* browser = nullptr;
    engine::services::RecordingUrlOpener* storeApp = nullptr;
    engine::services::DesktopPhoneBridge* bridge = nullptr;
    engine::services::ScriptedAdsService* ads = nullptr;
    engine::services::ScriptedVideoAdsService* video = nullptr;
    engine::services::ScriptedBackend* backend = nullptr;
    engine::services::ScriptedAnalytics* analytics = nullptr;
};

}  // namespace servicestest
