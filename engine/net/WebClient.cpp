/*
 * Runs HTTP transfers on a worker thread and hands their results to whichever thread calls pump().
 * send() files a request under an id and queues a job; the worker loop starts queued jobs, drops
 * cancelled ones, drives libcurl and turns finished transfers into completions, which pump()
 * matches to their requests by id. The two sides meet in two queues under one mutex, in atomic
 * flags and in the multi handle used for waking. Redirects are followed here, with a new easy
 * handle for each hop. Shutdown sets the stop flag, wakes the worker, waits a limited time and
 * then settles what is still pending.
 */
#include "engine/net/WebClient.h"

#include "engine/core/Log.h"
#include "engine/net/UrlPolicy.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <list>
#include <mutex>
#include <utility>
#include <vector>

namespace engine::net {
namespace {

using Clock = std::chrono::steady_clock;

// curl_global_init has to run before other libcurl use and is not thread-safe in every build, so
// call_once lets several clients be constructed without repeating it or racing on it.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Job {
    uint64_t id = 0;
    std::string url;
    RequestOptions options;
    std::shared_ptr<void> cancelToken;  // keeps WebRequest::Shared alive for the worker
    // Points into the object that cancelToken owns, so it stays valid as long as this job, or a
    // copy of it, exists.
    std::atomic<bool>* cancelled = nullptr;
};

// Result of one job on its way from the worker to pump(). It carries the id and no request
// pointer, because the worker must not touch WebRequest fields that the main thread reads without
// a lock.
struct Completion {
    uint64_t id = 0;
    NetError kind = NetError::None;
    std::string error;
    std::string body;
    long status = 0;
    int redirects = 0;
    std::shared_ptr<RgbaImage> image;
};

// State of one running transfer across all its hops. libcurl holds raw pointers to this object and
// to errbuf, so it must not move while a handle exists.
struct Transfer {
    Job job;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    size_t cap = 0;
    bool overCap = false;
    bool addressRefused = false;
    std::string refusedAddress;
    std::string scheme;
    std::string firstOrigin;
    // Address of the current hop; job.url keeps the one the caller asked for.
    std::string currentUrl;
    std::string method;
    bool keepHeaders = true;
    int redirects = 0;
    // Set when the worker starts the job, so time spent in the incoming queue does not count
    // against the total timeout.
    Clock::time_point started = Clock::now();
    char errbuf[CURL_ERROR_SIZE] = {};
};

// Returning fewer bytes than were offered makes libcurl abort with a general write error, so
// overCap records the real cause for finish(). With a cap of 1000 and 900 bytes held, a block of
// 200 is refused whole and the body stays at 900; a block of 100 still fits.
size_t onWrite(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (t->body.size() + n > t->cap) {
        t->overCap = true;
        return 0;
    }
    t->body.append(data, n);
    return n;
}

// Plain http must land on a loopback address even if a name resolved somewhere else.
int onPrereq(void* user, char* primaryIp, char*, int, int) {
    auto* t = static_cast<Transfer*>(user);
    if (t->scheme == "http" && !UrlPolicy::isLoopbackAddress(primaryIp ? primaryIp : "")) {
        t->addressRefused = true;
        t->refusedAddress = primaryIp ? primaryIp : "";
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

// 300 and 304 are left out: they end as an HTTP status error, not as another hop.
bool isRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

// Everything the thread needs, held by shared_ptr from both the client and the thread itself, so a
// detached thread can outlive the client. The mutex guards incoming and done; active belongs to
// the worker thread alone.
struct WebClient::Worker {
    NetSettings settings;
    std::mutex mutex;
    std::deque<Job> incoming;
    std::vector<Completion> done;
    std::atomic<bool> stop{false};

    // Guards multi against being cleaned up by run() while another thread is inside wake(). It is
    // separate from mutex, so waking never waits for the queues.
    std::mutex wakeMutex;
    CURLM* multi = nullptr;
    std::promise<void> finished;

    // A list keeps element addresses stable while others are added or removed, which the pointers
    // given to libcurl rely on.
    std::list<Transfer> active;

    void wake() {
        std::lock_guard lock(wakeMutex);
        if (multi) curl_multi_wakeup(multi);
    }

    void push(Completion c) {
        std::lock_guard lock(mutex);
        done.push_back(std::move(c));
    }

    // Refusals found on the worker travel the same way as results, so a bad address also reaches
    // its callback through pump() and never from inside send().
    void fail(const Job& job, NetError kind, std::string error, int redirects = 0, long status = 0) {
        Completion c;
        c.id = job.id;
        c.kind = kind;
        c.error = std::move(error);
        c.redirects = redirects;
        c.status = status;
        push(std::move(c));
    }

    // Gives a new hop only what is left of the total time: with a limit of 30000 ms and 12000 ms
    // spent, the next handle gets 18000. The floor is 1 because libcurl reads a timeout of 0 as no
    // timeout.
    long remainingMs(const Transfer& t) const {
        auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t.started).count();
        return std::max<long>(1, settings.totalTimeoutMs - static_cast<long>(spent));
    }

    // Builds a fresh easy handle for the current hop from currentUrl, scheme, method and
    // keepHeaders, which must be set beforehand. On false no handle was created; on true the
    // caller still has to add it to multi, and release() frees it together with the header list.
    bool configure(Transfer& t) {
        CURL* e = curl_easy_init();
        if (!e) return false;
        t.easy = e;
        t.errbuf[0] = 0;
        curl_easy_setopt(e, CURLOPT_URL, t.currentUrl.c_str());
        // Limits libcurl to the scheme that UrlPolicy parsed. Should libcurl read the address
        // differently, the transfer ends as an unsupported protocol, which finish() reports as
        // SchemeRefused.
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, t.scheme.c_str());
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, t.scheme.c_str());
        // Redirects must come back to finish(), where follow() checks the new address before
        // anything is sent to it.
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!settings.caInfoPath.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, settings.caInfoPath.c_str());
        // Zero would select libcurl's default connect timeout, and zero in the low speed options
        // below would switch that check off, hence the lower bound of 1.
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, settings.connectTimeoutMs));
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, remainingMs(t));
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, settings.lowSpeedBytesPerSec));
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, settings.lowSpeedSeconds));
        // Stops early when the server announces a size above the cap; onWrite() covers responses
        // whose size is not known in advance.
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.cap));
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onWrite);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, onPrereq);
        curl_easy_setopt(e, CURLOPT_PREREQDATA, &t);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errbuf);
        curl_easy_setopt(e, CURLOPT_USERAGENT, settings.userAgent.c_str());
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        // Lets run() get from a finished easy handle back to its Transfer.
        curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
        // A probe ends once the connection stands, so method, headers and body are never set up.
        if (t.job.options.connectOnly) {
            curl_easy_setopt(e, CURLOPT_CONNECT_ONLY, 1L);
            return true;
        }
        if (t.keepHeaders) {
            for (const auto& [name, value] : t.job.options.headers) {
                std::string line = name + ": " + value;
                t.headers = curl_slist_append(t.headers, line.c_str());
            }
        }
        const std::string& body = t.job.options.body;
        if (t.method == "HEAD") {
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        } else if (t.method == "POST") {
            // The size has to be set before COPYPOSTFIELDS, which copies that many bytes;
            // otherwise libcurl would measure with strlen and cut a body at its first zero byte.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body.c_str());
        } else if (t.method != "GET") {
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, t.method.c_str());
            if (!body.empty()) {
                curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
                curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body.c_str());
            }
        }
        if (!body.empty() && t.method != "GET" && t.method != "HEAD") {
            bool hasType = false;
            for (const auto& h : t.job.options.headers) {
                std::string n = h.first;
                // Header names are case-insensitive, so "Content-Type" and "content-type" must
                // both count as given by the caller.
                std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
                hasType = hasType || n == "content-type";
            }
            if (!hasType || !t.keepHeaders) t.headers = curl_slist_append(t.headers, "Content-Type: application/json");
        }
        if (t.headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
        return true;
    }

    // Can be called twice or after a failed configure(), since both pointers are cleared once
    // freed. The handle leaves multi before its cleanup, as libcurl requires, and the header list
    // is freed last because the handle refers to it.
    void release(Transfer& t) {
        if (t.easy) {
            curl_multi_remove_handle(multi, t.easy);
            curl_easy_cleanup(t.easy);
            t.easy = nullptr;
        }
        if (t.headers) {
            curl_slist_free_all(t.headers);
            t.headers = nullptr;
        }
    }

    // Checks the address, then builds the transfer and adds it to multi; data moves only when
    // run() next calls curl_multi_perform. A failure at any step posts a completion, so the
    // request does not stay pending.
    void start(Job job) {
        UrlCheck check = UrlPolicy::check(job.url, settings.allowLoopbackHttp);
        if (!check.allowed) {
            // An empty scheme is reported as an invalid address, any other refusal as a refused
            // scheme.
            fail(job, check.scheme.empty() ? NetError::InvalidUrl : NetError::SchemeRefused, check.reason);
            return;
        }
        active.emplace_back();
        Transfer& t = active.back();
        t.job = std::move(job);
        t.cap = settings.maxBytes;
        // A request can lower the client's limit but not raise it: with 100 bytes for the client
        // and 500 for the request the cap is 100.
        if (t.job.options.maxBytes) t.cap = std::min(t.cap, *t.job.options.maxBytes);
        t.scheme = check.scheme;
        t.firstOrigin = check.origin();
        t.currentUrl = t.job.url;
        t.method = t.job.options.method.empty() ? "GET" : t.job.options.method;
        // configure() and follow() compare against upper case names, so "post" must become "POST"
        // first.
        std::transform(t.method.begin(), t.method.end(), t.method.begin(), [](unsigned char c) { return std::toupper(c); });
        if (!configure(t) || curl_multi_add_handle(multi, t.easy) != CURLM_OK) {
            // The job was moved into the transfer, so it is copied out before pop_back() destroys
            // it.
            Job failed = t.job;
            release(t);
            active.pop_back();
            fail(failed, NetError::Other, "The transfer could not be started.");
        }
    }

    // Follows one redirect hop by hand so every hop passes the same address check.
    bool follow(Transfer& t, const std::string& location, long status) {
        UrlCheck check = UrlPolicy::check(location, settings.allowLoopbackHttp);
        if (!check.allowed) {
            fail(t.job, NetError::SchemeRefused, "The server redirected to a refused address: " + check.reason,
                 t.redirects, status);
            return false;
        }
        // With maxRedirects at 5, five hops are followed and the sixth is refused. The address
        // check comes first, so a refused address is reported as such even at the limit.
        if (t.redirects >= settings.maxRedirects) {
            fail(t.job, NetError::TooManyRedirects,
                 "The server redirected more than " + std::to_string(settings.maxRedirects) + " times.", t.redirects,
                 status);
            return false;
        }
        // The old handle must go before configure() stores a new one in t.easy. The location text
        // survives this because finish() passed it as a std::string copied from libcurl's memory.
        release(t);
        t.redirects++;
        t.currentUrl = location;
        t.scheme = check.scheme;
        // Once dropped, the headers stay dropped: going from host A to B and back to A sends them
        // only on the first hop.
        t.keepHeaders = t.keepHeaders && check.origin() == t.firstOrigin;  // keys stay with their host
        // A POST answered with 302 continues as a GET without a body, while 307 and 308 repeat the
        // same method and body.
        if (status == 303 || ((status == 301 || status == 302) && t.method == "POST")) {
            t.method = "GET";
            t.job.options.body.clear();
        }
        // Anything the redirect response carried must not end up in front of the final body or
        // count against its cap.
        t.body.clear();
        t.overCap = false;
        if (!configure(t) || curl_multi_add_handle(multi, t.easy) != CURLM_OK) {
            fail(t.job, NetError::Other, "The redirect could not be followed.", t.redirects, status);
            return false;
        }
        return true;
    }

    // Returns true when the transfer goes on (a redirect was followed).
    bool finish(Transfer& t, CURLcode result) {
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        Completion c;
        c.id = t.job.id;
        c.status = status;
        c.redirects = t.redirects;
        // errbuf holds the more specific message but can be empty, in which case the general text
        // for the code is used.
        std::string detail = t.errbuf[0] ? std::string(t.errbuf) : std::string(curl_easy_strerror(result));
        if (result == CURLE_OK) {
            // A probe has no HTTP response, so its status is 0 and would be taken for an error by
            // the range check below.
            if (t.job.options.connectOnly) {
                push(std::move(c));
                return false;
            }
            char* location = nullptr;
            curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &location);
            // A redirect status without a target address falls through and is reported as an HTTP
            // status error.
            if (isRedirect(status) && location && *location) return follow(t, location, status);
            // Moved before the status check so that the text of an error response reaches the
            // caller too.
            c.body = std::move(t.body);
            if (status < 200 || status > 299) {
                c.kind = NetError::HttpStatus;
                c.error = "The server answered with HTTP status " + std::to_string(status) + ".";
            } else if (t.job.options.decodeImage) {
                // Decoding happens on the worker, so a large picture does not hold up the frame.
                ImageDecodeResult img = ImageDecoder::decode(
                    {reinterpret_cast<const uint8_t*>(c.body.data()), c.body.size()}, t.job.options.imageLimits);
                if (img.ok) {
                    c.image = std::make_shared<RgbaImage>(std::move(img.image));
                } else {
                    c.kind = NetError::BadImage;
                    c.error = img.error;
                }
            }
            push(std::move(c));
            return false;
        }
        c.body = std::move(t.body);
        // Our own flags are tested before the general codes, because an abort from onWrite() or
        // onPrereq() would otherwise end in the last branch without its reason.
        if (t.overCap || result == CURLE_FILESIZE_EXCEEDED) {
            c.kind = NetError::TooLarge;
            c.error = "The response is larger than the limit of " + std::to_string(t.cap) + " bytes.";
        } else if (t.addressRefused) {
            c.kind = NetError::SchemeRefused;
            c.error = "Plain http is allowed only to loopback addresses; the server is at " + t.refusedAddress + ".";
        } else if (result == CURLE_OPERATION_TIMEDOUT) {
            curl_off_t connectUs = 0;
            curl_easy_getinfo(t.easy, CURLINFO_CONNECT_TIME_T, &connectUs);
            // libcurl uses one code for both a slow transfer and an expired timeout, so the start
            // of its message is what tells them apart; 18 is the length of that text.
            if (std::strncmp(t.errbuf, "Operation too slow", 18) == 0) {
                c.kind = NetError::TooSlow;
                c.error = "The transfer was slower than " + std::to_string(settings.lowSpeedBytesPerSec) +
                          " bytes per second for " + std::to_string(settings.lowSpeedSeconds) + " s and was stopped.";
            } else if (connectUs == 0) {
                c.kind = NetError::Timeout;
                c.error = "The server could not be reached within " + std::to_string(settings.connectTimeoutMs) + " ms.";
            } else {
                c.kind = NetError::Timeout;
                c.error = "The transfer did not finish within " + std::to_string(settings.totalTimeoutMs) + " ms.";
            }
        } else if (result == CURLE_PARTIAL_FILE) {
            curl_off_t announced = -1;
            curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
            c.kind = NetError::Truncated;
            c.error = "The response ended early: " + std::to_string(c.body.size()) + " of " +
                      std::to_string(announced) + " announced bytes arrived.";
        } else if (result == CURLE_COULDNT_RESOLVE_HOST) {
            c.kind = NetError::Resolve;
            c.error = "The host name could not be resolved.";
        } else if (result == CURLE_COULDNT_CONNECT) {
            c.kind = NetError::Connect;
            c.error = "The server could not be reached (" + detail + ").";
        } else if (result == CURLE_PEER_FAILED_VERIFICATION || result == CURLE_SSL_CONNECT_ERROR ||
                   result == CURLE_SSL_CACERT_BADFILE || result == CURLE_SSL_CERTPROBLEM ||
                   result == CURLE_SSL_CIPHER || result == CURLE_SSL_ISSUER_ERROR) {
            c.kind = NetError::Tls;
            c.error = "The secure connection could not be verified (" + detail + ").";
        } else if (result == CURLE_UNSUPPORTED_PROTOCOL) {
            c.kind = NetError::SchemeRefused;
            c.error = "The address's scheme is refused (" + detail + ").";
        } else if (result == CURLE_GOT_NOTHING) {
            c.kind = NetError::Other;
            c.error = "The server closed the connection without answering.";
        } else {
            c.kind = NetError::Other;
            c.error = "The transfer failed (" + detail + ").";
        }
        push(std::move(c));
        return false;
    }

    // Each round takes new jobs, removes cancelled ones, lets libcurl work, collects results and
    // sleeps until there is something to do. The stop flag is tested again before the sleep so
    // that shutdown is not delayed by it.
    void run() {
        while (!stop) {
            std::deque<Job> jobs;
            {
                std::lock_guard lock(mutex);
                // Swapping keeps the lock short; send() never waits while jobs are being started.
                jobs.swap(incoming);
            }
            for (Job& j : jobs) start(std::move(j));

            for (auto it = active.begin(); it != active.end();) {
                // No completion is posted here, since cancel() has already finished the request on
                // the main thread. A job cancelled while still queued is removed in the same
                // round, before libcurl has worked on it.
                if (it->job.cancelled->load()) {
                    release(*it);
                    it = active.erase(it);
                } else {
                    ++it;
                }
            }

            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Transfer* t = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
                // Copied now because msg is no longer valid once finish() or release() removes the
                // handle from multi.
                CURLcode result = msg->data.result;
                if (!t) continue;
                if (!finish(*t, result)) {
                    release(*t);
                    // Found by address, as a Transfer has no comparison of its own; the pointer is
                    // dead after this.
                    active.remove_if([t](const Transfer& x) { return &x == t; });
                }
            }
            if (stop) break;
            // A wakeup sent before this call makes it return at once, so a job queued since the
            // swap above does not wait out the full second.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        // Easy handles have to leave multi before multi itself is cleaned up. Jobs still in
        // incoming are simply dropped; shutdown() settles their requests.
        for (Transfer& t : active) release(t);
        active.clear();
        {
            std::lock_guard lock(wakeMutex);
            curl_multi_cleanup(multi);
            multi = nullptr;
        }
        // Comes last, so that shutdown() joins only when the libcurl work is over and the join
        // cannot block for long.
        finished.set_value();
    }
};

