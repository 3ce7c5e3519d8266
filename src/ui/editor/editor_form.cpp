#include "ui/editor/editor_form.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cstdlib>
#include <queue>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace orb::editor {

namespace {

// clang-format off
constexpr FormVarDef FORM_VAR_TABLE[] = {
    // "Opis"
    {u"isbn_var", u""}, {u"isbn920_var", u""},
    {u"lang_a_var", u""}, {u"lang_h_var", u""}, {u"ind041_1_var", u"0"},
    {u"_044_var", u""},
    {u"title_var", u""}, {u"medium_245_h_var", u""}, {u"subtitle_var", u""}, {u"part_245_n_var", u""},
    {u"part_245_p_var", u""}, {u"resp_var", u""}, {u"subtitle_sep_245_var", u":"},
    {u"ind245_1_var", u"0"}, {u"ind245_2_var", u"0"},
    {u"t240_a", u""}, {u"t240_l", u""}, {u"t240_n", u""}, {u"t240_p", u""}, {u"t240_k", u""},
    {u"t240_s", u""}, {u"t240_f", u""}, {u"ind240_1_var", u"0"}, {u"ind240_2_var", u""},
    {u"_246_ind1_var", u"1"}, {u"_246_ind2_var", u"0"},
    {u"_246_a_var", u""}, {u"_246_b_var", u""}, {u"_246_n_var", u""}, {u"_246_p_var", u""}, {u"_246_i_var", u""},
    {u"ed250_a", u""}, {u"ed250_b", u""},
    {u"place_var", u""}, {u"publisher_var", u""}, {u"year_var", u""},
    {u"phys300_a_var", u""}, {u"phys300_b_var", u""}, {u"phys300_c_var", u""}, {u"phys300_e_var", u""},
    {u"_710_ind1_var", u"2"}, {u"_710_ind2_var", u""},
    {u"_710_a_var", u""}, {u"_710_b_var", u""}, {u"_710_t_var", u""}, {u"_710_e_var", u""}, {u"_710_1_var", u""},
    {u"_710_4_var", u"pbl"},
    // "Autorzy"
    {u"author_100_a", u""}, {u"author_100_b", u""}, {u"author_100_c", u""}, {u"author_100_d", u""},
    {u"author_100_e", u""}, {u"author_100_1", u""}, {u"author_100_ind1", u"0"},
    {u"corp_110_ind1", u"2"}, {u"corp_110_a", u""}, {u"corp_110_b", u""}, {u"corp_110_n", u""},
    {u"corp_110_d", u""}, {u"corp_110_c", u""}, {u"corp_110_1", u""},
    {u"meet_111_ind1", u"2"}, {u"meet_111_a", u""}, {u"meet_111_n", u""}, {u"meet_111_d", u""},
    {u"meet_111_c", u""}, {u"meet_111_e", u""}, {u"meet_111_1", u""},
    {u"utitle_130_ind1", u"0"}, {u"utitle_130_a", u""}, {u"utitle_130_n", u""}, {u"utitle_130_p", u""},
    {u"utitle_130_k", u""}, {u"utitle_130_l", u""}, {u"utitle_130_f", u""}, {u"utitle_130_1", u""},
    {u"_700_a_var", u""}, {u"_700_b_var", u""}, {u"_700_c_var", u""}, {u"_700_d_var", u""}, {u"_700_e_var", u""},
    {u"_700_t_var", u""}, {u"_700_n_var", u""}, {u"_700_p_var", u""}, {u"_700_1_var", u""},
    {u"_700_ind1_var", u"1"}, {u"_700_ind2_var", u""},
    {u"_711_ind1_var", u"2"}, {u"_711_ind2_var", u""},
    {u"_711_a_var", u""}, {u"_711_n_var", u""}, {u"_711_d_var", u""}, {u"_711_c_var", u""}, {u"_711_e_var", u""},
    {u"_711_1_var", u""},
    {u"_730_ind1_var", u"0"}, {u"_730_ind2_var", u""},
    {u"_730_a_var", u""}, {u"_730_n_var", u""}, {u"_730_p_var", u""}, {u"_730_l_var", u""}, {u"_730_f_var", u""},
    {u"_730_k_var", u""}, {u"_730_1_var", u""},
    // "Serie" (the series forms come from SERIES_FORMS)
    {u"_490_a_var", u""}, {u"_490_v_var", u""}, {u"_490_ind1_var", u"1"},
    // "RDA"
    {u"_rda336_sel_var", u""}, {u"_rda336_label", u""}, {u"_rda337_label", u""}, {u"_rda338_label", u""},
    // "Hasła"
    {u"ind045_1_var", u"0"}, {u"_045_sf_var", u"b"}, {u"_045_b_var", u""},
    {u"ind600_1_var", u"1"}, {u"ind600_2_var", u"7"},
    {u"_600_a_var", u""}, {u"_600_b_var", u""}, {u"_600_c_var", u""}, {u"_600_d_var", u""}, {u"_600_1_var", u""},
    {u"_600_t_var", u""}, {u"_600_x_var", u""}, {u"_600_z_var", u""}, {u"_600_y_var", u""}, {u"_600_v_var", u""},
    {u"ind648_1_var", u""}, {u"ind648_2_var", u"7"},
    {u"_648_a_var", u""}, {u"_648_x_var", u""}, {u"_648_z_var", u""}, {u"_648_v_var", u""},
    {u"ind650_1_var", u""}, {u"ind650_2_var", u"7"},
    {u"_650_a_var", u""}, {u"_650_x_var", u""}, {u"_650_1_var", u""},
    {u"ind651_1_var", u""}, {u"ind651_2_var", u"7"},
    {u"_651_a_var", u""}, {u"_651_x_var", u""}, {u"_651_y_var", u""}, {u"_651_v_var", u""}, {u"_651_1_var", u""},
    {u"ind655_1_var", u""}, {u"ind655_2_var", u"7"},
    {u"_655_a_var", u""}, {u"_655_x_var", u""}, {u"_655_v_var", u""}, {u"_655_1_var", u""},
    {u"_910_a_var", u""}, {u"_910_a_pick_var", u""},
    // "Uwagi"
    {u"desc_var", u""},
    {u"desc_text", u""},
    {u"_note_500_text", u""}, {u"_note_501_text", u""}, {u"_note_504_text", u""}, {u"_note_505_text", u""},
    {u"_note_521_text", u""}, {u"_note_546_text", u""}, {u"_note_586_text", u""},
    // "Dodatkowe"
    {u"date046_k_var", u""},
    {u"ind388_1_var", u"0"}, {u"time388_a_var", u""}, {u"time388_2_var", u"DBN"},
    {u"_080_ind1_var", u"0"}, {u"_080_a_var", u""}, {u"_080_x_var", u""}, {u"_080_2_var", u""},
    {u"_380_kind_var", u"Książka"}, {u"_380_a_var", u""},
    {u"_385_group_var", u"Dzieci"}, {u"_385_age_var", u"6-8 lat"},
    {u"_386_country_var", u"Literatura polska"},
    {u"_658_domain_var", u""}, {u"_658_life_var", u""},
    // "Lokalne"
    {u"_local_970_a_text", u""}, {u"_local_970_b_text", u""},
    // "Kontrolne"
    {u"auto_ldr", u""}, {u"auto_001", u""}, {u"auto_005", u""}, {u"auto_008", u""},
    {u"_008_full_var", u""},
    {u"_008_type_date", u"s"}, {u"_008_date1", u"||||"}, {u"_008_date2", u"||||"}, {u"_008_place", u"xx "},
    {u"_008_illus", u"@"}, {u"_008_audience", u"@"}, {u"_008_form_item", u"@"}, {u"_008_nature", u"    "},
    {u"_008_conf", u"0"}, {u"_008_fest", u"0"}, {u"_008_index", u"0"}, {u"_008_lit", u"u"},
    {u"_008_bio", u"@"}, {u"_008_lang", u"|||"}, {u"_008_translit", u"@"}, {u"_008_source", u"c"},
    // "Czyszczenie"
    {u"_junk_count_var", u""}, {u"_junk_tag_var", u""}, {u"_junk_ind_var", u""}, {u"_junk_body_var", u""},
};
// clang-format on

}  // namespace

