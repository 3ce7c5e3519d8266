// The catalogue's create payload: what a record and the main window's data become on the wire.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "marc/iso2709.h"
#include "platform/errors.h"
#include "services/api/fostra_payload.h"
#include "services/api/polish_create_payload.h"
#include "support/record_builders.h"
#include "support/testdata.h"

using namespace orb;
using nlohmann::ordered_json;
using orb::testing::df;
using orb::testing::record_bytes;

namespace {

// Loads the Polish records fixture. The first test pins its size at 8105 bytes, and the others
// take records 0 and 7 out of it, so it must hold at least eight records laid end to end.
QByteArray polish_records() { return orb::testing::read_testdata_marc(orb::testing::POLISH_RECORDS_FILE); }

// The n-th record of the file, cut by its leader's record length.
QByteArray nth_record(const QByteArray& bytes, int n) {
    // Skips whole records by reading the five-digit record length that opens each leader. For
    // example, if record 0 is 1000 bytes long and record 1 is 800, then n = 2 starts at offset
    // 1800. This relies on nothing sitting between records, since any extra byte would throw every
    // later offset off.
    qsizetype pos = 0;
    for (int i = 0; i < n; ++i) pos += bytes.mid(pos, 5).toInt();
    // The record itself is cut to the length found in its own leader, so bytes that belong to the
    // following records are left out.
    return bytes.mid(pos, bytes.mid(pos, 5).toInt());
}

// Builds a control field, such as 001 or 008, which carries plain data with no indicators or
// subfields. Data fields come from df in the test support.
MarcField cf(const char* tag, const QString& data) {
    return MarcField::control(QString::fromLatin1(tag), data);
}

// Gives lowercase hex, because QByteArray::toHex writes lowercase. That is the form the payload's
// hash field is compared against.
QString md5_hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

}  // namespace

// The whole file goes in, not just one record. The expected payload comes from a stored fixture in
// which the meta idek appears trimmed, and marc_blob carries every byte of the file.
TEST(FostraPayload, NationalLibraryRecordFromAWholeFile) {
    const QByteArray file = polish_records();
    // Guards the fixture, because any change to the file would also change the stored expected
    // payload and the base64 text.
    ASSERT_EQ(file.size(), 8105);
    const FostraMeta meta{{"idek", " b0000003513871 "}, {"status", "raw"}, {"source", "bn"}};

    const ordered_json payload = _build_create_payload(meta, file);

    const std::string expected = orb::testing::polish_create_payload(R"("b0000003513871")");
    std::string dumped = payload.dump();
    const std::string b64 = file.toBase64().toStdString();
    // The base64 of the whole file is located in the dump and swapped for the marker B64, so the
    // stored expectation does not need to carry thousands of characters. Only the first occurrence
    // is replaced.
    const auto at = dumped.find(b64);
    ASSERT_NE(at, std::string::npos);
    dumped.replace(at, b64.size(), "B64");
    EXPECT_EQ(dumped, expected);
    // Decoding the blob must give back the exact file, which shows that the records after the
    // first are sent untouched.
    EXPECT_EQ(
        QByteArray::fromBase64(QByteArray::fromStdString(payload["record"]["marc_blob"].get<std::string>())),
        file);
}

// Record 7 is the eighth record in the file. The meta idek "ignored" loses to the record's own
// 001.
TEST(FostraPayload, FinnishCopyOfAPolishBook) {
    // 001 present, a 700 without $e, many 650 and a 651, an ISBN with a qualifier.
    const QByteArray bytes = nth_record(polish_records(), 7);
    const ordered_json payload = _build_create_payload({{"idek", "ignored"}}, bytes);
    const ordered_json& rec = payload["record"];
    EXPECT_EQ(rec["idek"], "ocn8386868406");
    EXPECT_EQ(rec["isbn"], "83-86868-40-6 (nid.)");
    EXPECT_EQ(rec["title"], "Rozwazna i romantyczna");
    EXPECT_EQ(rec["publisher"], "Pro\u0301szynski i S-ka");  // a combining accent, kept as sent
    EXPECT_EQ(rec["publication_year"], 1997);
    EXPECT_EQ(rec["language"], "pol");
    // The digest covers exactly the bytes passed in, which here is the single cut record and not
    // the whole file.
    EXPECT_EQ(rec["hash"], md5_hex(bytes).toStdString());
    EXPECT_EQ(
        payload["contributors"].dump(),
        R"([{"type_code":"main_person","role_code":"author","name":"Austen, Jane","authority_id":null},)"
        R"({"type_code":"added_person","role_code":"other","name":"Przedpelska-Trzeciakowska, Anna",)"
        R"("authority_id":null}])");
    // Each subject is flattened to "type:value" so that a single comparison checks both content
    // and order. The topics from 650 come before the place from 651.
    std::vector<std::string> subjects;
    for (const auto& s : payload["subjects"]) {
        subjects.push_back(s["type_code"].get<std::string>() + ":" + s["value"].get<std::string>());
    }
    EXPECT_EQ(subjects, (std::vector<std::string>{"topic:taparomaanit", "topic:rakkaus", "topic:1700-luku",
                                                  "topic:rakkausromaanit", "topic:tapakulttuuri",
                                                  "topic:kaunokirjallisuus", "place:Englanti"}));
    EXPECT_EQ(payload["physical_description"]["physical_extent"], "350 s");
}

