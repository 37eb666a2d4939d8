/*
 * Reads whole files, and replaces them by writing a temporary file and renaming it over the
 * target, so readers of the path see the old or the new content. Failures come back as return
 * values, with a message if the caller passed an error string.
 */
#include "engine/services/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace engine::services {

namespace fs = std::filesystem;

std::optional<std::string> AtomicFile::read(const std::string& path, std::string* error, size_t maxBytes) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return std::nullopt;
    auto size = fs::file_size(path, ec);
    if (ec) {
        if (error) *error = "cannot read its size (" + ec.message() + ")";
        // An empty string rather than nullopt tells a failed read from a missing file. An empty
        // file gives the same result, so only the error text separates those two.
        return std::string();
    }
    if (size > maxBytes) {
        if (error) *error = "it is " + std::to_string(size) + " bytes, beyond the limit of " + std::to_string(maxBytes);
        return std::string();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = std::string("cannot open it (") + std::strerror(errno) + ")";
        return std::string();
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool AtomicFile::ensureDirectory(const std::string& dir, std::string* error) {
    // A bare name such as "save.json" has no parent folder, so there is nothing to create.
    if (dir.empty()) return true;
    std::error_code ec;
    fs::create_directories(dir, ec);
    // An error does not matter if the folder is there after all, for instance made by another
    // process meanwhile.
    if (ec && !fs::is_directory(dir)) {
        if (error) *error = "cannot create folder " + dir + " (" + ec.message() + ")";
        return false;
    }
    return true;
}

bool AtomicFile::write(const std::string& path, const std::string& content, std::string* error) {
    fs::path target(path);
    if (!ensureDirectory(target.parent_path().string(), error)) return false;
    // Sits beside the target because rename() cannot cross file systems; the process id keeps two
    // processes off each other's file.
    std::string tmp = path + ".tmp-" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = std::string("cannot create ") + tmp + " (" + std::strerror(errno) + ")";
        return false;
    }
    size_t off = 0;
    bool ok = true;
    while (off < content.size()) {
        // May take only part of the data: if 10 of 25 bytes go out, the next round asks for the
        // other 15.
        ssize_t n = ::write(fd, content.data() + off, content.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        off += static_cast<size_t>(n);
    }
    int savedErrno = errno;
    // Flushed before the rename, or a power cut could leave the new name on data that never
    // reached the disk.
    ok = ok && ::fsync(fd) == 0;
    // Saved now because close() and remove() can overwrite errno before the message is built.
    if (!ok) savedErrno = errno;
    ::close(fd);
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        if (ok) savedErrno = errno;
        std::remove(tmp.c_str());
        if (error) *error = std::string("cannot write ") + path + " (" + std::strerror(savedErrno) + ")";
        return false;
    }
    return true;
}

std::string AtomicFile::keepAsBackup(const std::string& path) {
    std::error_code ec;
    std::string backup = path + ".corrupt";
    for (int i = 2; fs::exists(backup, ec) && i < 1000; ++i) backup = path + ".corrupt-" + std::to_string(i);
    fs::rename(path, backup, ec);
    return ec ? std::string() : backup;
}

}  // namespace engine::services
