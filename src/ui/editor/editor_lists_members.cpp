// The eleven entry lists of the editor's forms (246, 380, 490, 910, 336, 045, 700, 080, 710, 711,
// 730): each member's form, entry, line and rules, run by the list engine.
#include <QRegularExpression>

#include "platform/errors.h"
#include "ui/editor/editor_list_builders.h"
#include "ui/editor/editor_lists.h"

namespace orb::editor {

namespace {

QString val(EditorForm& form, const QString& name) { return form.value(name); }
QString trimmed(EditorForm& form, const QString& name) { return form.value(name).trimmed(); }

// The first character of an indicator entry; "#" and a blank are held as empty (711, 730).
QString ind_as_empty(const QString& value) {
    const QString t = value.trimmed();
    if (t.isEmpty() || t.at(0) == QLatin1Char('#')) return {};
    return t.left(1);
}

// An indicator printed in a list line: a blank (or nothing) as a blank.
QString shown_ind(const QString& value) { return value.isEmpty() ? QStringLiteral(" ") : value; }

// The list line's tail " | $n 3 | $d 2001" of the present values.
QString coded_parts(std::initializer_list<std::pair<char, QString>> parts) {
    QString out;
    for (const auto& [code, value] : parts) {
        if (!value.isEmpty()) out += QStringLiteral(" | $%1 %2").arg(QLatin1Char(code)).arg(value);
    }
    return out;
}

QString inds_suffix(const QString& ind1, const QString& ind2) {
    return QStringLiteral(" [ind1=%1 ind2=%2]").arg(shown_ind(ind1), shown_ind(ind2));
}

std::vector<FormReset> emptied(std::initializer_list<const char*> names) {
    std::vector<FormReset> out;
    for (const char* name : names) out.push_back({QString::fromUtf8(name), QString()});
    return out;
}

const QString SF_B_CHOICE = QStringLiteral("b  (nasza era, n.e.)");
const QString SF_C_CHOICE = QStringLiteral("c  (przed naszą erą, p.n.e.)");

}  // namespace

// ---------------------------------------------------------------------------------------------
// 246
// ---------------------------------------------------------------------------------------------

std::optional<MarcField> _246_make_field_from_ui(EditorForm& form) {
    const QString a = rstrip_chars(trimmed(form, "_246_a_var"), QStringLiteral(" /:;=."));
    const QString b = rstrip_chars(trimmed(form, "_246_b_var"), QStringLiteral(" /:;=."));
    const QString n = rstrip_chars(trimmed(form, "_246_n_var"), QStringLiteral(" ,."));
    const QString p = rstrip_chars(trimmed(form, "_246_p_var"), QStringLiteral(" ,."));
    const QString i = rstrip_chars(trimmed(form, "_246_i_var"), QStringLiteral(" :"));
    if (a.isEmpty() && b.isEmpty() && n.isEmpty() && p.isEmpty() && i.isEmpty()) return std::nullopt;

    const QString ind1_text = trimmed(form, "_246_ind1_var").left(1);
    const QChar ind1 = (ind1_text == u"1" || ind1_text == u"3") ? ind1_text.at(0) : QLatin1Char('1');
    const QString ind2_text = trimmed(form, "_246_ind2_var");
    const QChar ind2 =
        (ind2_text.isEmpty() || ind2_text.at(0) == QLatin1Char('@')) ? QLatin1Char(' ') : ind2_text.at(0);

    QList<SubfieldPair> pairs;
    if (!i.isEmpty()) pairs.append({QLatin1Char('i'), i + QLatin1Char(':')});
    if (!a.isEmpty()) {
        QString value = a;
        if (!b.isEmpty())
            value += QStringLiteral(" :");
        else if (!n.isEmpty())
            value += QLatin1Char('.');
        else
            value = close_value(value);
        pairs.append({QLatin1Char('a'), value});
    }
    if (!b.isEmpty()) pairs.append({QLatin1Char('b'), n.isEmpty() ? close_value(b) : b + QLatin1Char('.')});
    if (!n.isEmpty()) pairs.append({QLatin1Char('n'), p.isEmpty() ? close_value(n) : n + QLatin1Char(',')});
    if (!p.isEmpty()) pairs.append({QLatin1Char('p'), close_value(p)});
    return MarcField::data_field(QStringLiteral("246"), ind1, ind2, pairs);
}

QString _246_format_item(const MarcField& field) {
    QString a = field.first_value(QLatin1Char('a')).trimmed();
    if (a.isEmpty()) a = QStringLiteral("(bez tytułu)");
    return a + QStringLiteral(" [ind1=%1 ind2=%2]").arg(field.indicator1()).arg(field.indicator2());
}

static void show_246(EditorContext& ctx, const MarcField& field) {
    EditorForm& form = ctx.form;
    const QChar ind1 = field.indicator1();
    form.set(u"_246_ind1_var", (ind1 == u'1' || ind1 == u'3') ? QString(ind1) : QStringLiteral("1"));
    form.set(u"_246_ind2_var",
             field.indicator2() == u' ' ? QStringLiteral("@") : QString(field.indicator2()));
    form.set(u"_246_a_var", _sf_first(field, QLatin1Char('a')));
    form.set(u"_246_b_var", _sf_first(field, QLatin1Char('b')));
    form.set(u"_246_n_var", _sf_join(field, QLatin1Char('n')));
    form.set(u"_246_p_var", _sf_join(field, QLatin1Char('p')));
    form.set(u"_246_i_var", rstrip_chars(_sf_first(field, QLatin1Char('i')), QStringLiteral(" :")));
}

// ---------------------------------------------------------------------------------------------
// 380
// ---------------------------------------------------------------------------------------------

std::optional<MarcField> _mk_380_field(EditorForm& form) {
    const QString a = trimmed(form, "_380_a_var");
    if (a.isEmpty()) return std::nullopt;
    return MarcField::data_field(QStringLiteral("380"), QLatin1Char(' '), QLatin1Char(' '),
                                 {{QLatin1Char('a'), a}});
}

QString _380_format_item(const MarcField& field) {
    const QString a = field.first_value(QLatin1Char('a')).trimmed();
    return a.isEmpty() ? QStringLiteral("(puste 380)") : a;
}

// "Dodaj" refuses a form of a listed $a, letter case ignored.
static bool _380_not_listed(EditorContext& ctx, const MarcField& field) {
    const QString a = field.first_value(QLatin1Char('a')).toLower();
    for (const MarcField& listed : ctx.form._380_items) {
        if (listed.first_value(QLatin1Char('a')).trimmed().toLower() == a) return false;
    }
    return true;
}

// "Dodaj typ dzieła": the quick choice goes through "Dodaj", and the $a entry ends empty either way.
static void _380_add_from_kind(EditorContext& ctx, const ListMember& member) {
    const QString kind = trimmed(ctx.form, "_380_kind_var");
    if (kind.isEmpty()) return;
    ctx.form.set(u"_380_a_var", kind);
    list_add(ctx, member);
    ctx.form.set(u"_380_a_var", QString());
}

// ---------------------------------------------------------------------------------------------
// 490, 910
// ---------------------------------------------------------------------------------------------

Marc490Item _current_490_item(EditorForm& form) {
    return _normalized_490_item(
        {val(form, "_490_a_var"), val(form, "_490_v_var"), val(form, "_490_ind1_var")});
}

QString _490_format_item(const Marc490Item& item) {
    QString line = item.a.isEmpty() ? QStringLiteral("(bez nazwy)") : item.a;
    if (!item.v.isEmpty()) line += QStringLiteral(" - v:") + item.v;
    return line + QStringLiteral(" [ind1=%1]").arg(item.ind1);
}

Marc910Item _current_910_item(EditorForm& form) { return _normalized_910_item({val(form, "_910_a_var")}); }

QString _910_format_item(const Marc910Item& item) {
    return item.a.isEmpty() ? QStringLiteral("(bez deskryptora)") : item.a;
}

// ---------------------------------------------------------------------------------------------
// 045
// ---------------------------------------------------------------------------------------------

QString _045_get_sf(EditorForm& form) {
    return form.value(u"_045_sf_var").startsWith(QLatin1Char('b')) ? QStringLiteral("b")
                                                                   : QStringLiteral("c");
}

QString _045_validate_year(const QString& year) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
    const QString t = year.trimmed();
    if (!digits.match(t).hasMatch())
        throw InputError(QStringLiteral("Rok musi składać się z 1 do 4 cyfr (np. 1900)."));
    return t;
}

