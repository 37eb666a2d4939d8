// The embedded backend's store file, as a settings-style JSON store read at start-up:
// whatever the file holds, loading and answering must neither crash nor lose the file.

#include "FuzzSupport.h"

#include "engine/services/EmbeddedBackend.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace engine::services;

static std::string folder;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quietLog();
    char tmpl[] = "/tmp/throng-fuzz-store-XXXXXX";
    folder = mkdtemp(tmpl) ? tmpl : "/tmp";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string store = folder + "/backend.json";
    std::error_code ec;
    std::filesystem::remove(store + ".corrupt", ec);
    if (std::FILE* f = std::fopen(store.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    EmbeddedBackend b(store);
    b.fetchRecord("GameBackground", "ThrongSw", [](BackendResult<RecordReader> r) {
        if (r.ok()) (void)r.value->getBool("showAD");
    });
    b.findRecords("DialogInfo", BackendQuery().include("DialogInfoID"), nullptr);
    RecordWriter w;
    w.put("showPromotion", false);
    b.updateUserRecord("ThrongSw", w, "", nullptr);
    b.pump();
    if (!std::filesystem::exists(store) && !std::filesystem::exists(store + ".corrupt")) std::abort();  // input lost
    return 0;
}