const std::span<const FormVarDef> FORM_VARS{FORM_VAR_TABLE};

bool is_form_managed_tag(const QString& tag) {
    return std::any_of(_FORM_MANAGED_TAGS.begin(), _FORM_MANAGED_TAGS.end(),
                       [&](std::u16string_view t) { return QStringView(t) == tag; });
}

EditorForm::EditorForm(const NewRecordPolicy& policy, QObject* parent) : QObject(parent) {
    auto add = [this](const QString& name, const QString& initial) {
        if (vars_.count(name)) throw std::logic_error("duplicate form variable " + name.toStdString());
        vars_.emplace(name, std::make_unique<TextVar>(initial, this));
        order_.append(name);
    };
    for (const FormVarDef& def : FORM_VARS) add(to_qstring(def.name), to_qstring(def.initial));
    for (const SeriesFormDef& series : SERIES_FORMS) {
        for (char16_t code : series.codes)
            add(QStringLiteral("_series_form_vars:%1:%2").arg(to_qstring(series.tag), QChar(code)),
                QString());
    }
    for (const IndDefaultDef& ind : IND_DEFAULTS) {
        add(QStringLiteral("_ind_defaults:%1:1").arg(to_qstring(ind.tag)), to_qstring(ind.first));
        add(QStringLiteral("_ind_defaults:%1:2").arg(to_qstring(ind.tag)), to_qstring(ind.second));
    }
    for (std::u16string_view t : EXTRA_TEXT_TAGS) {
        const QString tag = to_qstring(t);
        add(QStringLiteral("_extra_text:%1").arg(tag), QString());
        TextVar& text = extra_text(tag);
        connect(&text, &TextVar::changed, this,
                [this, tag, &text](const QString& value) { on_text_changed(tag, text, value); });
        text.set_line_fields(
            [this, tag](qsizetype from, qsizetype to) { return carried_lines(tag, from, to); });
    }
    var(u"_008_source").set(policy.cataloging_source_008_39);
}

