/*
 * Turns record calls into HTTP requests and their answers into callback results. The public
 * methods check the names that go into the URL, hand a bad one to defer as a failure, and
 * otherwise go through request, which adds the headers and keeps the request in requests_. Answers
 * are parsed under one set of limits, and a failed request is translated by errorOf. Finished
 * requests stay listed until onPump removes them.
 */
#include "engine/services/RestBackend.h"

#include "engine/net/UrlPolicy.h"
#include "engine/net/WebClient.h"
#include "engine/services/JsonReader.h"
#include "engine/services/ServiceConfig.h"

#include <algorithm>

namespace engine::services {
namespace {

std::string escape(const std::string& s) { return net::UrlPolicy::encodeComponent(s); }

// 4u << 20 is 4,194,304 bytes; the same limits serve normal answers and error bodies.
JsonLimits answerLimits() {
    JsonLimits l;
    l.maxBytes = 4u << 20;
    l.maxDepth = 64;
    return l;
}

}  // namespace

RestBackendConfig RestBackendConfig::fromConfig(const ServiceConfig& c) {
    RestBackendConfig r;
    r.baseUrl = c.getString("baseUrl");
    r.applicationId = c.secret("applicationId");
    r.clientKey = c.secret("clientKey");
    r.applicationIdHeader = c.getString("applicationIdHeader", r.applicationIdHeader);
    r.clientKeyHeader = c.getString("clientKeyHeader", r.clientKeyHeader);
    r.sessionTokenHeader = c.getString("sessionTokenHeader", r.sessionTokenHeader);
    return r;
}

RestBackend::RestBackend(net::WebClient& client, RestBackendConfig config)
    : client_(client), config_(std::move(config)) {}

// The flag goes down first, so a completion handler that runs because of a cancel finds it false
// and calls nobody.
RestBackend::~RestBackend() {
    *alive_ = false;
    for (auto& r : requests_) r->cancel();
}

// Counts by state, not by list size, because finished requests linger until onPump.
size_t RestBackend::inFlight() const {
    return static_cast<size_t>(std::count_if(requests_.begin(), requests_.end(), [](const auto& r) { return !r->isDone(); }));
}

void RestBackend::onPump() {
    std::erase_if(requests_, [](const auto& r) { return r->isDone(); });
}

// Strips all trailing slashes, so host/1// becomes host/1 and the path joined on later starts with
// a single slash.
std::string RestBackend::base() const {
    std::string b = config_.baseUrl;
    while (!b.empty() && b.back() == '/') b.pop_back();
    return b;
}

void RestBackend::request(const std::string& method, const std::string& url, const std::string& body,
                          const std::string& sessionToken, Handler handler) {
    net::RequestOptions o;
    o.method = method;
    o.body = body;
    o.headers.emplace_back(config_.applicationIdHeader, config_.applicationId);
    o.headers.emplace_back(config_.clientKeyHeader, config_.clientKey);
    // updateUserRecord passes the user's token; the read calls pass an empty one and so send no
    // such header.
    if (!sessionToken.empty()) o.headers.emplace_back(config_.sessionTokenHeader, sessionToken);
    o.headers.emplace_back("Content-Type", "application/json");
    // The handler holds a weak reference, so an answer arriving after this object is gone is
    // dropped; the flag covers the time while the destructor is still running.
    std::weak_ptr<bool> alive = alive_;
    requests_.push_back(client_.send(url, std::move(o), [alive, handler = std::move(handler)](net::WebRequest& r) {
        auto a = alive.lock();
        if (a && *a) handler(r);
    }));
}

// An error kind other than HttpStatus is reported as a network error. Otherwise the body decides:
// {"code":101,"error":"x"} under status 404 gives 101, the same without a code gives 404, and a
// body without a string in "error" gives 404 with a general sentence.
BackendError RestBackend::errorOf(net::WebRequest& r) {
    if (r.errorKind() != net::NetError::HttpStatus) {
        return BackendError{BackendError::kNetwork, "The backend could not be reached: " + r.error()};
    }
    JsonParseResult p = JsonReader::parse(r.text(), answerLimits());
    if (p.ok && p.value.is_object()) {
        RecordReader e(p.value);
        auto code = e.getInt("code");
        auto message = e.getString("error");
        if (message) {
            // The bounds keep the cast to int from changing the value; a code outside them is
            // replaced by the status.
            int c = code && *code > -1000000 && *code < 1000000 ? static_cast<int>(*code) : static_cast<int>(r.status());
            return BackendError{c, *message};
        }
    }
    return BackendError{static_cast<int>(r.status()), "The backend answered with HTTP status " + std::to_string(r.status()) + "."};
}

void RestBackend::fetchRecord(const std::string& table, const std::string& objectId, RecordCallback done) {
    // The empty id needs its own test: findRecords passes one to the same name check for
    // table-only calls, and here the URL would address the whole table.
    if (auto e = checkNames(table, objectId); e || objectId.empty()) {
        BackendError err = e ? *e : BackendError{BackendError::kInvalidRequest, "The object id is empty."};
        defer([done, err] { if (done) done(BackendResult<RecordReader>::failure(err)); });
        return;
    }
    debug("fetch " + table + "/" + objectId);
    request("GET", base() + "/classes/" + table + "/" + objectId, "", "", [done](net::WebRequest& r) {
        if (!done) return;
        if (!r.succeeded()) return done(BackendResult<RecordReader>::failure(errorOf(r)));
        JsonParseResult p = JsonReader::parse(r.text(), answerLimits());
        if (!p.ok) return done(BackendResult<RecordReader>::failure({BackendError::kBadAnswer, p.error}));
        if (!p.value.is_object())
            return done(BackendResult<RecordReader>::failure(
                {BackendError::kBadAnswer, "The backend's answer is not a JSON object."}));
        done(BackendResult<RecordReader>::success(RecordReader(std::move(p.value))));
    });
}

void RestBackend::findRecords(const std::string& table, const BackendQuery& query, ListCallback done) {
    std::optional<BackendError> bad = checkNames(table, "");
    // Included names follow the table name rule; a bad one replaces an earlier table error.
    for (const std::string& f : query.includes()) {
        if (!validTableName(f)) bad = BackendError{BackendError::kInvalidRequest, "An included field name is not valid."};
    }
    if (bad) {
        defer([done, err = *bad] { if (done) done(BackendResult<std::vector<RecordReader>>::failure(err)); });
        return;
    }
    std::string url = base() + "/classes/" + table;
    std::vector<std::string> params;
    if (!query.conditions().empty()) params.push_back("where=" + escape(JsonReader::dump(query.conditions())));
    if (!query.includes().empty()) {
        std::string inc;
        // Fields a and b become a,b, which is then encoded as one value.
        for (const auto& f : query.includes()) inc += (inc.empty() ? "" : ",") + f;
        params.push_back("include=" + escape(inc));
    }
    // A negative limit means unset and is left out, while 0 is sent; a skip of 0 is left out.
    if (query.limitCount() >= 0) params.push_back("limit=" + std::to_string(query.limitCount()));
    if (query.skipCount() > 0) params.push_back("skip=" + std::to_string(query.skipCount()));
    // With only limit 10 and skip 20 set, this appends ?limit=10&skip=20.
    for (size_t i = 0; i < params.size(); ++i) url += (i == 0 ? "?" : "&") + params[i];
    debug("find " + table);
    request("GET", url, "", "", [done](net::WebRequest& r) {
        using Result = BackendResult<std::vector<RecordReader>>;
        if (!done) return;
        if (!r.succeeded()) return done(Result::failure(errorOf(r)));
        JsonParseResult p = JsonReader::parse(r.text(), answerLimits());
        if (!p.ok) return done(Result::failure({BackendError::kBadAnswer, p.error}));
        // contains runs before operator[], which on non-constant JSON would insert a null for a
        // missing key.
        if (!p.value.is_object() || !p.value.contains("results") || !p.value["results"].is_array())
            return done(Result::failure({BackendError::kBadAnswer, "The backend's answer has no list of results."}));
        std::vector<RecordReader> records;
        for (auto& item : p.value["results"]) {
            // One bad item fails the whole query, with no partial list; RecordReader would
            // otherwise turn it into an empty record.
            if (!item.is_object())
                return done(Result::failure({BackendError::kBadAnswer, "The backend's answer lists a result that is not a record."}));
            records.emplace_back(std::move(item));
        }
        done(Result::success(std::move(records)));
    });
}

void RestBackend::updateUserRecord(const std::string& objectId, const RecordWriter& fields,
                                   const std::string& sessionToken, UpdateCallback done) {
    std::optional<BackendError> bad;
    if (!validObjectId(objectId)) bad = BackendError{BackendError::kInvalidRequest, "The user's object id is not valid."};
    if (bad) {
        defer([done, err = *bad] { if (done) done(BackendResult<std::string>::failure(err)); });
        return;
    }
    debug("update user " + objectId);
    request("PUT", base() + "/users/" + objectId, JsonReader::dump(fields.fields()), sessionToken,
            [done](net::WebRequest& r) {
                using Result = BackendResult<std::string>;
                if (!done) return;
                if (!r.succeeded()) return done(Result::failure(errorOf(r)));
                JsonParseResult p = JsonReader::parse(r.text(), answerLimits());
                if (!p.ok) return done(Result::failure({BackendError::kBadAnswer, p.error}));
                // An answer that is not an object becomes an empty record here, so it ends in the
                // missing update time error below.
                RecordReader answer(p.value);
                auto when = answer.getString("updatedAt");
                if (!when) return done(Result::failure({BackendError::kBadAnswer, "The backend's answer has no update time."}));
                done(Result::success(*when));
            });
}

}  // namespace engine::services
