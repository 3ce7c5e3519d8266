/*
 * Tests the ISO 2709 reader and writer: round trips, splitting a byte stream into records with
 * filler bytes between and after them, one fixed failure message for damaged structure, tolerant
 * reading of odd bytes inside a sound record, and the writer refusing what could not be read back,
 * up to the 9999-byte field and 99999-byte record limits. raw_record builds bytes independent of
 * the writer, and set_at patches fixed offsets in a written record. Read failures are InputError
 * carrying READ_FAILURE; write refusals are InputError whose message ends in a fixed phrase.
 */
#include <gtest/gtest.h>

#include <functional>

#include "marc/iso2709.h"
#include "marc/marc_rules.h"
#include "platform/errors.h"
#include "support/testdata.h"

using namespace orb;

namespace {

// One control field, a 245 with Polish letters, a 500 with no subfields, and a 650 with an empty
// first $a and a repeated code. The offsets used in UnreadableBytesFailWithTheReadersMessage rest
// on this exact content.
MarcRecord polish_record() {
    MarcRecord r;
    r.set_leader("00000nam a2200000 i 4500");
    r.append_field(MarcField::control("001", "b0000001234567"));
    r.append_field(
        MarcField::data_field("245", '1', '0', {{'a', "Zażółć gęślą jaźń :"}, {'b', "opowieść /"}}));
    r.append_field(MarcField::data_field("500", ' ', ' '));
    r.append_field(MarcField::data_field("650", ' ', '7', {{'a', ""}, {'a', "Koty"}, {'2', "DBN"}}));
    return r;
}

// ISO 2709 bytes put together by hand, independent of our writer: each field is given without its
// terminator.
QByteArray raw_record(const QByteArray& leader, const QList<std::pair<QByteArray, QByteArray>>& fields) {
    // Each directory entry is the tag, a 4-digit length that counts the field terminator, and a
    // 5-digit start relative to the data. Example: {"001", "A"} first gives "001" + "0002" +
    // "00000".
    QByteArray directory, data;
    for (const auto& [tag, bytes] : fields) {
        directory += tag + QByteArray::number(bytes.size() + 1).rightJustified(4, '0') +
                     QByteArray::number(data.size()).rightJustified(5, '0');
        data += bytes + '\x1e';
    }
    // The base address counts the 24-byte leader, the directory and its terminator. Two fields
    // give 24 + 24 + 1 = 49.
    const int base = 24 + directory.size() + 1;
    QByteArray out = leader;
    // The record length is the base plus the data plus the record terminator, written over
    // positions 0–4.
    out.replace(0, 5, QByteArray::number(base + data.size() + 1).rightJustified(5, '0'));
    // The base address goes into positions 12–16 of the leader.
    out.replace(12, 5, QByteArray::number(base).rightJustified(5, '0'));
    return out + directory + '\x1e' + data + '\x1d';
}

// The zeros in the length and base positions are overwritten by raw_record or by the writer.
const QByteArray LEADER = "00000nam a2200000 i 4500";

// Overwrites text.size() bytes in place, so the record's length is unchanged.
void set_at(QByteArray& b, qsizetype pos, const QByteArray& text) { b.replace(pos, text.size(), text); }

// Every read failure in these tests must carry exactly this message, including the reader's name.
const QString READ_FAILURE = QStringLiteral("Nie udało się sparsować rekordu MARC21 (%1 nic nie odczytał).")
                                 .arg(QString::fromUtf8(iso2709::READER_NAME));

}  // namespace

TEST(Iso2709, WriteThenReadGivesTheSameRecord) {
    const MarcRecord r = polish_record();
    const QByteArray bytes = iso2709::write(r);
    // The 5-digit prefix must equal the real byte count, zero-padded.
    EXPECT_EQ(bytes.left(5), QByteArray::number(bytes.size()).rightJustified(5, '0'));
    EXPECT_EQ(bytes.back(), '\x1d');
    // What is read back must equal the original except for the length and base address, which come
    // from the written bytes.
    const MarcRecord back = iso2709::read_first(bytes);
    EXPECT_EQ(back, [&] {
        MarcRecord expected = r;
        QString leader = r.leader();
        leader.replace(0, 5, QString::fromLatin1(bytes.left(5)));
        leader.replace(12, 5, QString::fromLatin1(bytes.mid(12, 5)));
        expected.set_leader(leader);
        return expected;
    }());
    // Writing the record read back gives the identical bytes, so the round trip is stable.
    EXPECT_EQ(iso2709::write(back), bytes);
}