static QString table_value(std::span<const std::pair<char16_t, std::u16string_view>> table,
                           const QString& code) {
    for (const auto& [c, text] : table) {
        if (QString(QChar(c)) == code) return to_qstring(text);
    }
    return {};
}

QString _045_format_item(const Marc045Item& item) {
    return QStringLiteral("$%1 %2%3  (%4)")
        .arg(item.code, table_value(_045_SF_PREFIX, item.code), item.year,
             table_value(_045_SF_LABEL, item.code));
}

QString _045_sf_choice(const QString& code) { return code == u"b" ? SF_B_CHOICE : SF_C_CHOICE; }

// ---------------------------------------------------------------------------------------------
// 700, 080
// ---------------------------------------------------------------------------------------------

Marc700Item _current_700_item(EditorForm& form) {
    return _normalized_700_item({val(form, "_700_a_var"), val(form, "_700_b_var"), val(form, "_700_c_var"),
                                 val(form, "_700_d_var"), val(form, "_700_e_var"), val(form, "_700_t_var"),
                                 val(form, "_700_n_var"), val(form, "_700_p_var"), val(form, "_700_1_var")});
}

QString _700_format_item(const Marc700Item& item) {
    QString line = item.a.isEmpty() ? QStringLiteral("(bez nazwy)") : item.a;
    if (!item.d.isEmpty()) line += QStringLiteral(" [%1]").arg(item.d);
    if (!item.e.isEmpty()) line += QStringLiteral(" - ") + item.e;
    QStringList work;
    if (!item.t.isEmpty()) work.append(QStringLiteral("$t=") + item.t);
    if (!item.n.isEmpty()) work.append(QStringLiteral("$n=") + item.n);
    if (!item.p.isEmpty()) work.append(QStringLiteral("$p=") + item.p);
    if (!work.isEmpty()) line += QStringLiteral(" | ") + work.join(QStringLiteral("; "));
    return line;
}

