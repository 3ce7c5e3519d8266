#pragma once
// Shared by the fuzz targets: the input as the types the readers take, and a check that stops the
// run with a message (libFuzzer keeps the input that led to it).
#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace orb_fuzz {

inline QByteArray bytes_of(const std::uint8_t* data, std::size_t size) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The input read as the services read an answer: JSON, nothing when it is not JSON.
inline std::optional<nlohmann::ordered_json> json_of(const QByteArray& bytes) {
    nlohmann::ordered_json value = nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd(),
                                                                 nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

[[noreturn]] inline void fail(const char* what, const QString& detail = {}) {
    std::fprintf(stderr, "%s%s%s\n", what, detail.isEmpty() ? "" : ": ", detail.toUtf8().constData());
    std::abort();
}

inline void expect(bool condition, const char* what, const QString& detail = {}) {
    if (!condition) fail(what, detail);
}

// Text as the readers give it: trimmed at both ends.
inline void expect_trimmed(const QString& text, const char* what) {
    expect(text == text.trimmed(), what, text);
}

}  // namespace orb_fuzz
