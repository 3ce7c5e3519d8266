#include <gtest/gtest.h>

#include "marc/iso2709.h"
#include "marc/marc_rules.h"
#include "platform/errors.h"

using namespace orb;

namespace {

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

}  // namespace

TEST(Iso2709, WriteThenReadGivesTheSameRecord) {
    const MarcRecord r = polish_record();
    const QByteArray bytes = iso2709::write(r);
    EXPECT_EQ(bytes.left(5), QByteArray::number(bytes.size()).rightJustified(5, '0'));
    EXPECT_EQ(bytes.back(), '\x1d');
    const MarcRecord back = iso2709::read_first(bytes);
    EXPECT_EQ(back, [&] {
        MarcRecord expected = r;
        QString leader = r.leader();
        leader.replace(0, 5, QString::fromLatin1(bytes.left(5)));
        leader.replace(12, 5, QString::fromLatin1(bytes.mid(12, 5)));
        expected.set_leader(leader);
        return expected;
    }());
    EXPECT_EQ(iso2709::write(back), bytes);
}

TEST(Iso2709, OnlyTheFirstRecordIsRead) {
    MarcRecord second;
    second.set_leader("00000nam a2200000 i 4500");
    second.append_field(MarcField::control("001", "drugi"));
    const QByteArray bytes = iso2709::write(polish_record()) + iso2709::write(second);
    EXPECT_EQ(parse_first_record(bytes).record.first_field("001")->data(), "b0000001234567");
}

TEST(Iso2709, InvalidUtf8BecomesReplacementCharacter) {
    MarcRecord r;
    r.set_leader("00000nam a2200000 i 4500");
    r.append_field(MarcField::data_field("245", '0', '0', {{'a', "AbcXdef"}}));
    QByteArray bytes = iso2709::write(r);
    bytes[bytes.indexOf("AbcXdef") + 3] = '\xff';
    const MarcRecord back = iso2709::read_first(bytes);
    EXPECT_EQ(back.first_field("245")->first_value('a'), QString::fromUtf8("Abc\xef\xbf\xbd"
                                                                           "def"));
}

TEST(Iso2709, UnreadableBytesFailWithTheReadersMessage) {
    const QByteArray good = iso2709::write(polish_record());
    const QList<QByteArray> bad = {QByteArray(), QByteArray("00000"), good.left(good.size() - 1),
                                   QByteArray(good).replace(0, 1, "x"), "\x1d" + good};
    for (const QByteArray& b : bad) {
        try {
            parse_first_record(b);
            ADD_FAILURE() << "parsed " << b.left(30).toStdString();
        } catch (const InputError& e) {
            EXPECT_EQ(e.message(), QString("Nie udało się sparsować rekordu MARC21 (%1 nic nie odczytał).")
                                       .arg(iso2709::READER_NAME));
        }
    }
}

TEST(Iso2709, WriterRefusesWhatWouldNotReadBack) {
    struct Case {
        const char* what;
        MarcField field;
    } cases[] = {
        {"field over 9999 bytes", MarcField::data_field("500", ' ', ' ', {{'a', QString(9998, 'x')}})},
        {"delimiter in a value", MarcField::data_field("500", ' ', ' ',
                                                       {{'a',
                                                         "a\x1f"
                                                         "b"}})},
        {"terminator in control data", MarcField::control("001", "a\x1e")},
        {"record terminator in a value", MarcField::data_field("500", ' ', ' ', {{'a', "a\x1d"}})},
        {"two-character tag", MarcField::data_field("50", ' ', ' ', {{'a', "x"}})},
    };
    for (const auto& c : cases) {
        MarcRecord r = polish_record();
        r.append_field(c.field);
        EXPECT_THROW(iso2709::write(r), InputError) << c.what;
    }
    MarcRecord big = polish_record();
    for (int i = 0; i < 12; ++i)
        big.append_field(MarcField::data_field("500", ' ', ' ', {{'a', QString(9000, 'y')}}));
    EXPECT_THROW(iso2709::write(big), InputError) << "record over 99999 bytes";
}