EditorForm::~EditorForm() = default;

TextVar& EditorForm::var(QStringView name) {
    auto it = vars_.find(name.toString());
    if (it == vars_.end()) throw std::logic_error("unknown form variable " + name.toString().toStdString());
    return *it->second;
}

const TextVar& EditorForm::var(QStringView name) const { return const_cast<EditorForm*>(this)->var(name); }

bool EditorForm::has_var(QStringView name) const { return vars_.count(name.toString()) != 0; }

QStringList EditorForm::var_names() const { return order_; }

TextVar& EditorForm::ind_default(const QString& tag, int which) {
    return var(QStringLiteral("_ind_defaults:%1:%2").arg(tag).arg(which));
}

TextVar& EditorForm::series_var(const QString& tag, QChar code) {
    return var(QStringLiteral("_series_form_vars:%1:%2").arg(tag, code));
}

TextVar& EditorForm::extra_text(const QString& tag) { return var(QStringLiteral("_extra_text:%1").arg(tag)); }

QList<MarcField>* EditorForm::heading_list(const QString& tag) {
    if (tag == u"600") return &_600_items;
    if (tag == u"648") return &_648_items;
    if (tag == u"650") return &_650_items;
    if (tag == u"651") return &_651_items;
    if (tag == u"655") return &_655_items;
    return nullptr;
}

QList<HeldLine> EditorForm::held_lines(const QString& tag) const {
    const LineMemory memory = lines_.value(tag);
    const QStringList texts = _text_lines(memory.text);
    QList<HeldLine> out;
    out.reserve(texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const qsizetype holder = i < memory.holders.size() ? memory.holders[i] : -1;
        out.append({texts[i], holder >= 0 ? std::optional(memory.known[holder].origin) : std::nullopt});
    }
    return out;
}

void EditorForm::release(KnownOrigin& known, qsizetype place) {
    known.place = place;
    known.released = ++releases_;
}

void EditorForm::settle(LineMemory& memory, const QString& text, const QList<qsizetype>& holders) {
    std::vector<char> kept(memory.known.size(), 0);
    for (qsizetype k : holders) {
        if (k >= 0) kept[k] = 1;
    }
    for (qsizetype i = 0; i < memory.holders.size(); ++i) {
        const qsizetype k = memory.holders[i];
        if (k >= 0 && !kept[k]) release(memory.known[k], i);
    }
    for (qsizetype j = 0; j < holders.size(); ++j) {
        if (holders[j] < 0) continue;
        memory.known[holders[j]].released = 0;
        memory.known[holders[j]].place = j;
    }
    memory.text = text;
    memory.holders = holders;
}