Marc080Item _080_current_item(EditorForm& form) {
    const QString ind = _norm_indicator(val(form, "_080_ind1_var"));
    return {(ind == u"0" || ind == u"1") ? ind : QStringLiteral("0"), trimmed(form, "_080_a_var"),
            trimmed(form, "_080_x_var"), trimmed(form, "_080_2_var")};
}

bool _has_any_080_data(const Marc080Item& item) {
    return !item.a.isEmpty() || !item.x.isEmpty() || !item.k2.isEmpty();
}

QString _080_format_item(const Marc080Item& item) {
    QString line = item.a.isEmpty() ? QStringLiteral("(bez 080$a)") : item.a;
    if (!item.x.isEmpty()) line += QStringLiteral(" | $x ") + item.x;
    if (!item.k2.isEmpty()) line += QStringLiteral(" | $2 ") + item.k2;
    const QString ind = item.ind1.trimmed().isEmpty() ? QStringLiteral("0") : item.ind1;
    return line + QStringLiteral(" [ind1=%1]").arg(ind);
}

// ---------------------------------------------------------------------------------------------
// 710, 711, 730
// ---------------------------------------------------------------------------------------------

Marc710Item _current_710_item(EditorForm& form) {
    return _normalized_710_item({val(form, "_710_ind1_var"), val(form, "_710_ind2_var"),
                                 val(form, "_710_a_var"), val(form, "_710_b_var"), val(form, "_710_t_var"),
                                 val(form, "_710_4_var"), val(form, "_710_e_var"), val(form, "_710_1_var")});
}

QString _710_format_item(const Marc710Item& item) {
    QString line = item.a.isEmpty() ? QStringLiteral("(bez instytucji)") : item.a;
    if (!item.b.isEmpty()) line += QStringLiteral(" | ") + item.b;
    if (!item.t.isEmpty()) line += QStringLiteral(" | ") + item.t;
    QStringList codes;
    if (!item.k4.isEmpty()) codes.append(QStringLiteral("$4 ") + item.k4);
    if (!item.e.isEmpty()) codes.append(QStringLiteral("$e ") + item.e);
    if (!item.k1.isEmpty()) codes.append(QStringLiteral("$1 ") + item.k1);
    if (!codes.isEmpty()) line += QStringLiteral(" | ") + codes.join(QStringLiteral(", "));
    return line + inds_suffix(item.ind1, item.ind2);
}

