// The subject heading lists (600, 648, 650, 651, 655): members of the list engine whose entries
// are headings built as fields, each with its identity (MarcField::id()), and the "Weryfikuj DBN"
// windows that hand corrections and moves back by that identity.
#include <QDialog>
#include <QObject>
#include <QPointer>

#include <cstring>
#include <functional>
#include <optional>

#include "services/verify/dbn_600_verify.h"
#include "services/verify/dbn_650_verify.h"
#include "services/verify/dbn_651_verify.h"
#include "services/verify/dbn_655_verify.h"
#include "services/verify/heading_verify.h"
#include "ui/editor/editor_headings.h"
#include "ui/editor/editor_list_builders.h"
#include "ui/editor/editor_lists.h"
#include "ui/lookup/heading_verify_dialog.h"
#include "ui/message_boxes.h"

namespace orb::editor {

namespace {

const QString DBN = QStringLiteral("DBN");

// One heading tag: its form's codes in form order, how selecting strips them, and its window.
struct HeadingDef {
    const char* tag;
    const char* codes;            // the form's values, in form order
    const char* show_stripped;    // codes shown stripped of trailing blanks and periods
    const char* show_name_parts;  // codes shown stripped also of trailing commas
    char default_ind1;            // the form-wide indicator when its entry is empty
    // The verification window, or nullptr for a list without one.
    HeadingVerifyDialog* (*open_verify)(QWidget* master, QList<MarcField> items, VerifyServices services,
                                        ApplyCallback on_apply, MoveCallback on_move);
    // The corrected heading of a MISMATCH or NO_ID result.
    MarcField (*corrected)(const MarcField& heading, const VerificationResult& result);
};

template <class Dialog>
HeadingVerifyDialog* open_dialog(QWidget* master, QList<MarcField> items, VerifyServices services,
                                 ApplyCallback on_apply, MoveCallback on_move) {
    return new Dialog(master, std::move(items), std::move(services), std::move(on_apply), std::move(on_move));
}

// A value of a correction comes from the service: cleaned as a paste into an entry is (a line
// break one blank, what shows nothing gone), then trimmed, so what the cleaning leaves at an end is
// no blank of the value.
QString taken(const QString& value) { return typed_line(value).trimmed(); }

// 650, 651, 655: the National Library's form without its final period, and the number it belongs to.
template <MarcField (*rebuild)(const MarcField&, const QString&, const QString&)>
MarcField corrected_term(const MarcField& heading, const VerificationResult& result) {
    return rebuild(heading, rstrip_chars(taken(result.bn_a), QStringLiteral(" .")), taken(result.new_khw_id));
}

// 600: the authority record's name parts as they read, each taken as above.
MarcField corrected_person(const MarcField& heading, const VerificationResult& result) {
    VerificationResult clean = result;
    for (std::optional<QString>* part :
         {&clean.bn_raw_a, &clean.bn_raw_b, &clean.bn_raw_c, &clean.bn_raw_d}) {
        if (*part) **part = taken(**part);
    }
    clean.new_khw_id = taken(clean.new_khw_id);
    return dbn_600_verify::_rebuild_600(heading, clean);
}

// clang-format off
const HeadingDef HEADING_DEFS[] = {
    {"600", "abcd1txzyv", "xzyv", "abcd1t", '1', open_dialog<Dbn600VerifyDialog>, corrected_person},
    {"648", "axzv", "", "", ' ', nullptr, nullptr},
    {"650", "ax1", "ax", "", ' ', open_dialog<Dbn650VerifyDialog>, corrected_term<dbn_650_verify::_rebuild_650>},
    {"651", "axyv1", "axyv", "", ' ', open_dialog<Dbn651VerifyDialog>, corrected_term<dbn_651_verify::_rebuild_651>},
    {"655", "axv1", "axv", "", ' ', open_dialog<Dbn655VerifyDialog>, corrected_term<dbn_655_verify::_rebuild_655>},
};
// clang-format on

const HeadingDef* heading_def(const QString& tag) {
    for (const HeadingDef& def : HEADING_DEFS) {
        if (tag == QLatin1String(def.tag)) return &def;
    }
    return nullptr;
}

QString form_var(const QString& tag, QChar code) { return QStringLiteral("_%1_%2_var").arg(tag, code); }

QString value_of(EditorForm& form, const QString& tag, char code) {
    return form.value(form_var(tag, QLatin1Char(code))).trimmed();
}

// A form-wide indicator: empty gives the default, "#" a blank, only the first character counts.
QChar form_indicator(EditorForm& form, const QString& tag, int which, QChar default_value) {
    const QString text = form.value(QStringLiteral("ind%1_%2_var").arg(tag).arg(which));
    return _norm_indicator(text, QString(default_value)).at(0);
}

// The heading's pairs ending in $2 "DBN" where its second indicator leaves room for a source code
// (4, 7, blank), and without one where the indicator names a thesaurus of its own.
QList<SubfieldPair> with_source(QList<SubfieldPair> pairs, QChar ind2) {
    if (!MarcThinker::_names_own_thesaurus(ind2)) pairs.append({QLatin1Char('2'), DBN});
    return pairs;
}

// The heading of the form's values, each already punctuated, then $1 and $2 "DBN".
std::optional<MarcField> heading_of(EditorForm& form, const QString& tag, QList<SubfieldPair> pairs,
                                    bool with_khw) {
    const HeadingDef* def = heading_def(tag);
    const QString khw = with_khw ? value_of(form, tag, '1') : QString();
    if (pairs.isEmpty() && khw.isEmpty()) return std::nullopt;
    if (!khw.isEmpty()) pairs.append({QLatin1Char('1'), khw});
    const QChar ind2 = form_indicator(form, tag, 2, QLatin1Char('7'));
    return MarcField::data_field(tag, form_indicator(form, tag, 1, QLatin1Char(def->default_ind1)), ind2,
                                 with_source(pairs, ind2));
}

// "Aktualizuj": the form's heading in place of the chosen one keeps that one's second indicator, so a
// corrected LCSH heading stays LCSH, and takes $2 "DBN" only where that indicator leaves room for it.
MarcField updated_heading(const MarcField& made, const MarcField& old) {
    QList<SubfieldPair> pairs;
    for (const SubfieldPair& p : made.subfields()) {
        if (p.code != QLatin1Char('2') || p.value != DBN) pairs.append(p);
    }
    MarcField out = made;
    out.set_indicator2(old.indicator2());
    out.set_subfields(with_source(pairs, old.indicator2()));
    return out;
}

// 651 and 655: the values stripped of trailing blanks and periods; only the last one is closed.
std::optional<MarcField> last_closed(EditorForm& form, const QString& tag, const char* codes) {
    QList<SubfieldPair> pairs;
    for (const char* c = codes; *c; ++c) {
        const QString value = rstrip_chars(value_of(form, tag, *c), QStringLiteral(" ."));
        if (!value.isEmpty()) pairs.append({QLatin1Char(*c), value});
    }
    if (!pairs.isEmpty()) pairs.last().value = close_value(pairs.last().value);
    return heading_of(form, tag, pairs, true);
}

}  // namespace

std::optional<MarcField> _mk_600_field(EditorForm& form) {
    const QString tag = QStringLiteral("600");
    const QString name_parts = QStringLiteral("abcd");
    QList<SubfieldPair> pairs;
    for (const char* c = "abcdtxzyv"; *c; ++c) {
        const QString value = rstrip_chars(value_of(form, tag, *c), QStringLiteral(" ,."));
        if (!value.isEmpty()) pairs.append({QLatin1Char(*c), value});
    }
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const bool joined = i + 1 < pairs.size() && name_parts.contains(pairs[i].code) &&
                            name_parts.contains(pairs[i + 1].code);
        pairs[i].value = joined ? pairs[i].value + QLatin1Char(',') : close_value(pairs[i].value);
    }
    return heading_of(form, tag, pairs, true);
}