void EditorForm::hold(LineMemory& memory, const QString& text,
                      const QList<std::optional<LineOrigin>>& origins) {
    const QStringList texts = _text_lines(text);
    QList<qsizetype> holders(texts.size(), -1);
    // A line written again as it stood (the series are written whole at every list operation)
    // keeps the origin it held; the others are let go.
    QList<qsizetype> held = memory.holders;
    for (qsizetype i = 0; i < texts.size() && i < origins.size(); ++i) {
        if (!origins[i]) continue;
        for (qsizetype& k : held) {
            if (k >= 0 && memory.known[k].text == texts[i] && memory.known[k].origin == *origins[i]) {
                holders[i] = k;
                k = -1;
                break;
            }
        }
        if (holders[i] >= 0) continue;
        holders[i] = memory.known.size();
        memory.known.append(KnownOrigin{*origins[i], texts[i], i, 0});
    }
    settle(memory, text, holders);
    // The first text written is the loaded one.
    if (!memory.loaded) memory.loaded.emplace(text, holders);
}

namespace {

// What a line of the editor's own copy carries: the pairs it was written from and its field's
// indicators.
QJsonObject origin_fields(const LineOrigin& origin) {
    QJsonArray pairs;
    for (const SubfieldPair& pair : origin.pairs) pairs.append(QJsonArray{QString(pair.code), pair.value});
    QJsonObject out{{QStringLiteral("pairs"), pairs}};
    if (origin.field_indicators) {
        out.insert(QStringLiteral("indicators"),
                   QString(origin.field_indicators->first) + origin.field_indicators->second);
    }
    return out;
}

std::optional<LineOrigin> origin_of_fields(const QJsonObject& fields) {
    if (!fields.value(QStringLiteral("pairs")).isArray()) return std::nullopt;
    LineOrigin origin;
    for (const QJsonValue& value : fields.value(QStringLiteral("pairs")).toArray()) {
        const QJsonArray pair = value.toArray();
        const QString code = pair.at(0).toString();
        if (pair.size() != 2 || code.size() != 1 || !pair.at(1).isString()) return std::nullopt;
        origin.pairs.append({code.at(0), pair.at(1).toString()});
    }
    if (fields.contains(QStringLiteral("indicators"))) {
        const QString ind = fields.value(QStringLiteral("indicators")).toString();
        if (ind.size() != 2) return std::nullopt;
        origin.field_indicators = std::pair{ind.at(0), ind.at(1)};
    }
    return origin;
}

// One origin's text and content as one key: origins equal in both stand for the same field.
QString content_key(const QString& text, const LineOrigin& origin) {
    return text + QChar(0) +
           QString::fromUtf8(QJsonDocument(origin_fields(origin)).toJson(QJsonDocument::Compact));
}

// A box may report more of its text as changed than the change itself (a paste reports the whole
// line it went into): what reads the same at the end, and then at the start, of the reported part
// before and after the change was not changed.
TextEdit narrowed(const QString& before, const QString& after, TextEdit edit) {
    while (edit.removed > 0 && edit.added > 0 &&
           before.at(edit.from + edit.removed - 1) == after.at(edit.from + edit.added - 1)) {
        --edit.removed;
        --edit.added;
    }
    while (edit.removed > 0 && edit.added > 0 && before.at(edit.from) == after.at(edit.from)) {
        ++edit.from;
        --edit.removed;
        --edit.added;
    }
    return edit;
}

// For each line before the change, the line after it that it stands as when the change left it
// alone; -1 when the change removed it, replaced part of it, typed into it or put something right
// before or after it on its line.
QList<qsizetype> lines_left_alone(const QList<TextLineSpan>& before, const QList<TextLineSpan>& after,
                                  const TextEdit& change) {
    QList<qsizetype> image(before.size(), -1);
    qsizetype next = 0;
    for (qsizetype i = 0; i < before.size(); ++i) {
        const qsizetype start = before[i].start;
        const qsizetype end = start + before[i].text.size();
        if (change.from < end && change.from + change.removed > start) continue;
        if (change.removed == 0 && start < change.from && change.from < end) continue;
        const qsizetype moved =
            start >= change.from + change.removed ? start - change.removed + change.added : start;
        while (next < after.size() && after[next].start < moved) ++next;
        if (next < after.size() && after[next].start == moved && after[next].text == before[i].text)
            image[i] = next;
    }
    return image;
}

// Lines and origins of one text, matched nearest first: of all pairs of a line and an origin the
// closest (the line's place against the origin's last place) is matched first, of equal distance
// the origin let go of last. The closest pair always stands next to each other in the order of
// places, so only neighbours are weighed: n log n for n lines, however alike they print.
template <typename Origin>
void match_nearest(const QList<qsizetype>& lines, const QList<qsizetype>& origins, const QList<Origin>& known,
                   QList<qsizetype>& holders, std::vector<char>& held) {
    if (lines.isEmpty() || origins.isEmpty()) return;
    struct Node {
        qsizetype place;
        bool line;
        qsizetype id;
    };
    std::vector<Node> nodes;
    nodes.reserve(lines.size() + origins.size());
    for (qsizetype line : lines) nodes.push_back({line, true, line});
    for (qsizetype k : origins) nodes.push_back({known[k].place, false, k});
    // Origins that last stood on one line come before it, the one let go of last next to it.
    std::sort(nodes.begin(), nodes.end(), [&](const Node& a, const Node& b) {
        if (a.place != b.place) return a.place < b.place;
        if (a.line != b.line) return b.line;
        return !a.line && known[a.id].released < known[b.id].released;
    });
    const auto n = static_cast<qsizetype>(nodes.size());
    std::vector<qsizetype> prev(n), next(n);
    std::vector<char> alive(n, 1);
    for (qsizetype i = 0; i < n; ++i) {
        prev[i] = i - 1;
        next[i] = i + 1 < n ? i + 1 : -1;
    }
    // Distance, the origin's release (later first), the line; then the pair.
    using Pair = std::tuple<qsizetype, qint64, qsizetype, qsizetype, qsizetype>;
    std::priority_queue<Pair, std::vector<Pair>, std::greater<>> pairs;
    auto offer = [&](qsizetype a, qsizetype b) {
        if (a < 0 || b < 0 || nodes[a].line == nodes[b].line) return;
        const Node& line = nodes[a].line ? nodes[a] : nodes[b];
        const Node& origin = nodes[a].line ? nodes[b] : nodes[a];
        pairs.emplace(nodes[b].place - nodes[a].place, -qint64(known[origin.id].released), line.id, a, b);
    };
    for (qsizetype i = 0; i + 1 < n; ++i) offer(i, i + 1);
    while (!pairs.empty()) {
        const auto [distance, release, line, a, b] = pairs.top();
        pairs.pop();
        if (!alive[a] || !alive[b] || next[a] != b) continue;
        const qsizetype k = nodes[a].line ? nodes[b].id : nodes[a].id;
        holders[line] = k;
        held[k] = 1;
        alive[a] = alive[b] = 0;
        const qsizetype left = prev[a];
        const qsizetype right = next[b];
        if (left >= 0) next[left] = right;
        if (right >= 0) prev[right] = left;
        offer(left, right);
    }
}

}  // namespace