namespace {

// One row of the table-driven test. shows labels the trace, fields are turned into a record by
// record_bytes, meta goes in alongside them, and pointer picks the one payload node that is
// compared with expected.
struct ValueCase {
    const char* shows;
    QList<MarcField> fields;
    FostraMeta meta;
    const char* pointer;   // JSON pointer into the payload
    const char* expected;  // JSON text
};

// The language sits at positions 35 to 37 of a MARC 008. The cases below test it by cutting this
// string to 37 characters, or by putting other text at 35 onward.
const QString Y40_POL = QStringLiteral("060117s2006    pl            000 f pol d");  // 40 characters
// Identical to Y40_POL except that positions 35 to 37 are blanks, and that must give a null
// language.
const QString Y40_BLANK = QStringLiteral("060117s2006    pl            000 f     d");

// The rules these cases establish are as follows. A missing title becomes the placeholder "(brak
// tytułu)". Meta values stand in only when the record lacks the value, and they are trimmed. 020
// beats 024, and 024 counts only with first indicator 3. Years run from 1000 to 2099. The source
// defaults to "bn" when it is absent or empty, but blanks give null. A legacy status of raw
// becomes review. Contributors are ordered 100, 700, 710. Subjects are ordered 600, 648, 650, 651,
// 910, and 655 is left out.
std::vector<ValueCase> value_cases() {
    return {
        {"no 245 $a and no meta title gives the placeholder title",
         {df("245", {{'c', "Jan"}})},
         {},
         "/record/title",
         R"x("(brak tytułu)")x"},
        {"meta title stands in for a missing 245 $a",
         {df("245", {{'a', " : "}})},
         {{"title", " Lalka "}},
         "/record/title",
         R"("Lalka")"},
        {"245 $a loses a trailing blank and colon",
         {df("245", {{'a', "Lalka :"}, {'b', "powieść"}})},
         {},
         "/record/title",
         R"("Lalka")"},
        {"245 $c loses a leading slash and a final full stop",
         {df("245", {{'a', "Lalka"}, {'c', "/ Bolesław Prus."}})},
         {},
         "/record/responsibility",
         R"("Bolesław Prus")"},
        {"a leading equals sign and blank go",
         {df("245", {{'a', "= Doll"}})},
         {},
         "/record/title",
         R"("Doll")"},
        {"responsibility from meta when 245 has no $c",
         {df("245", {{'a', "X"}})},
         {{"responsibility", " Prus "}},
         "/record/responsibility",
         R"("Prus")"},
        {"no responsibility at all is null", {df("245", {{'a', "X"}})}, {}, "/record/responsibility", "null"},
        {"an empty 020 $a passes to the next one",
         {df("020", {{'a', " "}}), df("020", {{'a', "978-83-1"}})},
         {},
         "/record/isbn",
         R"("978-83-1")"},
        {"024 with first indicator 3 stands in for 020",
         {df("024", {{'a', "9771234"}}, '3')},
         {},
         "/record/isbn",
         R"("9771234")"},
        {"024 with first indicator 7 is not an ISBN",
         {df("024", {{'a', "doi:10.1/x"}}, '7')},
         {},
         "/record/isbn",
         "null"},
        {"020 wins over 024",
         {df("024", {{'a', "9771234"}}, '3'), df("020", {{'a', "83-01"}})},
         {},
         "/record/isbn",
         R"("83-01")"},
        {"001 trimmed is the idek", {cf("001", " b123 ")}, {{"idek", "meta"}}, "/record/idek", R"("b123")"},
        {"meta idek without 001", {}, {{"idek", " b9 "}}, "/record/idek", R"("b9")"},
        {"no idek anywhere is null", {}, {{"idek", "  "}}, "/record/idek", "null"},
        {"two years in 260 $c give the last",
         {df("260", {{'c', "1999-2001."}})},
         {},
         "/record/publication_year",
         "2001"},
        {"a year in brackets with a question mark counts",
         {df("260", {{'c', "[2005?]"}})},
         {},
         "/record/publication_year",
         "2005"},
        {"a year above 2099 is no year",
         {df("260", {{'c', "2150"}})},
         {},
         "/record/publication_year",
         "null"},
        {"a $c without a year is null", {df("260", {{'c', "s.a."}})}, {}, "/record/publication_year", "null"},
        {"264 $c when 260 has none",
         {df("264", {{'b', "Znak"}, {'c', "cop. 2019"}})},
         {},
         "/record/publication_year",
         "2019"},
        {"publisher from 264 when 260 has no $b",
         {df("260", {{'a', "Kraków"}}), df("264", {{'b', "Znak,"}})},
         {},
         "/record/publisher",
         R"("Znak")"},
        {"place of publication is never read from 264",
         {df("264", {{'a', "Kraków :"}})},
         {},
         "/record/place_of_publication",
         "null"},
        {"008 of 40 characters with pol", {cf("008", Y40_POL)}, {}, "/record/language", R"("pol")"},
        {"008 with blanks at the language", {cf("008", Y40_BLANK)}, {}, "/record/language", "null"},
        {"008 shorter than 38 characters", {cf("008", Y40_POL.left(37))}, {}, "/record/language", "null"},
        {"008 language in capitals",
         {cf("008", Y40_POL.left(35) + "POL")},
         {},
         "/record/language",
         R"("pol")"},
        {"008 language with a digit", {cf("008", Y40_POL.left(35) + "po1")}, {}, "/record/language", "null"},
        {"no 380 and no typ_dziela: books", {}, {}, "/record/work_type", R"("książki")"},
        {"a 380 the table lacks: other",
         {df("380", {{'a', "Powieść"}})},
         {},
         "/record/work_type",
         R"("inne")"},
        {"380 E-book in any case", {df("380", {{'a', "E-BOOK"}})}, {}, "/record/work_type", R"("e-booki")"},
        {"typ_dziela when there is no 380", {}, {{"typ_dziela", " Mapa "}}, "/record/work_type", R"("mapy")"},
        {"no source given: the National Library", {}, {}, "/record/source", R"("bn")"},
        {"an empty source: the National Library", {}, {{"source", ""}}, "/record/source", R"("bn")"},
        {"a source of blanks is null", {}, {{"source", "   "}}, "/record/source", "null"},
        {"a source is trimmed", {}, {{"source", " nukat "}}, "/record/source", R"("nukat")"},
        {"no status: review", {}, {}, "/record/status", R"("review")"},
        {"legacy raw becomes review", {}, {{"status", " RAW "}}, "/record/status", R"("review")"},
        {"draft stays draft", {}, {{"status", "Draft"}}, "/record/status", R"("draft")"},
        {"cover_url is always null", {}, {}, "/record/cover_url", "null"},
        {"520 and 970",
         {df("970", {{'a', "Od wydawcy."}}), df("520", {{'a', "Opis."}})},
         {},
         "/record/publisher_description",
         R"("Od wydawcy")"},
        {"tł. is a translator",
         {df("700", {{'a', "Nowak, Jan"}, {'e', "tł."}})},
         {},
         "/contributors/0/role_code",
         R"("translator")"},
        {"a term the table lacks is other",
         {df("700", {{'a', "Nowak, Jan"}, {'e', "konsultacja"}})},
         {},
         "/contributors/0/role_code",
         R"("other")"},
        {"the first non-empty $e counts",
         {df("700", {{'a', "Nowak"}, {'e', " , "}, {'e', "Red.,"}})},
         {},
         "/contributors/0/role_code",
         R"("editor")"},
        {"710 without $e is an institution",
         {df("710", {{'a', "Biblioteka Narodowa."}})},
         {},
         "/contributors/0",
         R"({"type_code":"corporate_body","role_code":"institution","name":"Biblioteka Narodowa","authority_id":null})"},
        {"700 without $a adds nobody",
         {df("700", {{'e', "tł."}}), df("700", {{'a', ""}})},
         {},
         "/contributors",
         "[]"},
        {"every 100 $a, then 700, then 710",
         {df("710", {{'a', "Wydawnictwo"}, {'e', "wydawca"}}), df("700", {{'a', "B"}, {'e', "il."}}),
          df("100", {{'a', "A"}, {'a', "A2"}})},
         {},
         "/contributors",
         R"([{"type_code":"main_person","role_code":"author","name":"A","authority_id":null},)"
         R"({"type_code":"main_person","role_code":"author","name":"A2","authority_id":null},)"
         R"({"type_code":"added_person","role_code":"illustrator","name":"B","authority_id":null},)"
         R"({"type_code":"corporate_body","role_code":"institution","name":"Wydawnictwo","authority_id":null}])"},
        {"series with and without a volume",
         {df("490", {{'a', "Klasyka ;"}, {'v', "12."}}), df("490", {{'v', "3"}}),
          df("490", {{'a', "Seria"}})},
         {},
         "/series",
         R"([{"series_name":"Klasyka","series_vol":"12"},{"series_name":"Seria","series_vol":null}])"},
        {"subjects tag by tag, 655 not among them",
         {df("650", {{'a', "Miłość"}}), df("655", {{'a', "Powieść"}}), df("910", {{'a', "Fantastyka"}}),
          df("600", {{'a', "Kopernik, Mikołaj"}}), df("651", {{'a', "Polska"}}),
          df("648", {{'a', "1901-2000"}})},
         {},
         "/subjects",
         R"([{"type_code":"person","source_code":"DBN","value":"Kopernik, Mikołaj"},)"
         R"({"type_code":"date","source_code":"DBN","value":"1901-2000"},)"
         R"({"type_code":"topic","source_code":"DBN","value":"Miłość"},)"
         R"({"type_code":"place","source_code":"DBN","value":"Polska"},)"
         R"({"type_code":"pop_culture","source_code":"LOCAL","value":"Fantastyka"}])"},
        {"audience split at the first blank-hyphen-blank only",
         {df("385", {{'a', "Dzieci - 6-9 lat"}, {'a', "Młodzież"}, {'a', "Dorośli - "}})},
         {},
         "/audience",
         R"([{"audience":"Dzieci","age_group":"6-9 lat"},{"audience":"Młodzież","age_group":null},)"
         R"({"audience":"Dorośli -","age_group":null}])"},
        {"physical description, absent parts null",
         {df("300", {{'a', "200 s. :"}, {'b', "il. ;"}, {'c', "24 cm +"}})},
         {},
         "/physical_description",
         R"({"physical_extent":"200 s","physical_illustrations":"il","physical_format":"24 cm +",)"
         R"("physical_accompanying_material":null})"},
    };
}

}  // namespace