std::optional<MarcField> _mk_648_field(const QString& a, const QString& x, const QString& z, const QString& v,
                                       EditorForm& form) {
    QList<SubfieldPair> pairs;
    for (const auto& [code, value] : {std::pair{'a', a}, {'x', x}, {'z', z}, {'v', v}}) {
        if (!value.trimmed().isEmpty()) pairs.append({QLatin1Char(code), value.trimmed()});
    }
    return heading_of(form, QStringLiteral("648"), pairs, false);
}

std::optional<MarcField> _mk_650_field(EditorForm& form) {
    const QString tag = QStringLiteral("650");
    const QString a = rstrip_chars(value_of(form, tag, 'a'), QStringLiteral(" ."));
    const QString x = rstrip_chars(value_of(form, tag, 'x'), QStringLiteral(" ."));
    QList<SubfieldPair> pairs;
    if (!a.isEmpty()) pairs.append({QLatin1Char('a'), x.isEmpty() ? close_value(a) : a});
    if (!x.isEmpty()) pairs.append({QLatin1Char('x'), close_value(x)});
    return heading_of(form, tag, pairs, true);
}

std::optional<MarcField> _mk_651_field(EditorForm& form) {
    return last_closed(form, QStringLiteral("651"), "axyv");
}

std::optional<MarcField> _mk_655_field(EditorForm& form) {
    return last_closed(form, QStringLiteral("655"), "axv");
}

