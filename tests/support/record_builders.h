#pragma once
// Records and fields for the rules' and the editor's tests, built in memory.
#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>

#include <utility>

#include "marc/iso2709.h"
#include "marc/marc_record.h"

namespace orb::testing {

// The leader of a new printed book.
inline const QString BOOK_LEADER = QStringLiteral("00000nam a2200000 i 4500");

// One subfield: its code and value.
inline SubfieldPair sub(char code, const QString& value) { return SubfieldPair{QLatin1Char(code), value}; }

// A data field with its subfields in order; indicators blank unless given.
inline MarcField df(const char* tag, QList<SubfieldPair> pairs = {}, QChar ind1 = QLatin1Char(' '),
                    QChar ind2 = QLatin1Char(' ')) {
    return MarcField::data_field(QString::fromLatin1(tag), ind1, ind2, std::move(pairs));
}

// A book record holding exactly these fields, in this order.
inline MarcRecord record_of(const QList<MarcField>& fields) {
    MarcRecord record;
    record.set_leader(BOOK_LEADER);
    for (const MarcField& field : fields) record.append_field(field);
    return record;
}

// The same record written as ISO 2709.
inline QByteArray record_bytes(const QList<MarcField>& fields) { return iso2709::write(record_of(fields)); }

}  // namespace orb::testing