void EditorForm::set_held_lines(const QString& tag, const QList<HeldLine>& lines) {
    QStringList texts;
    QList<std::optional<LineOrigin>> origins;
    for (const HeldLine& line : lines) {
        const QString text = _one_line(line.text).trimmed();
        if (text.isEmpty()) continue;
        texts.append(text);
        origins.append(line.origin);
    }
    const QString text = texts.join(QLatin1Char('\n'));
    writing_lines_ = true;
    extra_text(tag).set(text);
    writing_lines_ = false;
    hold(lines_[tag], text, origins);
    publish(tag);
}

void EditorForm::append_held_line(const QString& tag, const HeldLine& line) {
    const QString added = _one_line(line.text).trimmed();
    if (added.isEmpty()) return;
    TextVar& var = extra_text(tag);
    const QString before = var.get();
    QString after;
    if (before.trimmed().isEmpty()) {
        after = added;
    } else if (before.endsWith(QLatin1Char('\n'))) {
        after = before + added;
    } else {
        after = before + QLatin1Char('\n') + added;
    }
    // The lines before stay where they are, each with its own: the text only grows at its end.
    writing_lines_ = true;
    var.set(after);
    writing_lines_ = false;
    LineMemory& memory = lines_[tag];
    memory.text = after;
    qsizetype holder = -1;
    if (line.origin) {
        holder = memory.known.size();
        memory.known.append(KnownOrigin{*line.origin, added, memory.holders.size(), 0});
    }
    memory.holders.append(holder);
    publish(tag);
}

