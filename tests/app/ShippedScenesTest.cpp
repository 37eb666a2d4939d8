// Every scene the game ships loads strictly: no key in them that no field takes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/throng/Bootstrap.h"
#include "app/throng/CommandLine.h"
#include "engine/core/Log.h"

namespace {

TEST(ShippedScenesTest, EveryShippedSceneLoadsUnderStrictScenes) {
    engine::core::Debug::setStderr(false);
    const std::filesystem::path scenes = std::filesystem::path(THRONG_ROOT) / "assets" / "scenes";
    const std::filesystem::path prefs =
        std::filesystem::temp_directory_path() / ("throng-shipped-scenes-" + std::to_string(::getpid()));
    int loaded = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scenes)) {
        if (entry.path().extension() != ".json") continue;
        throng::Options o;
        o.headless = true;
        o.strictScenes = true;
        o.assetsDir = (std::filesystem::path(THRONG_ROOT) / "assets").string();
        o.prefsDir = prefs.string();
        o.scene = entry.path().stem().string();
        std::string error;
        EXPECT_TRUE(throng::bootstrap(o, error)) << error;
        throng::shutdown();
        ++loaded;
    }
    EXPECT_GE(loaded, 2);  // at least the start-up scene and the game
    std::filesystem::remove_all(prefs);
    engine::core::Debug::setStderr(true);
}

}  // namespace
