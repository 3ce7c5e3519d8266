/*
 * Each field entry is an object keyed by its tag, holding either a control value or a data-field
 * object whose `subfields` array holds one-member objects keyed by code. The helpers in the
 * anonymous namespace turn every unexpected shape into nullptr or a shared empty array, so the
 * readers below walk fields and subfields without checking kinds. Item readers first reach the
 * fields through item_fields, then use the same walk.
 */
#include "services/api/marc_json.h"

namespace orb::marc_json {

namespace {

// One static empty array lets readers return a reference in every case; any other reference
// returned points into the caller's json and lives only as long as it.
const json& empty_array() {
    static const json EMPTY = json::array();
    return EMPTY;
}

// The member `name` of an object, or nullptr (also for a value that is not an object).
const json* member(const json& object, const std::string& name) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

// The data-field object under `tag` of a field entry, or nullptr when the entry does not hold the
// tag or holds something other than an object under it.
const json* data_field_of(const json& entry, const std::string& tag) {
    const json* value = member(entry, tag);
    return value != nullptr && value->is_object() ? value : nullptr;
}

// The subfield entries of a data-field object; a missing, null or non-array `subfields` is empty.
const json& subfields_of(const json& data_field) {
    const json* subs = member(data_field, "subfields");
    return subs != nullptr && subs->is_array() ? *subs : empty_array();
}

const json& as_array(const json& value) { return value.is_array() ? value : empty_array(); }

bool is_ascii_digit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

const json& item_fields(const json& item) {
    const json* marc = member(item, "marc");
    if (marc == nullptr) return empty_array();
    const json* fields = member(*marc, "fields");
    return fields != nullptr ? as_array(*fields) : empty_array();
}

QString value_text(const json& value) {
    if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string&>()).trimmed();
    // A number's JSON text is used as is: 12 gives "12", 1.5 gives "1.5".
    if (value.is_number()) return QString::fromStdString(value.dump()).trimmed();
    return {};
}

QString _get_subfield(const json& fields, const QString& tag, const QString& code) {
    const std::string t = tag.toStdString();
    const std::string c = code.toStdString();
    for (const json& entry : as_array(fields)) {
        const json* field = data_field_of(entry, t);
        if (field == nullptr) continue;
        for (const json& sub : subfields_of(*field)) {
            // The first subfield holding the code decides even when its value is null or blank:
            // with fields [{"100": {"subfields": [{"a": ""}]}}, {"100": {"subfields": [{"a":
            // "X"}]}}] the result is empty text, not "X".
            if (const json* value = member(sub, c)) return value_text(*value);
        }
    }
    return {};
}

QStringList _get_all_subfields(const json& fields, const QString& tag, const QString& code) {
    const std::string t = tag.toStdString();
    const std::string c = code.toStdString();
    QStringList out;
    for (const json& entry : as_array(fields)) {
        const json* field = data_field_of(entry, t);
        if (field == nullptr) continue;
        for (const json& sub : subfields_of(*field)) {
            const json* value = member(sub, c);
            if (value == nullptr) continue;
            const QString text = value_text(*value);
            if (!text.isEmpty()) out.append(text);
        }
    }
    return out;
}

QString _get_khw_id(const json& fields) {
    for (const json& entry : as_array(fields)) {
        // A 001 entry holding an object rather than a value still ends the search, with empty
        // text.
        if (const json* value = member(entry, "001")) return value_text(*value);
    }
    return {};
}

QString _extract_viaf(const json& fields) {
    const QString needle = QString::fromLatin1(VIAF_HOST) + QStringLiteral("/viaf/");
    for (const json& entry : as_array(fields)) {
        const json* field = data_field_of(entry, "024");
        if (field == nullptr) continue;
        bool names_viaf = false;
        QString uri;
        for (const json& sub : subfields_of(*field)) {
            // Any $2 of the entry naming VIAF qualifies the whole entry, whatever its position
            // among the subfields; each later matching $a replaces the URI kept.
            if (const json* source = member(sub, "2"); source != nullptr && source->is_string()) {
                const QString text = QString::fromStdString(source->get_ref<const std::string&>());
                if (text.trimmed().toLower() == QStringLiteral("viaf")) names_viaf = true;
            }
            if (const json* a = member(sub, "a"); a != nullptr && a->is_string()) {
                const QString text = QString::fromStdString(a->get_ref<const std::string&>());
                if (text.contains(needle, Qt::CaseInsensitive)) uri = text.trimmed();
            }
        }
        if (!names_viaf || uri.isEmpty()) continue;
        // The number is the last run of digits; a URI with a trailing slash still gives it.
        qsizetype end = uri.size();
        while (end > 0 && !is_ascii_digit(uri.at(end - 1))) --end;
        qsizetype start = end;
        while (start > 0 && is_ascii_digit(uri.at(start - 1))) --start;
        return uri.mid(start, end - start);
    }
    return {};
}

QString _extract_first_subfield_a(const json& field_entry) {
    // Only a one-member entry is read, so begin() is certainly the tag's value.
    if (!field_entry.is_object() || field_entry.size() != 1) return {};
    const json& field = field_entry.begin().value();
    if (!field.is_object()) return {};
    for (const json& sub : subfields_of(field)) {
        if (const json* value = member(sub, "a")) return value_text(*value);
    }
    return {};
}

QString _extract_bn_id(const json& item) {
    for (const json& entry : item_fields(item)) {
        // Reaching an entry holding 001 ends the loop even when its value is empty, so `id` is
        // read only when no field entry holds 001.
        if (const json* value = member(entry, "001")) return value_text(*value);
    }
    const json* id = member(item, "id");
    return id != nullptr ? value_text(*id) : QString();
}

QString _extract_isbn(const json& item) {
    // A blank `isbnIssn` such as "  " trims to empty and falls through to the fields.
    if (const json* isbn = member(item, "isbnIssn")) {
        const QString text = value_text(*isbn);
        if (!text.isEmpty()) return text;
    }
    for (const json& entry : item_fields(item)) {
        // The first entry holding 920 decides even when it yields empty text; entries holding 920
        // alongside another member give empty text.
        if (member(entry, "920") != nullptr) return _extract_first_subfield_a(entry);
    }
    return {};
}

QString _extract_author_100a(const json& item) {
    return _get_subfield(item_fields(item), QStringLiteral("100"), QStringLiteral("a"));
}

}  // namespace orb::marc_json
