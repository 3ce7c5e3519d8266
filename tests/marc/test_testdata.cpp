// Every ISO 2709 file of the real-world test records goes through our reader and writer: records
// from many libraries and tools, several broken on purpose.
#include <gtest/gtest.h>

#include <QMap>

#include "marc/iso2709.h"
#include "marc/marc_rules.h"
#include "platform/errors.h"
#include "support/testdata.h"

using namespace orb;
using orb::testing::read_testdata_marc;
using orb::testing::testdata_iso2709_files;

namespace {

// Files whose first record cannot be read, each with what is wrong with it. Every other ISO 2709
// file there must give its first record.
const QMap<QString, const char*> UNREADABLE_FIRST = {
    {"marc-perl/marc-charset_t_farsi.marc", "a bare MARC-8 string, no record at all"},
    {"marc-perl/marc-record_t_baddir.usmarc", "no field terminator where the base address points"},
    {"marc-perl/marc-record_t_filler.usmarc", "a NUL byte before the first leader"},
    {"marc21-rs/invalid.mrc", "leader length one byte short of the record"},
    {"marc4j/bad_too_long_plus_2.mrc", "record of 123375 bytes, leader says 23375"},
    {"marc4j/datos-20161010-slice.mrc", "six-digit offsets in the directory"},
    {"marc4j/samples_error.mrc", "leader length one byte short of the record"},
    {"pymarc/bad_subfield_code.dat", "leader length one byte short of the record"},
    {"ruby-marc/cp866_multirecord.marc", "first record declares 1167 bytes but has 1166"},
    {"ruby-marc/cp866_unimarc.marc", "declares 1167 bytes, the file holds 1166"},
    {"ruby-marc/marc_with_bad_utf8.utf8.marc", "leader length two bytes short of the record"},
};

// The leader without the two numbers the writer computes.
QString leader_as_held(const MarcRecord& r) { return r.leader().mid(5, 7) + r.leader().mid(17); }

// Parse, write, parse again and write again. The second parse must equal the first, and the bytes of
// the two writes must be the same. Returns the first written bytes.
QByteArray check_round_trip(const MarcRecord& parsed, const std::string& where) {
    QByteArray written;
    try {
        written = iso2709::write(parsed);
    } catch (const InputError& e) {
        ADD_FAILURE() << where << ": a record we read cannot be written: " << e.what();
        return {};
    }
    const MarcRecord again = parse_first_record(written).record;
    EXPECT_EQ(leader_as_held(again), leader_as_held(parsed)) << where;
    EXPECT_EQ(again.fields(), parsed.fields()) << where;
    EXPECT_EQ(iso2709::write(again), written) << where;
    return written;
}

bool parses(const QByteArray& bytes) {
    try {
        parse_first_record(bytes);
        return true;
    } catch (const InputError&) {
        return false;
    }
}

}  // namespace

TEST(Testdata, FirstRecordOfEveryFileParsesOrFailsAsExpected) {
    const QStringList files = testdata_iso2709_files();
    ASSERT_GT(files.size(), 80) << "test records missing under "
                                << orb::testing::testdata_marc_dir().toStdString();
    for (const QString& unreadable : UNREADABLE_FIRST.keys()) {
        EXPECT_TRUE(files.contains(unreadable)) << unreadable.toStdString() << " is missing";
    }
    const QString failure = QStringLiteral("Nie udało się sparsować rekordu MARC21 (%1 nic nie odczytał).")
                                .arg(QString::fromUtf8(iso2709::READER_NAME));
    for (const QString& rel : files) {
        const std::string where = rel.toStdString();
        const QByteArray bytes = read_testdata_marc(rel);
        ASSERT_FALSE(bytes.isEmpty()) << where;
        if (UNREADABLE_FIRST.contains(rel)) {
            try {
                parse_first_record(bytes);
                ADD_FAILURE() << where << " parsed although " << UNREADABLE_FIRST.value(rel);
            } catch (const InputError& e) {
                EXPECT_EQ(e.message(), failure) << where;
            }
            continue;
        }
        MarcRecord parsed;
        try {
            parsed = parse_first_record(bytes).record;
        } catch (const InputError& e) {
            ADD_FAILURE() << where << ": " << e.what();
            continue;
        }
        EXPECT_GT(parsed.field_count(), 0) << where;
        check_round_trip(parsed, where);
    }
}

