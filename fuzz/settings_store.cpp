// The saved settings file: whatever is on disk, opening the store and reading it never fails
// and leaves a usable store.

#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Settings.h"

using engine::core::Settings;

namespace {
std::string dir;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quietLog();
    dir = (std::filesystem::temp_directory_path() / ("throng-fuzz-settings-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A fresh folder each time: damaged files are moved aside as numbered backups.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    {
        std::ofstream out(dir + "/settings.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Settings::open(dir);
    (void)Settings::getInt("PlayerIndexMat", 3);
    (void)Settings::getFloat("volume", 1.0f);
    (void)Settings::getString("name");
    (void)Settings::hasKey("PlayerIndexMat");
    Settings::setInt("PlayerIndexMat", 2);
    if (Settings::getInt("PlayerIndexMat") != 2) __builtin_trap();
    // Writing back what was read keeps the file readable: nothing read can wipe the store.
    Settings::setFloat("volume", Settings::getFloat("volume", 1.0f));
    Settings::setString("name", Settings::getString("name"));
    Settings::setInt("count", Settings::getInt("count"));
    Settings::open(dir);
    if (Settings::getInt("PlayerIndexMat") != 2) __builtin_trap();
    return 0;
}