// Each case builds its own record from fields alone, so a value can only come from the field or
// meta that the case names.
TEST(FostraPayload, ValuesReadFromTheRecord) {
    for (const ValueCase& c : value_cases()) {
        // Labels any failure with the case's description, since every case runs inside this one
        // test.
        SCOPED_TRACE(c.shows);
        const ordered_json payload = _build_create_payload(c.meta, record_bytes(c.fields));
        const ordered_json::json_pointer pointer(c.pointer);
        // This is checked first because at() throws on a path that does not exist. Being an
        // ASSERT, it also stops the remaining cases.
        ASSERT_TRUE(payload.contains(pointer)) << c.pointer;
        // Parsing and then dumping the expected text only normalises spacing. ordered_json keeps
        // insertion order, so the objects in a case must list their keys in the order the payload
        // builds them.
        EXPECT_EQ(payload.at(pointer).dump(), ordered_json::parse(c.expected).dump());
    }
}

// An empty field list still gives a record that builds without throwing, so every key shown here
// is present even when there is no data.
TEST(FostraPayload, KeysInTheCatalogueOrder) {
    const ordered_json payload = _build_create_payload({}, record_bytes({}));
    std::vector<std::string> top, rec;
    for (const auto& item : payload.items()) top.push_back(item.key());
    for (const auto& item : payload["record"].items()) rec.push_back(item.key());
    EXPECT_EQ(top, (std::vector<std::string>{"record", "contributors", "series", "subjects", "audience",
                                             "physical_description"}));
    EXPECT_EQ(rec, (std::vector<std::string>{"hash", "idek", "isbn", "title", "responsibility", "work_type",
                                             "place_of_publication", "publisher", "publication_year",
                                             "language", "cover_url", "cover_description",
                                             "publisher_description", "source", "status", "marc_blob"}));
    // Nothing absent is ever sent as empty text.
    for (const auto& item : payload["record"].items()) {
        // Streaming the key names the offending field. Absent values must come out as JSON null,
        // never as "".
        EXPECT_FALSE(item.value().is_string() && item.value().get<std::string>().empty()) << item.key();
    }
}

