// The cross-promotion feed's XML: parse within limits and walk the whole tree the way a
// feed reader does (element and attribute lookups by name).

#include "FuzzSupport.h"

#include "engine/net/XmlDocument.h"

#include <string>
#include <vector>

using namespace engine::net;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XmlDocument doc;
    XmlLimits limits;
    limits.maxBytes = 256 * 1024;
    if (!doc.parse(asText(data, size), limits)) return 0;
    XmlElement root = doc.element("GameData");
    for (const char* placement : {"moregames", "iconpromo", "landscapepromo"}) {
        XmlElement e = root.child(placement);
        for (int n = 1; n <= 10; ++n) (void)e.attribute("mgImgLink" + std::to_string(n));
    }
    std::vector<XmlElement> stack{doc.root()};
    size_t visited = 0;
    while (!stack.empty() && visited < 100000) {
        XmlElement e = stack.back();
        stack.pop_back();
        ++visited;
        (void)e.name();
        (void)e.text();
        (void)e.attribute("id");
        for (XmlElement& c : e.children()) stack.push_back(c);
    }
    return 0;
}
