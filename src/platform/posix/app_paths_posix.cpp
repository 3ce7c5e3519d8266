/*
 * Resolves the application's data folders from environment variables with POSIX fallbacks, and
 * writes and replaces files through raw descriptors, so each error carries errno's text. The
 * folder functions treat an unset and an empty variable alike through _non_empty_env.
 * write_file_synced is meant to run before replace_file, so the rename moves a file that is
 * already on disk.
 */
#include "platform/app_paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/errors.h"
#include "platform/system.h"

namespace orb::platform {

namespace {

// Turns an unset variable into the empty string, so callers test one condition: a variable set to
// empty falls back exactly like an unset one.
std::string _non_empty_env(const char* name) {
    auto value = env_var(name);
    return value ? *value : std::string();
}

std::filesystem::path _home_dir() {
    std::string home = _non_empty_env("HOME");
    if (!home.empty()) return path_from_utf8(home);
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it sets no limit; the buffer then gets 16384 bytes.
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    // The password database is consulted only without HOME; a failed lookup or a missing entry
    // ends at the root folder.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

}  // namespace

std::filesystem::path machine_data_dir() {
    std::string value = _non_empty_env("PROGRAMDATA");
    if (!value.empty()) return path_from_utf8(value);
    return "/var/lib";
}

std::filesystem::path user_data_dir() {
    std::string value = _non_empty_env("APPDATA");
    if (!value.empty()) return path_from_utf8(value);
    std::string xdg = _non_empty_env("XDG_CONFIG_HOME");
    if (!xdg.empty()) return path_from_utf8(xdg);
    return _home_dir() / ".config";
}

void write_file_synced(const std::filesystem::path& file, const std::string& bytes, bool owner_only) {
    // The mode counts only when the file is created, and the process umask still narrows it; an
    // existing file keeps its permissions.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, owner_only ? 0600 : 0666);
    if (fd < 0) throw ServiceError("nie można utworzyć pliku " + file.string() + ": " + std::strerror(errno));
    size_t done = 0;
    int err = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write is retried; a short write only advances done.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // fsync runs only after every byte was written. close always runs, but its error is kept only
    // when none came before, so the first reason is the one reported.
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (err) throw ServiceError("nie można zapisać pliku " + file.string() + ": " + std::strerror(err));
}

void replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    // POSIX rename replaces an existing target in one step, within one file system.
    if (std::rename(from.c_str(), to.c_str()) != 0)
        throw ServiceError("nie można zastąpić pliku " + to.string() + ": " + std::strerror(errno));
}

}  // namespace orb::platform
