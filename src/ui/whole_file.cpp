/*
 * Reads and writes whole files for the UI, turning every failure into a ServiceError whose Polish
 * message names the path with native separators and gives Qt's reason.
 */
#include "ui/whole_file.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "platform/errors.h"

namespace orb {

void write_whole_file(const QString& path, const QByteArray& bytes) {
    const QString shown = QDir::toNativeSeparators(path);
    QSaveFile file(path);
    // Never fall back to writing into the target itself: that is what leaves half a file.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        throw ServiceError(QStringLiteral("Nie można utworzyć pliku %1: %2").arg(shown, file.errorString()));
    }
    // A short write counts as a failure. The reason is read before cancelWriting, which drops the
    // temporary file, so commit is never reached and the target is left untouched.
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw ServiceError(QStringLiteral("Nie można zapisać pliku %1: %2").arg(shown, reason));
    }
    if (!file.commit()) {
        throw ServiceError(QStringLiteral("Nie można zapisać pliku %1: %2").arg(shown, file.errorString()));
    }
}

QByteArray read_whole_file(const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw ServiceError(QStringLiteral("Nie można otworzyć pliku %1: %2").arg(shown, file.errorString()));
    }
    QByteArray bytes = file.readAll();
    // An empty result does not by itself mean a failure; checking error() tells a failed read
    // apart from an empty file.
    if (file.error() != QFileDevice::NoError) {
        throw ServiceError(QStringLiteral("Nie można odczytać pliku %1: %2").arg(shown, file.errorString()));
    }
    return bytes;
}

}  // namespace orb
