/*
 * Implements the shared heading engine. Two HTTP fetches, one by authority number and one by
 * suggest text, fold every failure into an empty answer. Readers turn suggest JSON into
 * Descriptors and throw ServiceError on a shape the service does not send. verify_heading uses a
 * HeadingRules either to compare the heading's $a with the authority's, or to search own-type and
 * then other-type descriptors. rebuild_heading, insert_khw_id and _rekey_field build the fields
 * that corrections apply; the 600 module reuses the fetches, readers and insert_khw_id.
 */
#include "services/verify/heading_verify.h"

#include <QRegularExpression>
#include <QUrl>

#include <string>

#include "platform/errors.h"
#include "services/api/marc_json.h"
#include "services/http.h"

namespace orb::heading_verify {

namespace {

QString utf8(const std::string& s) { return QString::fromStdString(s); }

// Callers throw this. The fetches' catch blocks do not cover the readers, which run later, so it
// reaches the callers of candidates and verify_heading.
ServiceError unexpected_answer(const QString& what) {
    return ServiceError(QStringLiteral("Nieoczekiwana odpowiedź usługi deskryptorów DBN: %1.").arg(what));
}

// A suggest item's text member: missing or null is empty; anything but text is a shape the
// service does not send.
QString item_text(const json& item, const char* key) {
    const auto it = item.find(key);
    if (it == item.end() || it->is_null()) return {};
    if (!it->is_string()) {
        throw unexpected_answer(QStringLiteral("%1 nie jest tekstem").arg(QString::fromLatin1(key)));
    }
    // fromStdString reads the bytes as UTF-8.
    return utf8(it->get_ref<const std::string&>());
}

Descriptor read_descriptor(const json& item) {
    if (!item.is_object()) throw unexpected_answer(QStringLiteral("pozycja nie jest obiektem"));
    // An empty form is kept here; candidates and find_in_other_types decide whether to skip it.
    return {_strip_html(item_text(item, "preferredName")), item_text(item, "nlpId").trimmed()};
}

// The list of items under a type key; nullptr when the key is missing (or null).
const json* type_items(const json& suggests, const char* type_key) {
    // The empty object that _fetch_suggest returns on failure passes this check, and every type
    // then reads as missing.
    if (!suggests.is_object()) throw unexpected_answer(QStringLiteral("suggests nie jest obiektem"));
    const auto it = suggests.find(type_key);
    if (it == suggests.end() || it->is_null()) return nullptr;
    if (!it->is_array()) {
        throw unexpected_answer(QStringLiteral("%1 nie jest listą").arg(QString::fromLatin1(type_key)));
    }
    // Points into suggests, so it is valid only while that value lives.
    return &*it;
}

// An answer body as a JSON object, or nothing.
std::optional<json> object_answer(const http::Response& response) {
    if (response.status != 200) return std::nullopt;
    // Without exceptions, bad JSON parses to a discarded value, which the object check below
    // rejects.
    json answer = json::parse(response.body.constData(), response.body.constData() + response.body.size(),
                              nullptr, /*allow_exceptions=*/false);
    if (!answer.is_object()) return std::nullopt;
    return answer;
}

// Null, "", {} and [] all mean no suggestions: "suggests": [] becomes an empty object.
bool is_empty_value(const json& value) {
    return value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty()) ||
           ((value.is_object() || value.is_array()) && value.empty());
}

}  // namespace

VerifyServices VerifyServices::from(const ServiceEndpoints& endpoints) {
    // The time-out is always TIMEOUT_MS, whatever the endpoints say.
    return {endpoints.bn_base_url, endpoints.dbn_base_url, TIMEOUT_MS};
}

QString VerifyServices::authorities_url() const {
    return authority_base_url + QString::fromLatin1(BN_AUTHORITIES_PATH);
}

QString VerifyServices::suggest_url() const {
    return suggest_base_url + QString::fromLatin1(BN_SUGGEST_PATH);
}

// Percent-encoding keeps the number one path segment: "a/b" becomes "a%2Fb".
QString descriptor_page_url(const QString& suggest_base_url, const QString& number) {
    return suggest_base_url + QString::fromLatin1(DESCRIPTOR_DETAILS_PATH) +
           QString::fromLatin1(QUrl::toPercentEncoding(number));
}

// Only status and bn_a are set; every other field keeps its default.
VerificationResult VerificationResult::error(const QString& message) {
    VerificationResult r;
    r.status = ST_ERROR;
    r.bn_a = message;
    return r;
}

