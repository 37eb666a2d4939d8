#include "engine/services/SystemUrlOpener.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace engine::services {

SystemUrlOpener::SystemUrlOpener(std::string program, bool allowMarket)
    : program_(std::move(program)), allowMarket_(allowMarket) {}

SystemUrlOpener::~SystemUrlOpener() { reap(); }

void SystemUrlOpener::reap() {
    std::erase_if(children_, [](int pid) {
        int status = 0;
        return ::waitpid(pid, &status, WNOHANG) != 0;
    });
}

bool SystemUrlOpener::open(const std::string& url, std::string* error) {
    reap();
    if (!acceptable(url, allowMarket_, error)) return false;
    if (program_.empty()) {
        if (error) *error = "No program is set up to open addresses.";
        return false;
    }
    std::vector<char*> argv{const_cast<char*>(program_.c_str()), const_cast<char*>(url.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    int rc = program_.find('/') == std::string::npos
                 ? posix_spawnp(&pid, program_.c_str(), &actions, &attr, argv.data(), environ)
                 : posix_spawn(&pid, program_.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        if (error) *error = "The program " + program_ + " could not be started (" + std::strerror(rc) + ").";
        return false;
    }
    children_.push_back(pid);
    return true;
}

}  // namespace engine::services
