#include "engine/core/Settings.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "engine/core/Json.h"
#include "engine/core/Log.h"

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

Json emptyData() { return Json{{"int", Json::object()}, {"float", Json::object()}, {"string", Json::object()}}; }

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
    s.data = emptyData();
    std::error_code ec;
    if (!fs::exists(s.path, ec)) return;
    std::ifstream in(s.path, std::ios::binary);
    std::string why;
    if (!in) {
        why = "it cannot be read";
    } else {
        std::stringstream ss;
        ss << in.rdbuf();
        Json j = Json::parse(ss.str(), nullptr, false);
        if (j.is_discarded()) {
            why = "it is not valid JSON";
        } else if (validShape(j, why)) {
            for (const char* sec : kSections) {
                if (j.contains(sec)) s.data[sec] = j[sec];
            }
            return;
        }
    }
    std::string backup = s.path + ".corrupt";
    fs::copy_file(s.path, backup, fs::copy_options::overwrite_existing, ec);
    Debug::logWarning("Settings file " + s.path + " is unusable (" + why +
                      "); starting with empty settings. The old file is kept as " + backup + ".");
}

void setValue(const char* section, const std::string& key, Json v) {
    ensureOpen();
    Store& s = store();
    for (const char* sec : kSections) s.data[sec].erase(key);
    s.data[section][key] = std::move(v);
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
    auto v = it->get<long long>();
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int>(v));
}

float Settings::getFloat(const std::string& key, float defaultValue) {
    ensureOpen();
    const Json& sec = store().data["float"];
    auto it = sec.find(key);
    return it == sec.end() ? defaultValue : it->get<float>();
}

std::string Settings::getString(const std::string& key, const std::string& defaultValue) {
    ensureOpen();
    const Json& sec = store().data["string"];
    auto it = sec.find(key);
    return it == sec.end() ? defaultValue : it->get<std::string>();
}

void Settings::setInt(const std::string& key, int value) { setValue("int", key, value); }
void Settings::setFloat(const std::string& key, float value) { setValue("float", key, value); }
void Settings::setString(const std::string& key, const std::string& value) { setValue("string", key, value); }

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
    std::error_code ec;
    fs::create_directories(s.dir, ec);
    std::string tmp = s.path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        Debug::logWarning("Settings could not be saved: cannot write " + tmp + ".");
        return false;
    }
    std::string text = s.data.dump(2) + "\n";
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fflush(f) == 0 && ok;
    ok = ::fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), s.path.c_str()) != 0) {
        std::remove(tmp.c_str());
        Debug::logWarning("Settings could not be saved to " + s.path + ".");
        return false;
    }
    return true;
}

}  // namespace engine::core
