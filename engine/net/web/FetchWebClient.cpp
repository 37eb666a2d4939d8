// WebClient in the browser: each request is a fetch() on the page's own event loop. Results
// land in a queue as they arrive and pump() hands them over on the main thread, exactly as
// the desktop's worker does. The same policy holds: the first address must pass UrlPolicy,
// bodies are capped as they stream in, the whole transfer and the wait for the first answer
// have time limits, and the address a redirect ended on is checked again. How many hops a
// redirect took, and cross-origin rules, are the browser's to decide.

#include "engine/net/WebClient.h"

#include <emscripten.h>

#include <cctype>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/net/ImageDecoder.h"
#include "engine/net/UrlPolicy.h"

namespace engine::net {
namespace {

// Outcome codes shared with the script below.
enum FetchOutcome { kOk = 0, kNetwork = 1, kConnectTimeout = 2, kTotalTimeout = 3, kTooLarge = 4, kAborted = 5,
                    // The script writes these values as bare numbers, such as report(6, ...) or
                    // job.why = 3, so a value changed here must change there too. send() queues -1
                    // and -2 as well, for addresses it refuses itself.
                    kNoFetch = 6, kRedirectRefused = 7 };

// One answer waiting for pump(): either what the script reported about a fetch, or a refusal that
// send() queued without starting one.
struct Arrival {
    uint64_t id = 0;
    int outcome = kOk;
    long status = 0;
    bool redirected = false;
    std::string finalUrl;
    std::string body;
    std::string detail;
};

std::deque<Arrival>& arrivals() {
    static std::deque<Arrival> q;
    return q;
}

// clang-format off
EM_JS(void, throng_fetch_start, (double id, const char* urlPtr, const char* methodPtr, const char* headersPtr,
                                  const char* bodyPtr, int bodyLen, double cap, int connectMs, int totalMs,
                                  int connectOnly, int followRedirects), {
    var url = UTF8ToString(urlPtr), method = UTF8ToString(methodPtr);
    var headers = JSON.parse(UTF8ToString(headersPtr));
    var body = bodyLen > 0 ? HEAPU8.slice(bodyPtr, bodyPtr + bodyLen) : undefined;
    var jobs = Module.throngFetchJobs || (Module.throngFetchJobs = {});
    function report(outcome, status, redirected, finalUrl, bytes, detail) {
        var job = jobs[id];
        // A job reports at most once. The first report deletes the entry, and throng_fetch_abort()
        // deletes it too, so a late timer, chunk or rejection for the same id ends here.
        if (!job) return;
        delete jobs[id];
        clearTimeout(job.connectTimer);
        clearTimeout(job.totalTimer);
        var n = bytes ? bytes.length : 0;
        // The call below copies what it needs, so these buffers live only for its duration. At
        // least one byte is requested, so an empty body still gets an ordinary allocation.
        var p = _malloc(n > 0 ? n : 1);
        if (n > 0) HEAPU8.set(bytes, p);
        var u = allocateUTF8(finalUrl || "");
        var d = allocateUTF8(detail || "");
        _throng_fetch_arrived(id, outcome, status, redirected ? 1 : 0, u, p, n, d);
        _free(p); _free(u); _free(d);
    }
    if (typeof fetch !== "function" || typeof AbortController !== "function") {
        // report() ignores ids without an entry, so an empty job is registered first. The timeout
        // delays the report until send() has returned, as with a real fetch.
        jobs[id] = {};
        setTimeout(function() { report(6, 0, false, "", null, "this environment has no fetch()"); }, 0);
        return;
    }
    var ctl = new AbortController();
    var job = jobs[id] = { ctl: ctl, why: 0 };
    job.connectTimer = setTimeout(function() { job.why = 2; ctl.abort(); }, connectMs);
    job.totalTimer = setTimeout(function() { job.why = 3; ctl.abort(); }, totalMs);
    var init = { method: connectOnly ? "HEAD" : method, headers: headers, body: body, signal: ctl.signal,
                 redirect: followRedirects ? "follow" : "error", credentials: "omit", cache: "no-store" };
    if (connectOnly) init.mode = "no-cors";
    fetch(url, init).then(function(response) {
        // The first answer has come, so only the total limit keeps running while the body is read.
        clearTimeout(job.connectTimer);
        if (connectOnly || !response.body) {
            return response.arrayBuffer().then(function(buf) {
                var bytes = new Uint8Array(buf);
                if (bytes.length > cap) { report(4, response.status, response.redirected, response.url, null, ""); return; }
                report(0, response.status, response.redirected, response.url, bytes, "");
            });
        }
        var reader = response.body.getReader(), chunks = [], total = 0;
        function pull() {
            return reader.read().then(function(r) {
                if (r.done) {
                    var all = new Uint8Array(total), at = 0;
                    chunks.forEach(function(c) { all.set(c, at); at += c.length; });
                    report(0, response.status, response.redirected, response.url, all, "");
                    return;
                }
                // The size is counted before the chunk is kept. With a cap of 100, chunks of 60
                // and 50 bytes make 110 and stop the transfer, while a body of exactly 100 passes.
                total += r.value.length;
                if (total > cap) {
                    job.why = 4;
                    ctl.abort();
                    report(4, response.status, response.redirected, response.url, null, "");
                    return;
                }
                chunks.push(r.value);
                return pull();
            });
        }
        return pull();
    }).catch(function(err) {
        // An abort rejects the fetch without saying who asked for it, so job.why, set just before
        // each abort in this script, decides first. Without it, an aborted signal gives 5 and
        // other failures give 1.
        var why = job.why || (ctl.signal.aborted ? 5 : 1);
        report(why, 0, false, "", null, String(err && err.message || err));
    });
});

// Ends a job silently. The entry is deleted before the abort, so the rejection that follows finds
// no job and nothing is queued; pump() clears the request away by its done_ flag instead.
EM_JS(void, throng_fetch_abort, (double id), {
    var jobs = Module.throngFetchJobs;
    var job = jobs && jobs[id];
    if (!job) return;
    delete jobs[id];
    clearTimeout(job.connectTimer);
    clearTimeout(job.totalTimer);
    if (job.ctl) job.ctl.abort();
});
// clang-format on

std::string headersJson(const RequestOptions& o) {
    core::Json h = core::Json::object();
    bool hasType = false;
    for (const auto& [name, value] : o.headers) {
        h[name] = value;
        std::string n = name;
        // Header names are case-insensitive, so a caller's "content-type" or "CONTENT-TYPE" also
        // counts and keeps the JSON default from being added beside it.
        for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        hasType = hasType || n == "content-type";
    }
    if (!o.body.empty() && !hasType && o.method != "GET" && o.method != "HEAD") h["Content-Type"] = "application/json";
    return h.dump();
}

}  // namespace

// Per-request state the page's script does not keep: byte caps and image limits.
struct WebClient::Worker {
    uint64_t serial = 0;  // this client's number: the high half of its request ids
    // The script enforces the cap; this copy lets pump() name the number in its message.
    std::unordered_map<uint64_t, size_t> caps;
    // Filled only for image requests, so having an entry is what tells pump() to decode.
    std::unordered_map<uint64_t, ImageLimits> decode;
};

}  // namespace engine::net