QList<ReadLine> EditorForm::read_lines(const QString& tag) const {
    QList<ReadLine> out;
    for (const HeldLine& held : held_lines(tag)) {
        // The indicator prefix is the one the writer put in front of the tokens; only the tokens can
        // be read two ways.
        ReadLine read{_parse_subfield_line_with_ind(held.text), std::nullopt, false};
        if (held.origin) {
            read.line.pairs = held.origin->pairs;
            read.field_indicators = held.origin->field_indicators;
            read.written = true;
        }
        out.append(std::move(read));
    }
    return out;
}

namespace {

// What the tag's variable keeps beside a value: the lines' holders of that text.
struct LineSnapshot : KeptState {
    const void* form;
    QString tag;
    QString text;
    QList<qsizetype> holders;

    LineSnapshot(const void* f, QString t, QString x, QList<qsizetype> h)
        : form(f), tag(std::move(t)), text(std::move(x)), holders(std::move(h)) {}
};

}  // namespace

void EditorForm::publish(const QString& tag) {
    const LineMemory& memory = lines_[tag];
    extra_text(tag).set_kept(std::make_shared<const LineSnapshot>(this, tag, memory.text, memory.holders));
}

void EditorForm::on_text_changed(const QString& tag, const TextVar& var, const QString& value) {
    if (writing_lines_) return;
    if (var.restoring()) {
        // An undo or redo: the lines stand for what they stood for in that state.
        const auto* snapshot = dynamic_cast<const LineSnapshot*>(var.kept().get());
        if (snapshot && snapshot->form == this && snapshot->tag == tag && snapshot->text == value) {
            settle(lines_[tag], value, snapshot->holders);
            return;
        }
    }
    follow_lines(tag, value, var.last_edit(), var.carried());
    publish(tag);
}

QList<CarriedLine> EditorForm::carried_lines(const QString& tag, qsizetype from, qsizetype to) const {
    const auto it = lines_.constFind(tag);
    if (it == lines_.constEnd()) return {};
    const LineMemory& memory = *it;
    QList<CarriedLine> out;
    const QList<TextLineSpan> spans = _text_line_spans(memory.text);
    for (qsizetype i = 0; i < spans.size(); ++i) {
        if (spans[i].start < from || spans[i].start + spans[i].text.size() > to) continue;
        const qsizetype holder = i < memory.holders.size() ? memory.holders[i] : -1;
        out.append({spans[i].text, holder >= 0 ? origin_fields(memory.known[holder].origin) : QJsonObject()});
    }
    return out;
}