TEST(Iso2709, OnlyTheFirstRecordIsRead) {
    MarcRecord second;
    second.set_leader("00000nam a2200000 i 4500");
    second.append_field(MarcField::control("001", "drugi"));
    const QByteArray bytes = iso2709::write(polish_record()) + iso2709::write(second);
    // Only the first of two concatenated records is parsed.
    EXPECT_EQ(parse_first_record(bytes).record.first_field("001")->data(), "b0000001234567");
}

// The records of a file, read in turn by each leader's length: bytes below 0x21 between two records
// are neither's and after the last are nothing; what follows them that cannot be read stays as it
// is.
TEST(Iso2709, TheRecordsOfAFileAreReadInTurn) {
    const QByteArray a = raw_record(LEADER, {{"001", "A"},
                                             {"245",
                                              "10\x1f"
                                              "aPierwszy"}});
    const QByteArray b = raw_record(LEADER, {{"001", "B"},
                                             {"245",
                                              "10\x1f"
                                              "aDrugi"}});
    // b without its record terminator, used both as trailing bytes and as unreadable input.
    QByteArray cut = b;
    cut.chop(1);  // a record without its terminator
    const QByteArray nul(3, '\0');
    struct Case {
        const char* name;
        QByteArray bytes;
        QList<QByteArray> records;
        QByteArray rest;
    };
    // Filler bytes below 0x21 are skipped between records and dropped after the last. Any other
    // bytes, or a cut record, end the reading and come back in rest with the filler before them,
    // as in " " + cut.
    const QList<Case> cases = {
        {"one record", a, {a}, ""},
        {"two records", a + b, {a, b}, ""},
        {"blanks and line breaks after the last", a + b + " \r\n\n", {a, b}, ""},
        {"a DOS end-of-file byte after the last", a + "\x1a", {a}, ""},
        {"NUL padding after the last", a + nul, {a}, ""},
        {"a tab after the last", a + "\t", {a}, ""},
        {"the separators 0x1D-0x1F and every control character after the last",
         a + QByteArray("\x1d\x1e\x1f\x01\x02\x0b\x0c\x1b\x1c\x1f"),
         {a},
         ""},
        {"a line break between two records is neither's", a + "\r\n" + b, {a, b}, ""},
        {"NUL padding and 0x1A between records", a + nul + "\x1a" + b + "\x1a", {a, b}, ""},
        {"bytes after the records stay", a + b + "koniec", {a, b}, "koniec"},
        {"a cut record after the first stays as it is", a + cut, {a}, cut},
        {"a blank before a cut record keeps both", a + " " + cut, {a}, " " + cut},
        {"0x1A before bytes that are no record keeps both", a + "\x1a" + "koniec", {a}, "\x1akoniec"},
        {"DEL is no filler", a + "\x7f", {a}, "\x7f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const iso2709::RecordsRead read = iso2709::read_records(c.bytes);
        QList<QByteArray> got;
        for (const iso2709::RecordRead& r : read.records) {
            got.append(r.bytes);
            // Each record's bytes, read alone, give the same record as in the list.
            EXPECT_EQ(r.record, iso2709::read_first(r.bytes));
            // Where it stands in the bytes read.
            EXPECT_EQ(c.bytes.mid(r.at, r.bytes.size()), r.bytes);
        }
        EXPECT_EQ(got, c.records);
        EXPECT_EQ(read.rest, c.rest);
    }
    // With no record at the very start, nothing is read and the call throws. This holds even for
    // leading filler such as "  \n" or 0x1A before a good record.
    for (const QByteArray& unreadable :
         {QByteArray(), QByteArray("  \n"), QByteArray("koniec") + a, cut + a, QByteArray("\x1a") + a}) {
        try {
            (void)iso2709::read_records(unreadable);
            ADD_FAILURE() << "read: " << unreadable.toStdString();
        } catch (const InputError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), READ_FAILURE);
        }
    }
}

