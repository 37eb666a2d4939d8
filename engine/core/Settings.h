#pragma once
// The saved key-value settings (integers, floats, texts) in one JSON file,
// $XDG_CONFIG_HOME/throng/settings.json by default or a folder given on the command line.
// Every change is written at once and atomically (a temp file of its own, flush, rename), so a
// crash mid-write leaves the previous file, and two games sharing the folder never tear it: the
// last writer wins. A corrupt, unreadable or oversized file (beyond kMaxFileBytes) is reported
// once, moved aside as "<file>.corrupt" (then .corrupt-2, -3 ...) and read as empty; the game
// never fails on it. Floats that are not finite are refused; texts are stored as valid UTF-8.

#include <cstddef>
#include <string>

namespace engine::core {

class Settings {
public:
    static constexpr size_t kMaxFileBytes = 1u << 20;

    // Opens (or re-opens) the store in `dir`; empty means the default folder.
    static void open(const std::string& dir = "");
    static const std::string& filePath();

    static int getInt(const std::string& key, int defaultValue = 0);
    static float getFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string getString(const std::string& key, const std::string& defaultValue = "");
    static void setInt(const std::string& key, int value);
    static void setFloat(const std::string& key, float value);
    static void setString(const std::string& key, const std::string& value);
    static bool hasKey(const std::string& key);
    static void deleteKey(const std::string& key);
    static void deleteAll();
    // Writes now; false (with one log line) if the folder cannot be written.
    static bool save();

    static std::string defaultDirectory();
};

}  // namespace engine::core
