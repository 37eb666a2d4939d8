// The cross-promotion feed as its reader takes it: the reader's limits, the GameData root, the
// three placements and their numbered picture and link attributes. Every text that comes out
// is valid UTF-8, and every address goes through the checks it meets on its way to a download
// or to the browser.

#include "FuzzSupport.h"

#include "engine/core/Utf8.h"
#include "engine/net/UrlPolicy.h"
#include "engine/net/XmlDocument.h"

#include <string>

using namespace engine::net;

namespace {

void checkText(const std::string& s) {
    if (!engine::core::isValidUtf8(s)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XmlDocument doc;
    XmlLimits limits{512 * 1024, 8};  // the feed reader's limits
    if (!doc.parse(asText(data, size), limits)) {
        if (doc.error().empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    XmlElement root = doc.element("GameData");
    struct Placement {
        const char *element, *picture, *link;
    };
    const Placement placements[] = {{"moregames", "mgImgLink", "mgLinkto"},
                                    {"iconpromo", "iconimg", "iconLinkto"},
                                    {"landscapepromo", "landscImgLink", "landLinkto"}};
    for (const Placement& p : placements) {
        XmlElement node = root.child(p.element);
        checkText(node.name());
        checkText(node.text());
        for (int n = 1; n <= 10; ++n) {
            if (auto picture = node.attribute(p.picture + std::to_string(n))) {
                checkText(*picture);
                UrlCheck c = UrlPolicy::check(*picture, false);
                if (!c.allowed && c.reason.empty()) __builtin_trap();
                checkText(UrlPolicy::redact(*picture));
            }
            if (auto link = node.attribute(p.link + std::to_string(n))) {
                checkText(*link);
                std::string why;
                if (!UrlPolicy::openable(*link, true, &why) && why.empty()) __builtin_trap();
            }
        }
    }
    return 0;
}