// Called by the script's report() from the page's event loop. It copies the texts and the body,
// because the script frees them right after the call, and only queues the result; callbacks wait
// for pump().
extern "C" EMSCRIPTEN_KEEPALIVE void throng_fetch_arrived(double id, int outcome, int status, int redirected,
                                                         const char* finalUrl, const uint8_t* body, int length,
                                                         const char* detail) {
    engine::net::Arrival a;
    a.id = static_cast<uint64_t>(id);
    a.outcome = outcome;
    a.status = status;
    a.redirected = redirected != 0;
    a.finalUrl = finalUrl ? finalUrl : "";
    if (body && length > 0) a.body.assign(reinterpret_cast<const char*>(body), static_cast<size_t>(length));
    a.detail = detail ? detail : "";
    engine::net::arrivals().push_back(std::move(a));
}

namespace engine::net {

namespace {
// Request ids are unique across clients (client serial, then the client's own count), so one
// queue serves them all.
uint64_t nextClientSerial = 1;
}  // namespace

// worker_ doubles as the running flag: it is set here, cleared by shutdown(), and tested by send()
// and pump().
WebClient::WebClient(NetSettings settings) : settings_(std::move(settings)), worker_(std::make_shared<Worker>()) {
    worker_->serial = nextClientSerial++;
}

WebClient::~WebClient() { shutdown(); }

void WebClient::shutdown() {
    if (!worker_) return;
    worker_.reset();
    // This must come before pending_ is cleared, since pending_ tells which queued arrivals belong
    // to this client. Left in the queue, they would match no client's pending requests again.
    std::erase_if(arrivals(), [this](const Arrival& a) { return pending_.count(a.id) != 0; });
    for (auto& [id, p] : pending_) {
        throng_fetch_abort(static_cast<double>(id));
        p.request->shared_->wake = nullptr;
        if (!p.request->done_) {
            // Continuations are dropped before finish(), and p.callback is not called here, so a
            // request cut off by shutdown shows its end only through its own state.
            p.request->continuations_.clear();
            p.request->finish(NetError::Cancelled, "The transfer was cancelled because the web client shut down.");
        }
    }
    pending_.clear();
}

std::shared_ptr<WebRequest> WebClient::get(std::string url, Callback done) {
    return send(std::move(url), RequestOptions{}, std::move(done));
}

std::shared_ptr<WebRequest> WebClient::getImage(std::string url, Callback done, ImageLimits limits) {
    RequestOptions o;
    o.decodeImage = true;
    o.imageLimits = limits;
    o.maxBytes = limits.maxBytes;
    return send(std::move(url), std::move(o), std::move(done));
}

// Sent as a HEAD request in no-cors mode. For a cross-origin address the browser then hides the
// status and reports 0, which pump() accepts, so an answer with an error status still counts as
// reached.
std::shared_ptr<WebRequest> WebClient::probe(std::string url, Callback done) {
    RequestOptions o;
    o.connectOnly = true;
    return send(std::move(url), std::move(o), std::move(done));
}

// Registers the request and either starts a fetch or queues a refusal. Once the client has shut
// down, the request comes back already finished as Cancelled and the callback is not called.
std::shared_ptr<WebRequest> WebClient::send(std::string url, RequestOptions options, Callback done) {
    auto request = std::shared_ptr<WebRequest>(new WebRequest());
    request->url_ = url;
    if (!worker_) {
        request->finish(NetError::Cancelled, "The web client has shut down.");
        return request;
    }
    // The serial fills the high 32 bits and the count the low ones: serial 2 and count 5 give 2 *
    // 4294967296 + 5 = 8589934597. The script receives the id as a double, which is exact up to
    // 2^53, so serials below 2097152 keep ids distinct.
    const uint64_t id = (worker_->serial << 32) | (nextId_++ & 0xffffffffu);
    // Registered before the address check, because pump() delivers only arrivals whose id it finds
    // here, refusals included.
    pending_[id] = Pending{request, std::move(done)};
    UrlCheck check = UrlPolicy::check(url, settings_.allowLoopbackHttp);
    if (!check.allowed) {
        // Refusals arrive through pump() like any other answer.
        Arrival a;
        a.id = id;
        // An address without a scheme becomes InvalidUrl in pump(), and one with a scheme
        // SchemeRefused.
        a.outcome = check.scheme.empty() ? -1 : -2;
        a.detail = check.reason;
        arrivals().push_back(std::move(a));
        return request;
    }
    const std::string method = options.method.empty() ? "GET" : options.method;
    // A request can lower the client's limit but not raise it: with a limit of 1000, asking for
    // 400 gives 400 and asking for 5000 gives 1000.
    const size_t cap = options.maxBytes && *options.maxBytes < settings_.maxBytes ? *options.maxBytes
                                                                                   : settings_.maxBytes;
    const std::string headers = headersJson(options);
    // fetch() throws when a GET or HEAD request carries a body, so the body is left out for those.
    const bool sendsBody = !options.body.empty() && method != "GET" && method != "HEAD";
    throng_fetch_start(static_cast<double>(id), url.c_str(), method.c_str(), headers.c_str(),
                       sendsBody ? options.body.data() : nullptr, sendsBody ? static_cast<int>(options.body.size()) : 0,
                       static_cast<double>(cap), static_cast<int>(settings_.connectTimeoutMs),
                       static_cast<int>(settings_.totalTimeoutMs), options.connectOnly ? 1 : 0,
                       settings_.maxRedirects > 0 ? 1 : 0);
    // Setting up the rest after the start is in time, because the script reports from timers and
    // promises, which run only after this code has returned to the event loop. The lambda holds
    // just the id, so it does not depend on the client's lifetime.
    request->shared_->wake = [id] { throng_fetch_abort(static_cast<double>(id)); };
    if (options.decodeImage) worker_->decode[id] = options.imageLimits;
    worker_->caps[id] = cap;
    return request;
}

int WebClient::pump() {
    if (!worker_) return 0;
    int delivered = 0;
    // Only this client's arrivals are taken; the others stay for their own clients.
    std::deque<Arrival>& q = arrivals();
    // The index moves on only past other clients' arrivals, since erasing shifts the next one into
    // place. The size is read again each round, so a refusal queued by a callback's own send() is
    // delivered in this same call.
    for (size_t i = 0; i < q.size();) {
        auto it = pending_.find(q[i].id);
        if (it == pending_.end()) {
            ++i;
            continue;
        }
        Arrival a = std::move(q[i]);
        q.erase(q.begin() + static_cast<std::ptrdiff_t>(i));
        // The entry leaves both the queue and pending_ before any callback runs, because a
        // callback may call send() or shutdown(), which change them. After a shutdown pending_ is
        // empty, so the loop finds no match and does not touch worker_ again.
        Pending p = std::move(it->second);
        pending_.erase(it);
        auto limits = worker_->decode.extract(a.id);
        auto capEntry = worker_->caps.extract(a.id);
        // A refused address never got a cap entry, so the client's limit stands in.
        const size_t cap = capEntry.empty() ? settings_.maxBytes : capEntry.mapped();
        WebRequest& r = *p.request;
        r.shared_->wake = nullptr;
        if (r.done_) continue;  // cancelled meanwhile
        NetError kind = NetError::None;
        std::string error;
        r.status_ = a.status;
        // The browser tells only whether a redirect happened, so three hops also count as 1.
        r.redirects_ = a.redirected ? 1 : 0;
        switch (a.outcome) {
            case -1: kind = NetError::InvalidUrl; error = a.detail; break;
            case -2: kind = NetError::SchemeRefused; error = a.detail; break;
            case kOk: {
                // An opaque answer has no final address; the requested one is checked in its
                // place.
                UrlCheck last = UrlPolicy::check(a.finalUrl.empty() ? r.url_ : a.finalUrl, settings_.allowLoopbackHttp);
                if (!last.allowed) {
                    kind = NetError::SchemeRefused;
                    error = "The server redirected to a refused address: " + last.reason;
                } else if (a.status != 0 && (a.status < 200 || a.status > 299)) {
                    kind = NetError::HttpStatus;
                    error = "The server answered with HTTP status " + std::to_string(a.status) + ".";
                    // The body is kept on an error status too, so the callback can read what the
                    // server sent with it.
                    r.body_ = std::move(a.body);
                } else {
                    r.body_ = std::move(a.body);
                    // The body stays in place when decoding fails; only image_ is left unset and
                    // the error kind tells the difference.
                    if (!limits.empty()) {
                        ImageDecodeResult img = ImageDecoder::decode(r.bytes(), limits.mapped());
                        if (img.ok) {
                            r.image_ = std::make_shared<RgbaImage>(std::move(img.image));
                        } else {
                            kind = NetError::BadImage;
                            error = img.error;
                        }
                    }
                }
                break;
            }
            case kConnectTimeout:
                kind = NetError::Timeout;
                error = "The server could not be reached within " + std::to_string(settings_.connectTimeoutMs) + " ms.";
                break;
            case kTotalTimeout:
                kind = NetError::Timeout;
                error = "The transfer did not finish within " + std::to_string(settings_.totalTimeoutMs) + " ms.";
                break;
            case kTooLarge:
                kind = NetError::TooLarge;
                error = "The response is larger than the limit of " + std::to_string(cap) + " bytes.";
                break;
            case kAborted: kind = NetError::Cancelled; error = "The transfer was cancelled."; break;
            default:
                // The browser does not say why a fetch failed (no network, refused, CORS, TLS).
                kind = NetError::Connect;
                // kNetwork and kNoFetch end here, and so does a redirect when following is
                // switched off, because fetch() then rejects. The detail is the script's or the
                // browser's own text.
                error = "The server could not be reached (" + a.detail + ").";
                break;
        }
        r.finish(kind, std::move(error));
        ++delivered;
        if (p.callback) p.callback(r);
        // Moved to a local list first, so a continuation that changes the request's own list
        // cannot upset the loop.
        std::vector<WebRequest::Continuation> conts = std::move(r.continuations_);
        r.continuations_.clear();
        for (auto& k : conts) k(r);
    }
    // An aborted job never reports, so no arrival would remove its request. This pass drops
    // finished requests with their cap and image entries, and does not count them as delivered.
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->second.request->done_) {
            it->second.request->shared_->wake = nullptr;
            worker_->decode.erase(it->first);
            worker_->caps.erase(it->first);
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    return delivered;
}

}  // namespace engine::net
