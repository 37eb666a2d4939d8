/*
 * Tests RestBackend over real HTTP against a small server on the loopback interface. The server
 * answers on its own threads, while the test thread pumps the web client and the backend until the
 * awaited callbacks have stored their results in local variables. Those results are then compared
 * with what the server sent, or with what it noted about the request. Besides normal fetches,
 * queries and user updates, the tests cover malformed answers, wrong credentials, an unreachable
 * address and a backend destroyed with a request still running.
 */
#include "engine/core/Log.h"
#include "engine/net/WebClient.h"
#include "engine/services/RestBackend.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

using namespace engine::services;
using engine::core::Debug;
using engine::core::Json;
using engine::net::NetSettings;
using engine::net::WebClient;

namespace {

// A loopback stand-in for the backend's REST interface, checking credentials like the real one.
class FakeBackend {
public:
    FakeBackend() {
        // Returns true when both credentials match; otherwise it has already filled in the 401
        // answer and the handler must return at once. It is a local of the constructor, so the
        // handlers below capture it by copy, as they run long after the constructor has ended.
        auto authorised = [](const httplib::Request& req, httplib::Response& res) {
            if (req.get_header_value("X-Application-Id") == "app-1" && req.get_header_value("X-Client-Key") == "key-xyz")
                return true;
            res.status = 401;
            res.set_content(R"({"code": 401, "error": "unauthorized"})", "application/json");
            return false;
        };
        server.Get(R"(/1/classes/GameBackground/(\w+))", [=](const httplib::Request& req, httplib::Response& res) {
            if (!authorised(req, res)) return;
            if (req.matches[1] == "ThrongSw") {
                res.set_content(R"({"objectId": "ThrongSw", "showAD": true, "updatedAt": "2024-05-01 09:00:00"})", "application/json");
            } else {
                // The body carries its own code, 101, beside the HTTP status 404. The fetch test
                // relies on the two being different.
                res.status = 404;
                res.set_content(R"({"code": 101, "error": "object not found for )" + std::string(req.matches[1]) + "\"}",
                                "application/json");
            }
        });
        server.Get("/1/classes/DialogInfo", [=, this](const httplib::Request& req, httplib::Response& res) {
            if (!authorised(req, res)) return;
            lastInclude = req.get_param_value("include");
            lastWhere = req.get_param_value("where");
            Json d = {{"objectId", "PromoDlg"}, {"infoTitle", "More games"}, {"isShow", true}};
            // Mimics the include option: when asked for, the field comes as a full object with its
            // text, otherwise as a bare pointer with class and id.
            if (lastInclude == "DialogInfoID")
                d["DialogInfoID"] = {{"__type", "Object"}, {"className", "Detail"}, {"objectId", "D1"}, {"text", "inline"}};
            else
                d["DialogInfoID"] = {{"__type", "Pointer"}, {"className", "Detail"}, {"objectId", "D1"}};
            res.set_content(Json{{"results", Json::array({d})}}.dump(), "application/json");
        });
        server.Put(R"(/1/users/(\w+))", [=, this](const httplib::Request& req, httplib::Response& res) {
            if (!authorised(req, res)) return;
            if (req.get_header_value("X-Session-Token") != "tok") {
                res.status = 400;
                res.set_content(R"({"code": 206, "error": "User cannot be altered without sessionToken Error."})", "application/json");
                return;
            }
            // The body is stored only after the credential and session checks have passed, so an
            // entry in users proves that the update was accepted.
            users[req.matches[1]] = Json::parse(req.body);
            res.set_content(R"({"updatedAt": "2024-05-05 10:00:00"})", "application/json");
        });
        // Answers a client must survive. "deep" is 50000 properly closed brackets, so only the
        // nesting is wrong with it; "list" is valid JSON but no object; "slow" holds its answer
        // back for 300 ms so that a request can be caught in flight.
        server.Get(R"(/1/classes/Hostile/(\w+))", [](const httplib::Request& req, httplib::Response& res) {
            std::string kind = req.matches[1];
            if (kind == "deep") res.set_content(std::string(50000, '[') + std::string(50000, ']'), "application/json");
            if (kind == "list") res.set_content("[1, 2]", "application/json");
            if (kind == "huge") res.set_content(R"({"showAD": 1e999})", "application/json");
            if (kind == "text") res.set_content("<html>oops</html>", "text/html");
            if (kind == "slow") {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                res.set_content("{}", "application/json");
            }
        });
        // Binding comes first and picks a free port, so port is known before the thread starts.
        // The constructor then waits until the server is running, so no test can send a request
        // too early.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~FakeBackend() {
        // stop() makes the listening call return, which lets join() finish. Destroying a thread
        // that has not been joined would end the program.
        server.stop();
        thread.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port) + "/1"; }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::string lastInclude, lastWhere;
    std::map<std::string, Json> users;
};