// Keeps ALL_TYPES' order. For "geographic_descriptor" this gives 650, 655, 648, 600, 610, 611,
// 630; an unknown own_type keeps all eight.
std::vector<DescriptorType> type_field(const char* own_type) {
    std::vector<DescriptorType> out;
    for (const DescriptorType& t : ALL_TYPES) {
        if (std::string_view(t.key) != own_type) out.push_back(t);
    }
    return out;
}

QString _sf(const MarcField& field, QChar code) { return field.first_value(code); }

// Example: "<b>Kraków</b>" becomes "Kraków"; "<>" is not a tag, as the class needs at least one
// character.
QString _strip_html(const QString& text) {
    static const QRegularExpression TAG(QStringLiteral("<[^>]+>"));
    QString out = text;
    out.remove(TAG);
    return out.trimmed();
}

// Only the end is cut: "Polska. ," with " .," gives "Polska"; empty chars return the text
// unchanged.
QString strip_trailing(const QString& text, const QString& chars) {
    qsizetype end = text.size();
    while (end > 0 && chars.contains(text.at(end - 1))) --end;
    return text.left(end);
}

std::optional<json> _fetch_by_id(const QString& khw_id, const VerifyServices& services) {
    try {
        // limit 1 asks for one record; the first item of "authorities" is taken below.
        const http::Query query{{QStringLiteral("id"), khw_id},
                                {QStringLiteral("limit"), QStringLiteral("1")}};
        const auto answer =
            object_answer(http::get(services.authorities_url(), query, {}, services.timeout_ms));
        if (!answer) return std::nullopt;
        const auto it = answer->find("authorities");
        // A missing, non-array or empty list means not found.
        if (it == answer->end() || !it->is_array() || it->empty()) return std::nullopt;
        return it->front();
    } catch (const std::exception&) {
        // No connection, time-out, refused address: the heading is then simply not found.
        return std::nullopt;
    }
}

json _fetch_suggest(const QString& text, const VerifyServices& services) {
    try {
        const http::Query query{{QStringLiteral("searchedText"), text.trimmed()},
                                {QStringLiteral("sourceName"), QStringLiteral("DBN")}};
        const auto answer = object_answer(
            http::get(services.suggest_url(), query, {{"Accept", "application/json"}}, services.timeout_ms));
        if (!answer) return json::object();
        const auto it = answer->find("suggests");
        // A non-empty value that is not an object is returned as it is; candidates then throws
        // ServiceError on it.
        if (it == answer->end() || is_empty_value(*it)) return json::object();
        return *it;
    } catch (const std::exception&) {
        return json::object();
    }
}

// Each item is read before the skip, so a malformed item throws even when its form would be
// skipped.
std::vector<Descriptor> candidates(const json& suggests, const char* type_key, bool skip_empty_forms) {
    std::vector<Descriptor> out;
    const json* items = type_items(suggests, type_key);
    if (items == nullptr) return out;
    for (const json& item : *items) {
        Descriptor d = read_descriptor(item);
        if (skip_empty_forms && d.form.isEmpty()) continue;
        out.push_back(std::move(d));
    }
    return out;
}

// Reading stops at the first match, so items after it are never checked for shape.
std::optional<OtherTypeMatch> find_in_other_types(const json& suggests,
                                                  const std::vector<DescriptorType>& types,
                                                  const std::function<bool(const QString& form)>& matches) {
    for (const DescriptorType& type : types) {
        const json* items = type_items(suggests, type.key);
        if (items == nullptr) continue;
        for (const json& item : *items) {
            Descriptor d = read_descriptor(item);
            // A descriptor without a form names nothing to move the heading to.
            if (!d.form.isEmpty() && matches(d.form))
                return OtherTypeMatch{std::move(d), QString::fromLatin1(type.tag)};
        }
    }
    return std::nullopt;
}

QString compared_a(const MarcField& field, const HeadingRules& rules) {
    return strip_trailing(_sf(field, QLatin1Char('a')), QString::fromLatin1(rules.compared_trailing));
}

// An empty $a, as when the tag is missing, counts as nothing.
std::optional<QString> parse_authority_a(const json& item, const HeadingRules& rules) {
    const QString a = marc_json::_get_subfield(marc_json::item_fields(item),
                                               QString::fromLatin1(rules.authority_tag), QStringLiteral("a"));
    if (a.isEmpty()) return std::nullopt;
    return a;
}