// The third argument is the cover path. The cases show that neither a real cover nor a missing one
// changes the digest.
TEST(FostraPayload, DigestIsThatOfTheMarcBytesUnlessMetaNamesOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The cover file has a non-ASCII name, which the build must read without failing.
    const QString cover = dir.filePath(QStringLiteral("okładka.jpg"));
    QFile file(cover);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The content begins like a JPEG, but only its presence matters here, because the digest
    // ignores it.
    file.write("\xff\xd8\xff\xe0 cover bytes");
    file.close();
    const QByteArray marc = record_bytes({df("245", {{'a', "Lalka"}})});

    const auto hash = [&](const FostraMeta& meta, const QString& path) {
        return QString::fromStdString(
            _build_create_payload(meta, marc, path)["record"]["hash"].get<std::string>());
    };
    // The cover never enters the digest: the save-time check searches by the MARC digest.
    EXPECT_EQ(hash({}, cover), md5_hex(marc));
    EXPECT_EQ(hash({}, {}), md5_hex(marc));
    // A path to a file that does not exist is accepted quietly. Only a path that exists but cannot
    // be read stops the build, as the next test shows.
    EXPECT_EQ(hash({}, dir.filePath("brak.jpg")), md5_hex(marc));
    // A meta hash is trimmed and then used as given, keeping its capitals, even though a cover is
    // supplied.
    EXPECT_EQ(hash({{"hash", " 0123ABC "}}, cover), "0123ABC");
    // A meta hash made only of blanks counts as none, so the MARC digest is used.
    EXPECT_EQ(hash({{"hash", "  "}}, {}), md5_hex(marc));
}

