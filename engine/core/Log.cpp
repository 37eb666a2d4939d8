/*
 * Fans a line out to stderr, a file and a bounded in-memory queue, with write as the single entry
 * that log, logWarning and logError forward to. The sinks and their settings live in one LogState
 * guarded by its mutex, so lines from different threads don't interleave within a sink. That mutex
 * is not recursive: a function holding it must not call another that locks it.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <deque>

namespace engine::core {
namespace {

struct LogState {
    std::mutex mutex;
    bool toStderr = true;
    LogLevel stderrLevel = LogLevel::Info;
    std::FILE* file = nullptr;
    std::deque<LogLine> memory;
    size_t memoryLimit = 100000;
};

// Built on first use, so code running during static initialisation can already log.
LogState& state() {
    static LogState s;
    return s;
}

const char* prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Warning: return "warning: ";
        case LogLevel::Error: return "error: ";
        default: return "";
    }
}

}  // namespace

void Debug::log(std::string_view text) { write(LogLevel::Info, text); }
void Debug::logWarning(std::string_view text) { write(LogLevel::Warning, text); }
void Debug::logError(std::string_view text) { write(LogLevel::Error, text); }

void Debug::write(LogLevel level, std::string_view text) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.toStderr && static_cast<int>(level) >= static_cast<int>(s.stderrLevel)) {
        // A string_view need not end in a null, so the length is passed as the precision.
        std::fprintf(stderr, "%s%.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
    }
    if (s.file) {
        std::fprintf(s.file, "%s%.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
        // Flushed per line, so what was logged survives a crash of the process.
        std::fflush(s.file);
    }
    // The level is stored beside the text, without the prefix the other sinks print. Appending
    // before trimming means a limit of 0 keeps nothing.
    s.memory.push_back(LogLine{level, std::string(text)});
    while (s.memory.size() > s.memoryLimit) s.memory.pop_front();
}

void Debug::setStderr(bool on) {
    std::lock_guard lock(state().mutex);
    state().toStderr = on;
}

void Debug::setStderrLevel(LogLevel lowest) {
    std::lock_guard lock(state().mutex);
    state().stderrLevel = lowest;
}

LogLevel Debug::stderrLevel() {
    std::lock_guard lock(state().mutex);
    return state().stderrLevel;
}

bool Debug::openFile(const std::string& path) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // The old file is closed first, so a failed open leaves the file sink off.
    if (s.file) std::fclose(s.file);
    s.file = std::fopen(path.c_str(), "a");
    if (!s.file) {
        std::fprintf(stderr, "error: cannot open log file %s\n", path.c_str());
        return false;
    }
    return true;
}

void Debug::closeFile() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
}

std::vector<LogLine> Debug::lines() {
    std::lock_guard lock(state().mutex);
    // Returns a copy made under the lock, so callers can walk it while other threads log.
    return {state().memory.begin(), state().memory.end()};
}

std::vector<std::string> Debug::texts() {
    std::lock_guard lock(state().mutex);
    std::vector<std::string> out;
    out.reserve(state().memory.size());
    for (const auto& l : state().memory) out.push_back(l.text);
    return out;
}

// Takes no lock itself, because count does.
bool Debug::contains(std::string_view text) { return count(text) > 0; }

int Debug::count(std::string_view text) {
    std::lock_guard lock(state().mutex);
    int n = 0;
    for (const auto& l : state().memory) n += (l.text == text) ? 1 : 0;
    return n;
}

void Debug::clearMemory() {
    std::lock_guard lock(state().mutex);
    state().memory.clear();
}

void Debug::setMemoryLimit(size_t maxLines) {
    std::lock_guard lock(state().mutex);
    // A lower limit drops nothing yet; the next write trims the queue.
    state().memoryLimit = maxLines;
}

}  // namespace engine::core
