/*
 * Keeps the application's secrets in one file encrypted with machine-bound DPAPI and a fixed
 * application entropy. write_protected encodes the secrets with protected_format, encrypts them,
 * writes them to a ".tmp" file beside the store, flushes it and moves it over the store; saving an
 * empty set deletes the store instead. read_protected reverses the steps and turns every failure
 * into an empty Secrets. Both zero the plaintext buffers before releasing them, and both must pass
 * the same entropy or decryption fails.
 */
#include "platform/protected_store.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: wincrypt.h relies on its types.
#include <wincrypt.h>

#include <vector>

#include "platform/errors.h"

namespace orb::platform {

namespace {

// Ties the blob to this application: another program using machine-bound DPAPI without it cannot
// simply unprotect the file.
const char ENTROPY[] = "OrbiscaFostra/config-keys";

// The blob covers the constant's characters without its terminating NUL and points into the
// constant itself, so nothing is allocated or freed.
DATA_BLOB _entropy() {
    DATA_BLOB blob;
    blob.cbData = static_cast<DWORD>(sizeof ENTROPY - 1);
    blob.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(ENTROPY));
    return blob;
}

std::string _reason(DWORD code) { return "kod błędu systemu " + std::to_string(code); }

std::string _display(const std::filesystem::path& path) {
    const std::u8string u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

// Zeroes the plaintext first, so the characters do not stay in the string's buffer after clear().
void _wipe(std::string& text) {
    SecureZeroMemory(text.data(), text.size());
    text.clear();
}

bool _read_file(const std::filesystem::path& file, std::vector<BYTE>& out) {
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    // Caps the store at 1 MiB (1 << 20 = 1048576 bytes); a larger file reads as a failure.
    bool ok = GetFileSizeEx(h, &size) && size.QuadPart >= 0 && size.QuadPart <= (1 << 20);
    if (ok) {
        out.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        // An empty file skips ReadFile and still succeeds, and read_protected then treats it as
        // having no store.
        ok = out.empty() ||
             (ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &got, nullptr) && got == out.size());
    }
    CloseHandle(h);
    return ok;
}

}  // namespace

Secrets read_protected(const std::filesystem::path& store_file) {
    std::vector<BYTE> data;
    // A missing, unreadable, oversized or empty file gives empty Secrets, as does a failed
    // decryption or decode below.
    if (!_read_file(store_file, data) || data.empty()) return {};
    DATA_BLOB in;
    in.cbData = static_cast<DWORD>(data.size());
    in.pbData = data.data();
    DATA_BLOB entropy = _entropy();
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return {};
    std::string text(reinterpret_cast<const char*>(out.pbData), out.cbData);
    // The decrypted copy is zeroed before LocalFree returns its memory to the system.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    auto secrets = protected_format::decode(text);
    _wipe(text);
    return secrets ? *secrets : Secrets{};
}

void write_protected(const std::filesystem::path& store_file, const Secrets& secrets) {
    // An empty set removes the store; a store or folder that is already gone counts as done.
    if (secrets.empty()) {
        if (!DeleteFileW(store_file.c_str())) {
            DWORD err = GetLastError();
            if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND)
                throw ServiceError("Nie udało się usunąć pliku kluczy " + _display(store_file) + ": " +
                                   _reason(err));
        }
        return;
    }
    std::string text = protected_format::encode(secrets);
    DATA_BLOB in;
    in.cbData = static_cast<DWORD>(text.size());
    in.pbData = reinterpret_cast<BYTE*>(text.data());
    DATA_BLOB entropy = _entropy();
    DATA_BLOB out{};
    BOOL sealed = CryptProtectData(&in, L"OrbiscaFostra", &entropy, nullptr, nullptr,
                                   CRYPTPROTECT_LOCAL_MACHINE | CRYPTPROTECT_UI_FORBIDDEN, &out);
    // The error code is taken here, before the wipe and the throw, so it still belongs to
    // CryptProtectData.
    DWORD seal_err = GetLastError();
    _wipe(text);
    if (!sealed)
        throw ServiceError("Nie udało się zaszyfrować kluczy dla " + _display(store_file) + ": " +
                           _reason(seal_err));

    // Written beside the store and moved over it in one step, so a failed write leaves the old store.
    std::filesystem::path tmp = store_file;
    // For example, "keys.dat" is written first as "keys.dat.tmp".
    tmp += L".tmp";
    DWORD err = ERROR_SUCCESS;
    HANDLE h =
        CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = h != INVALID_HANDLE_VALUE;
    if (!ok) err = GetLastError();
    if (ok) {
        DWORD written = 0;
        ok = WriteFile(h, out.pbData, out.cbData, &written, nullptr) && written == out.cbData &&
             FlushFileBuffers(h);
        // The code is read before CloseHandle, which could replace it.
        if (!ok) err = GetLastError();
        CloseHandle(h);
    }
    LocalFree(out.pbData);
    if (ok &&
        !MoveFileExW(tmp.c_str(), store_file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        err = GetLastError();
    }
    if (!ok) {
        // On any failure the temporary file is removed and the previous store stays as it was.
        DeleteFileW(tmp.c_str());
        throw ServiceError("Nie udało się zapisać pliku kluczy " + _display(store_file) + ": " +
                           _reason(err));
    }
}

}  // namespace orb::platform
