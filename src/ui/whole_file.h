#pragma once
// Files the main window writes for the user (.mrc records, cover copies, downloaded covers) are
// written whole or not at all: a failed or interrupted write keeps the previous file.
#include <QByteArray>
#include <QString>

namespace orb {

// Writes the bytes through a temporary file beside the target, which replaces the target only
// once every byte is on disk. Throws ServiceError with the reason when anything fails; the
// target is then as it was before.
void write_whole_file(const QString& path, const QByteArray& bytes);

// The whole content of the file. Throws ServiceError with the reason when it cannot be read.
QByteArray read_whole_file(const QString& path);

}  // namespace orb
