// Configuration files: parse, then look up every key path found, with every type.

#include "FuzzSupport.h"

#include "engine/services/ServiceConfig.h"

#include <string>
#include <vector>

using namespace engine::services;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ServiceConfig c = ServiceConfig::parse(asText(data, size), "fuzz");
    if (!c.loaded()) return 0;
    std::vector<std::string> paths;
    // Collects keys from the top two levels only: {"a":{"b":1}} gives "a" and "a.b". The cap of 64
    // is tested in both loops, so a file with very many keys can't make one run slow.
    for (auto it = c.raw().begin(); it != c.raw().end() && paths.size() < 64; ++it) {
        paths.push_back(it.key());
        if (it->is_object()) {
            for (auto jt = it->begin(); jt != it->end() && paths.size() < 64; ++jt) paths.push_back(it.key() + "." + jt.key());
        }
    }
    // Malformed paths are added after the cap, so they are tried for any loaded file and at most
    // 66 paths are looked up.
    paths.push_back("a..b");
    paths.push_back("");
    for (const std::string& p : paths) {
        (void)c.getString(p);
        (void)c.getBool(p, false);
        (void)c.getInt(p, 0);
        (void)c.getNumber(p, 0);
        (void)c.secret(p);
        (void)c.section(p).getString("x");
    }
    return 0;
}
