// Readers of the National Library's MARC-in-JSON records: values, VIAF numbers, bibliographic
// items, and every malformed shape an answer can take.
#include <gtest/gtest.h>

#include "fakes/fake_bn_service.h"
#include "marc/iso2709.h"
#include "services/api/marc_json.h"

using namespace orb::marc_json;

namespace {

json j(const char* text) { return json::parse(text); }

// Case texts are UTF-8 literals, so converting them with fromUtf8 lets Polish letters such as ł
// and Ż compare equal to the QString values the readers return.
QString s(const char* utf8) { return QString::fromUtf8(utf8); }

// _get_subfield walks the fields array in order; the first entry whose tag holds an object with
// the wanted code settles the answer, even when that value is empty or null. Entries, tag values
// and subfields of the wrong JSON kind are skipped. A number turns into its decimal text. An
// object or boolean value gives empty text. A fields value that is not an array gives empty text.
TEST(MarcJsonSubfield, ReadsTheFirstOccurrenceAsTextTrimmed) {
    // shows is printed when a case fails; fields is the JSON text handed to the reader, usually a
    // record's fields array but sometimes another kind on purpose.
    struct Case {
        const char* shows;
        const char* fields;
        const char* tag;
        const char* code;
        const char* expected;
    };
    // Example traced from the table: in the null case, the first 100 $a is null, so the result is
    // "" and the later "Orzeszkowa, Eliza" is never read.
    const Case cases[] = {
        {"name of a real heading, blanks trimmed",
         R"J([{"001":"a0000001234567"},{"100":{"ind1":"1","ind2":" ","subfields":[{"a":"  Prus, Bolesław "},{"d":"(1847-1912)"}]}}])J",
         "100", "a", "Prus, Bolesław"},
        {"a later code of the same entry",
         R"J([{"100":{"subfields":[{"a":"Prus, Bolesław"},{"d":"(1847-1912)"}]}}])J", "100", "d",
         "(1847-1912)"},
        {"an empty first $a ends the search; the second 100 is not reached",
         R"([{"100":{"subfields":[{"a":""}]}},{"100":{"subfields":[{"a":"Żeromski, Stefan"}]}}])", "100", "a",
         ""},
        {"a first 100 without $a passes on to the next 100",
         R"([{"100":{"subfields":[{"d":"1864-1925"}]}},{"100":{"subfields":[{"a":"Żeromski, Stefan"}]}}])",
         "100", "a", "Żeromski, Stefan"},
        {"a number is its decimal text", R"([{"100":{"subfields":[{"a":12}]}}])", "100", "a", "12"},
        {"a negative fraction is its decimal text", R"([{"100":{"subfields":[{"a":-1.5}]}}])", "100", "a",
         "-1.5"},
        {"null is empty text, and ends the search",
         R"([{"100":{"subfields":[{"a":null},{"a":"Orzeszkowa, Eliza"}]}}])", "100", "a", ""},
        {"a string under the tag is passed over and a later 100 read",
         R"([{"100":"Prus, Bolesław"},{"100":{"subfields":[{"a":"Reymont, Władysław"}]}}])", "100", "a",
         "Reymont, Władysław"},
        {"an array under the tag is passed over",
         R"([{"100":[{"a":"x"}]},{"100":{"subfields":[{"a":"Reymont, Władysław"}]}}])", "100", "a",
         "Reymont, Władysław"},
        {"field entries that are not objects are passed over",
         R"([null, 7, "100", [{"100":{}}], {"100":{"subfields":[{"a":"Konopnicka, Maria"}]}}])", "100", "a",
         "Konopnicka, Maria"},
        {"subfield entries that are not objects are passed over",
         R"([{"100":{"subfields":[null, "a", 3, [{"a":"x"}], {"a":"Konopnicka, Maria"}]}}])", "100", "a",
         "Konopnicka, Maria"},
        {"subfields that is not an array is empty",
         R"([{"100":{"subfields":{"a":"x"}}},{"100":{"subfields":[{"a":"Kochanowski, Jan"}]}}])", "100", "a",
         "Kochanowski, Jan"},
        {"missing and null subfields are empty",
         R"([{"100":{}},{"100":{"subfields":null}},{"100":{"subfields":[{"a":"Kochanowski, Jan"}]}}])", "100",
         "a", "Kochanowski, Jan"},
        {"a value that is an object is empty text", R"([{"100":{"subfields":[{"a":{"x":1}}]}}])", "100", "a",
         ""},
        {"a value that is a boolean is empty text", R"([{"100":{"subfields":[{"a":true}]}}])", "100", "a",
         ""},
        {"no entry holds the tag", R"([{"110":{"subfields":[{"a":"Biblioteka Narodowa"}]}}])", "100", "a",
         ""},
        {"fields that is an object", R"({"100":{"subfields":[{"a":"x"}]}})", "100", "a", ""},
        {"fields that is a number", "42", "100", "a", ""},
        {"fields that is null", "null", "100", "a", ""},
        {"fields that is a string", R"("100")", "100", "a", ""},
        {"an entry of two members holds both tags", R"([{"001":"x","150":{"subfields":[{"a":"Zamki"}]}}])",
         "150", "a", "Zamki"},
        {"markup and references stay as they are",
         R"([{"150":{"subfields":[{"a":" <b>Zamki</b> &amp; pałace "}]}}])", "150", "a",
         "<b>Zamki</b> &amp; pałace"},
    };
    // One loop checks every row, and the streamed shows text names which row failed.
    for (const Case& c : cases) {
        EXPECT_EQ(_get_subfield(j(c.fields), s(c.tag), s(c.code)), s(c.expected)) << c.shows;
    }
}

// _get_all_subfields gathers every value of the code across every entry of the tag, in record
// order and then subfield order. It trims each value and drops those left empty. So null and "  "
// vanish, while the number 2020 stays as "2020".
TEST(MarcJsonSubfield, AllValuesInRecordAndSubfieldOrderWithoutEmptyOnes) {
    struct Case {
        const char* shows;
        const char* fields;
        QStringList expected;
    };
    const Case cases[] = {
        {"A, an empty value and B with blanks give A and B",
         R"([{"670":{"subfields":[{"a":"A"},{"a":""},{"a":"  B  "}]}}])",
         {"A", "B"}},
        {"across entries, other codes and malformed entries skipped",
         R"([{"670":{"subfields":[{"b":"x"},{"a":"Encyklopedia PWN"}]}}, {"670":"flat"}, 3,
             {"670":{"subfields":[null,{"a":null},{"a":2020},{"a":"  "},{"a":"Wikipedia"}]}}])",
         {"Encyklopedia PWN", "2020", "Wikipedia"}},
        {"nothing under the tag", R"([{"680":{"subfields":[{"a":"x"}]}}])", {}},
        {"fields not an array", R"({"670":{"subfields":[{"a":"x"}]}})", {}},
    };
    for (const Case& c : cases) {
        // Every row reads 670 $a, so only the fields text varies between cases.
        EXPECT_EQ(_get_all_subfields(j(c.fields), QStringLiteral("670"), QStringLiteral("a")), c.expected)
            << c.shows;
    }
}