Marc711Item _current_711_item(EditorForm& form) {
    return {ind_as_empty(val(form, "_711_ind1_var")),
            ind_as_empty(val(form, "_711_ind2_var")),
            trimmed(form, "_711_a_var"),
            trimmed(form, "_711_n_var"),
            trimmed(form, "_711_d_var"),
            trimmed(form, "_711_c_var"),
            trimmed(form, "_711_e_var"),
            trimmed(form, "_711_1_var")};
}

bool _has_any_711_data(const Marc711Item& i) { return !(i.a + i.n + i.d + i.c + i.e + i.k1).isEmpty(); }

QString _711_format_item(const Marc711Item& i) {
    const QString head = i.a.isEmpty() ? QStringLiteral("(bez nazwy)") : i.a;
    return head + coded_parts({{'n', i.n}, {'d', i.d}, {'c', i.c}, {'e', i.e}, {'1', i.k1}}) +
           inds_suffix(i.ind1, i.ind2);
}

Marc730Item _current_730_item(EditorForm& form) {
    return {ind_as_empty(val(form, "_730_ind1_var")),
            ind_as_empty(val(form, "_730_ind2_var")),
            trimmed(form, "_730_a_var"),
            trimmed(form, "_730_n_var"),
            trimmed(form, "_730_p_var"),
            trimmed(form, "_730_l_var"),
            trimmed(form, "_730_f_var"),
            trimmed(form, "_730_k_var"),
            trimmed(form, "_730_1_var")};
}

bool _has_any_730_data(const Marc730Item& i) { return !(i.a + i.n + i.p + i.l + i.f + i.k + i.k1).isEmpty(); }

QString _730_format_item(const Marc730Item& i) {
    const QString head = i.a.isEmpty() ? QStringLiteral("(bez tytułu)") : i.a;
    return head + coded_parts({{'n', i.n}, {'p', i.p}, {'l', i.l}, {'f', i.f}, {'k', i.k}, {'1', i.k1}}) +
           inds_suffix(i.ind1, i.ind2);
}

// ---------------------------------------------------------------------------------------------
// The members
// ---------------------------------------------------------------------------------------------

