/*
 * Builds the JSON body of a records.create request from a record's MARC bytes and the main
 * window's `meta`. The bytes are read permissively, then strictly, and the first record found is
 * used. Its fields are read by tag and subfield code with MARC punctuation stripped, and relator
 * terms and work types are mapped through fixed vocabularies. The result is assembled into
 * `record`, `contributors`, `series`, `subjects`, `audience` and `physical_description`. The cover
 * file is only checked for readability here; its bytes are not put into the payload.
 */
#include "services/api/fostra_payload.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>

#include "marc/iso2709.h"
#include "platform/errors.h"
#include "services/api/fostra_client.h"

namespace orb {

using nlohmann::ordered_json;

namespace {

// A missing or blank value becomes JSON null, so the catalogue never receives an empty string for
// an optional column.
ordered_json text_or_null(const std::optional<QString>& value) {
    const QString text = value ? value->trimmed() : QString();
    if (text.isEmpty()) return nullptr;
    return text.toStdString();
}

std::optional<QString> non_empty(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

// Takes the first engaged optional in argument order; the callers here pass only values already
// cleared of blanks, so an engaged one is always real text.
std::optional<QString> first_of(std::initializer_list<std::optional<QString>> values) {
    for (const auto& v : values) {
        if (v) return v;
    }
    return std::nullopt;
}

// The reader passing over records it cannot read: each failure moves on past the next record
// terminator, so one damaged record at the head of a file does not hide the good ones behind it.
MarcRecord read_permissive(const QByteArray& bytes) {
    QString last_failure;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        // Line ends or padding between records are no record.
        while (pos < bytes.size() && (bytes[pos] == '\n' || bytes[pos] == '\r' || bytes[pos] == ' ')) ++pos;
        if (pos >= bytes.size()) break;
        try {
            return iso2709::read_first(bytes.mid(pos));
        } catch (const InputError& e) {
            last_failure = e.message();
        }
        // The search for the next terminator starts at the failed record's start, so a damaged
        // record is skipped whole; a failure with no terminator after it ends the search.
        const qsizetype end = bytes.indexOf(iso2709::RECORD_TERMINATOR, pos);
        if (end < 0) break;
        pos = end + 1;
    }
    // Empty or all-blank input never enters the try, so the message is empty text; the strict
    // reading that follows gives its own message.
    throw InputError(last_failure);
}

// The strict reading only tries the record at offset 0, with no skipping.
MarcRecord read_strict(const QByteArray& bytes) { return iso2709::read_first(bytes); }

// Our reader decodes UTF-8 with U+FFFD for every invalid sequence and never fails on the text
// itself, so a reading without UTF-8 decoding would see exactly what the strict one saw.
const std::function<MarcRecord(const QByteArray&)> READINGS[] = {read_permissive, read_strict};

// Each row turns every non-empty `$a` of its tag into one subject entry with this type and source
// code.
struct SubjectTag {
    const char* tag;
    const char* type_code;
    const char* source_code;
};
const SubjectTag SUBJECT_TAGS[] = {
    {"600", "person", "DBN"}, {"648", "date", "DBN"},          {"650", "topic", "DBN"},
    {"651", "place", "DBN"},  {"910", "pop_culture", "LOCAL"},
};

// Row for an added entry: its `type_code`, and the role used when `$e` is missing or not in
// ROLE_CODES.
struct AddedEntryTag {
    const char* tag;
    const char* type_code;
    const char* default_role;
};
const AddedEntryTag ADDED_ENTRY_TAGS[] = {
    {"700", "added_person", "other"},
    {"710", "corporate_body", "institution"},
};

// Inputs are compared exactly, so callers lowercase the term first; every input listed here is
// already lowercase.
struct Vocabulary {
    const char* code;
    std::initializer_list<const char*> inputs;
};

const Vocabulary ROLE_CODES[] = {
    {"author", {"autor", "author", "aut"}},
    {"editor", {"redaktor", "red", "editor", "redakcja", "pod redakcją", "opracowanie redakcyjne"}},
    {"translator", {"tłumacz", "tłumaczenie", "tł", "translator", "przekład"}},
    {"illustrator", {"ilustrator", "ilustracje", "ilustrował", "ilustrowała", "il", "illustrator"}},
    {"compiler",
     {"opracowanie", "oprac", "compiler", "wybór", "wybór i opracowanie", "zebrał", "zebrała",
      "zebranie i opracowanie"}},
    {"institution", {"institution", "instytucja", "instytucja sprawcza", "wydawca"}},
};

// Codes are the catalogue's Polish plural names; an unknown term maps to "inne" in _map_work_type,
// not to nothing.
const Vocabulary WORK_TYPES[] = {
    {"książki", {"książka", "książki", "ksiazka", "ksiazki", "book", "books"}},
    {"audiobooki", {"audiobook", "audiobooki", "audiobooks"}},
    {"e-booki", {"e-book", "e-booki", "ebook", "ebooki", "e-books", "ebooks"}},
    {"czasopisma", {"czasopismo", "czasopisma", "magazine", "magazines"}},
    {"gazety", {"gazeta", "gazety", "newspaper", "newspapers"}},
    {"rękopisy", {"rękopis", "rękopisy", "rekopis", "rekopisy", "manuscript", "manuscripts"}},
    {"mapy", {"mapa", "mapy", "map", "maps"}},
    {"nuty", {"nuty", "nuta", "score", "scores"}},
    {"prace dyplomowe", {"praca dyplomowa", "prace dyplomowe", "thesis", "theses"}},
    {"gry i zabawki",
     {"gry i zabawki", "gra i zabawka", "gry", "zabawki", "games and toys", "games", "toys", "games_toys"}},
    {"muzyka", {"muzyka", "nagrania dźwiękowe", "nagrania dzwiękowe", "nagrania muzyczne", "music"}},
    {"filmy i seriale", {"filmy i seriale", "film", "filmy", "films", "movies"}},
    {"rejestracje audio i video", {"rejestracje audio i video", "rejestracje audio i wideo"}},
    {"inne", {"other", "inne"}},
};

// A linear scan in table order; the first entry whose inputs contain the term wins.
std::optional<QString> look_up(const Vocabulary* table, std::size_t size, const QString& term) {
    for (std::size_t i = 0; i < size; ++i) {
        for (const char* input : table[i].inputs) {
            if (term == QString::fromUtf8(input)) return QString::fromUtf8(table[i].code);
        }
    }
    return std::nullopt;
}

struct CoverType {
    const char* suffix;
    const char* content_type;
};
// Any other suffix, "jpg" and no suffix included, falls back to image/jpeg in _cover_content_type.
const CoverType COVER_TYPES[] = {{"png", "image/png"}, {"gif", "image/gif"}, {"webp", "image/webp"}};

// A 385 $a such as "Dzieci - 6-9 lat": the audience before the first " - ", the age group after it.
ordered_json audience_entry(const QString& value) {
    static const QString SEPARATOR = QStringLiteral(" - ");
    // For "Dzieci - 6-9 lat" the separator is found at 6, so the audience is "Dzieci" and the age
    // group "6-9 lat". "Dzieci-6 lat" has no spaced dash and stays whole, with a null age group.
    const qsizetype at = value.indexOf(SEPARATOR);
    if (at < 0) return {{"audience", value.toStdString()}, {"age_group", nullptr}};
    const QString before = value.left(at).trimmed();
    const QString after = value.mid(at + SEPARATOR.size()).trimmed();
    return {{"audience", (before.isEmpty() ? value : before).toStdString()},
            {"age_group", text_or_null(after)}};
}

}  // namespace

// ---- Reading the record -------------------------------------------------------------------------

MarcRecord _parse_first_record(const QByteArray& marc_bytes) {
    // Tries the permissive reading first; the strict one runs only when that throws, and the
    // message of the last failure goes into the ServiceError.
    QString last_failure;
    for (const auto& read : READINGS) {
        try {
            return read(marc_bytes);
        } catch (const InputError& e) {
            last_failure = e.message();
        }
    }
    throw ServiceError(QStringLiteral("Nie udało się sparsować rekordu MARC21: %1").arg(last_failure));
}

// Both ends are trimmed in loops that also eat whitespace, so "Pan Tadeusz : ;" gives "Pan
// Tadeusz" and "/ Jan Kowalski." gives "Jan Kowalski". "?" and "!" are kept.
QString _strip_marc_punctuation(const QString& value) {
    static const QString TRAILING = QStringLiteral("/.,;:=");
    // A statement of responsibility copied with the slash that ends the title before it ("/ Jan
    // Kowalski.") loses that slash too.
    static const QString LEADING = QStringLiteral("/:=");
    QString s = value.trimmed();
    qsizetype end = s.size();
    while (end > 0 && (s[end - 1].isSpace() || TRAILING.contains(s[end - 1]))) --end;
    qsizetype begin = 0;
    while (begin < end && (s[begin].isSpace() || LEADING.contains(s[begin]))) ++begin;
    return s.mid(begin, end - begin).trimmed();
}

// Control fields give their whole data, whatever `code` and `ind1` are. In data fields a blank
// first indicator trims to empty text and never equals a given `ind1`. Values left empty after
// stripping are dropped.
QStringList _iter_subfields(const MarcRecord& record, const QString& tag, QChar code,
                            std::optional<QChar> ind1) {
    QStringList out;
    for (const MarcField& field : record.fields()) {
        if (field.tag() != tag) continue;
        if (field.is_control()) {
            if (!field.data().isEmpty()) out.append(field.data());
            continue;
        }
        if (ind1 && QString(field.indicator1()).trimmed() != QString(*ind1)) continue;
        for (const SubfieldPair& pair : field.subfields()) {
            if (pair.code != code) continue;
            const QString value = _strip_marc_punctuation(pair.value);
            if (!value.isEmpty()) out.append(value);
        }
    }
    return out;
}

std::optional<QString> _first_subfield(const MarcRecord& record, const QString& tag, QChar code) {
    const QStringList values = _iter_subfields(record, tag, code);
    if (values.isEmpty()) return std::nullopt;
    return values.first();
}

std::optional<QString> _first_subfield_with_indicator(const MarcRecord& record, const QString& tag,
                                                      QChar code, QChar ind1) {
    const QStringList values = _iter_subfields(record, tag, code, ind1);
    if (values.isEmpty()) return std::nullopt;
    return values.first();
}

// Looks only within one field: the first `code` subfield that is non-empty once stripped.
std::optional<QString> _first_value(const MarcField& field, QChar code) {
    for (const SubfieldPair& pair : field.subfields()) {
        if (pair.code != code) continue;
        const QString value = _strip_marc_punctuation(pair.value);
        if (!value.isEmpty()) return value;
    }
    return std::nullopt;
}

// The last match wins, so "[2019], cop. 2020" gives 2020. Only 1000..2099 count, and the word
// boundaries reject a year glued to letters, such as "1998r".
std::optional<int> _extract_publication_year(const QString& text) {
    static const QRegularExpression YEAR(QStringLiteral("\\b(1[0-9]{3}|20[0-9]{2})\\b"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    std::optional<int> year;
    auto it = YEAR.globalMatch(text);
    while (it.hasNext()) year = it.next().captured(1).toInt();
    return year;
}

// Positions 35..37 of 008 hold the language. Data shorter than 38 characters, or a code that is
// not three letters after lowering (blanks, "|||"), gives nothing.
std::optional<QString> _language_from_008(const QString& data) {
    static const QRegularExpression CODE(QStringLiteral("^[a-z]{3}$"));
    if (data.size() < 38) return std::nullopt;
    const QString code = data.mid(35, 3).trimmed().toLower();
    if (!CODE.match(code).hasMatch()) return std::nullopt;
    return code;
}

// Trailing spaces, dots and commas go before lowering, so "Red." becomes "red" (editor) and "tł.,"
// becomes "tł" (translator).
std::optional<QString> _map_relator_to_role_code(const QString& relator) {
    QString term = relator.trimmed();
    while (!term.isEmpty() && (term.back().isSpace() || term.back() == u'.' || term.back() == u','))
        term.chop(1);
    term = term.toLower();
    if (term.isEmpty()) return std::nullopt;
    return look_up(ROLE_CODES, std::size(ROLE_CODES), term);
}

// Blank text means no type was given and maps to "książki"; non-blank text with no match maps to
// "inne".
QString _map_work_type(const QString& text) {
    const QString term = text.trimmed().toLower();
    if (term.isEmpty()) return QStringLiteral("książki");
    return look_up(WORK_TYPES, std::size(WORK_TYPES), term).value_or(QStringLiteral("inne"));
}

QByteArray _cover_content_type(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const auto& type : COVER_TYPES) {
        if (suffix == QLatin1String(type.suffix)) return type.content_type;
    }
    return "image/jpeg";
}

// An empty path or a path that does not exist gives nothing and is no error. A folder, an open
// failure or a read error throws ServiceError naming the path with native separators.
std::optional<QByteArray> _read_cover_file(const QString& cover_path) {
    if (cover_path.isEmpty()) return std::nullopt;
    const QFileInfo info(cover_path);
    if (!info.exists()) return std::nullopt;
    QFile file(cover_path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        throw ServiceError(QStringLiteral("Nie udało się odczytać pliku okładki %1: %2")
                               .arg(QDir::toNativeSeparators(cover_path),
                                    info.isDir() ? QStringLiteral("to jest folder") : file.errorString()));
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw ServiceError(QStringLiteral("Nie udało się odczytać pliku okładki %1: %2")
                               .arg(QDir::toNativeSeparators(cover_path), file.errorString()));
    }
    return bytes;
}

// ---- The payload --------------------------------------------------------------------------------

ordered_json _build_create_payload(const FostraMeta& meta, const QByteArray& marc_bytes,
                                   const QString& cover_path) {
    // A record that cannot be read throws before the cover file is touched.
    const MarcRecord rec = _parse_first_record(marc_bytes);
    // A cover that is there but cannot be read stops the send before any request, rather than
    // leaving a record in the catalogue without the cover the user chose.
    _read_cover_file(cover_path);
    // A blank meta value gives nothing, so the MARC field or the default decides.
    const auto meta_text = [&](const char* key) { return non_empty(meta.value(QString::fromLatin1(key))); };
    const auto first = [&](const char* tag, char code) {
        return _first_subfield(rec, QString::fromLatin1(tag), QLatin1Char(code));
    };

    // The digest is that of the MARC bytes alone, whatever the cover: the save-time check asks the
    // catalogue by that digest, and a digest mixed with the cover's bytes would never be found, so
    // the same record would be sent again on the next save.
    QString hash = meta.value(QStringLiteral("hash")).trimmed();
    // A hash in `meta` wins over the MD5 hex of all the given bytes.
    if (hash.isEmpty())
        hash = QString::fromLatin1(QCryptographicHash::hash(marc_bytes, QCryptographicHash::Md5).toHex());

    const MarcField* f001 = rec.first_field(QStringLiteral("001"));
    // The 001 control field comes before the meta `idek`; a data field tagged 001 is ignored.
    const std::optional<QString> idek =
        first_of({f001 && f001->is_control() ? non_empty(f001->data()) : std::nullopt, meta_text("idek")});

    // Only the first text found is searched: when 260$c exists but holds no year, 264$c is not
    // tried and the year is null.
    const std::optional<QString> year_text = first_of({first("260", 'c'), first("264", 'c')});
    const std::optional<int> year = year_text ? _extract_publication_year(*year_text) : std::nullopt;

    const MarcField* f008 = rec.first_field(QStringLiteral("008"));
    // The language comes only from 008; there is no meta fallback.
    const std::optional<QString> language =
        f008 && f008->is_control() ? _language_from_008(f008->data()) : std::nullopt;

    // `source` tells "not given" (the main window's default, the National Library) from a value
    // of blanks, which the catalogue gets as null.
    ordered_json source;
    // A missing key or exactly empty text gives "bn"; a value of blanks passes the test and
    // becomes null through text_or_null.
    if (!meta.contains(QStringLiteral("source")) || meta.value(QStringLiteral("source")).isEmpty()) {
        source = "bn";
    } else {
        source = text_or_null(meta.value(QStringLiteral("source")));
    }
    const QString status = meta.value(QStringLiteral("status")).trimmed();

    ordered_json record = ordered_json::object();
    record["hash"] = hash.toStdString();
    record["idek"] = text_or_null(idek);
    // 020$a first, else 024$a whose first indicator is "3".
    record["isbn"] = text_or_null(first_of(
        {first("020", 'a'), _first_subfield_with_indicator(rec, QStringLiteral("024"), u'a', u'3')}));
    // Title is always a string: 245$a, then the meta title, then FOSTRA_NO_TITLE.
    record["title"] = first_of({first("245", 'a'), meta_text("title")})
                          .value_or(QString::fromUtf8(FOSTRA_NO_TITLE))
                          .toStdString();
    record["responsibility"] = text_or_null(first_of({first("245", 'c'), meta_text("responsibility")}));
    record["work_type"] =
        _map_work_type(first_of({first("380", 'a'), meta_text("typ_dziela")}).value_or(QString()))
            .toStdString();
    record["place_of_publication"] = text_or_null(first("260", 'a'));
    record["publisher"] = text_or_null(first_of({first("260", 'b'), first("264", 'b')}));
    record["publication_year"] = year ? ordered_json(*year) : ordered_json(nullptr);
    record["language"] = text_or_null(language);
    // Always null; the cover goes by the separate records.cover upload after the create.
    record["cover_url"] = nullptr;
    record["cover_description"] = text_or_null(first("520", 'a'));
    record["publisher_description"] = text_or_null(first("970", 'a'));
    record["source"] = source;
    // A blank status means "review"; either vocabulary is mapped to the service's.
    record["status"] = _map_status_to_new(status.isEmpty() ? QStringLiteral("review") : status).toStdString();
    // Holds all the given bytes, as the hash does, even when parsing skipped damaged leading data
    // or more records follow.
    record["marc_blob"] = marc_bytes.toBase64().toStdString();

    ordered_json contributors = ordered_json::array();
    // Every non-empty 100$a, from every 100 field, becomes a main author with no authority link.
    for (const QString& name : _iter_subfields(rec, QStringLiteral("100"), u'a')) {
        contributors.push_back({{"type_code", "main_person"},
                                {"role_code", "author"},
                                {"name", name.toStdString()},
                                {"authority_id", nullptr}});
    }
    // All 700 fields come before all 710 fields. Each field yields its first non-empty $a and
    // first non-empty $e; a field without a name is skipped.
    for (const auto& entry : ADDED_ENTRY_TAGS) {
        for (const MarcField& field : rec.fields_of(QString::fromLatin1(entry.tag))) {
            if (field.is_control()) continue;
            const std::optional<QString> name = _first_value(field, u'a');
            if (!name) continue;
            const std::optional<QString> relator = _first_value(field, u'e');
            const QString role = (relator ? _map_relator_to_role_code(*relator) : std::nullopt)
                                     .value_or(QString::fromLatin1(entry.default_role));
            contributors.push_back({{"type_code", entry.type_code},
                                    {"role_code", role.toStdString()},
                                    {"name", name->toStdString()},
                                    {"authority_id", nullptr}});
        }
    }

    ordered_json series = ordered_json::array();
    // A 490 without a usable $a adds no series; its volume is the first non-empty $v or null.
    for (const MarcField& field : rec.fields_of(QStringLiteral("490"))) {
        if (field.is_control()) continue;
        const std::optional<QString> name = _first_value(field, u'a');
        if (!name) continue;
        series.push_back(
            {{"series_name", name->toStdString()}, {"series_vol", text_or_null(_first_value(field, u'v'))}});
    }

    ordered_json subjects = ordered_json::array();
    // Subjects are grouped by table order (600, 648, 650, 651, 910), not by their order in the
    // record.
    for (const auto& subject : SUBJECT_TAGS) {
        for (const QString& value : _iter_subfields(rec, QString::fromLatin1(subject.tag), u'a')) {
            subjects.push_back({{"type_code", subject.type_code},
                                {"source_code", subject.source_code},
                                {"value", value.toStdString()}});
        }
    }

    ordered_json audience = ordered_json::array();
    for (const QString& value : _iter_subfields(rec, QStringLiteral("385"), u'a'))
        audience.push_back(audience_entry(value));

    // Only the first 300 field's first subfields are used; the object is always sent, with all
    // four keys null when there is no 300.
    const ordered_json physical = {
        {"physical_extent", text_or_null(first("300", 'a'))},
        {"physical_illustrations", text_or_null(first("300", 'b'))},
        {"physical_format", text_or_null(first("300", 'c'))},
        {"physical_accompanying_material", text_or_null(first("300", 'e'))},
    };

    // ordered_json keeps insertion order, so the body's keys go out in this order.
    ordered_json payload = ordered_json::object();
    payload["record"] = std::move(record);
    payload["contributors"] = std::move(contributors);
    payload["series"] = std::move(series);
    payload["subjects"] = std::move(subjects);
    payload["audience"] = std::move(audience);
    payload["physical_description"] = physical;
    return payload;
}

}  // namespace orb
