#pragma once
// The real-world records of the tests: tests/data/marc of the project, or the marc folder of the
// folder that ORB_TESTDATA_DIR named when the build was configured. A file that is missing fails
// the test that asked for it, naming the file; the test goes on with nothing read.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace orb::testing {

inline QString testdata_marc_dir() { return QStringLiteral(ORB_TESTDATA_DIR "/marc"); }

// The file of the records' folder named by its path there ("pymarc/diacritic.dat").
inline QString testdata_marc_path(const QString& rel) { return testdata_marc_dir() + u'/' + rel; }

// The National Library of Poland records that many tests start from.
inline const QString POLISH_RECORDS_FILE =
    QStringLiteral("marc4j-polish-extract/pride-and-prejudice-polish-records.mrc");

// The whole file; a failure naming it, and nothing, when it is missing, unreadable or empty.
inline QByteArray read_testdata_marc(const QString& rel) {
    const QString path = testdata_marc_path(rel);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "test record file missing or unreadable: " << path.toStdString();
        return {};
    }
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) ADD_FAILURE() << "test record file is empty: " << path.toStdString();
    return bytes;
}

// The ISO 2709 files of the records' folder by their paths there, sorted: the text, XML and JSON
// forms, SOURCES.md and the licences left out. A missing folder is a failure naming it.
inline QStringList testdata_iso2709_files() {
    static const QStringList OTHER_FORMATS = {".xml", ".json", ".mrk", ".mrk8", ".txt", ".md"};
    const QString dir = testdata_marc_dir();
    if (!QDir(dir).exists()) {
        ADD_FAILURE() << "test record folder missing: " << dir.toStdString();
        return {};
    }
    QStringList out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        if (name.startsWith(u"LICENSE")) continue;
        if (std::any_of(OTHER_FORMATS.begin(), OTHER_FORMATS.end(),
                        [&](const QString& s) { return name.endsWith(s); }))
            continue;
        out.append(QDir(dir).relativeFilePath(path));
    }
    out.sort();
    return out;
}

}  // namespace orb::testing