WebClient::WebClient(NetSettings settings) : settings_(std::move(settings)) {
    globalInit();
    worker_ = std::make_shared<Worker>();
    // A copy, so that a detached thread never reads from the destroyed client.
    worker_->settings = settings_;
    worker_->multi = curl_multi_init();
    std::shared_ptr<Worker> w = worker_;
    // The lambda owns a reference to the worker, which keeps its state alive until run() returns.
    thread_ = std::thread([w] { w->run(); });
}

WebClient::~WebClient() { shutdown(); }

// The worker_ test makes a second call do nothing, which matters because get_future() may be
// called only once for a promise. Requests whose results had arrived but were not yet pumped also
// end as cancelled.
void WebClient::shutdown() {
    if (!worker_) return;
    std::future<void> finished = worker_->finished.get_future();
    // The flag has to be set before the wakeup, or the worker could wake, see no change and sleep
    // again.
    worker_->stop = true;
    worker_->wake();
    // A transfer stuck inside the resolver cannot be interrupted; the worker's state is
    // shared, so letting the thread finish on its own is safe.
    if (finished.wait_for(std::chrono::milliseconds(1500)) == std::future_status::ready) {
        thread_.join();
    } else {
        core::Debug::logWarning("Web client: a transfer did not stop in time and is left to finish on its own.");
        thread_.detach();
    }
    worker_.reset();
    for (auto& [id, p] : pending_) {
        p.request->shared_->wake = nullptr;
        if (!p.request->done_) {
            // Cleared before finish() so that nothing registered with onDone() runs during
            // teardown.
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
    // Applies the decoder's size limit to the download as well, so an oversized picture is stopped
    // on the way.
    o.maxBytes = limits.maxBytes;
    return send(std::move(url), std::move(o), std::move(done));
}

std::shared_ptr<WebRequest> WebClient::probe(std::string url, Callback done) {
    RequestOptions o;
    o.connectOnly = true;
    return send(std::move(url), std::move(o), std::move(done));
}

std::shared_ptr<WebRequest> WebClient::send(std::string url, RequestOptions options, Callback done) {
    auto request = std::shared_ptr<WebRequest>(new WebRequest());
    request->url_ = url;
    // After shutdown the request comes back already done, and its callback is not run.
    if (!worker_) {
        request->finish(NetError::Cancelled, "The web client has shut down.");
        return request;
    }
    Job job;
    job.id = nextId_++;
    job.url = std::move(url);
    job.options = std::move(options);
    job.cancelToken = request->shared_;
    job.cancelled = &request->shared_->cancelled;
    // Weak, so a request kept by a component neither holds the worker alive nor wakes one that is
    // gone.
    std::weak_ptr<Worker> weak = worker_;
    request->shared_->wake = [weak] {
        if (auto w = weak.lock()) w->wake();
    };
    pending_[job.id] = Pending{request, std::move(done)};
    {
        std::lock_guard lock(worker_->mutex);
        worker_->incoming.push_back(std::move(job));
    }
    worker_->wake();
    return request;
}

int WebClient::pump() {
    if (!worker_) return 0;
    std::vector<Completion> batch;
    {
        std::lock_guard lock(worker_->mutex);
        // Taken out under the lock and delivered without it: a callback may call send(), which
        // locks the same mutex and would deadlock.
        batch.swap(worker_->done);
    }
    int delivered = 0;
    for (Completion& c : batch) {
        auto it = pending_.find(c.id);
        // The request was cancelled and swept from pending_ in an earlier pump(), or a callback in
        // this batch shut the client down.
        if (it == pending_.end()) continue;
        Pending p = std::move(it->second);
        // Erased before the callback runs, because a send() from there may rehash pending_ and
        // invalidate the iterator. The local Pending keeps the request alive meanwhile.
        pending_.erase(it);
        WebRequest& r = *p.request;
        r.shared_->wake = nullptr;
        if (r.done_) continue;  // cancelled meanwhile
        r.body_ = std::move(c.body);
        r.status_ = c.status;
        r.redirects_ = c.redirects;
        r.image_ = std::move(c.image);
        // Called after the other fields are filled, so the request is complete when the callback
        // and continuations read it.
        r.finish(c.kind, std::move(c.error));
        ++delivered;
        if (p.callback) p.callback(r);
        // Runs from a local vector, after the callback. An onDone() call made meanwhile finds the
        // request done and runs at once, so it never changes the list being walked.
        std::vector<WebRequest::Continuation> conts = std::move(r.continuations_);
        r.continuations_.clear();
        for (auto& k : conts) k(r);
    }
    // Cancelled requests are dropped here so pending_ does not grow with them.
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->second.request->done_) {
            it->second.request->shared_->wake = nullptr;
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    return delivered;
}

}  // namespace engine::net