// A directory named like an image exists at the path but cannot be read as a file. That must raise
// ServiceError and not be treated like a missing cover.
TEST(FostraPayload, UnreadableCoverStopsTheBuild) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("cover.png"));
    ASSERT_TRUE(QDir().mkpath(folder));
    try {
        _build_create_payload({}, record_bytes({}), folder);
        // Reached only if the build returns normally. Any exception of another type escapes the
        // catch and errors the test.
        FAIL() << "no failure";
    } catch (const ServiceError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Nie udało się odczytać pliku okładki ")))
            << e.what();
    }
}

// The three inputs are no bytes, plain text, and a short leader that ends in the record
// terminator. None of them holds a record the reader can accept.
TEST(FostraPayload, BytesWithoutARecord) {
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray("to nie jest MARC"), QByteArray("00099nam  22\x1d")}) {
        SCOPED_TRACE(bytes.toStdString());
        try {
            _build_create_payload({}, bytes);
            FAIL() << "no failure";
        } catch (const ServiceError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Nie udało się sparsować rekordu MARC21: ")))
                << e.what();
            // The Polish prefix is 40 characters long, so a message longer than 41 means that at
            // least two characters of reason follow it.
            EXPECT_GT(e.message().size(), 41);  // the reader's own reason follows
        }
    }
}

// The first record is damaged and is followed by a newline, then a good record. The parser must
// skip both the damaged record and the separator to reach the good one.
TEST(FostraPayload, DamagedRecordAtTheHeadIsPassedOver) {
    QByteArray broken = nth_record(polish_records(), 0);
    // Leader positions 12 to 16 hold the base address of data. Letters there make the first record
    // unreadable.
    broken.replace(12, 5, "9x9x9");  // base address no longer digits
    const QByteArray good = record_bytes({df("245", {{'a', "Lalka"}})});
    const QByteArray bytes = broken + "\n" + good;

    const ordered_json payload = _build_create_payload({}, bytes);
    EXPECT_EQ(payload["record"]["title"], "Lalka");
    // The blob keeps the full input, including the damaged record and the newline, and not just
    // the record that was read.
    EXPECT_EQ(payload["record"]["marc_blob"], bytes.toBase64().toStdString());
}

