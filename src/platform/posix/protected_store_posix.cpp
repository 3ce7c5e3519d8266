#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/errors.h"
#include "platform/protected_store.h"

namespace orb::platform {

namespace {

std::string _reason(int err) { return std::strerror(err); }

// Overwrites a buffer that held secrets before it is freed.
void _wipe(std::string& text) {
    volatile char* p = text.data();
    for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
    text.clear();
}

bool _write_all(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

Secrets read_protected(const std::filesystem::path& store_file) {
    int fd = ::open(store_file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return {};
    std::string text;
    char buf[4096];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
        if (text.size() > (1u << 20)) break;  // a store is a few lines; anything bigger is not one
    }
    ::close(fd);
    auto secrets = protected_format::decode(text);
    _wipe(text);
    return secrets ? *secrets : Secrets{};
}

void write_protected(const std::filesystem::path& store_file, const Secrets& secrets) {
    if (secrets.empty()) {
        if (::unlink(store_file.c_str()) != 0 && errno != ENOENT)
            throw ServiceError("Nie udało się usunąć pliku kluczy " + store_file.string() + ": " +
                               _reason(errno));
        return;
    }
    // mkstemp creates the file new, with mode 0600, so the keys are never readable by others, not
    // even for the moment between creation and a chmod; the rename then replaces the store whole.
    std::string tmpl = store_file.string() + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        throw ServiceError("Nie udało się zapisać pliku kluczy " + store_file.string() + ": " +
                           _reason(errno));
    std::string text = protected_format::encode(secrets);
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && _write_all(fd, text) && ::fsync(fd) == 0;
    int err = errno;
    _wipe(text);
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(name.data(), store_file.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(name.data());
        throw ServiceError("Nie udało się zapisać pliku kluczy " + store_file.string() + ": " + _reason(err));
    }
}

}  // namespace orb::platform