VerificationResult verify_heading(const MarcField& field, const HeadingRules& rules,
                                  const VerifyServices& services) {
    VerificationResult r;
    r.a = compared_a(field, rules);
    const QString k = _sf(field, QLatin1Char('1'));

    // A $1 decides alone: the suggest service is not asked even when the record is missing.
    if (!k.isEmpty()) {
        r.khw_id = k;
        r.new_khw_id = k;
        const auto item = _fetch_by_id(k, services);
        const auto form = item ? parse_authority_a(*item, rules) : std::nullopt;
        if (!form) {
            r.status = ST_NOT_FOUND;
            return r;
        }
        // Exact: case counts, and a heading without $a differs from every authority form.
        const bool same =
            !r.a.isEmpty() && r.a == strip_trailing(*form, QString::fromLatin1(rules.compared_trailing));
        r.status = same ? ST_OK : ST_MISMATCH_A;
        // bn_a keeps the authority's unstripped form for display and rebuild.
        r.bn_a = *form;
        return r;
    }

    if (r.a.isEmpty()) {
        r.status = ST_NOT_FOUND;
        return r;
    }

    const json suggests = _fetch_suggest(r.a, services);
    // compared_a keeps leading blanks; they go here, and the own-type search ignores case.
    const QString t = r.a.trimmed().toLower();
    const QString own_trailing = QString::fromLatin1(rules.own_exact_trailing);
    const std::vector<Descriptor> own = candidates(suggests, rules.own_type, /*skip_empty_forms=*/true);
    const Descriptor* chosen = nullptr;
    for (const Descriptor& d : own) {
        // For 651 a form "Kraków," matches "kraków". For 650 and 655 the trailing set is empty, so
        // the form must match whole.
        if (strip_trailing(d.form.trimmed().toLower(), own_trailing) == t) {
            chosen = &d;
            break;
        }
    }
    if (chosen == nullptr) {
        // The blank makes whole-word prefixes: "wisła" finds "Wisła (rzeka)" but not "Wisłok".
        const QString prefix = t + QLatin1Char(' ');
        for (const Descriptor& d : own) {
            if (d.form.trimmed().toLower().startsWith(prefix)) {
                chosen = &d;
                break;
            }
        }
    }
    if (chosen != nullptr) {
        // NO_ID is set even when the descriptor has no number; the rebuild then leaves $1
        // untouched.
        r.status = ST_NO_ID;
        r.bn_a = chosen->form;
        r.new_khw_id = chosen->number;
        return r;
    }

    // Other types match trimmed and case-insensitive, whereas the 600 module counts case.
    const auto other = find_in_other_types(suggests, type_field(rules.own_type), [&t](const QString& form) {
        return form.trimmed().toLower() == t;
    });
    if (other) {
        r.status = ST_WRONG_TYPE;
        r.bn_a = other->descriptor.form;
        r.new_khw_id = other->descriptor.number;
        r.correct_field = other->tag;
        return r;
    }
    r.status = ST_NOT_FOUND;
    return r;
}

// Example: [$a, $x, $2] becomes [$a, $x, $1, $2]; without a $2, $1 goes last.
void insert_khw_id(QList<SubfieldPair>& subfields, const QString& number) {
    for (qsizetype i = 0; i < subfields.size(); ++i) {
        if (subfields.at(i).code == QLatin1Char('2')) {
            subfields.insert(i, {QLatin1Char('1'), number});
            return;
        }
    }
    subfields.append({QLatin1Char('1'), number});
}

MarcField rebuild_heading(const MarcField& field, const QString& tag, const QString& new_a,
                          const QString& new_khw_id) {
    QList<SubfieldPair> out;
    bool had_a = false;
    bool had_1 = false;
    for (const SubfieldPair& s : field.subfields()) {
        if (s.code == QLatin1Char('a')) {
            if (had_a) continue;
            had_a = true;
            // An empty new value keeps the heading's own $a.
            out.append({s.code, new_a.isEmpty() ? s.value : new_a});
        } else if (s.code == QLatin1Char('1')) {
            if (had_1) continue;
            had_1 = true;
            out.append({s.code, new_khw_id.isEmpty() ? s.value : new_khw_id});
        } else {
            out.append(s);
        }
    }
    // The missing $a goes first, ahead of every kept subfield.
    if (!had_a && !new_a.isEmpty()) out.prepend({QLatin1Char('a'), new_a});
    // Runs after the $a is prepended, so $1 still lands before the first $2.
    if (!had_1 && !new_khw_id.isEmpty()) insert_khw_id(out, new_khw_id);
    return MarcField::data_field(tag, field.indicator1(), field.indicator2(), out);
}

MarcField _rekey_field(const MarcField& field, const QString& new_tag) {
    // Only the tag changes; indicators and subfields are copied as they are.
    return MarcField::data_field(new_tag, field.indicator1(), field.indicator2(), field.subfields());
}

}  // namespace orb::heading_verify