// Real files with a DOS end-of-file byte after a record: the reader goes on past it to the next
// record, and after the last it is nothing.
TEST(Iso2709, RealFilesWithEndOfFileBytesGiveEveryRecord) {
    struct Case {
        const char* file;
        qsizetype records;
    };
    // Test-data files; the counts cover records both with and without a 0x1A after them.
    const Case cases[] = {
        {"marc-perl/marc-record_t_sample1eof.usmarc", 1},  // one record and 0x1A
        {"marc-perl/marc-record_t_cameleof.usmarc", 10},   // 0x1A after some of ten records
        {"marc-perl/marc-record_t_camel.usmarc", 10},      // the same without them
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray bytes = orb::testing::read_testdata_marc(QString::fromLatin1(c.file));
        const iso2709::RecordsRead read = iso2709::read_records(bytes);
        EXPECT_EQ(read.records.size(), c.records);
        EXPECT_TRUE(read.rest.isEmpty());
    }
}

TEST(Iso2709, InvalidUtf8BecomesReplacementCharacter) {
    MarcRecord r;
    r.set_leader("00000nam a2200000 i 4500");
    r.append_field(MarcField::data_field("245", '0', '0', {{'a', "AbcXdef"}}));
    QByteArray bytes = iso2709::write(r);
    // The 'X' at offset 3 of the value becomes 0xFF, a byte that is never valid in UTF-8.
    bytes[bytes.indexOf("AbcXdef") + 3] = '\xff';
    const MarcRecord back = iso2709::read_first(bytes);
    // Only the bad byte is replaced: one U+FFFD, with the text on both sides kept.
    EXPECT_EQ(back.first_field("245")->first_value('a'), QString::fromUtf8("Abc\xef\xbf\xbd"
                                                                           "def"));
}

TEST(Iso2709, UnreadableBytesFailWithTheReadersMessage) {
    // polish_record(): directory entries at 24, 36, 48, 60 (001, 245, 500, 650), its end at 72,
    // data from 73, the 001 terminator at 87.
    const QByteArray good = iso2709::write(polish_record());
    // Four entries give a base address of 24 + 4 × 12 + 1 = 73.
    ASSERT_EQ(good.mid(12, 5), "00073");
    // The 245 entry starts at 36, so its 4-digit length sits at 39–42.
    const int len_245 = good.mid(39, 4).toInt();
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> spoil;
    } cases[] = {
        {"no bytes at all", [](QByteArray& b) { b.clear(); }},
        {"only a record length", [](QByteArray& b) { b = "00000"; }},
        {"record length not digits", [](QByteArray& b) { set_at(b, 0, "x"); }},
        {"record length below a leader and terminators", [](QByteArray& b) { set_at(b, 0, "00025"); }},
        {"record cut short", [](QByteArray& b) { b.chop(1); }},
        {"record terminator before the leader", [](QByteArray& b) { b.prepend('\x1d'); }},
        {"no record terminator at the end", [](QByteArray& b) { b.back() = ' '; }},
        {"base address not digits", [](QByteArray& b) { set_at(b, 12, "f0073"); }},
        {"base address past the record", [&](QByteArray& b) { set_at(b, 12, good.left(5)); }},
        {"no terminator closing the directory", [](QByteArray& b) { b[72] = ' '; }},
        {"directory not made of 12-byte entries",
         [&](QByteArray& b) {
             // A blank before the directory terminator makes the directory 49 bytes, not a
             // multiple of 12. The record length and base are raised by one so that this is the
             // only damage.
             b.insert(72, ' ');
             set_at(b, 0, QByteArray::number(good.size() + 1).rightJustified(5, '0'));
             set_at(b, 12, "00074");
         }},
        {"control byte in a tag", [](QByteArray& b) { b[37] = '\x01'; }},
        {"field length not digits", [](QByteArray& b) { set_at(b, 27, "00x5"); }},
        {"field start not digits", [](QByteArray& b) { set_at(b, 31, "0000x"); }},
        {"field of no bytes, not even its terminator", [](QByteArray& b) { set_at(b, 51, "0000"); }},
        {"field reaching past the data", [](QByteArray& b) { set_at(b, 63, "9999"); }},
        {"field without its terminator", [](QByteArray& b) { b[87] = 'x'; }},
        {"field running over the next one's terminator",
         [&](QByteArray& b) { set_at(b, 39, QByteArray::number(len_245 + 3).rightJustified(4, '0')); }},
        {"record terminator inside a field", [](QByteArray& b) { b[b.indexOf("opowie")] = '\x1d'; }},
    };
    // The unspoiled record parses, so each failure below comes from its own spoiling alone.
    ASSERT_NO_THROW(parse_first_record(good));
    for (const auto& c : cases) {
        QByteArray b = good;
        c.spoil(b);
        try {
            parse_first_record(b);
            ADD_FAILURE() << c.what << ": parsed";
        } catch (const InputError& e) {
            EXPECT_EQ(e.message(), READ_FAILURE) << c.what;
        }
    }
}

