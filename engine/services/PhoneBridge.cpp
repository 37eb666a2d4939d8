/*
 * Wraps the platform hooks of a derived class: the public calls run a hook, then pass the outcome
 * through record, which logs it and hands it back unchanged. Because an entry is added after the
 * hook returns, a bridge call made inside a hook is logged before the outer one. The log grows
 * until clearCalls.
 */
#include "engine/services/PhoneBridge.h"

namespace engine::services {

BridgeResult PhoneBridge::record(std::string kind, std::string className, std::string member,
                                 const std::vector<BridgeValue>& args, BridgeResult result) {
    Call c{std::move(kind), std::move(className), std::move(member), {}, result.error};
    // Arguments are kept as text, so the log holds on to no BridgeValue.
    for (const auto& a : args) c.args.push_back(a.describe());
    calls_.push_back(std::move(c));
    return result;
}

bool PhoneBridge::findClass(const std::string& className) {
    bool found = doFindClass(className);
    record("findClass", className, "", {}, {BridgeValue(found), found ? "" : "java.lang.ClassNotFoundException: " + className});
    return found;
}

BridgeResult PhoneBridge::newObject(const std::string& className, const std::vector<BridgeValue>& args) {
    return record("new", className, "<init>", args, doNew(className, args));
}

BridgeResult PhoneBridge::getStatic(const std::string& className, const std::string& field) {
    return record("getStatic", className, field, {}, doGetStatic(className, field));
}

BridgeResult PhoneBridge::callStatic(const std::string& className, const std::string& method,
                                     const std::vector<BridgeValue>& args) {
    return record("callStatic", className, method, args, doCallStatic(className, method, args));
}

BridgeResult PhoneBridge::call(const BridgeValue& target, const std::string& method,
                               const std::vector<BridgeValue>& args) {
    // A target without an object never reaches doCall; it is logged with an empty class name and
    // returned as an error worded like Java's own.
    const BridgeObject* o = target.object();
    if (!o) {
        return record("call", "", method, args,
                      {{}, "java.lang.NullPointerException: " + method + " called on " + target.describe()});
    }
    return record("call", o->className, method, args, doCall(*o, method, args));
}

}  // namespace engine::services
