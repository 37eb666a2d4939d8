/*
 * Opens an address by starting a separate program with the address as its single argument and a
 * reduced environment. No shell is involved, so characters in the address are not expanded. open()
 * does not wait for the program: it keeps the process id in children_, and later calls to reap()
 * collect those that have ended.
 */
#include "engine/services/SystemUrlOpener.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace engine::services {

namespace {

// What a desktop program needs to find the display, the session and the user's choices; the
// rest of the game's environment (service keys, tokens, proxies of its own) stays behind.
bool passedOn(std::string_view entry) {
    static constexpr std::string_view kNames[] = {
        "PATH", "HOME", "USER", "LOGNAME", "LANG", "LANGUAGE", "TZ", "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY",
        "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME",
        "XDG_DATA_DIRS", "XDG_CACHE_HOME", "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE", "XDG_SESSION_DESKTOP",
        "DESKTOP_SESSION", "BROWSER"};
    size_t eq = entry.find('=');
    if (eq == std::string_view::npos) return false;
    std::string_view name = entry.substr(0, eq);
    // Lets through the whole locale family, such as LC_ALL and LC_TIME, without listing each name.
    if (name.rfind("LC_", 0) == 0) return true;
    for (std::string_view n : kNames) {
        if (name == n) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> SystemUrlOpener::childEnvironment() {
    std::vector<std::string> env;
    // environ itself can be null, for example after clearenv().
    for (char** e = environ; e && *e; ++e) {
        if (passedOn(*e)) env.emplace_back(*e);
    }
    return env;
}

SystemUrlOpener::SystemUrlOpener(std::string program, bool allowMarket)
    : program_(std::move(program)), allowMarket_(allowMarket) {}

// Collects children that have already ended; it neither waits for nor stops the others.
SystemUrlOpener::~SystemUrlOpener() { reap(); }

void SystemUrlOpener::reap() {
    std::erase_if(children_, [](int pid) {
        int status = 0;
        // With WNOHANG, 0 means still running, so the id is kept. The id itself means the child
        // was just collected, and -1 means there is nothing to wait for; both drop the entry.
        // Without this, ended children would stay as zombies.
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
    // The child reads end of file instead of taking input from the game's terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A session of its own keeps terminal signals such as Ctrl+C in the game's terminal from
    // reaching the program.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    std::vector<std::string> env = childEnvironment();
    std::vector<char*> envp;
    // These pointers refer into the strings of env, which must stay alive and unchanged until the
    // spawn call.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    // A bare name such as "xdg-open" is searched for in PATH; one with a slash is used as a path.
    int rc = program_.find('/') == std::string::npos
                 ? posix_spawnp(&pid, program_.c_str(), &actions, &attr, argv.data(), envp.data())
                 : posix_spawn(&pid, program_.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The spawn functions return the error number directly, so rc is used and not errno.
    if (rc != 0) {
        if (error) *error = "The program " + program_ + " could not be started (" + std::strerror(rc) + ").";
        return false;
    }
    children_.push_back(pid);
    return true;
}

}  // namespace engine::services
