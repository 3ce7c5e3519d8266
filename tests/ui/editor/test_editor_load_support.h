#pragma once
// Records for the load and checks tests: the real-world test records, read record by record with
// our ISO 2709 reader, and an editor context loaded from a record without a window.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <memory>

#include "marc/marc_rules.h"
#include "platform/errors.h"
#include "support/record_builders.h"
#include "support/testdata.h"
#include "ui/editor/editor_parts.h"
#include "ui/editor/editor_test_support.h"

namespace orb::editor::testing {

using orb::testing::df;

inline const QString& POLISH_FILE = orb::testing::POLISH_RECORDS_FILE;

// Every record of a file that our reader reads, stepping over unreadable stretches to the next
// record terminator. A missing file fails the test, naming it, and gives no records.
inline QList<MarcRecord> records_of(const QString& rel) {
    const QByteArray bytes = orb::testing::read_testdata_marc(rel);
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

// The ISO 2709 files of the test records (the text, XML and JSON forms left out).
inline QStringList iso2709_files() { return orb::testing::testdata_iso2709_files(); }

// The index-th of the ten Polish National Library records (0 to 9). A record that is not there
// fails the test, naming the file, and gives an empty record: guard what follows with ASSERT.
inline MarcRecord polish(int index) {
    static const QList<MarcRecord> records = records_of(POLISH_FILE);
    if (index < 0 || index >= records.size()) {
        ADD_FAILURE() << "no record " << index << " among the " << records.size() << " records of "
                      << orb::testing::testdata_marc_path(POLISH_FILE).toStdString();
        return {};
    }
    return records.at(index);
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

}  // namespace orb::editor::testing
