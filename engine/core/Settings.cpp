/*
 * Holds the settings in one in-memory JSON object with a section per value type and mirrors it to
 * a file. Reading or changing a value opens the store on first use through ensureOpen(). Getters
 * then work from memory, while setters and deletes change memory and rewrite the whole file
 * through save(). load() takes a file's content only if validShape() accepts every value, which
 * lets the getters convert without checking types.
 */
#include "engine/core/Settings.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "engine/core/AtomicFile.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Utf8.h"

namespace engine::core {
namespace fs = std::filesystem;
namespace {

struct Store {
    bool opened = false;
    std::string dir;
    std::string path;
    Json data = Json::object();  // {"int": {...}, "float": {...}, "string": {...}}
};

Store& store() {
    static Store s;
    return s;
}

const char* kSections[] = {"int", "float", "string"};

// All three sections must exist at all times: setValue() and deleteKey() call erase() on each, and
// that throws on a null value.
Json emptyData() { return Json{{"int", Json::object()}, {"float", Json::object()}, {"string", Json::object()}}; }

// Missing sections are accepted, but one bad value rejects the whole file: with {"int": {"lives":
// 3.5}}, why names "lives" and load() tries to move the file aside. The float section takes whole
// numbers too.
bool validShape(const Json& j, std::string& why) {
    if (!j.is_object()) {
        why = "the top level is not an object";
        return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        if (k != "int" && k != "float" && k != "string") {
            why = "unknown section \"" + k + "\"";
            return false;
        }
        if (!it->is_object()) {
            why = "section \"" + k + "\" is not an object";
            return false;
        }
        for (auto& [key, v] : it->items()) {
            bool ok = (k == "int" && v.is_number_integer()) || (k == "float" && v.is_number()) ||
                      (k == "string" && v.is_string());
            if (!ok) {
                why = "value of \"" + key + "\" has the wrong type";
                return false;
            }
        }
    }
    return true;
}

void ensureOpen() {
    if (!store().opened) Settings::open();
}

void load() {
    Store& s = store();
    // Reset first, so each early return below leaves empty settings and nothing from a store
    // opened before.
    s.data = emptyData();
    AtomicFile::removeStaleTemps(s.path);  // left by games that were killed mid-write
    std::string why;
    std::optional<std::string> text = AtomicFile::read(s.path, &why, Settings::kMaxFileBytes);
    // Without text the settings start empty and no warning is logged. Text that comes with a
    // reason in why is not parsed and goes to the backup step.
    if (!text) return;
    std::error_code ec;
    // Tested before the backup step, which would otherwise be asked to move the folder aside.
    if (fs::is_directory(s.path, ec)) {
        Debug::logWarning("Settings file " + s.path + " is a folder, not a file; starting with empty settings, " +
                          "which cannot be saved until it is moved away.");
        return;
    }
    if (why.empty()) {
        Json j = Json::parse(*text, nullptr, false);
        if (j.is_discarded()) {
            why = "it is not valid JSON";
        } else if (validShape(j, why)) {
            for (const char* sec : kSections) {
                // Copied over the empty sections, so a file with only "int" still yields all
                // three.
                if (j.contains(sec)) s.data[sec] = j[sec];
            }
            return;
        }
    }
    std::string moveError;
    std::string backup = AtomicFile::keepAsBackup(s.path, &moveError);
    if (backup.empty()) {
        Debug::logWarning("Settings file " + s.path + " is unusable (" + why +
                          "); starting with empty settings. It could not be moved aside (" + moveError +
                          "), so it is left as it is.");
    } else {
        Debug::logWarning("Settings file " + s.path + " is unusable (" + why +
                          "); starting with empty settings. The old file is kept as " + backup + ".");
    }
}

// By default dump() throws on invalid UTF-8. Keys are not passed through toValidUtf8(), so the
// replace handler deals with them here.
std::string serialise(const Json& data) { return data.dump(2, ' ', false, Json::error_handler_t::replace) + "\n"; }

// A key lives in one section after a set: setFloat("volume", 0.5f) removes an integer "volume",
// and getInt("volume", 7) then gives 7. The full copy in before lets a refused change bring back
// the erased entry as well.
void setValue(const char* section, const std::string& key, Json v) {
    ensureOpen();
    Store& s = store();
    Json before = s.data;
    for (const char* sec : kSections) s.data[sec].erase(key);
    s.data[section][key] = std::move(v);
    // load() reads with the same limit, so a larger file could not be loaded again. Exactly
    // 1048576 bytes still passes.
    if (serialise(s.data).size() > Settings::kMaxFileBytes) {
        s.data = std::move(before);
        Debug::logWarning("Settings: the value of \"" + key + "\" is not saved; the settings would grow beyond " +
                          std::to_string(Settings::kMaxFileBytes) + " bytes.");
        return;
    }
    Settings::save();
}

}  // namespace

std::string Settings::defaultDirectory() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/throng";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.config/throng";
    return ".throng";
}