// Every record of every file, found by walking the files record by record as the leaders say: each
// readable one survives the round trip. An unreadable one is stepped over up to the next record
// terminator.
TEST(Testdata, EveryReadableRecordSurvivesTheRoundTrip) {
    int readable = 0;
    int unreadable = 0;
    for (const QString& rel : testdata_iso2709_files()) {
        const QByteArray bytes = read_testdata_marc(rel);
        qsizetype offset = 0;
        int index = 0;
        while (offset < bytes.size()) {
            const QByteArray rest =
                QByteArray::fromRawData(bytes.constData() + offset, bytes.size() - offset);
            const std::string where = QString("%1 record %2").arg(rel).arg(index++).toStdString();
            MarcRecord parsed;
            try {
                parsed = parse_first_record(rest).record;
            } catch (const InputError&) {
                ++unreadable;
                const qsizetype end = bytes.indexOf(iso2709::RECORD_TERMINATOR, offset);
                if (end < 0) break;
                offset = end + 1;
                continue;
            }
            ++readable;
            check_round_trip(parsed, where);
            offset += rest.left(5).toInt();
        }
    }
    EXPECT_GT(readable, 700);
    EXPECT_GT(unreadable, 0) << "the files broken on purpose have unreadable stretches";
}

TEST(Testdata, PolishNationalLibraryRecordsReadExactly) {
    const QByteArray bytes = read_testdata_marc(orb::testing::POLISH_RECORDS_FILE);
    ASSERT_FALSE(bytes.isEmpty());
    const MarcRecord r = parse_first_record(bytes).record;
    EXPECT_EQ(r.leader(), "00888nam a2200241 i 4500");
    EXPECT_EQ(get_first_subfield_a(r, "245"), "Duma i uprzedzenie /");
    ASSERT_NE(r.first_field("260"), nullptr);
    EXPECT_EQ(r.first_field("260")->values('b'), QStringList{"Świat Książki - Bertelsmann Media,"});
    ASSERT_NE(r.first_field("040"), nullptr);
    EXPECT_EQ(iter_subfields(*r.first_field("040")),
              QList<SubfieldPair>({{'a', "WA N"}, {'c', "WA N"}, {'e', "PNN"}}));
    EXPECT_EQ(r.fields_of("999").size(), 2);
    EXPECT_EQ(r.fields().last().first_value('a'), "IBmb");
    // A clean record comes out of our writer byte for byte as it came in.
    EXPECT_EQ(iso2709::write(r), bytes.left(888));
}

// A file whose first record is sound and later ones are not still gives its first record, and the
// broken ones after it are not even looked at.
TEST(Testdata, BrokenRecordsAfterASoundFirstOneDoNotMatter) {
    for (const char* rel : {"pymarc/bad_records.mrc", "marc21-rs/DUMP.mrc", "marc4j/008008027.mrc",
                            "marc4j/bad_oversize_field_bad_directory.mrc", "marc4j/bad_hathi_records.mrc",
                            "marc-perl/marc-record_t_badldr.usmarc", "marc4j/sample1.mrc"}) {
        const QByteArray bytes = read_testdata_marc(rel);
        ASSERT_FALSE(bytes.isEmpty()) << rel;
        EXPECT_TRUE(parses(bytes)) << rel;
        const int first_length = bytes.left(5).toInt();
        QByteArray garbled = bytes.left(first_length) + QByteArray(bytes.size() - first_length, '\x1e');
        EXPECT_TRUE(parses(garbled)) << rel;
    }
}