// Relator terms are matched regardless of case and surrounding punctuation, and full words match
// as well as abbreviations. Empty input, pure punctuation and unknown phrases give no code.
TEST(FostraPayload, Vocabularies) {
    const struct {
        const char* input;
        const char* role;  // nullptr: no code
    } ROLES[] = {{"Tł.", "translator"},
                 {"  red. ,", "editor"},
                 {"Pod redakcją", "editor"},
                 {"il", "illustrator"},
                 {"Wybór i opracowanie.", "compiler"},
                 {"aut", "author"},
                 {"Instytucja sprawcza", "institution"},
                 {"", nullptr},
                 {"..", nullptr},
                 {"tłumacz przysięgły", nullptr}};
    for (const auto& r : ROLES) {
        SCOPED_TRACE(r.input);
        const auto code = _map_relator_to_role_code(QString::fromUtf8(r.input));
        // value_or maps "no code" to a sentinel, so a single comparison covers both outcomes.
        EXPECT_EQ(code.value_or("<none>"), r.role ? QString::fromUtf8(r.role) : QStringLiteral("<none>"));
    }
    const struct {
        const char* input;
        const char* code;
    } KINDS[] = {{"", "książki"},
                 {"  ", "książki"},
                 {"Ksiazka", "książki"},
                 {"Audiobook", "audiobooki"},
                 {"ebooks", "e-booki"},
                 {"Magazine", "czasopisma"},
                 {"gazeta", "gazety"},
                 {"Rękopis", "rękopisy"},
                 {"maps", "mapy"},
                 {"Score", "nuty"},
                 {"Thesis", "prace dyplomowe"},
                 {"games_toys", "gry i zabawki"},
                 {"Nagrania dźwiękowe", "muzyka"},
                 {"Film", "filmy i seriale"},
                 {"Rejestracje audio i wideo", "rejestracje audio i video"},
                 {"other", "inne"},
                 {"płyta", "inne"}};
    // The type names are matched in Polish and English, regardless of case and with or without
    // diacritics. Empty or blank input gives the default "książki", while an unknown name gives
    // "inne".
    for (const auto& k : KINDS) {
        SCOPED_TRACE(k.input);
        EXPECT_EQ(_map_work_type(QString::fromUtf8(k.input)), QString::fromUtf8(k.code));
    }
    const struct {
        const char* path;
        const char* type;
    } TYPES[] = {{"c:/okladki/a.PNG", "image/png"}, {"a.gif", "image/gif"},     {"a.WebP", "image/webp"},
                 {"a.jpg", "image/jpeg"},           {"a.jpeg", "image/jpeg"},   {"a.bmp", "image/jpeg"},
                 {"okladka", "image/jpeg"},         {"a.png.jpg", "image/jpeg"}};
    // Only the last extension counts, and case is ignored. An unrecognised extension, such as bmp,
    // or none at all falls back to image/jpeg, as does "a.png.jpg".
    for (const auto& t : TYPES) EXPECT_EQ(_cover_content_type(QString::fromUtf8(t.path)), t.type) << t.path;
}

// A year is four digits standing alone, between 1000 and 2099, and when several qualify the last
// one wins. "c2006" and "12006" yield nothing because the digits are not free-standing. "2099,
// 2100" gives 2099 because 2100 is out of range.
TEST(FostraPayload, YearsAndPunctuation) {
    const struct {
        const char* text;
        int year;  // 0: none
    } YEARS[] = {{"2006.", 2006},
                 {"cop. 2004", 2004},
                 {"1999-2001", 2001},
                 {"[2005?]", 2005},
                 {"2150", 0},
                 {"999 i 0999", 0},
                 {"c2006", 0},
                 {"12006", 0},
                 {"1000", 1000},
                 {"2099, 2100", 2099},
                 {"druk 1998 [i.e. 1999]", 1999}};
    for (const auto& y : YEARS) {
        SCOPED_TRACE(y.text);
        // Zero stands for "no year", which none of the cases expects as a real value.
        EXPECT_EQ(_extract_publication_year(QString::fromUtf8(y.text)).value_or(0), y.year);
    }
    const struct {
        const char* raw;
        const char* stripped;
    } VALUES[] = {{"Lalka :", "Lalka"},
                  {"/ Prus.", "Prus"},
                  {" = Doll /", "Doll"},
                  {": podtytuł ;", "podtytuł"},
                  {"Wyd. 2 (popr.)", "Wyd. 2 (popr.)"},
                  {" ;,. ", ""},
                  {"a=b", "a=b"}};
    // Blanks and ISBD punctuation (: / = ; , .) are removed from both ends only. Inner punctuation
    // and a closing parenthesis survive, and a value made only of punctuation becomes empty.
    for (const auto& v : VALUES) {
        EXPECT_EQ(_strip_marc_punctuation(QString::fromUtf8(v.raw)), QString::fromUtf8(v.stripped)) << v.raw;
    }
}
