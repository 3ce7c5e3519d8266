#pragma once
// Starting other programs: the self-update's copy scripts, the elevated PowerShell, the silent
// installer and the browser, plus the installation folder's write probe.
//
// Every program is given an argument vector, never a command string for a shell to split; on
// Windows the vector is quoted into one command line by the rules the C runtime uses to split it
// again. Std-only, like the rest of the platform layer.
//
// POSIX stand-ins (the application updates itself only on Windows; these keep the same calls
// working here): a batch file runs under /bin/sh, the elevated start goes through pkexec with pwsh,
// and a web address opens with xdg-open.
#include <filesystem>
#include <string>
#include <vector>

namespace orb::platform {

// The robocopy switches of the update copy: subfolders including empty ones (/E), files also when
// they are the same or differ only in attributes (/IS /IT), 3 retries 2 seconds apart.
inline const std::vector<std::string>& robocopy_switches() {
    static const std::vector<std::string> SWITCHES = {"/E", "/IS", "/IT", "/R:3", "/W:2"};
    return SWITCHES;
}

// Starts the batch file through the command interpreter, detached, without a window and without
// inheriting any handle (Windows: cmd.exe from the system folder with /d /v:off /c, so no AutoRun
// command and no delayed expansion change what the script does). Throws orb::ServiceError.
void start_batch_detached(const std::filesystem::path& script);

// Starts PowerShell (Windows: powershell.exe from the system folder) through the shell with the
// verb "runas", which asks the user for administrator rights, shown normally. Returns the shell's
// result: above 32 when it started, otherwise the failure code (also when the user refused).
long start_powershell_elevated(const std::vector<std::string>& arguments);

// Starts a program detached, without a window and without inheriting any handle; it outlives this
// process. Throws orb::ServiceError when it cannot be started.
void start_detached(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// Opens an http or https address in the user's default browser. Anything else (a file path,
// another scheme, blanks or control characters) is refused without starting anything.
// Returns false when refused or when the browser could not be asked.
bool open_url(const std::string& url);

// True for an address open_url accepts: "http://" or "https://" (any case) followed by a host,
// no blanks, control characters or double quotation marks.
inline bool is_openable_url(const std::string& url);

// Write probe: creates `probe_name` anew in `dir` and deletes it again. False when the folder
// cannot be written. A probe file left behind by an earlier run is removed first; the probe never
// stays behind when it could be created.
bool is_dir_writable(const std::filesystem::path& dir, const std::string& probe_name);

// The running program's executable, or an empty path when the system does not say.
std::filesystem::path executable_path();

// Quotes one argument for a Windows command line, as CommandLineToArgvW and the C runtime split
// it: left bare when it holds only letters, digits and - _ / . = and is not empty; otherwise in
// double quotation marks, backslashes before a quotation mark doubled, quotation marks escaped.
inline std::string quote_windows_argument(const std::string& argument);

// The arguments quoted and joined by blanks.
inline std::string windows_command_line(const std::vector<std::string>& arguments);

// Calls on the system that start programs, as one interface so that a caller's tests can see what
// would have been started without starting it. The default forwards to the functions above.
class ProcessLauncher {
  public:
    virtual ~ProcessLauncher() = default;
    virtual void start_batch_detached(const std::filesystem::path& script) {
        platform::start_batch_detached(script);
    }
    virtual long start_powershell_elevated(const std::vector<std::string>& arguments) {
        return platform::start_powershell_elevated(arguments);
    }
    virtual void start_detached(const std::filesystem::path& program,
                                const std::vector<std::string>& arguments) {
        platform::start_detached(program, arguments);
    }
    virtual bool open_url(const std::string& url) { return platform::open_url(url); }
};

// The launcher that really starts programs.
ProcessLauncher& system_launcher();

// ---- shared by both systems' implementations ----

inline bool is_openable_url(const std::string& url) {
    auto starts_with_nocase = [&url](const char* prefix) {
        size_t i = 0;
        for (; prefix[i]; ++i) {
            if (i >= url.size()) return false;
            char c = url[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    size_t rest = 0;
    if (starts_with_nocase("https://"))
        rest = 8;
    else if (starts_with_nocase("http://"))
        rest = 7;
    else
        return false;
    if (rest >= url.size() || url[rest] == '/' || url[rest] == '?' || url[rest] == '#') return false;
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f || c == '"') return false;
    }
    return true;
}

inline std::string quote_windows_argument(const std::string& argument) {
    bool bare = !argument.empty();
    for (char c : argument) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '/' || c == '.' || c == '=';
        if (!plain) bare = false;
    }
    if (bare) return argument;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, '\\');  // before the closing quotation mark
    out.push_back('"');
    return out;
}

inline std::string windows_command_line(const std::vector<std::string>& arguments) {
    std::string out;
    for (const std::string& a : arguments) {
        if (!out.empty()) out.push_back(' ');
        out += quote_windows_argument(a);
    }
    return out;
}

}  // namespace orb::platform
