/*
 * Answers a small set of Android class and method names from a table of objects keyed by handle.
 * Intent construction and Uri.parse add entries through make(), doCall looks up its target and
 * reads or changes that entry's text fields, and startActivity turns a filled Intent into an
 * open() on one of two UrlOpeners. A request outside the set returns error text worded like a Java
 * exception; nothing is thrown for it. Entries stay in the table until release() drops them.
 */
#include "engine/services/DesktopPhoneBridge.h"

#include "engine/services/UrlOpener.h"

#include <algorithm>
#include <cctype>

namespace engine::services {
namespace {

constexpr const char* kIntent = "android.content.Intent";
constexpr const char* kUri = "android.net.Uri";
constexpr const char* kActivity = "android.app.Activity";

// Builds the signature from the argument types, so an Intent and an integer give
// "(android.content.Intent, long)".
std::string noSuchMethod(const std::string& cls, const std::string& method, const std::vector<BridgeValue>& args) {
    std::string sig;
    for (const auto& a : args) {
        if (!sig.empty()) sig += ", ";
        sig += a.isString() ? "String" : a.isObject() ? a.object()->className : a.isInt() ? "long" : a.isBool() ? "boolean" : "null";
    }
    return "java.lang.NoSuchMethodError: " + cls + "." + method + "(" + sig + ")";
}

// Lowercased so that startActivity compares without regard to case: "HTTPS:x" gives "https". Text
// without a colon gives an empty scheme, which matches neither "market" nor "https".
std::string schemeOf(const std::string& uri) {
    size_t colon = uri.find(':');
    if (colon == std::string::npos) return "";
    std::string s = uri.substr(0, colon);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

}  // namespace

DesktopPhoneBridge::DesktopPhoneBridge(UrlOpener& browser, UrlOpener* storeHandler, std::string storePackage)
    : browser_(browser), storeHandler_(storeHandler), storePackage_(std::move(storePackage)) {}

BridgeValue DesktopPhoneBridge::make(const std::string& className, std::map<std::string, std::string> fields) {
    // Handles count up from 1 and are not reused, so a stale handle does not come to name a newer
    // object, and 0 is free to mean "no activity yet" in activity_.
    uint64_t h = nextHandle_++;
    objects_[h] = Obj{className, std::move(fields)};
    return BridgeValue(BridgeObject{h, className});
}

void DesktopPhoneBridge::release(const BridgeValue& target) {
    // The activity is shared by all reads of currentActivity, so releasing it does nothing;
    // neither does releasing a value that is not an object.
    if (const BridgeObject* o = target.object(); o && o->handle != activity_) objects_.erase(o->handle);
}

bool DesktopPhoneBridge::doFindClass(const std::string& className) {
    return className == kIntent || className == kUri || className == kPlayerClass;
}

BridgeResult DesktopPhoneBridge::doNew(const std::string& className, const std::vector<BridgeValue>& args) {
    // Only an Intent can be constructed. The other known classes fail as a missing constructor,
    // unknown names as a missing class.
    if (className != kIntent) {
        if (!doFindClass(className)) return {{}, "java.lang.ClassNotFoundException: " + className};
        return {{}, noSuchMethod(className, "<init>", args)};
    }
    if (args.empty()) return {make(kIntent), ""};
    if (args.size() == 1 && args[0].isString()) return {make(kIntent, {{"action", *args[0].string()}}), ""};
    return {{}, noSuchMethod(kIntent, "<init>", args)};
}

BridgeResult DesktopPhoneBridge::doGetStatic(const std::string& className, const std::string& field) {
    if (className == kIntent && field == "ACTION_VIEW") return {BridgeValue(kActionView), ""};
    if (className == kPlayerClass && field == "currentActivity") {
        // Made on the first read; later reads return the same handle, so repeated lookups do not
        // grow the table.
        if (!activity_ || !objects_.count(activity_)) activity_ = make(kActivity).object()->handle;
        return {BridgeValue(BridgeObject{activity_, kActivity}), ""};
    }
    if (!doFindClass(className)) return {{}, "java.lang.ClassNotFoundException: " + className};
    return {{}, "java.lang.NoSuchFieldError: " + className + "." + field};
}

BridgeResult DesktopPhoneBridge::doCallStatic(const std::string& className, const std::string& method,
                                              const std::vector<BridgeValue>& args) {
    if (className == kUri && method == "parse" && args.size() == 1 && args[0].isString()) {
        return {make(kUri, {{"text", *args[0].string()}}), ""};
    }
    if (!doFindClass(className)) return {{}, "java.lang.ClassNotFoundException: " + className};
    return {{}, noSuchMethod(className, method, args)};
}

BridgeResult DesktopPhoneBridge::doCall(const BridgeObject& target, const std::string& method,
                                        const std::vector<BridgeValue>& args) {
    auto it = objects_.find(target.handle);
    if (it == objects_.end()) return {{}, "java.lang.IllegalStateException: the object " + target.className + "#" +
                                              std::to_string(target.handle) + " was released"};
    Obj& o = it->second;
    if (o.className == kIntent) {
        if ((method == "setAction" || method == "setPackage") && args.size() == 1 && (args[0].isString() || args[0].isNull())) {
            // A null argument clears the field by storing an empty string, which startActivity
            // treats the same as a field that was never set.
            o.fields[method == "setAction" ? "action" : "package"] = args[0].isString() ? *args[0].string() : "";
            return {BridgeValue(target), ""};
        }
        if (method == "setData" && args.size() == 1 && args[0].isObject()) {
            auto u = objects_.find(args[0].object()->handle);
            if (u == objects_.end() || u->second.className != kUri) return {{}, noSuchMethod(kIntent, method, args)};
            // The text is copied into the Intent, so the Uri may be released before the Intent is
            // started.
            o.fields["data"] = u->second.fields["text"];
            return {BridgeValue(target), ""};
        }
        // Flags are accepted so that the call chain goes on, but they are not stored and do not
        // affect startActivity.
        if (method == "addFlags" && args.size() == 1 && args[0].isInt()) return {BridgeValue(target), ""};
        if (method == "getAction" && args.empty()) return {BridgeValue(o.fields["action"]), ""};
        if (method == "getPackage" && args.empty()) return {BridgeValue(o.fields["package"]), ""};
    } else if (o.className == kUri) {
        if (method == "toString" && args.empty()) return {BridgeValue(o.fields["text"]), ""};
    } else if (o.className == kActivity) {
        if (method == "startActivity" && args.size() == 1 && args[0].isObject()) {
            auto in = objects_.find(args[0].object()->handle);
            if (in == objects_.end() || in->second.className != kIntent) return {{}, noSuchMethod(kActivity, method, args)};
            return startActivity(in->second);
        }
    }
    // Reached from all branches above, for an unknown method as well as for a known one with the
    // wrong number or type of arguments.
    return {{}, noSuchMethod(o.className, method, args)};
}

BridgeResult DesktopPhoneBridge::startActivity(const Obj& intent) {
    // The intent is const, so operator[] cannot be used; a missing field reads as empty.
    auto field = [&](const char* k) {
        auto f = intent.fields.find(k);
        return f == intent.fields.end() ? std::string() : f->second;
    };
    std::string action = field("action"), data = field("data"), package = field("package");
    std::string described = "Intent { act=" + action + (data.empty() ? "" : " dat=" + data) +
                            (package.empty() ? "" : " pkg=" + package) + " }";
    std::string notFound = "android.content.ActivityNotFoundException: No Activity found to handle " + described;
    if (action != kActionView || data.empty()) return {{}, notFound};
    std::string scheme = schemeOf(data);
    // Either the scheme or the package selects the store. With the default package, "market:" data
    // without a package and https data bound to "com.android.vending" both go this way, while
    // https data without a package goes on to the browser.
    bool wantsStore = scheme == "market" || (!package.empty() && package == storePackage_);
    std::string error;
    if (wantsStore) {
        // A market address bound to a package other than the store's fails even when a handler is
        // set, and so does a store-bound address with any third scheme.
        if (!storeHandler_ || (!package.empty() && package != storePackage_) || (scheme != "market" && scheme != "https"))
            return {{}, notFound};
        if (!storeHandler_->open(data, &error)) return {{}, notFound + " (" + error + ")"};
        // A null value with an empty error is success, as for a Java method that returns void.
        return {{}, ""};
    }
    // An https address bound to some other package fails here instead of opening in the browser,
    // since the caller asked for one particular app.
    if (scheme != "https" || !package.empty()) return {{}, notFound};
    if (!browser_.open(data, &error)) return {{}, notFound + " (" + error + ")"};
    return {{}, ""};
}

}  // namespace engine::services