void EditorForm::follow_lines(const QString& tag, const QString& text, const std::optional<TextEdit>& edit,
                              const QList<CarriedLine>& carried) {
    LineMemory& memory = lines_[tag];
    QList<KnownOrigin>& known = memory.known;
    const QList<TextLineSpan> before = _text_line_spans(memory.text);
    const QList<TextLineSpan> after = _text_line_spans(text);
    const TextEdit change = edit && edit_fits(memory.text, text, *edit) ? narrowed(memory.text, text, *edit)
                                                                        : edit_between(memory.text, text);

    const QList<qsizetype> image = lines_left_alone(before, after, change);
    QList<qsizetype> holders(after.size(), -1);
    std::vector<char> held(known.size(), 0);
    // What the lines the change touched held, in line order.
    QList<qsizetype> let_go;
    for (qsizetype i = 0; i < before.size(); ++i) {
        const qsizetype holder = i < memory.holders.size() ? memory.holders[i] : -1;
        if (image[i] >= 0) {
            holders[image[i]] = holder;
            if (holder >= 0) held[holder] = 1;
        } else if (holder >= 0) {
            let_go.append(holder);
        }
    }
    // The let-go origins keep, for the choice below, the line they stood on.
    for (qsizetype i = 0; i < before.size() && i < memory.holders.size(); ++i) {
        if (image[i] < 0 && memory.holders[i] >= 0) release(known[memory.holders[i]], i);
    }

    // The whole text as loaded, however it came back: a line that holds nothing stands for the
    // field loaded on its line, when no line holds that.
    if (memory.loaded && text == memory.loaded->first) {
        const QList<qsizetype>& loaded = memory.loaded->second;
        for (qsizetype j = 0; j < holders.size() && j < loaded.size(); ++j) {
            if (holders[j] >= 0 || loaded[j] < 0 || held[loaded[j]]) continue;
            holders[j] = loaded[j];
            held[loaded[j]] = 1;
        }
    }

    // The whole lines of a paste of the editor's own copy, in order, among the lines the change made.
    if (!carried.isEmpty()) {
        QHash<QString, QList<qsizetype>> lines_by_content;
        QHash<QString, LineOrigin> content;
        qsizetype at = 0;
        for (const CarriedLine& line : carried) {
            const std::optional<LineOrigin> origin = origin_of_fields(line.fields);
            qsizetype j = at;
            while (j < after.size() && !(holders[j] < 0 && after[j].text == line.text &&
                                         after[j].start + after[j].text.size() >= change.from &&
                                         after[j].start <= change.from + change.added))
                ++j;
            if (j == after.size()) continue;
            at = j + 1;
            if (!origin) continue;
            const QString key = content_key(line.text, *origin);
            lines_by_content[key].append(j);
            content.insert(key, *origin);
        }
        QHash<QString, QList<qsizetype>> free_by_content;
        QSet<QString> held_content;
        for (qsizetype k = 0; k < known.size(); ++k) {
            const QString key = content_key(known[k].text, known[k].origin);
            if (!lines_by_content.contains(key)) continue;
            if (held[k]) {
                held_content.insert(key);
            } else {
                free_by_content[key].append(k);
            }
        }
        for (auto it = lines_by_content.cbegin(); it != lines_by_content.cend(); ++it) {
            // Held by a line already: the paste is a copy of it, read from its text.
            if (held_content.contains(it.key())) continue;
            match_nearest(it.value(), free_by_content.value(it.key()), known, holders, held);
            // Copied from another record or window: its own origin from now on.
            for (qsizetype j : it.value()) {
                if (holders[j] >= 0) continue;
                holders[j] = known.size();
                known.append(KnownOrigin{content.value(it.key()), after[j].text, j, 0});
                held.push_back(1);
            }
        }
    }

    // Every other line that holds none takes back an origin no line holds with its very text: what
    // the lines the change touched held first (in their order when as many lines claim them),
    // then any, nearest first.
    QHash<QString, QList<qsizetype>> claiming;
    for (qsizetype j = 0; j < after.size(); ++j) {
        if (holders[j] < 0) claiming[after[j].text].append(j);
    }
    if (claiming.isEmpty()) {
        settle(memory, text, holders);
        return;
    }
    QHash<QString, QList<qsizetype>> touched;
    for (qsizetype k : let_go) {
        if (!held[k] && claiming.contains(known[k].text)) touched[known[k].text].append(k);
    }
    for (auto it = touched.cbegin(); it != touched.cend(); ++it) {
        const QList<qsizetype>& lines = claiming[it.key()];
        if (lines.size() == it.value().size()) {
            for (qsizetype x = 0; x < lines.size(); ++x) {
                holders[lines[x]] = it.value()[x];
                held[it.value()[x]] = 1;
            }
        } else {
            match_nearest(lines, it.value(), known, holders, held);
        }
    }
    QHash<QString, QList<qsizetype>> free_by_text;
    for (qsizetype k = 0; k < known.size(); ++k) {
        if (!held[k] && claiming.contains(known[k].text)) free_by_text[known[k].text].append(k);
    }
    for (auto it = free_by_text.cbegin(); it != free_by_text.cend(); ++it) {
        QList<qsizetype> lines;
        for (qsizetype j : claiming[it.key()]) {
            if (holders[j] < 0) lines.append(j);
        }
        match_nearest(lines, it.value(), known, holders, held);
    }
    settle(memory, text, holders);
}

void EditorForm::set_indicator_picked(const QString& tag, bool picked) {
    if (picked) {
        picked_indicators_.insert(tag);
    } else {
        picked_indicators_.remove(tag);
    }
}

}  // namespace orb::editor
