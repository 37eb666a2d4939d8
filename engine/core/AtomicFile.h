#pragma once
// Whole-file reads and crash-safe writes (temp file in the same folder, flush, fsync,
// rename), so a store on disk is always either the old or the new content.
//
// Every write goes through its own temp file, "<path>.tmp-<pid>-<n>", so two writers (threads
// or processes sharing a folder) never write into one another's file: the last rename wins and
// the file always holds one writer's whole content. The first write to a path in a process
// removes the temp files beside it that processes no longer running left behind.

#include <optional>
#include <string>

namespace engine::core {

class AtomicFile {
public:
    // nullopt when the file does not exist; error is set when it exists but cannot be read
    // (a folder, unreadable, beyond maxBytes).
    static std::optional<std::string> read(const std::string& path, std::string* error = nullptr,
                                           size_t maxBytes = 64u << 20);
    static bool write(const std::string& path, const std::string& content, std::string* error = nullptr);
    // Moves a damaged file aside as "<path>.corrupt" (or .corrupt-2, -3 ...); returns the new
    // name, or an empty text (with the reason in `error`) when it could not be moved.
    static std::string keepAsBackup(const std::string& path, std::string* error = nullptr);
    static bool ensureDirectory(const std::string& dir, std::string* error = nullptr);
    // Removes "<path>.tmp-<pid>..." files whose process is gone; returns how many.
    static int removeStaleTemps(const std::string& path);
};

}  // namespace engine::core
