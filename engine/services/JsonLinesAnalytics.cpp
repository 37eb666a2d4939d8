/*
 * Writes analytics events as compact JSON, opening the file, appending one line and closing it
 * again for each event. The start event records the channel and a short hash of the app key; it
 * also unlocks sign-in events, which repeat the stored channel. A failed write is logged once per
 * object and is not reported to the caller.
 */
#include "engine/services/JsonLinesAnalytics.h"

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/AtomicFile.h"
#include "engine/services/EmbeddedBackend.h"
#include "engine/services/JsonReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace engine::services {

JsonLinesAnalytics::JsonLinesAnalytics(std::string path) : path_(std::move(path)) {}

// Hashes the bytes into 64 bits, prints them as 16 hex digits and keeps the first 8, the upper
// half of the hash. Leading zeros are kept, so the result has 8 characters for an empty key too.
std::string JsonLinesAnalytics::fingerprint(const std::string& key) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a, 64 bit
    for (unsigned char c : key) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return std::string(buf, 8);
}

void JsonLinesAnalytics::append(const std::string& line) {
    // The reason reported is the first step that failed: the folder, the opening or the write.
    std::string why;
    if (core::AtomicFile::ensureDirectory(std::filesystem::path(path_).parent_path().string(), &why)) {
        std::FILE* f = std::fopen(path_.c_str(), "a");
        if (!f) {
            why = std::strerror(errno);
        } else {
            bool ok = std::fputs(line.c_str(), f) >= 0 && std::fputc('\n', f) != EOF;
            if (!ok) why = std::strerror(errno);
            // Output is buffered, so a full disk may show up only when closing flushes it; testing
            // ok keeps an earlier error from being overwritten.
            if (std::fclose(f) != 0 && ok) why = std::strerror(errno);
        }
    }
    if (!why.empty() && !writeFailed_) {
        writeFailed_ = true;
        core::Debug::logWarning("Analytics: " + path_ + " cannot be written (" + why + "); events are dropped.");
    }
}

void JsonLinesAnalytics::start(const std::string& appKey, const std::string& channel) {
    started_ = true;
    channel_ = channel;
    core::Json j = {{"time", EmbeddedBackend::now()}, {"event", "start"}, {"channel", channel},
                    {"appKey", fingerprint(appKey)}};
    append(JsonReader::dump(j));
}

void JsonLinesAnalytics::signIn(const std::string& userId) {
    if (!started_) {
        core::Debug::logWarning("Analytics: a profile sign-in before start is ignored.");
        return;
    }
    core::Json j = {{"time", EmbeddedBackend::now()}, {"event", "signIn"}, {"channel", channel_}, {"userId", userId}};
    append(JsonReader::dump(j));
}

}  // namespace engine::services