namespace {

// Shows an item's values in the form: (variable, value) pairs.
void show_values(EditorForm& form, std::initializer_list<std::pair<const char16_t*, QString>> values) {
    for (const auto& [name, value] : values) form.set(QStringView(name), value);
}

ListMember member_246() {
    ListMember m{.tag = QStringLiteral("246"),
                 .list_name = QStringLiteral("_246_items"),
                 .list_box = QStringLiteral("_246_list"),
                 .names = {QStringLiteral("_render_246_list"), QStringLiteral("_on_246_select"),
                           QStringLiteral("_246_add"), QStringLiteral("_246_update"),
                           QStringLiteral("_246_remove"), QString()},
                 .rules = {.clear_after_add = false, .clear_after_remove = false}};
    m.ops = list_ops<MarcField>(m.list_name,
                                {.list = &EditorForm::_246_items,
                                 .make = [](EditorContext& c) { return _246_make_field_from_ui(c.form); },
                                 .show = show_246,
                                 .line = _246_format_item});
    return m;
}

ListMember member_380() {
    ListMember m{.tag = QStringLiteral("380"),
                 .list_name = QStringLiteral("_380_items"),
                 .list_box = QStringLiteral("_380_list"),
                 .names = {QStringLiteral("_380_refresh_list"), QStringLiteral("_on_380_select"),
                           QStringLiteral("_380_add"), QStringLiteral("_380_update"),
                           QStringLiteral("_380_remove"), QStringLiteral("_380_clear_form")},
                 .rules = {.clear_after_add = false,
                           .reselect_after_update = true,
                           .select_added = true,
                           .clear_deselects = true},
                 .cleared = emptied({"_380_a_var"})};
    m.ops = list_ops<MarcField>(
        m.list_name,
        {.list = &EditorForm::_380_items,
         .make = [](EditorContext& c) { return _mk_380_field(c.form); },
         .show = [](EditorContext& c,
                    const MarcField& f) { c.form.set(u"_380_a_var", _sf_first(f, QLatin1Char('a'))); },
         .line = _380_format_item,
         .addable = _380_not_listed});
    m.extras = [](EditorContext& ctx, const ListMember& self) {
        EditorContext* c = &ctx;
        const ListMember* s = &self;
        set_guarded_handler(ctx, QStringLiteral("_380_add_from_kind"),
                            [c, s] { _380_add_from_kind(*c, *s); });
    };
    return m;
}

ListMember member_490() {
    ListMember m{.tag = QStringLiteral("490"),
                 .list_name = QStringLiteral("_490_items"),
                 .list_box = QStringLiteral("_490_list"),
                 .names = {QStringLiteral("_render_490_list"), QStringLiteral("_on_490_select"),
                           QStringLiteral("_490_add"), QStringLiteral("_490_update"),
                           QStringLiteral("_490_remove"), QStringLiteral("_clear_490_form")},
                 .rules = {.update_takes_empty = true},
                 .cleared = emptied({"_490_a_var", "_490_v_var"})};
    m.ops = list_ops<Marc490Item>(
        m.list_name, {.list = &EditorForm::_490_items,
                      .make = [](EditorContext& c) { return _current_490_item(c.form); },
                      .show =
                          [](EditorContext& c, const Marc490Item& i) {
                              show_values(c.form, {{u"_490_a_var", i.a},
                                                   {u"_490_v_var", i.v},
                                                   {u"_490_ind1_var", _ui_indicator_value(i.ind1)}});
                          },
                      .line = _490_format_item,
                      .has_data = _has_any_490_data});
    return m;
}

ListMember member_910() {
    ListMember m{.tag = QStringLiteral("910"),
                 .list_name = QStringLiteral("_910_items"),
                 .list_box = QStringLiteral("_910_list"),
                 .names = {QStringLiteral("_render_910_list"), QStringLiteral("_on_910_select"),
                           QStringLiteral("_910_add"), QStringLiteral("_910_update"),
                           QStringLiteral("_910_remove"), QStringLiteral("_910_clear_form")},
                 .rules = {.update_takes_empty = true},
                 .cleared = emptied({"_910_a_pick_var", "_910_a_var"})};
    m.ops = list_ops<Marc910Item>(
        m.list_name, {.list = &EditorForm::_910_items,
                      .make = [](EditorContext& c) { return _current_910_item(c.form); },
                      .show =
                          [](EditorContext& c, const Marc910Item& i) {
                              show_values(c.form, {{u"_910_a_pick_var", i.a}, {u"_910_a_var", i.a}});
                          },
                      .line = _910_format_item,
                      .has_data = [](const Marc910Item& i) { return !i.a.isEmpty(); }});
    return m;
}

ListMember member_336() {
    ListMember m{.tag = QStringLiteral("336"),
                 .list_name = QStringLiteral("_rda336_items"),
                 .list_box = QStringLiteral("_rda336_list"),
                 .names = {QString(), QString(), QStringLiteral("_rda336_add"), QString(),
                           QStringLiteral("_rda336_remove"), QString()},
                 .rules = {.clear_after_remove = false},
                 .cleared = emptied({"_rda336_sel_var"})};
    m.ops = list_ops<QString>(m.list_name, {.list = &EditorForm::_rda336_items,
                                            .make = [](EditorContext& c) -> std::optional<QString> {
                                                const QString label = trimmed(c.form, "_rda336_sel_var");
                                                if (label.isEmpty()) return std::nullopt;
                                                return label;
                                            },
                                            .show = [](EditorContext&, const QString&) {},
                                            .line = [](const QString& label) { return label; }});
    // The tracked "336$a" is the first listed label.
    m.after_change = [](EditorContext& c) { c.form.set(u"_rda336_label", c.form._rda336_items.value(0)); };
    return m;
}

ListMember member_045() {
    ListMember m{
        .tag = QStringLiteral("045"),
        .list_name = QStringLiteral("_045_items"),
        .list_box = QStringLiteral("_045_list"),
        .names = {QStringLiteral("_render_045_list"), QStringLiteral("_on_045_select"),
                  QStringLiteral("_045_add"), QStringLiteral("_045_update"), QStringLiteral("_045_remove"),
                  QStringLiteral("_045_clear_form")},
        .cleared = {{QStringLiteral("_045_b_var"), QString()}, {QStringLiteral("_045_sf_var"), SF_B_CHOICE}}};
    m.ops = list_ops<Marc045Item>(
        m.list_name,
        {.list = &EditorForm::_045_items,
         .make = [](EditorContext& c) -> std::optional<Marc045Item> {
             return Marc045Item{_045_get_sf(c.form), _045_validate_year(val(c.form, "_045_b_var"))};
         },
         .show =
             [](EditorContext& c, const Marc045Item& i) {
                 show_values(c.form, {{u"_045_b_var", i.year}, {u"_045_sf_var", _045_sf_choice(i.code)}});
             },
         .line = _045_format_item});
    return m;
}

ListMember member_700() {
    ListMember m{.tag = QStringLiteral("700"),
                 .list_name = QStringLiteral("_700_items"),
                 .list_box = QStringLiteral("_700_list"),
                 .names = {QStringLiteral("_render_700_list"), QStringLiteral("_on_700_select"),
                           QStringLiteral("_700_add"), QStringLiteral("_700_update"),
                           QStringLiteral("_700_remove"), QStringLiteral("_clear_700_form")},
                 .rules = {.update_takes_empty = true},
                 .cleared = emptied({"_700_a_var", "_700_b_var", "_700_c_var", "_700_d_var", "_700_e_var",
                                     "_700_t_var", "_700_n_var", "_700_p_var", "_700_1_var"})};
    m.ops = list_ops<Marc700Item>(m.list_name,
                                  {.list = &EditorForm::_700_items,
                                   .make = [](EditorContext& c) { return _current_700_item(c.form); },
                                   .show =
                                       [](EditorContext& c, const Marc700Item& i) {
                                           show_values(c.form, {{u"_700_a_var", i.a},
                                                                {u"_700_b_var", i.b},
                                                                {u"_700_c_var", i.c},
                                                                {u"_700_d_var", i.d},
                                                                {u"_700_e_var", i.e},
                                                                {u"_700_t_var", i.t},
                                                                {u"_700_n_var", i.n},
                                                                {u"_700_p_var", i.p},
                                                                {u"_700_1_var", i.k1}});
                                       },
                                   .line = _700_format_item,
                                   .has_data = _has_any_700_data});
    return m;
}

ListMember member_080() {
    ListMember m{.tag = QStringLiteral("080"),
                 .list_name = QStringLiteral("_080_items"),
                 .list_box = QStringLiteral("_080_list"),
                 .names = {QStringLiteral("_render_080_list"), QStringLiteral("_on_080_select"),
                           QStringLiteral("_080_add"), QStringLiteral("_080_update"),
                           QStringLiteral("_080_remove"), QStringLiteral("_080_clear_form")},
                 .rules = {.clear_deselects = true},
                 .cleared = emptied({"_080_a_var", "_080_x_var", "_080_2_var"})};
    m.ops = list_ops<Marc080Item>(
        m.list_name, {.list = &EditorForm::_080_items,
                      .make = [](EditorContext& c) { return _080_current_item(c.form); },
                      .show =
                          [](EditorContext& c, const Marc080Item& i) {
                              show_values(c.form, {{u"_080_ind1_var", _ui_indicator_value(i.ind1)},
                                                   {u"_080_a_var", i.a},
                                                   {u"_080_x_var", i.x},
                                                   {u"_080_2_var", i.k2}});
                          },
                      .line = _080_format_item,
                      .has_data = _has_any_080_data});
    return m;
}

ListMember member_710() {
    ListMember m{.tag = QStringLiteral("710"),
                 .list_name = QStringLiteral("_710_items"),
                 .list_box = QStringLiteral("_710_list"),
                 .names = {QStringLiteral("_render_710_list"), QStringLiteral("_on_710_select"),
                           QStringLiteral("_710_add"), QStringLiteral("_710_update"),
                           QStringLiteral("_710_remove"), QStringLiteral("_710_clear_form")},
                 .rules = {.update_takes_empty = true, .clear_deselects = true},
                 .cleared = emptied({"_710_a_var", "_710_b_var", "_710_t_var", "_710_e_var", "_710_1_var"})};
    m.cleared.push_back({QStringLiteral("_710_4_var"), QStringLiteral("pbl")});
    m.ops = list_ops<Marc710Item>(
        m.list_name, {.list = &EditorForm::_710_items,
                      .make = [](EditorContext& c) { return _current_710_item(c.form); },
                      .show =
                          [](EditorContext& c, const Marc710Item& i) {
                              show_values(c.form, {{u"_710_ind1_var", _ui_indicator_value(i.ind1)},
                                                   {u"_710_ind2_var", _ui_indicator_value(i.ind2)},
                                                   {u"_710_a_var", i.a},
                                                   {u"_710_b_var", i.b},
                                                   {u"_710_t_var", i.t},
                                                   {u"_710_4_var", i.k4},
                                                   {u"_710_e_var", i.e},
                                                   {u"_710_1_var", i.k1}});
                          },
                      .line = _710_format_item,
                      .has_data = _has_any_710_data});
    return m;
}

ListMember member_711() {
    ListMember m{.tag = QStringLiteral("711"),
                 .list_name = QStringLiteral("_711_items"),
                 .list_box = QStringLiteral("_711_list"),
                 .names = {QStringLiteral("_render_711_list"), QStringLiteral("_on_711_select"),
                           QStringLiteral("_711_add"), QStringLiteral("_711_update"),
                           QStringLiteral("_711_remove"), QStringLiteral("_clear_711_form")},
                 .rules = {.update_takes_empty = true},
                 .cleared = emptied(
                     {"_711_a_var", "_711_n_var", "_711_d_var", "_711_c_var", "_711_e_var", "_711_1_var"})};
    m.ops = list_ops<Marc711Item>(
        m.list_name, {.list = &EditorForm::_711_items,
                      .make = [](EditorContext& c) { return _current_711_item(c.form); },
                      .show =
                          [](EditorContext& c, const Marc711Item& i) {
                              show_values(c.form, {{u"_711_ind1_var", _ui_indicator_value(i.ind1)},
                                                   {u"_711_ind2_var", _ui_indicator_value(i.ind2)},
                                                   {u"_711_a_var", i.a},
                                                   {u"_711_n_var", i.n},
                                                   {u"_711_d_var", i.d},
                                                   {u"_711_c_var", i.c},
                                                   {u"_711_e_var", i.e},
                                                   {u"_711_1_var", i.k1}});
                          },
                      .line = _711_format_item,
                      .has_data = _has_any_711_data});
    return m;
}

ListMember member_730() {
    ListMember m{.tag = QStringLiteral("730"),
                 .list_name = QStringLiteral("_730_items"),
                 .list_box = QStringLiteral("_730_list"),
                 .names = {QStringLiteral("_render_730_list"), QStringLiteral("_on_730_select"),
                           QStringLiteral("_730_add"), QStringLiteral("_730_update"),
                           QStringLiteral("_730_remove"), QStringLiteral("_clear_730_form")},
                 .rules = {.update_takes_empty = true},
                 .cleared = emptied({"_730_a_var", "_730_n_var", "_730_p_var", "_730_l_var", "_730_f_var",
                                     "_730_k_var", "_730_1_var"})};
    m.ops = list_ops<Marc730Item>(
        m.list_name, {.list = &EditorForm::_730_items,
                      .make = [](EditorContext& c) { return _current_730_item(c.form); },
                      .show =
                          [](EditorContext& c, const Marc730Item& i) {
                              show_values(c.form, {{u"_730_ind1_var", _ui_indicator_value(i.ind1)},
                                                   {u"_730_ind2_var", _ui_indicator_value(i.ind2)},
                                                   {u"_730_a_var", i.a},
                                                   {u"_730_n_var", i.n},
                                                   {u"_730_p_var", i.p},
                                                   {u"_730_l_var", i.l},
                                                   {u"_730_f_var", i.f},
                                                   {u"_730_k_var", i.k},
                                                   {u"_730_1_var", i.k1}});
                          },
                      .line = _730_format_item,
                      .has_data = _has_any_730_data});
    return m;
}

}  // namespace

const std::vector<ListMember>& entry_list_members() {
    static const std::vector<ListMember> members{member_246(), member_380(), member_490(), member_910(),
                                                 member_336(), member_045(), member_700(), member_080(),
                                                 member_710(), member_711(), member_730()};
    return members;
}

}  // namespace orb::editor
