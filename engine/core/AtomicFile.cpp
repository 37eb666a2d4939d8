/*
 * Saves content by filling a private temp file, syncing it and renaming it over the target, and
 * loads files whole up to a size limit. The process id in a temp name lets a later sweep tell
 * leftovers of dead processes from files still being written. That sweep runs ahead of the first
 * write to a path, under a lock shared by all writers.
 */
#include "engine/core/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace engine::core {

namespace fs = std::filesystem;

namespace {

// Atomic, so two threads never get the same number for their temp names.
std::atomic<unsigned long> tempCounter{0};

// The process named in a temp file's name (after ".tmp-"), or 0 when the name holds none.
long tempOwner(const std::string& fileName, const std::string& prefix) {
    if (fileName.size() <= prefix.size() || fileName.compare(0, prefix.size(), prefix) != 0) return 0;
    const char* begin = fileName.data() + prefix.size();
    const char* end = fileName.data() + fileName.size();
    long pid = 0;
    auto [p, ec] = std::from_chars(begin, end, pid);
    // The number must run to the end of the name or to a dash: "123-4" gives 123, while "12x"
    // gives 0 and that file is left alone.
    if (ec != std::errc() || pid <= 0 || (p != end && *p != '-')) return 0;
    return pid;
}

// Signal 0 delivers nothing and only checks the target. Other errors do not count as gone: EPERM
// means the process exists but belongs to someone else.
bool processGone(long pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

}  // namespace

std::optional<std::string> AtomicFile::read(const std::string& path, std::string* error, size_t maxBytes) {
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    // Tested before ec, which a missing file sets too; in the other order absence would be
    // reported as an error.
    if (st.type() == fs::file_type::not_found) return std::nullopt;
    if (ec) {
        if (error) *error = "cannot check it (" + ec.message() + ")";
        // Failures return an empty text, just as an empty file does, so a caller must look at
        // error to tell them apart.
        return std::string();
    }
    if (st.type() == fs::file_type::directory) {
        if (error) *error = "it is a folder, not a file";
        return std::string();
    }
    auto size = fs::file_size(path, ec);
    if (ec) {
        if (error) *error = "cannot read its size (" + ec.message() + ")";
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
    if (dir.empty()) return true;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!ec) return true;
    std::error_code isDirError;
    // Creation can fail because something else made the folder meanwhile; all that matters is that
    // it exists now.
    if (fs::is_directory(dir, isDirError)) return true;
    if (error) *error = "cannot create folder " + dir + " (" + ec.message() + ")";
    return false;
}

int AtomicFile::removeStaleTemps(const std::string& path) {
    fs::path target(path);
    fs::path folder = target.parent_path();
    // A bare file name has no parent part, so the current folder is searched.
    if (folder.empty()) folder = ".";
    const std::string prefix = target.filename().string() + ".tmp-";
    int removed = 0;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        long pid = tempOwner(name, prefix);
        // Files of this process are skipped because another thread may be writing one right now.
        if (pid == 0 || pid == static_cast<long>(::getpid()) || !processGone(pid)) continue;
        std::error_code rmError;
        if (fs::remove(it->path(), rmError)) ++removed;
    }
    return removed;
}

bool AtomicFile::write(const std::string& path, const std::string& content, std::string* error) {
    fs::path target(path);
    if (!ensureDirectory(target.parent_path().string(), error)) return false;
    {
        static std::mutex mutex;
        static std::set<std::string> swept;
        std::lock_guard lock(mutex);
        // insert reports true only the first time, so each path is swept once; "a" and "./a" count
        // as two paths.
        if (swept.insert(path).second) removeStaleTemps(path);
    }
    std::string tmp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++tempCounter);
    // O_EXCL fails on an existing name rather than writing into that file. The rename carries the
    // 0600 mode over to the target.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = std::string("cannot create ") + tmp + " (" + std::strerror(errno) + ")";
        return false;
    }
    size_t off = 0;
    bool ok = true;
    while (off < content.size()) {
        // A write may take only part of the data, so the loop goes on from off; an interrupted
        // call is repeated.
        ssize_t n = ::write(fd, content.data() + off, content.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        off += static_cast<size_t>(n);
    }
    int savedErrno = errno;
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete content.
    ok = ok && ::fsync(fd) == 0;
    if (!ok) savedErrno = errno;
    ::close(fd);
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        // Here ok means the rename failed; its errno is saved before remove can overwrite it.
        if (ok) savedErrno = errno;
        std::remove(tmp.c_str());
        if (error) *error = std::string("cannot write ") + path + " (" + std::strerror(savedErrno) + ")";
        return false;
    }
    return true;
}

std::string AtomicFile::keepAsBackup(const std::string& path, std::string* error) {
    std::error_code ec;
    std::string backup = path + ".corrupt";
    // symlink_status does not follow links, so even a dangling link counts as a taken name. The
    // names tried are ".corrupt", then "-2" up to "-999".
    for (int i = 2; fs::symlink_status(backup, ec).type() != fs::file_type::not_found; ++i) {
        if (i >= 1000) {
            if (error) *error = "there are too many backups already";
            return std::string();
        }
        backup = path + ".corrupt-" + std::to_string(i);
    }
    fs::rename(path, backup, ec);
    if (ec) {
        if (error) *error = ec.message();
        return std::string();
    }
    return backup;
}

}  // namespace engine::core
