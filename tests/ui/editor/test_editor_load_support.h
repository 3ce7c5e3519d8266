#pragma once
// Records for the load and checks tests: the shared real-world files, read record by record with our
// ISO 2709 reader, and an editor context loaded from a record without a window.
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <memory>

#include "marc/marc_rules.h"
#include "platform/errors.h"
#include "support/record_builders.h"
#include "ui/editor/editor_parts.h"
#include "ui/editor/editor_test_support.h"

namespace orb::editor::testing {

using orb::testing::df;

inline const QString MARC_DIR = QStringLiteral(ORB_TESTDATA_DIR "/marc");
inline const QString POLISH_FILE =
    QStringLiteral("marc4j-polish-extract/pride-and-prejudice-polish-records.mrc");

// Every record of a file that our reader reads, stepping over unreadable stretches to the next
// record terminator.
inline QList<MarcRecord> records_of(const QString& rel) {
    QFile file(MARC_DIR + u'/' + rel);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    QList<MarcRecord> out;
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        const QByteArray rest = QByteArray::fromRawData(bytes.constData() + offset, bytes.size() - offset);
        try {
            out.append(parse_first_record(rest).record);
            const int length = rest.left(5).toInt();
            if (length <= 0) break;
            offset += length;
        } catch (const InputError&) {
            const qsizetype end = bytes.indexOf('\x1d', offset);
            if (end < 0) break;
            offset = end + 1;
        }
    }
    return out;
}

// The ISO 2709 files of the shared records (the text, XML and JSON forms left out).
inline QStringList iso2709_files() {
    static const QStringList OTHER_FORMATS = {".xml", ".json", ".mrk", ".mrk8", ".txt", ".md"};
    QStringList out;
    QDirIterator it(MARC_DIR, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        if (name.startsWith(u"LICENSE")) continue;
        if (std::any_of(OTHER_FORMATS.begin(), OTHER_FORMATS.end(),
                        [&](const QString& s) { return name.endsWith(s); }))
            continue;
        out.append(QDir(MARC_DIR).relativeFilePath(path));
    }
    out.sort();
    return out;
}

// The context a window would have after its constructor's initial values and load.
inline std::unique_ptr<EditorContext> loaded(const MarcRecord& record, const QString& prefill = {}) {
    auto ctx = std::make_unique<EditorContext>();
    ctx->rec = record;
    init_form(*ctx, prefill);
    _load_from_record(*ctx);
    register_load_handlers(*ctx);
    return ctx;
}

inline SubfieldPair sf(char code, const char* value) {
    return SubfieldPair{QLatin1Char(code), QString::fromUtf8(value)};
}

}  // namespace orb::editor::testing
