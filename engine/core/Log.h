#pragma once
// The debug log: one line per call, written to every sink (stderr, a file when asked,
// and an in-memory sink that tests read to check exact lines). The file and the memory sink
// take every line; stderr takes lines from its own level up (Info by default; the game's
// executable shows warnings and errors only, unless --verbose).

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine::core {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Debug {
public:
    static void log(std::string_view text);
    static void logWarning(std::string_view text);
    static void logError(std::string_view text);
    static void write(LogLevel level, std::string_view text);

    // Sinks. stderr is on by default; the file sink appends; the memory sink keeps every line.
    static void setStderr(bool on);
    // Lowest level that reaches stderr.
    static void setStderrLevel(LogLevel lowest);
    static LogLevel stderrLevel();
    static bool openFile(const std::string& path);  // false (and a line on stderr) if it cannot be opened
    static void closeFile();

    // In-memory sink: tests read it to check exact lines.
    static std::vector<LogLine> lines();
    static std::vector<std::string> texts();
    static bool contains(std::string_view text);      // some line equals text exactly
    static int count(std::string_view text);          // number of lines equal to text
    static void clearMemory();
    static void setMemoryLimit(size_t maxLines);      // oldest lines drop beyond this (default 100000)
};

}  // namespace engine::core