// Call this before any other access to choose a folder; otherwise ensureOpen() loads the default
// one first. Re-opening replaces the data in memory.
void Settings::open(const std::string& dir) {
    Store& s = store();
    s.opened = true;
    s.dir = dir.empty() ? defaultDirectory() : dir;
    s.path = s.dir + "/settings.json";
    load();
}

const std::string& Settings::filePath() {
    ensureOpen();
    return store().path;
}

int Settings::getInt(const std::string& key, int defaultValue) {
    ensureOpen();
    const Json& sec = store().data["int"];
    auto it = sec.find(key);
    if (it == sec.end()) return defaultValue;
    // Values beyond the int range (written by hand or by another program) read as the nearest end.
    if (it->is_number_unsigned()) {
        // Unsigned values need their own branch: 18446744073709551615 read as int64_t would become
        // -1, while here it gives 2147483647.
        auto u = it->get<uint64_t>();
        return u > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(u);
    }
    auto v = it->get<int64_t>();
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int>(v));
}

float Settings::getFloat(const std::string& key, float defaultValue) {
    ensureOpen();
    const Json& sec = store().data["float"];
    auto it = sec.find(key);
    if (it == sec.end()) return defaultValue;
    // Beyond the float range reads as the largest float of that sign, so writing back what was
    // read never stores an infinity.
    double v = it->get<double>();
    if (std::isnan(v)) return defaultValue;
    return static_cast<float>(std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

std::string Settings::getString(const std::string& key, const std::string& defaultValue) {
    ensureOpen();
    const Json& sec = store().data["string"];
    auto it = sec.find(key);
    return it == sec.end() ? defaultValue : it->get<std::string>();
}

void Settings::setInt(const std::string& key, int value) { setValue("int", key, value); }
void Settings::setFloat(const std::string& key, float value) {
    // dump() writes NaN and infinity as null, which validShape() rejects, so one such value would
    // cost the whole file at the next load.
    if (!std::isfinite(value)) {
        Debug::logWarning("Settings: the value of \"" + key + "\" is not a finite number; it is not saved.");
        return;
    }
    setValue("float", key, value);
}

void Settings::setString(const std::string& key, const std::string& value) {
    // Repaired before storing, so getString() returns the same text now as after a reload.
    setValue("string", key, toValidUtf8(value));
}

// True for a key of any type: with a text under "name", getInt("name") still returns its default.
bool Settings::hasKey(const std::string& key) {
    ensureOpen();
    for (const char* sec : kSections) {
        if (store().data[sec].contains(key)) return true;
    }
    return false;
}

void Settings::deleteKey(const std::string& key) {
    ensureOpen();
    for (const char* sec : kSections) store().data[sec].erase(key);
    save();
}

void Settings::deleteAll() {
    ensureOpen();
    store().data = emptyData();
    save();
}

bool Settings::save() {
    ensureOpen();
    Store& s = store();
    std::string error;
    if (!AtomicFile::write(s.path, serialise(s.data), &error)) {
        Debug::logWarning("Settings could not be saved: " + error + ".");
        return false;
    }
    return true;
}

}  // namespace engine::core
