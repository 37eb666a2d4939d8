#pragma once
// Whole-file reads and crash-safe writes (temp file in the same folder, flush, fsync,
// rename), so a store on disk is always either the old or the new content.

#include <optional>
#include <string>

namespace engine::services {

class AtomicFile {
public:
    // nullopt when the file does not exist; error is set when it exists but cannot be read.
    static std::optional<std::string> read(const std::string& path, std::string* error = nullptr,
                                           size_t maxBytes = 64u << 20);
    static bool write(const std::string& path, const std::string& content, std::string* error = nullptr);
    // Moves a damaged file aside as "<path>.corrupt" (or .corrupt-2, -3 ...); returns the new name.
    static std::string keepAsBackup(const std::string& path);
    static bool ensureDirectory(const std::string& dir, std::string* error = nullptr);
};

}  // namespace engine::services