// Odd bytes inside a sound record are no failure: they are read the one way that the writer can
// give back, and parse-write-parse is then stable.
TEST(Iso2709, OddBytesInASoundRecordAreReadAndWrittenBack) {
    // The code given to a subfield whose code byte cannot be kept as one character.
    const QChar fffd(0xFFFD);
    struct Case {
        const char* what;
        QByteArray tag;
        QByteArray bytes;
        MarcField expected;
    } cases[] = {
        {"indicators outside printable ASCII read as blanks", "082",
         "\x01\xb2\x1f"
         "a82",
         MarcField::data_field("082", ' ', ' ', {{'a', "82"}})},
        {"a single indicator", "245",
         "1\x1f"
         "aT",
         MarcField::data_field("245", '1', ' ', {{'a', "T"}})},
        {"no indicators", "245",
         "\x1f"
         "aT",
         MarcField::data_field("245", ' ', ' ', {{'a', "T"}})},
        {"bytes between indicators and first delimiter dropped", "752",
         "  \\\x1f"
         "aR",
         MarcField::data_field("752", ' ', ' ', {{'a', "R"}})},
        {"bare delimiters hold no pair, empty values stay", "500",
         "  \x1f\x1f"
         "a\x1f"
         "bX\x1f",
         MarcField::data_field("500", ' ', ' ', {{'a', ""}, {'b', "X"}})},
        {"data field of its terminator only", "500", "", MarcField::data_field("500", ' ', ' ')},
        {"text after the indicators without a delimiter has no place", "500", "10abc",
         MarcField::data_field("500", '1', '0')},
        {"control character as a code", "010",
         "  \x1f\x14"
         "abc",
         MarcField::data_field("010", ' ', ' ', {{fffd, "abc"}})},
        {"invalid byte as a code", "776", "  \x1f\xb9x",
         MarcField::data_field("776", ' ', ' ', {{fffd, "x"}})},
        {"code outside ASCII kept", "650", "  \x1f\xc4\x85x",
         MarcField::data_field("650", ' ', ' ', {{QChar(0x105), "x"}})},
        {"code beyond the Basic Multilingual Plane", "650", "  \x1f\xf0\x9f\x98\x80x",
         MarcField::data_field("650", ' ', ' ', {{fffd, "x"}})},
        {"0xFF inside a Polish value", "245",
         "00\x1f"
         "aZa\xc5\xbc\xff\xc3\xb3\xc5\x82\xc4\x87",
         MarcField::data_field("245", '0', '0', {{'a', QString("Zaż") + fffd + "ółć"}})},
        {"truncated sequence in control data", "005", "2024\xc3",
         MarcField::control("005", QString("2024") + fffd)},
        {"delimiter in control data", "001",
         "ab\x1f"
         "cd",
         MarcField::control("001", QString("ab") + fffd + "cd")},
        {"alphabetic tag makes a data field", "FMT",
         "  \x1f"
         "aBK",
         MarcField::data_field("FMT", ' ', ' ', {{'a', "BK"}})},
        {"tag with a blank", "0 2",
         "\x1f"
         "a978",
         MarcField::data_field("0 2", ' ', ' ', {{'a', "978"}})},
    };
    for (const auto& c : cases) {
        // Every case comes after a control field 001, so the field under test is at index 1.
        const QByteArray bytes = raw_record(LEADER, {{"001", "x"}, {c.tag, c.bytes}});
        MarcRecord r;
        ASSERT_NO_THROW(r = parse_first_record(bytes).record) << c.what;
        ASSERT_EQ(r.field_count(), 2) << c.what;
        EXPECT_EQ(r.fields().at(1), c.expected) << c.what;
        // Writing what was read and parsing again must give the same fields, so a second round
        // changes nothing.
        const QByteArray written = iso2709::write(r);
        EXPECT_EQ(parse_first_record(written).record.fields(), r.fields()) << c.what;
    }

    // Byte 9 of the leader is set outside ASCII and byte 22 to a control character; both read as
    // blanks. Base 37 is 24 + 12 + 1, and bytes after the record terminator are not part of the
    // record.
    QByteArray odd_leader = raw_record(LEADER, {{"001", "x"}});
    odd_leader[9] = '\xe9';
    odd_leader[22] = '\x02';
    const MarcRecord r = parse_first_record(odd_leader + "trailing garbage").record;
    EXPECT_EQ(r.leader().mid(5), "nam  2200037 i 45 0");
    // The leader as read is written back and gives the same record.
    EXPECT_EQ(parse_first_record(iso2709::write(r)).record, r);
}

