#pragma once
// The engine's bridge to the phone's own classes: find a class by name, read a static
// field, create an object, call a method or a static method with arguments. Every call is
// recorded (class, member, arguments, outcome) so tests and logs can show what was asked.

#include "engine/services/BridgeValue.h"

#include <string>
#include <vector>

namespace engine::services {

class PhoneBridge {
public:
    // The engine's player class on the phone side; its static "currentActivity" starts intents.
    static constexpr const char* kPlayerClass = "org.throng.engine.PlayerActivity";

    struct Call {
        std::string kind;  // "findClass", "new", "getStatic", "callStatic", "call"
        std::string className;
        std::string member;
        std::vector<std::string> args;  // BridgeValue::describe()
        std::string error;              // empty when the call succeeded
    };

    virtual ~PhoneBridge() = default;

    bool findClass(const std::string& className);
    BridgeResult newObject(const std::string& className, const std::vector<BridgeValue>& args = {});
    BridgeResult getStatic(const std::string& className, const std::string& field);
    BridgeResult callStatic(const std::string& className, const std::string& method,
                            const std::vector<BridgeValue>& args = {});
    BridgeResult call(const BridgeValue& target, const std::string& method, const std::vector<BridgeValue>& args = {});
    // Lets the phone side forget an object handle.
    virtual void release(const BridgeValue& target) {}

    const std::vector<Call>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

protected:
    virtual bool doFindClass(const std::string& className) = 0;
    virtual BridgeResult doNew(const std::string& className, const std::vector<BridgeValue>& args) = 0;
    virtual BridgeResult doGetStatic(const std::string& className, const std::string& field) = 0;
    virtual BridgeResult doCallStatic(const std::string& className, const std::string& method,
                                      const std::vector<BridgeValue>& args) = 0;
    virtual BridgeResult doCall(const BridgeObject& target, const std::string& method,
                                const std::vector<BridgeValue>& args) = 0;

private:
    BridgeResult record(std::string kind, std::string className, std::string member,
                        const std::vector<BridgeValue>& args, BridgeResult result);
    std::vector<Call> calls_;
};

}  // namespace engine::services
