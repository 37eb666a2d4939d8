#pragma once
// The phone bridge on desktop: a small stand-in for the phone classes that store links use
// (android.content.Intent, android.net.Uri, the player's current activity). Starting a view
// intent whose data is an https address opens it in the system browser. A store-app intent
// (market scheme, or an intent bound to the store's package) fails as "no app can handle
// it" unless a store handler is set up, so the caller's web fallback runs. Nothing but
// https and market addresses is ever handed on.

#include "engine/services/PhoneBridge.h"

#include <map>
#include <string>

namespace engine::services {

class UrlOpener;

class DesktopPhoneBridge : public PhoneBridge {
public:
    static constexpr const char* kActionView = "android.intent.action.VIEW";

    explicit DesktopPhoneBridge(UrlOpener& browser, UrlOpener* storeHandler = nullptr,
                                std::string storePackage = "com.android.vending");

    void release(const BridgeValue& target) override;
    size_t liveObjects() const { return objects_.size(); }

protected:
    bool doFindClass(const std::string& className) override;
    BridgeResult doNew(const std::string& className, const std::vector<BridgeValue>& args) override;
    BridgeResult doGetStatic(const std::string& className, const std::string& field) override;
    BridgeResult doCallStatic(const std::string& className, const std::string& method,
                              const std::vector<BridgeValue>& args) override;
    BridgeResult doCall(const BridgeObject& target, const std::string& method,
                        const std::vector<BridgeValue>& args) override;

private:
    struct Obj {
        std::string className;
        std::map<std::string, std::string> fields;  // intent: action, data, package; uri: text
    };
    BridgeValue make(const std::string& className, std::map<std::string, std::string> fields = {});
    BridgeResult startActivity(const Obj& intent);

    UrlOpener& browser_;
    UrlOpener* storeHandler_;
    std::string storePackage_;
    std::map<uint64_t, Obj> objects_;
    uint64_t nextHandle_ = 1;
    uint64_t activity_ = 0;
};

}  // namespace engine::services