// Each bad field is added to an otherwise writable record, so the refusal comes from that field
// alone.
TEST(Iso2709, WriterRefusesWhatWouldNotReadBack) {
    struct Case {
        const char* what;
        MarcField field;
    } cases[] = {
        {"field over 9999 bytes", MarcField::data_field("500", ' ', ' ', {{'a', QString(9995, 'x')}})},
        {"delimiter in a value", MarcField::data_field("500", ' ', ' ',
                                                       {{'a',
                                                         "a\x1f"
                                                         "b"}})},
        {"terminator in control data", MarcField::control("001", "a\x1e")},
        {"record terminator in a value", MarcField::data_field("500", ' ', ' ', {{'a', "a\x1d"}})},
        {"two-character tag", MarcField::data_field("50", ' ', ' ', {{'a', "x"}})},
        {"tag outside ASCII", MarcField::data_field("5ą0", ' ', ' ', {{'a', "x"}})},
        {"control character in a tag", MarcField::data_field("5\x01"
                                                             "0",
                                                             ' ', ' ', {{'a', "x"}})},
        {"indicator outside ASCII", MarcField::data_field("245", QChar(0x105), ' ', {{'a', "x"}})},
        {"control character as indicator", MarcField::data_field("245", '1', QChar(0x1f), {{'a', "x"}})},
        {"pair without a code", MarcField::data_field("245", '1', '0', {{QChar(), "x"}})},
        {"delimiter as a code", MarcField::data_field("245", '1', '0', {{QChar(0x1f), "x"}})},
        {"half a surrogate pair as a code", MarcField::data_field("245", '1', '0', {{QChar(0xD83D), "x"}})},
        {"control field with a data tag", MarcField::control("245", "x")},
        {"data field with a control tag", MarcField::data_field("008", ' ', ' ', {{'a', "x"}})},
    };
    for (const auto& c : cases) {
        MarcRecord r = polish_record();
        r.append_field(c.field);
        try {
            iso2709::write(r);
            ADD_FAILURE() << c.what << ": written";
        } catch (const InputError& e) {
            EXPECT_TRUE(e.message().endsWith("rekordu nie zapisano.")) << c.what << ": " << e.what();
        }
    }
    // Leaders of 23 and 25 characters, and one of 24 whose last character is outside ASCII, are
    // all refused.
    for (const QString& leader : {QString(23, ' '), QString(25, ' '), QString(23, ' ') + QChar(0xE9)}) {
        MarcRecord r = polish_record();
        r.set_leader(leader);
        EXPECT_THROW(iso2709::write(r), InputError) << leader.toStdString();
    }
}