std::optional<MarcField> make_heading_from_form(const QString& tag, EditorForm& form) {
    if (tag == u"600") return _mk_600_field(form);
    if (tag == u"648") {
        const QString t = QStringLiteral("648");
        return _mk_648_field(value_of(form, t, 'a'), value_of(form, t, 'x'), value_of(form, t, 'z'),
                             value_of(form, t, 'v'), form);
    }
    if (tag == u"650") return _mk_650_field(form);
    if (tag == u"651") return _mk_651_field(form);
    if (tag == u"655") return _mk_655_field(form);
    return std::nullopt;
}

QString _6xx_format_item(const MarcField& heading) {
    QStringList parts;
    for (const SubfieldPair& p : heading.subfields()) {
        if (p.code != QLatin1Char('2') && !p.value.isEmpty())
            parts.append(QStringLiteral("$%1 %2").arg(p.code, p.value));
    }
    return parts.isEmpty() ? QStringLiteral("(puste %1)").arg(heading.tag()) : parts.join(QLatin1Char(' '));
}

void show_heading_in_form(EditorForm& form, const MarcField& heading) {
    const HeadingDef* def = heading_def(heading.tag());
    if (!def) return;
    for (const char* c = def->codes; *c; ++c) {
        QString value = heading.first_value(QLatin1Char(*c));
        if (std::strchr(def->show_name_parts, *c))
            value = rstrip_chars(value, QStringLiteral(" ,."));
        else if (std::strchr(def->show_stripped, *c))
            value = rstrip_chars(value, QStringLiteral(" ."));
        form.set(form_var(heading.tag(), QLatin1Char(*c)), value);
    }
}

// ---------------------------------------------------------------------------------------------
// Verification
// ---------------------------------------------------------------------------------------------

namespace {

// A correction rewrites its heading in place: same place, same identity. The service's values were
// cleaned before the heading was rebuilt; what the heading held stays as it was.
MarcField rewritten(const MarcField& heading, const MarcField& corrected) {
    MarcField out = heading;
    out.set_indicator1(corrected.indicator1());
    out.set_indicator2(corrected.indicator2());
    out.set_subfields(corrected.subfields());
    return out;
}

qsizetype index_of_id(const QList<MarcField>& list, FieldId id) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id() == id) return i;
    }
    return -1;
}

QString list_name_of(const QString& tag) { return QStringLiteral("_%1_items").arg(tag); }