NetSettings loopback() {
    NetSettings s;
    s.allowLoopbackHttp = true;
    // Shorter than the 5 s that pumpUntil waits, so a request that times out can still report its
    // error before the test gives up.
    s.totalTimeoutMs = 3000;
    return s;
}

class RestBackendTest : public ::testing::Test {
protected:
    void SetUp() override { Debug::clearMemory(); }
    RestBackendConfig config(const std::string& key = "key-xyz") const {
        RestBackendConfig c;
        // base() has no slash at its end, and one is added here, so these tests also show that a
        // base address with a trailing slash still reaches the server's routes.
        c.baseUrl = fake.base() + "/";
        c.applicationId = "app-1";
        c.clientKey = key;
        return c;
    }
    // Moves answers along by pumping the client and then the one backend given, until done() holds
    // or 5 s have passed. It returns the final state of done(), so a lost callback becomes a
    // failed assertion instead of a hang. Another backend in the same test has to be pumped by the
    // caller if it needs it.
    template <class Pred>
    bool pumpUntil(RestBackend& b, Pred done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < until) {
            client.pump();
            b.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    // Declared before client, so the server is still up while the client is destroyed.
    FakeBackend fake;
    WebClient client{loopback()};
};

TEST_F(RestBackendTest, FetchReadsTheRecordAndErrorsCarryTheBackendsCodeAndMessage) {
    RestBackend backend(client, config());
    std::vector<std::string> debugLines;
    // Set before the first request, since each fetch announces itself with a line; the last check
    // compares these lines in call order.
    backend.setDebugReceiver([&](std::string_view l) { debugLines.emplace_back(l); });
    std::optional<BackendResult<RecordReader>> found, missing;
    backend.fetchRecord("GameBackground", "ThrongSw", [&](auto r) { found = std::move(r); });
    backend.fetchRecord("GameBackground", "Nope", [&](auto r) { missing = std::move(r); });
    ASSERT_TRUE(pumpUntil(backend, [&] { return found && missing; }));
    ASSERT_TRUE(found->ok()) << found->error.message;
    EXPECT_EQ(found->value->getBool("showAD"), true);
    ASSERT_TRUE(missing->failed());
    // The code is taken from the answer's body and not from the HTTP status, which was 404.
    EXPECT_EQ(missing->error.code, 101);
    EXPECT_EQ(missing->error.message, "object not found for Nope");
    EXPECT_EQ(debugLines, (std::vector<std::string>{"fetch GameBackground/ThrongSw", "fetch GameBackground/Nope"}));
}

TEST_F(RestBackendTest, QueryWithIncludeGetsThePointerTargetInline) {
    RestBackend backend(client, config());
    std::optional<BackendResult<std::vector<RecordReader>>> got;
    backend.findRecords("DialogInfo", BackendQuery().include("DialogInfoID").equalTo("isShow", true),
                        [&](auto r) { got = std::move(r); });
    ASSERT_TRUE(pumpUntil(backend, [&] { return got.has_value(); }));
    ASSERT_TRUE(got->ok()) << got->error.message;
    EXPECT_EQ(fake.lastInclude, "DialogInfoID");
    // Both sides are parsed before comparing, so spacing in the sent condition does not matter.
    EXPECT_EQ(Json::parse(fake.lastWhere), Json::parse(R"({"isShow": true})"));
    ASSERT_EQ(got->value->size(), 1u);
    EXPECT_EQ((*got->value)[0].getIncluded("DialogInfoID")->getString("text"), "inline");
}

// The first update carries a session token and succeeds, giving the new updatedAt text as its
// value. The second has an empty token, and the server's refusal comes back with code 206.
TEST_F(RestBackendTest, UserUpdateSendsTheFieldsUnderTheSessionToken) {
    RestBackend backend(client, config());
    BackendUser user;
    user.username = "player";
    std::optional<BackendResult<std::string>> ok, noToken;
    backend.updateUser("ThrongSw", user, "tok", [&](auto r) { ok = std::move(r); });
    RecordWriter w;
    w.put("showPromotion", false);
    backend.updateUserRecord("Other", w, "", [&](auto r) { noToken = std::move(r); });
    ASSERT_TRUE(pumpUntil(backend, [&] { return ok && noToken; }));
    ASSERT_TRUE(ok->ok()) << ok->error.message;
    EXPECT_EQ(*ok->value, "2024-05-05 10:00:00");
    // The stored body holds only the user name, since the token travels as a header.
    EXPECT_EQ(fake.users["ThrongSw"], Json::parse(R"({"username": "player"})"));
    ASSERT_TRUE(noToken->failed());
    EXPECT_EQ(noToken->error.code, 206);
    EXPECT_EQ(fake.users.count("Other"), 0u);
}

TEST_F(RestBackendTest, HostileOrBrokenAnswersAreErrorsNotCrashes) {
    RestBackend backend(client, config());
    const char* kinds[] = {"deep", "list", "huge", "text"};
    std::map<std::string, BackendError> errors;
    for (const char* k : kinds) {
        // k is captured by value, so each callback files its error under its own kind, in whatever
        // order the answers come. A kind that wrongly succeeded would leave the map short of 4 and
        // fail the wait.
        backend.fetchRecord("Hostile", k, [&errors, k](BackendResult<RecordReader> r) {
            if (r.failed()) errors[k] = r.error;
        });
    }
    std::optional<BackendResult<RecordReader>> wrongKey;
    // This second backend shares the client and is never pumped itself; its answer arrives through
    // the client's pump.
    RestBackend unauthorised(client, config("wrong"));
    unauthorised.fetchRecord("GameBackground", "ThrongSw", [&](auto r) { wrongKey = std::move(r); });
    ASSERT_TRUE(pumpUntil(backend, [&] { return errors.size() == 4 && wrongKey; }));
    EXPECT_EQ(errors["deep"].message, "The JSON text nests deeper than 64 levels.");
    EXPECT_EQ(errors["list"].message, "The backend's answer is not a JSON object.");
    EXPECT_EQ(errors["huge"].message.rfind("The JSON text is malformed: number overflow", 0), 0u);
    EXPECT_EQ(errors["text"].code, BackendError::kBadAnswer);
    ASSERT_TRUE(wrongKey->failed());
    EXPECT_EQ(wrongKey->error.code, 401);
    // Neither the key nor the application id may appear in any log line, even after failed
    // requests.
    for (const std::string& line : Debug::texts()) {
        EXPECT_EQ(line.find("key-xyz"), std::string::npos) << line;
        EXPECT_EQ(line.find("app-1"), std::string::npos) << line;
    }
}

TEST_F(RestBackendTest, InvalidNamesAndUnreachableBackendAnswerWithErrors) {
    RestBackend backend(client, config());
    std::vector<BackendError> errors;
    // The class name contains slashes and the include name contains the separators of a query
    // string. Either would change the address of the request, so both are answered with
    // kInvalidRequest through the callback.
    backend.fetchRecord("Game/../x", "ThrongSw", [&](auto r) { errors.push_back(r.error); });
    backend.findRecords("DialogInfo", BackendQuery().include("a&b=c"), [&](auto r) { errors.push_back(r.error); });
    RestBackendConfig gone = config();
    // Nothing is expected to listen on port 1, so the connection itself fails and gives kNetwork.
    gone.baseUrl = "http://127.0.0.1:1/1";
    RestBackend offline(client, gone);
    offline.fetchRecord("GameBackground", "ThrongSw", [&](auto r) { errors.push_back(r.error); });
    ASSERT_TRUE(pumpUntil(backend, [&] {
        // pumpUntil serves only the backend it is given, so the offline one is pumped from inside
        // the condition.
        offline.pump();
        return errors.size() == 3;
    }));
    // The errors are told apart by arrival: the two refused names answer, in call order, before
    // the failed connection does.
    EXPECT_EQ(errors[0].code, BackendError::kInvalidRequest);
    EXPECT_EQ(errors[1].code, BackendError::kInvalidRequest);
    EXPECT_EQ(errors[2].code, BackendError::kNetwork);
    EXPECT_EQ(errors[2].message.rfind("The backend could not be reached: ", 0), 0u);
}

// The callback refers to a local of the test, and in a game it may refer to objects that died
// along with the backend, so destroying the backend has to drop it.
TEST_F(RestBackendTest, DestroyedBackendNeverCallsBack) {
    int calls = 0;
    {
        RestBackend backend(client, config());
        backend.fetchRecord("Hostile", "slow", [&](auto) { ++calls; });
        // Confirms that the request really is under way when the scope ends; otherwise the test
        // would prove nothing.
        EXPECT_EQ(backend.inFlight(), 1u);
    }
    // The client is pumped for 600 ms, twice the 300 ms the server waits, so a late answer would
    // have time to arrive and be counted.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    while (std::chrono::steady_clock::now() < until) {
        client.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(client.pendingCount(), 0u);
}

}  // namespace
