#include "platform/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/errors.h"
#include "platform/system.h"

namespace orb::platform {

namespace {

// The program's file: a name with a slash as given, else the first executable of that name on PATH.
std::string _resolve_program(const std::string& program) {
    if (program.find('/') != std::string::npos) return program;
    const std::string path_list = env_var("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
    size_t start = 0;
    while (start <= path_list.size()) {
        size_t end = path_list.find(':', start);
        if (end == std::string::npos) end = path_list.size();
        std::string dir = path_list.substr(start, end - start);
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/" + program;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// Starts the program in a session of its own, its parent being init rather than this process (a
// double fork), with standard streams on /dev/null and no other descriptor of ours. Returns 0, or
// the errno of the failure (also a failed exec, reported back through a close-on-exec pipe).
int _spawn_detached(const std::string& program, const std::vector<std::string>& arguments) {
    const std::string file = _resolve_program(program);
    if (file.empty()) return ENOENT;
    // Everything the children need is prepared here: after fork only async-signal-safe calls.
    std::vector<std::string> argv_text;
    argv_text.push_back(program);
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    long max_fd = ::sysconf(_SC_OPEN_MAX);
    if (max_fd < 0 || max_fd > 65536) max_fd = 65536;

    const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd < 0) return errno;
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        const int err = errno;
        ::close(null_fd);
        return err;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        const int err = errno;
        ::close(null_fd);
        ::close(report[0]);
        ::close(report[1]);
        return err;
    }
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
        ::dup2(null_fd, 0);
        ::dup2(null_fd, 1);
        ::dup2(null_fd, 2);
        for (int fd = 3; fd < max_fd; ++fd) {
            if (fd != report[1]) ::close(fd);
        }
        ::execv(file.c_str(), argv.data());
        const int err = errno;
        ssize_t ignored = ::write(report[1], &err, sizeof err);
        (void)ignored;
        ::_exit(127);
    }
    ::close(null_fd);
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t n;
    while ((n = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof err)) return err;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return ECHILD;
    return 0;
}

void _start_or_throw(const std::string& program, const std::vector<std::string>& arguments) {
    const int err = _spawn_detached(program, arguments);
    if (err != 0)
        throw ServiceError("Nie udało się uruchomić programu " + program + ": " + std::strerror(err));
}

}  // namespace

void start_batch_detached(const std::filesystem::path& script) {
    _start_or_throw("/bin/sh", {script.string()});
}

long start_powershell_elevated(const std::vector<std::string>& arguments) {
    std::vector<std::string> args = {"pwsh"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    const int err = _spawn_detached("pkexec", args);
    if (err == 0) return 42;
    return err <= 32 ? err : 32;
}

void start_detached(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    _start_or_throw(program.string(), arguments);
}

bool open_url(const std::string& url) {
    if (!is_openable_url(url)) return false;
    return _spawn_detached("xdg-open", {url}) == 0;
}

bool is_dir_writable(const std::filesystem::path& dir, const std::string& probe_name) {
    const std::filesystem::path probe = dir / probe_name;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.c_str());
            return true;
        }
        // A probe left behind by an earlier run: removing it needs the same right as creating it.
        if (errno != EEXIST || ::unlink(probe.c_str()) != 0) return false;
    }
    return false;
}

std::filesystem::path executable_path() {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p;
}

ProcessLauncher& system_launcher() {
    static ProcessLauncher launcher;
    return launcher;
}

}  // namespace orb::platform