// The editor's open verification windows. Lives with the form model, so it goes when the editor's
// context goes; the windows it still holds go with it.
class VerifyWindows : public QObject {
  public:
    explicit VerifyWindows(EditorContext& ctx) : QObject(&ctx.form) {
        setObjectName(NAME);
        if (auto* editor = qobject_cast<QDialog*>(ctx.window))
            connect(editor, &QDialog::finished, this, [this] { close_all(); });
    }
    ~VerifyWindows() override {
        for (const QPointer<HeadingVerifyDialog>& w : windows_) delete w.data();
    }
    void add(HeadingVerifyDialog* window) {
        windows_.removeAll(nullptr);
        windows_.append(window);
    }
    void close_all() {
        for (const QPointer<HeadingVerifyDialog>& w : windows_) {
            if (w) w->close();
        }
    }
    static VerifyWindows* of(EditorContext& ctx) {
        auto* found =
            dynamic_cast<VerifyWindows*>(ctx.form.findChild<QObject*>(NAME, Qt::FindDirectChildrenOnly));
        return found ? found : new VerifyWindows(ctx);
    }

  private:
    static inline const QString NAME = QStringLiteral("_verify_windows");
    QList<QPointer<HeadingVerifyDialog>> windows_;
};

void open_verify(EditorContext& ctx, const QString& tag) {
    const HeadingDef* def = heading_def(tag);
    QList<MarcField>* list = ctx.form.heading_list(tag);
    if (list->isEmpty()) {
        show_info(ctx.window, QStringLiteral("Weryfikacja"),
                  QStringLiteral("Brak haseł %1 do weryfikacji.").arg(tag));
        return;
    }
    // The callbacks reach the editor only while its form model lives.
    QPointer<EditorForm> alive(&ctx.form);
    EditorContext* c = &ctx;
    ApplyCallback on_apply = [alive, c, tag](const std::vector<HeadingCorrection>& corrections) {
        if (alive) apply_heading_corrections(*c, tag, corrections);
    };
    MoveCallback on_move = [alive, c, tag](const std::vector<HeadingMove>& moves) {
        if (alive) _handle_6xx_moves(*c, tag, moves);
    };
    VerifyWindows* windows = VerifyWindows::of(ctx);
    windows->add(def->open_verify(ctx.window, *list, VerifyServices::from(ctx.services.endpoints),
                                  std::move(on_apply), std::move(on_move)));
}

ListMember heading_member(const HeadingDef& def) {
    const QString tag = QString::fromLatin1(def.tag);
    std::vector<FormReset> cleared;
    for (const char* c = def.codes; *c; ++c) cleared.push_back({form_var(tag, QLatin1Char(*c)), QString()});
    ListMember m{
        .tag = tag,
        .list_name = list_name_of(tag),
        .list_box = QStringLiteral("_%1_list").arg(tag),
        .names = {QStringLiteral("_%1_refresh_list").arg(tag), QStringLiteral("_on_%1_select").arg(tag),
                  QStringLiteral("_%1_add").arg(tag), QStringLiteral("_%1_update").arg(tag),
                  QStringLiteral("_%1_remove").arg(tag), QStringLiteral("_%1_clear_form").arg(tag)},
        .rules = {.clear_deselects = true},
        .cleared = std::move(cleared)};
    QList<MarcField> EditorForm::*lists[] = {&EditorForm::_600_items, &EditorForm::_648_items,
                                             &EditorForm::_650_items, &EditorForm::_651_items,
                                             &EditorForm::_655_items};
    const auto index = &def - HEADING_DEFS;
    m.ops = list_ops<MarcField>(
        m.list_name, {.list = lists[index],
                      .make = [tag](EditorContext& c) { return make_heading_from_form(tag, c.form); },
                      .show = [](EditorContext& c, const MarcField& h) { show_heading_in_form(c.form, h); },
                      .line = _6xx_format_item,
                      // A heading entering a list gets an identity of its own.
                      .into_list = [](const MarcField& h) { return h.with_new_id(); }});
    m.ops.replace = [entries = lists[index], name = m.list_name](EditorContext& c, int row, ListEntry e) {
        QList<MarcField>& list = c.form.*entries;
        list[row] = updated_heading(std::any_cast<const MarcField&>(e), list.at(row)).with_new_id();
        c.form.notify_list_changed(name);
    };
    if (def.open_verify) {
        m.extras = [](EditorContext& ctx, const ListMember& self) {
            EditorContext* c = &ctx;
            const QString t = self.tag;
            set_guarded_handler(ctx, QStringLiteral("_open_%1_verify").arg(t),
                                [c, t] { open_verify(*c, t); });
        };
    }
    return m;
}

}  // namespace