// _get_khw_id takes the first entry holding 001 and trims it; a numeric 001 becomes its digits. An
// empty first 001 still decides, hiding a later non-empty one.
TEST(MarcJsonKhwId, TheFirst001TrimmedOrEmpty) {
    struct Case {
        const char* shows;
        const char* fields;
        const char* expected;
    };
    const Case cases[] = {
        {"blanks around the number", R"([{"001":"  123  "},{"150":{"subfields":[{"a":"Zamki"}]}}])", "123"},
        {"no 001", R"([{"150":{"subfields":[{"a":"Zamki"}]}}])", ""},
        {"a number", R"([{"001":1046917}])", "1046917"},
        {"the first 001 counts, even when empty", R"([{"001":""},{"001":"a0000001046917"}])", ""},
        {"entries that are not objects are passed over",
         R"([null,"001",[{"001":"x"}],{"001":"a0000001046917"}])", "a0000001046917"},
        {"an object under 001 is empty text", R"([{"001":{"x":"y"}}])", ""},
        {"fields that is not an array", R"({"001":"a1"})", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(_get_khw_id(j(c.fields)), s(c.expected)) << c.shows;
}

TEST(MarcJsonViaf, TheLastDigitsOfTheFirstQualifying024) {
    struct Case {
        const char* shows;
        const char* fields;
        const char* expected;
    };
    const Case cases[] = {
        {"URI ending in a slash, $2 in capitals with blanks",
         R"([{"024":{"ind1":"7","subfields":[{"a":"https://viaf.org/viaf/123/"},{"2":"  VIAF "}]}}])", "123"},
        {"$2 before $a", R"([{"024":{"subfields":[{"2":"viaf"},{"a":"http://viaf.org/viaf/139165843"}]}}])",
         "139165843"},
        {"no $2", R"([{"024":{"subfields":[{"a":"https://viaf.org/viaf/123/"}]}}])", ""},
        {"$2 names another source",
         R"([{"024":{"subfields":[{"a":"https://viaf.org/viaf/123"},{"2":"isni"}]}}])", ""},
        {"two VIAF URIs in one entry: the second",
         R"([{"024":{"subfields":[{"a":"https://viaf.org/viaf/111"},{"a":"https://viaf.org/viaf/222"},{"2":"viaf"}]}}])",
         "222"},
        {"a later $a that is no VIAF URI does not replace the URI",
         R"([{"024":{"subfields":[{"a":"https://viaf.org/viaf/111"},{"a":"0000 0001 2138 9283"},{"2":"viaf"}]}}])",
         "111"},
        {"host compared without regard to case",
         R"([{"024":{"subfields":[{"a":"HTTPS://VIAF.ORG/VIAF/987654"},{"2":"viaf"}]}}])", "987654"},
        {"the host must be followed by /viaf/",
         R"([{"024":{"subfields":[{"a":"https://viaf.org/processed/123"},{"2":"viaf"}]}}])", ""},
        {"the first qualifying entry decides even without a digit",
         R"([{"024":{"subfields":[{"a":"https://viaf.org/viaf/brak"},{"2":"viaf"}]}},
             {"024":{"subfields":[{"a":"https://viaf.org/viaf/456"},{"2":"viaf"}]}}])",
         ""},
        {"an entry without VIAF source is passed over for a later one",
         R"([{"024":{"subfields":[{"a":"https://viaf.org/viaf/111"}]}},
             {"024":{"subfields":[{"a":"https://viaf.org/viaf/456"},{"2":"viaf"}]}}])",
         "456"},
        {"the last run of digits, with a query after it",
         R"([{"024":{"subfields":[{"a":" https://viaf.org/viaf/12345?lang=pl2x "},{"2":"viaf"}]}}])", "2"},
        {"values that are not strings take part in neither test",
         R"([{"024":{"subfields":[{"a":123},{"2":"viaf"}]}}, {"024":{"subfields":[{"a":"https://viaf.org/viaf/9"},{"2":null}]}}])",
         ""},
        {"malformed entries skipped",
         R"([null,{"024":"https://viaf.org/viaf/1"},{"024":{"subfields":"x"}},
             {"024":{"subfields":[7,{"a":"https://viaf.org/viaf/77"},{"2":"viaf"}]}}])",
         "77"},
        {"fields not an array", R"({"024":{"subfields":[{"a":"https://viaf.org/viaf/1"},{"2":"viaf"}]}})",
         ""},
    };
    for (const Case& c : cases) EXPECT_EQ(_extract_viaf(j(c.fields)), s(c.expected)) << c.shows;
}

// item_fields yields the marc.fields array only when the item is an object, marc is an object and
// fields is an array. Any other shape gives a value of size zero, so callers can iterate without
// checking the shape first.
TEST(MarcJsonItems, FieldsOfAnItemOfAnyShape) {
    struct Case {
        const char* shows;
        const char* item;
        std::size_t field_count;
    };
    const Case cases[] = {
        {"a good item", R"({"marc":{"fields":[{"001":"x"},{"245":{}}]}})", 2},
        {"an item that is an array", R"([{"marc":{"fields":[{"001":"x"}]}}])", 0},
        {"an item that is a number", "5", 0},
        {"an item that is null", "null", 0},
        {"no marc", R"({"id":"b1"})", 0},
        {"marc null", R"({"marc":null})", 0},
        {"marc a string", R"({"marc":"00000nam"})", 0},
        {"marc an array", R"({"marc":[{"fields":[]}]})", 0},
        {"fields null", R"({"marc":{"fields":null}})", 0},
        {"fields an object", R"({"marc":{"fields":{"001":"x"}}})", 0},
    };
    // size() counts field entries, so a good item with 001 and 245 gives 2.
    for (const Case& c : cases) EXPECT_EQ(item_fields(j(c.item)).size(), c.field_count) << c.shows;
}

// _extract_bn_id prefers the record's 001, trimmed, whenever one exists, even if it is empty. Only
// without a 001 does it fall back to the item's id, trimmed when it is a string or written as text
// when it is a number. A null or missing id, or an item that is not an object, gives empty text.
TEST(MarcJsonItems, RecordIdentifier) {
    struct Case {
        const char* shows;
        const char* item;
        const char* expected;
    };
    const Case cases[] = {
        {"001 of the record", R"({"id":99,"marc":{"fields":[{"001":" b0000006027564 "}]}})",
         "b0000006027564"},
        {"an empty 001 wins over id", R"({"id":"b1","marc":{"fields":[{"001":""}]}})", ""},
        {"no 001: the item's id as text", R"({"id":123,"marc":{"fields":[{"245":{}}]}})", "123"},
        {"no 001: the item's id trimmed", R"({"id":" b0000001 "})", "b0000001"},
        {"no 001 and a null id", R"({"id":null,"marc":{"fields":[]}})", ""},
        {"no 001 and no id", R"({"marc":{"fields":[]}})", ""},
        {"marc of the wrong kind falls back to id", R"({"id":"b2","marc":"x"})", "b2"},
        {"an item that is not an object", R"(["b1"])", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(_extract_bn_id(j(c.item)), s(c.expected)) << c.shows;
}

// _extract_isbn uses isbnIssn when it is not blank after trimming, and a number counts as its
// digits. Otherwise it uses the first 920 entry through _extract_first_subfield_a. That first
// entry decides even when it yields nothing, so a later good 920 is never reached.
TEST(MarcJsonItems, Isbn) {
    struct Case {
        const char* shows;
        const char* item;
        const char* expected;
    };
    const Case cases[] = {
        {"isbnIssn trimmed",
         R"({"isbnIssn":" 9788307033648 ","marc":{"fields":[{"920":{"subfields":[{"a":"x"}]}}]}})",
         "9788307033648"},
        {"isbnIssn a number", R"({"isbnIssn":9788307033648})", "9788307033648"},
        {"blank isbnIssn: the first 920 $a",
         R"({"isbnIssn":"  ","marc":{"fields":[{"920":{"subfields":[{"b":"y"},{"a":" 9788324012345 "}]}}]}})",
         "9788324012345"},
        {"null isbnIssn: the first 920 $a",
         R"({"isbnIssn":null,"marc":{"fields":[{"920":{"subfields":[{"a":"83-01-00001-5"}]}}]}})",
         "83-01-00001-5"},
        {"the first 920 without $a decides",
         R"({"marc":{"fields":[{"920":{"subfields":[{"b":"x"}]}},{"920":{"subfields":[{"a":"9788324012345"}]}}]}})",
         ""},
        {"the first 920 with two members gives nothing",
         R"({"marc":{"fields":[{"920":{"subfields":[{"a":"1"}]},"x":1},{"920":{"subfields":[{"a":"2"}]}}]}})",
         ""},
        {"the first 920 holding a string gives nothing",
         R"({"marc":{"fields":[{"920":"9788324012345"},{"920":{"subfields":[{"a":"2"}]}}]}})", ""},
        {"no isbnIssn and no 920", R"({"marc":{"fields":[{"020":{"subfields":[{"a":"x"}]}}]}})", ""},
        {"an item that is not an object", "17", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(_extract_isbn(j(c.item)), s(c.expected)) << c.shows;
}

// _extract_first_subfield_a accepts only an object of exactly one member whose value is an object
// with a subfields array. It returns the first $a trimmed, even when that $a is empty. Every other
// shape gives empty text.
TEST(MarcJsonItems, FirstSubfieldAOfOneEntry) {
    struct Case {
        const char* shows;
        const char* entry;
        const char* expected;
    };
    const Case cases[] = {
        {"the first $a", R"({"920":{"subfields":[{"b":"x"},{"a":" 978 "},{"a":"979"}]}})", "978"},
        {"an empty first $a", R"({"920":{"subfields":[{"a":""},{"a":"979"}]}})", ""},
        {"two members", R"({"920":{"subfields":[{"a":"978"}]},"ind1":" "})", ""},
        {"no member", "{}", ""},
        {"value not an object", R"({"920":[{"a":"978"}]})", ""},
        {"not an object", R"([{"920":{"subfields":[{"a":"978"}]}}])", ""},
        {"subfields not an array", R"({"920":{"subfields":"978"}})", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(_extract_first_subfield_a(j(c.entry)), s(c.expected)) << c.shows;
}

// _extract_author_100a reads 100 $a from the item's marc fields by the first-occurrence rule of
// _get_subfield. A string-valued 100 is passed over, and an empty first $a hides a later one. A
// top-level author member is not consulted.
TEST(MarcJsonItems, Author100a) {
    EXPECT_EQ(
        _extract_author_100a(
            j(R"({"marc":{"fields":[{"100":"x"},{"100":{"subfields":[{"a":" Sienkiewicz, Henryk "}]}}]}})")),
        s("Sienkiewicz, Henryk"));
    EXPECT_EQ(
        _extract_author_100a(
            j(R"({"marc":{"fields":[{"100":{"subfields":[{"a":""}]}},{"100":{"subfields":[{"a":"x"}]}}]}})")),
        QString());
    EXPECT_EQ(_extract_author_100a(j(R"({"author":"Sienkiewicz"})")), QString());
}

}  // namespace

// The readers over real National Library records in the service's JSON form agree with the record
// model read from the same ISO 2709 bytes.
namespace {

TEST(MarcJsonRealRecords, ReadersAgreeWithTheRecordModel) {
    // The check guards against an empty fixture list, which would let the loop pass without
    // comparing anything.
    const QList<QByteArray> records = orb::fakes::FakeBnService::polish_records();
    ASSERT_FALSE(records.isEmpty());
    for (const QByteArray& bytes : records) {
        // The ISO 2709 bytes are parsed by the record model, giving the reference answer for each
        // reader.
        const orb::MarcRecord rec = orb::iso2709::read_first(bytes);
        // The service's JSON form is wrapped under "marc", the shape that item_fields and
        // _extract_bn_id expect.
        const json item = {{"marc", orb::fakes::FakeBnService::marc_in_json(bytes)}};
        const json& fields = item_fields(item);
        // ASSERT rather than EXPECT: if the field counts differ, the per-subfield comparisons
        // below would be misleading, so the test stops here.
        ASSERT_EQ(fields.size(), static_cast<std::size_t>(rec.field_count()));
        const orb::MarcField* f001 = rec.first_field(QStringLiteral("001"));
        // Both the fields reader and the item reader must give the trimmed 001, or empty text when
        // the record has none.
        EXPECT_EQ(_get_khw_id(fields), f001 ? f001->data().trimmed() : QString());
        EXPECT_EQ(_extract_bn_id(item), f001 ? f001->data().trimmed() : QString());
        for (const orb::MarcField& f : rec.fields()) {
            // Control fields carry data rather than subfields, so they give no code to compare.
            if (f.is_control()) continue;
            // For each code of each data field, the expected answers are rebuilt from the model
            // across all fields sharing the tag.
            for (const orb::SubfieldPair& pair : f.subfields()) {
                const QString code(pair.code);
                QString first;
                QStringList all;
                bool found = false;
                // fields_of returns the tag's fields in record order, matching the order in which
                // the JSON readers scan entries.
                for (const orb::MarcField& g : rec.fields_of(f.tag())) {
                    for (const QString& v : g.values(pair.code)) {
                        // found freezes first at the very first value, even an empty one,
                        // mirroring the rule that an empty first occurrence ends the search.
                        if (!found) first = v.trimmed();
                        found = true;
                        // Only values non-empty after trimming are collected, matching the
                        // dropping done by _get_all_subfields.
                        if (!v.trimmed().isEmpty()) all.append(v.trimmed());
                    }
                }
                // The failure message names tag and code, because many comparisons run per record.
                EXPECT_EQ(_get_subfield(fields, f.tag(), code), first)
                    << f.tag().toStdString() << " $" << code.toStdString();
                EXPECT_EQ(_get_all_subfields(fields, f.tag(), code), all) << f.tag().toStdString();
            }
        }
    }
}

}  // namespace