TEST(Iso2709, WriterGoesRightUpToTheFormatsLimits) {
    // 2 indicators, delimiter, code, value, terminator: 9999 bytes with a value of 9994 (ASCII) or of
    // 4997 two-byte letters.
    for (const QString& value : {QString(9994, 'x'), QString(4997, QChar(0x105))}) {
        MarcRecord r = polish_record();
        r.append_field(MarcField::data_field("500", ' ', ' ', {{'a', value}}));
        const QByteArray bytes = iso2709::write(r);
        EXPECT_EQ(parse_first_record(bytes).record.fields().last().first_value('a'), value);
        MarcRecord longer = r;
        longer.remove_fields("500");
        // One more byte makes the field 10000 bytes, over the 4-digit length.
        longer.append_field(MarcField::data_field("500", ' ', ' ', {{'a', value + 'y'}}));
        EXPECT_THROW(iso2709::write(longer), InputError);
    }

    // A record of exactly 99999 bytes is written; one byte more is refused.
    MarcRecord big;
    big.set_leader(QString::fromLatin1(LEADER));
    // Ten fields of 2 + 1 + 1 + 9900 + 1 = 9905 bytes each, plus a 12-byte directory entry per
    // field.
    for (int i = 0; i < 10; ++i)
        big.append_field(MarcField::data_field("500", ' ', ' ', {{'a', QString(9900, 'y')}}));
    const qsizetype so_far = iso2709::write(big).size();
    // The last field adds a 12-byte directory entry and 5 bytes besides its value (2 indicators,
    // delimiter, code, terminator), so this value length brings the record to exactly
    // MAX_RECORD_BYTES.
    const qsizetype last_value = iso2709::MAX_RECORD_BYTES - so_far - 12 - 5;
    big.append_field(MarcField::data_field("500", ' ', ' ', {{'a', QString(last_value, 'z')}}));
    const QByteArray full = iso2709::write(big);
    EXPECT_EQ(full.size(), iso2709::MAX_RECORD_BYTES);
    EXPECT_EQ(full.left(5), "99999");
    EXPECT_EQ(parse_first_record(full).record.fields(), big.fields());
    MarcRecord over = big;
    // Even an empty data field adds a directory entry and 3 bytes, pushing the record past 99999.
    over.append_field(MarcField::data_field("500", ' ', ' '));
    EXPECT_THROW(iso2709::write(over), InputError);
}

TEST(Iso2709, EmptyDataFieldsAndRecordsWriteAndReadBack) {
    MarcRecord r;
    r.set_leader(QString::fromLatin1(LEADER));
    // A record with no fields is 26 bytes: the leader, the directory terminator and the record
    // terminator.
    EXPECT_EQ(iso2709::write(r).size(), 26);
    EXPECT_EQ(parse_first_record(iso2709::write(r)).record.field_count(), 0);
    r.append_field(MarcField::data_field("500", '1', ' '));
    r.append_field(MarcField::data_field("246", ' ', ' ', {{'a', ""}, {'b', ""}}));
    r.append_field(MarcField::control("003", ""));
    const QByteArray bytes = iso2709::write(r);
    // The 500 gives "1 " and a terminator, the 246 gives blanks with an empty $a and $b, and the
    // empty 003 is a bare terminator, followed by the record terminator.
    EXPECT_TRUE(
        bytes.contains("1 \x1e  \x1f"
                       "a\x1f"
                       "b\x1e\x1e\x1d"));
    EXPECT_EQ(parse_first_record(bytes).record.fields(), r.fields());
}