void apply_heading_corrections(EditorContext& ctx, const QString& tag,
                               const std::vector<HeadingCorrection>& corrections) {
    const HeadingDef* def = heading_def(tag);
    QList<MarcField>* list = ctx.form.heading_list(tag);
    const ListMember* member = find_list_member(tag);
    if (!def || !def->corrected || !list || !member) return;
    // The redraw keeps the chosen row chosen (a correction keeps the heading's identity).
    const std::optional<int> chosen_row = list_chosen_row(ctx, *member);
    const std::optional<FieldId> chosen =
        chosen_row ? std::optional<FieldId>(list->at(*chosen_row).id()) : std::nullopt;
    bool chosen_corrected = false;
    for (const HeadingCorrection& correction : corrections) {
        const qsizetype at = index_of_id(*list, correction.heading_id);
        if (at < 0) continue;  // removed or replaced while the window was open
        (*list)[at] = rewritten(list->at(at), def->corrected(list->at(at), correction.result));
        if (chosen && correction.heading_id == *chosen) chosen_corrected = true;
    }
    ctx.form.notify_list_changed(list_name_of(tag));
    // The form shows the chosen heading as corrected, as one step of its entries' undo history: one
    // Ctrl+Z brings back what it held.
    if (!chosen_corrected) return;
    if (const std::optional<int> row = list_chosen_row(ctx, *member)) {
        const ControlStep step(ctx.steps);
        member->ops.show(ctx, *row);
    }
}

void _handle_6xx_moves(EditorContext& ctx, const QString& source_tag, const std::vector<HeadingMove>& moves) {
    QList<MarcField>* source = ctx.form.heading_list(source_tag);
    if (!source) return;
    QStringList received;
    for (const HeadingMove& move : moves) {
        QList<MarcField>* target = ctx.form.heading_list(move.target_tag);
        if (!target || target == source) continue;  // 610, 611, 630: the heading stays where it is
        const qsizetype at = index_of_id(*source, move.heading_id);
        if (at < 0) continue;
        // As the heading now stands (a correction may have rewritten it), under its new tag.
        const MarcField heading = source->takeAt(at);
        target->append(heading_verify::_rekey_field(heading, move.target_tag).with_new_id());
        if (!received.contains(move.target_tag)) received.append(move.target_tag);
    }
    ctx.form.notify_list_changed(list_name_of(source_tag));
    for (const QString& tag : received) ctx.form.notify_list_changed(list_name_of(tag));
}

void _650_add_from_dict(EditorContext& ctx, const LookupResult& d) {
    ctx.form.var(u"_650_a_var").set_from_outside(d.value(QStringLiteral("a")));
    ctx.form.var(u"_650_x_var").set_from_outside(d.value(QStringLiteral("x")));
    ctx.form.var(u"_650_1_var").set_from_outside(d.value(QStringLiteral("001")));
    list_add(ctx, *find_list_member(QStringLiteral("650")));
}

const std::vector<ListMember>& heading_list_members() {
    static const std::vector<ListMember> members = [] {
        std::vector<ListMember> out;
        for (const HeadingDef& def : HEADING_DEFS) out.push_back(heading_member(def));
        return out;
    }();
    return members;
}

}  // namespace orb::editor
