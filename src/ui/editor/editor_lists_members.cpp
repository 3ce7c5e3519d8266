// The eleven entry lists of the editor's forms (246, 380, 490, 910, 336, 045, 700, 080, 710, 711,
// 730): each member's form, entry, line and rules, run by the list engine.
#include <QRegularExpression>

#include "platform/errors.h"
#include "ui/editor/editor_list_builders.h"
#include "ui/editor/editor_lists.h"

namespace orb::editor {

namespace {

// val gives the form value untouched and trimmed gives it without surrounding white space; the 045
// year goes through val because its validator trims the year itself.
QString val(EditorForm& form, const QString& name) { return form.value(name); }
QString trimmed(EditorForm& form, const QString& name) { return form.value(name).trimmed(); }

// The first character of an indicator entry; an empty entry, a blank and "#" are held as a blank,
// so the entry writes the indicator it was made with (711, 730, as 710).
QString ind_held_blank(const QString& value) { return _norm_indicator(value.trimmed()); }

// An indicator printed in a list line: a blank (or nothing) as a blank.
QString shown_ind(const QString& value) { return value.isEmpty() ? QStringLiteral(" ") : value; }

// The list line's tail " | $n 3 | $d 2001" of the present values.
QString coded_parts(std::initializer_list<std::pair<char, QString>> parts) {
    QString out;
    // Parts are written in the order given and only when their value is non-empty, so
    // {{'n',"3"},{'d',""},{'c',"Kraków"}} gives " | $n 3 | $c Kraków".
    for (const auto& [code, value] : parts) {
        if (!value.isEmpty()) out += QStringLiteral(" | $%1 %2").arg(QLatin1Char(code)).arg(value);
    }
    return out;
}

QString inds_suffix(const QString& ind1, const QString& ind2) {
    // An empty indicator is shown as a blank, so ind1 "" and ind2 "2" give " [ind1=  ind2=2]".
    return QStringLiteral(" [ind1=%1 ind2=%2]").arg(shown_ind(ind1), shown_ind(ind2));
}

std::vector<FormReset> emptied(std::initializer_list<const char*> names) {
    std::vector<FormReset> out;
    // Every named form value is cleared to an empty string.
    for (const char* name : names) out.push_back({QString::fromUtf8(name), QString()});
    return out;
}

// _045_get_sf reads only the first character of the era choice, so each choice text must begin
// with its code letter; SF_B_CHOICE is also what clearing the 045 form writes back.
const QString SF_B_CHOICE = QStringLiteral("b  (nasza era, n.e.)");
const QString SF_C_CHOICE = QStringLiteral("c  (przed naszą erą, p.n.e.)");

}  // namespace

// ---------------------------------------------------------------------------------------------
// 246
// ---------------------------------------------------------------------------------------------

std::optional<MarcField> _246_make_field_from_ui(EditorForm& form) {
    // Trailing punctuation the user typed is stripped, so the builder below can add its own;
    // "Tytuł /" becomes "Tytuł".
    const QString a = rstrip_chars(trimmed(form, "_246_a_var"), QStringLiteral(" /:;=."));
    const QString b = rstrip_chars(trimmed(form, "_246_b_var"), QStringLiteral(" /:;=."));
    const QString n = rstrip_chars(trimmed(form, "_246_n_var"), QStringLiteral(" ,."));
    const QString p = rstrip_chars(trimmed(form, "_246_p_var"), QStringLiteral(" ,."));
    const QString i = rstrip_chars(trimmed(form, "_246_i_var"), QStringLiteral(" :"));
    // Indicators alone never make an entry: with all five texts empty the engine gets nothing to
    // add.
    if (a.isEmpty() && b.isEmpty() && n.isEmpty() && p.isEmpty() && i.isEmpty()) return std::nullopt;

    // Only "1" or "3" is kept as the first indicator; anything else, including an empty value,
    // becomes "1".
    const QString ind1_text = trimmed(form, "_246_ind1_var").left(1);
    const QChar ind1 = (ind1_text == u"1" || ind1_text == u"3") ? ind1_text.at(0) : QLatin1Char('1');
    // An empty second indicator, or one starting with "@" (the form's blank, written by show_246),
    // is held as a blank.
    const QString ind2_text = trimmed(form, "_246_ind2_var");
    const QChar ind2 =
        (ind2_text.isEmpty() || ind2_text.at(0) == QLatin1Char('@')) ? QLatin1Char(' ') : ind2_text.at(0);

    // Subfields go in the order $i, $a, $b, $n, $p, and each one's closing mark depends on what
    // follows it. For a="Foo", n="2", p="Część" the result is $a "Foo.", $n "2,", $p "Część." when
    // close_value appends a full stop. With b="Bar" and no n, it is $a "Foo :", $b closed by
    // close_value.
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

// Indicators are printed as the raw characters, so a blank second indicator shows as a space.
QString _246_format_item(const MarcField& field) {
    QString a = field.first_value(QLatin1Char('a')).trimmed();
    if (a.isEmpty()) a = QStringLiteral("(bez tytułu)");
    return a + QStringLiteral(" [ind1=%1 ind2=%2]").arg(field.indicator1()).arg(field.indicator2());
}

// This reverses _246_make_field_from_ui: a blank second indicator is shown as "@", which the make
// turns back into a blank. $n and $p join all their occurrences, while $a and $b take only the
// first. $i loses its closing ":", which the make adds again.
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
    // The entry is made only from a non-empty $a, always with blank indicators.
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
    // The made $a is already trimmed by _mk_380_field; listed values are trimmed here, so
    // "Powieść" is refused when " powieść" is listed.
    const QString a = field.first_value(QLatin1Char('a')).toLower();
    for (const MarcField& listed : ctx.form._380_items) {
        if (listed.first_value(QLatin1Char('a')).trimmed().toLower() == a) return false;
    }
    return true;
}

// "Dodaj typ dzieła": the quick choice goes through "Dodaj", and the $a entry ends empty either way.
static void _380_add_from_kind(EditorContext& ctx, const ListMember& member) {
    // An empty quick choice does nothing. Otherwise whatever was typed in $a is replaced, and $a
    // is emptied afterwards whether or not "Dodaj" accepted the entry.
    const QString kind = trimmed(ctx.form, "_380_kind_var");
    if (kind.isEmpty()) return;
    ctx.form.set(u"_380_a_var", kind);
    list_add(ctx, member);
    ctx.form.set(u"_380_a_var", QString());
}

// ---------------------------------------------------------------------------------------------
// 045
// ---------------------------------------------------------------------------------------------

QString _045_get_sf(EditorForm& form) {
    // Only a value beginning with "b" gives "b"; any other value, empty included, gives "c".
    return form.value(u"_045_sf_var").startsWith(QLatin1Char('b')) ? QStringLiteral("b")
                                                                   : QStringLiteral("c");
}

// The trimmed year must be one to four digits: " 33 " passes as "33" and leading zeros are kept.
// "12345", "" or "19a0" throws InputError, so the form's make refuses it.
QString _045_validate_year(const QString& year) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
    const QString t = year.trimmed();
    if (!digits.match(t).hasMatch())
        throw InputError(QStringLiteral("Rok musi składać się z 1 do 4 cyfr (np. 1900)."));
    return t;
}

// The code must be exactly one character equal to a table key; an unknown code yields an empty
// string.
static QString table_value(std::span<const std::pair<char16_t, std::u16string_view>> table,
                           const QString& code) {
    for (const auto& [c, text] : table) {
        if (QString(QChar(c)) == code) return to_qstring(text);
    }
    return {};
}

// The multi-argument arg fills the four places in one pass: code, the code's prefix, the year,
// then the code's label in parentheses.
QString _045_format_item(const Marc045Item& item) {
    return QStringLiteral("$%1 %2%3  (%4)")
        .arg(item.code, table_value(_045_SF_PREFIX, item.code), item.year,
             table_value(_045_SF_LABEL, item.code));
}

// Any code other than "b" selects the era choice for c.
QString _045_sf_choice(const QString& code) { return code == u"b" ? SF_B_CHOICE : SF_C_CHOICE; }

// ---------------------------------------------------------------------------------------------
// The entries that are plain records of texts (490, 910, 700, 080, 710, 711, 730): one table of
// fields each, from which the form is read, shown, cleared and tested for data.
// ---------------------------------------------------------------------------------------------

namespace {

// trim is the default normaliser for texts. as_is leaves indicators raw for the tag's own
// normaliser to handle after reading.
QString trim(const QString& text) { return text.trimmed(); }
QString as_is(const QString& text) { return text; }

// One value of an entry and the form value behind it.
template <class T>
struct ItemField {
    // var names the form value and member is the entry text it fills.
    const char16_t* var;
    QString T::*member;
    // An indicator is shown with a blank as empty, is kept by clearing and is no data.
    bool indicator = false;
    // norm runs on the raw form value on reading; 711 and 730 use ind_held_blank because they have
    // no normaliser afterwards.
    QString (*norm)(const QString&) = trim;
    // cleared_to is what clearing writes back; it is used only for non-indicators, so the 710 $4
    // returns to "pbl".
    const char16_t* cleared_to = u"";
};

template <class T>
using ItemFields = std::vector<ItemField<T>>;

template <class T>
T read_item(EditorForm& form, const ItemFields<T>& fields) {
    // Rows are applied in table order onto a default item, so when two rows fill one member the
    // later row decides.
    T item{};
    for (const ItemField<T>& f : fields) item.*f.member = f.norm(form.value(f.var));
    return item;
}

template <class T>
void show_item(EditorForm& form, const T& item, const ItemFields<T>& fields) {
    // Indicators go through _ui_indicator_value for display, while texts are written as held. For
    // 910, $a is written into both the picker and the entry.
    for (const ItemField<T>& f : fields)
        form.set(f.var, f.indicator ? _ui_indicator_value(item.*f.member) : item.*f.member);
}

template <class T>
bool has_item_data(const T& item, const ItemFields<T>& fields) {
    // Indicators never count, and texts are already trimmed when read, so an 080 form holding only
    // ind1 "1" and white space has no data.
    for (const ItemField<T>& f : fields) {
        if (!f.indicator && !(item.*f.member).isEmpty()) return true;
    }
    return false;
}

const ItemFields<Marc490Item>& fields_490() {
    static const ItemFields<Marc490Item> f{{u"_490_a_var", &Marc490Item::a},
                                           {u"_490_v_var", &Marc490Item::v},
                                           {u"_490_ind1_var", &Marc490Item::ind1, true, as_is}};
    return f;
}

// The picker shows the descriptor too; the entry's own value is read last and wins.
const ItemFields<Marc910Item>& fields_910() {
    // Because the entry row is read last, an empty entry leaves $a empty even when the picker
    // holds a descriptor; has_910_data then finds no data.
    static const ItemFields<Marc910Item> f{{u"_910_a_pick_var", &Marc910Item::a},
                                           {u"_910_a_var", &Marc910Item::a}};
    return f;
}

const ItemFields<Marc700Item>& fields_700() {
    static const ItemFields<Marc700Item> f{{u"_700_a_var", &Marc700Item::a}, {u"_700_b_var", &Marc700Item::b},
                                           {u"_700_c_var", &Marc700Item::c}, {u"_700_d_var", &Marc700Item::d},
                                           {u"_700_e_var", &Marc700Item::e}, {u"_700_t_var", &Marc700Item::t},
                                           {u"_700_n_var", &Marc700Item::n}, {u"_700_p_var", &Marc700Item::p},
                                           {u"_700_1_var", &Marc700Item::k1}};
    return f;
}

// $x and $2 have no controls: selecting sets them, so an update keeps them.
const ItemFields<Marc080Item>& fields_080() {
    // Clearing empties $x and $2 along with $a, since none of them is an indicator.
    static const ItemFields<Marc080Item> f{{u"_080_ind1_var", &Marc080Item::ind1, true, as_is},
                                           {u"_080_a_var", &Marc080Item::a},
                                           {u"_080_x_var", &Marc080Item::x},
                                           {u"_080_2_var", &Marc080Item::k2}};
    return f;
}

// The second indicator has no control: selecting an entry sets it.
const ItemFields<Marc710Item>& fields_710() {
    // Both indicators are kept by clearing; $4 is reset to "pbl", and every other text is emptied.
    static const ItemFields<Marc710Item> f{{u"_710_ind1_var", &Marc710Item::ind1, true, as_is},
                                           {u"_710_ind2_var", &Marc710Item::ind2, true, as_is},
                                           {u"_710_a_var", &Marc710Item::a},
                                           {u"_710_b_var", &Marc710Item::b},
                                           {u"_710_t_var", &Marc710Item::t},
                                           {u"_710_4_var", &Marc710Item::k4, false, trim, u"pbl"},
                                           {u"_710_e_var", &Marc710Item::e},
                                           {u"_710_1_var", &Marc710Item::k1}};
    return f;
}

const ItemFields<Marc711Item>& fields_711() {
    // ind_held_blank makes an empty value, a blank and "#" the same held blank.
    static const ItemFields<Marc711Item> f{{u"_711_ind1_var", &Marc711Item::ind1, true, ind_held_blank},
                                           {u"_711_ind2_var", &Marc711Item::ind2, true, ind_held_blank},
                                           {u"_711_a_var", &Marc711Item::a},
                                           {u"_711_n_var", &Marc711Item::n},
                                           {u"_711_d_var", &Marc711Item::d},
                                           {u"_711_c_var", &Marc711Item::c},
                                           {u"_711_e_var", &Marc711Item::e},
                                           {u"_711_1_var", &Marc711Item::k1}};
    return f;
}

const ItemFields<Marc730Item>& fields_730() {
    static const ItemFields<Marc730Item> f{{u"_730_ind1_var", &Marc730Item::ind1, true, ind_held_blank},
                                           {u"_730_ind2_var", &Marc730Item::ind2, true, ind_held_blank},
                                           {u"_730_a_var", &Marc730Item::a},
                                           {u"_730_n_var", &Marc730Item::n},
                                           {u"_730_p_var", &Marc730Item::p},
                                           {u"_730_l_var", &Marc730Item::l},
                                           {u"_730_f_var", &Marc730Item::f},
                                           {u"_730_k_var", &Marc730Item::k},
                                           {u"_730_1_var", &Marc730Item::k1}};
    return f;
}

}  // namespace

Marc490Item _current_490_item(EditorForm& form) {
    // Each current item is read through its table and then passed through its tag's normaliser;
    // 711 and 730 have no normaliser and use their table's trimming only.
    return _normalized_490_item(read_item(form, fields_490()));
}
Marc910Item _current_910_item(EditorForm& form) {
    return _normalized_910_item(read_item(form, fields_910()));
}
Marc700Item _current_700_item(EditorForm& form) {
    return _normalized_700_item(read_item(form, fields_700()));
}
// 910 is empty without its $a.
static bool has_910_data(const Marc910Item& item) { return !item.a.isEmpty(); }

// 080 entries made by the form hold "0" or "1".
Marc080Item _normalized_080_item(const Marc080Item& item) {
    // Only "0" or "1" survives; an empty, blank or other indicator such as "2" ends as "0". The
    // texts are trimmed once more.
    const QString ind = _norm_indicator(item.ind1);
    return Marc080Item{(ind == u"0" || ind == u"1") ? ind : QStringLiteral("0"), item.a.trimmed(),
                       item.x.trimmed(), item.k2.trimmed()};
}
Marc080Item _080_current_item(EditorForm& form) {
    return _normalized_080_item(read_item(form, fields_080()));
}
// The emptiness test comes from the table, so ind1 is ignored and any of $a, $x or $2 counts as
// data.
bool _has_any_080_data(const Marc080Item& item) { return has_item_data(item, fields_080()); }
Marc710Item _current_710_item(EditorForm& form) {
    return _normalized_710_item(read_item(form, fields_710()));
}
// 711 and 730 keep what the table read, and their indicators are already normalised by
// ind_held_blank.
Marc711Item _current_711_item(EditorForm& form) { return read_item(form, fields_711()); }
bool _has_any_711_data(const Marc711Item& item) { return has_item_data(item, fields_711()); }
Marc730Item _current_730_item(EditorForm& form) { return read_item(form, fields_730()); }
bool _has_any_730_data(const Marc730Item& item) { return has_item_data(item, fields_730()); }

QString _490_format_item(const Marc490Item& item) {
    // a="Seria", v="12", ind1="1" gives "Seria - v:12 [ind1=1]".
    QString line = item.a.isEmpty() ? QStringLiteral("(bez nazwy)") : item.a;
    if (!item.v.isEmpty()) line += QStringLiteral(" - v:") + item.v;
    return line + QStringLiteral(" [ind1=%1]").arg(item.ind1);
}

QString _910_format_item(const Marc910Item& item) {
    return item.a.isEmpty() ? QStringLiteral("(bez deskryptora)") : item.a;
}

QString _700_format_item(const Marc700Item& item) {
    // a="Kowalski, Jan", d="1900-1980", e="red.", t="Dzieła", n="2" gives "Kowalski, Jan
    // [1900-1980] - red. | $t=Dzieła; $n=2"; $b, $c and $1 are never shown.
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

QString _080_format_item(const Marc080Item& item) {
    QString line = item.a.isEmpty() ? QStringLiteral("(bez 080$a)") : item.a;
    if (!item.x.isEmpty()) line += QStringLiteral(" | $x ") + item.x;
    if (!item.k2.isEmpty()) line += QStringLiteral(" | $2 ") + item.k2;
    // A blank or empty ind1 is shown as "0", matching what _normalized_080_item stores.
    // a="94(438)" with x="(091)" gives "94(438) | $x (091) [ind1=0]".
    const QString ind = item.ind1.trimmed().isEmpty() ? QStringLiteral("0") : item.ind1;
    return line + QStringLiteral(" [ind1=%1]").arg(ind);
}

QString _710_format_item(const Marc710Item& item) {
    // The name parts come first, separated by " | ", then the codes joined by ", ": a="Urząd",
    // k4="pbl" gives "Urząd | $4 pbl" followed by the indicator suffix.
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

QString _711_format_item(const Marc711Item& i) {
    // a="Zjazd", n="3", d="2001", ind1 "2" and a blank ind2 give "Zjazd | $n 3 | $d 2001 [ind1=2
    // ind2= ]".
    const QString head = i.a.isEmpty() ? QStringLiteral("(bez nazwy)") : i.a;
    return head + coded_parts({{'n', i.n}, {'d', i.d}, {'c', i.c}, {'e', i.e}, {'1', i.k1}}) +
           inds_suffix(i.ind1, i.ind2);
}

QString _730_format_item(const Marc730Item& i) {
    // The subfields are shown in the order $n, $p, $l, $f, $k, $1, each only when present; with no
    // $a the head is "(bez tytułu)".
    const QString head = i.a.isEmpty() ? QStringLiteral("(bez tytułu)") : i.a;
    return head + coded_parts({{'n', i.n}, {'p', i.p}, {'l', i.l}, {'f', i.f}, {'k', i.k}, {'1', i.k1}}) +
           inds_suffix(i.ind1, i.ind2);
}

// ---------------------------------------------------------------------------------------------
// The members
// ---------------------------------------------------------------------------------------------

namespace {

// The handlers of a tag that follow the common names: "_on_{tag}_select", "_{tag}_add", ...
ListHandlerNames names_of(const char* tag, const char* redraw, const char* clear) {
    // Each pattern gets the tag in place of %1, and a null pattern gives an empty name that
    // registers nothing. names_of("490", "_render_%1_list", "_clear_%1_form") gives
    // "_render_490_list", "_on_490_select", "_490_add", "_490_update", "_490_remove" and
    // "_clear_490_form".
    const QString t = QLatin1String(tag);
    auto name = [&t](const char* pattern) {
        return pattern ? QString::fromLatin1(pattern).arg(t) : QString();
    };
    return {name(redraw),       name("_on_%1_select"), name("_%1_add"),
            name("_%1_update"), name("_%1_remove"),    name(clear)};
}

// A member whose entries are plain records of texts, read from and shown in the form by its table;
// "Dodaj" ignores an entry its emptiness test finds empty (the rebuild skips the same entries).
template <class T>
ListMember record_member(const char* tag, ListHandlerNames names, ListRules rules, QList<T> EditorForm::*list,
                         const ItemFields<T>& fields, T (*current)(EditorForm&), QString (*line)(const T&),
                         bool (*has_data)(const T&)) {
    // The list name "_{tag}_items" is the name each change is announced with, and "_{tag}_list" is
    // the list box looked up in ctx.widgets.
    ListMember m{.tag = QLatin1String(tag),
                 .list_name = QStringLiteral("_%1_items").arg(QLatin1String(tag)),
                 .list_box = QStringLiteral("_%1_list").arg(QLatin1String(tag)),
                 .names = std::move(names),
                 .rules = rules};
    // Clearing resets every text row, including the 910 picker, but never an indicator, so
    // indicators survive a clear.
    for (const ItemField<T>& f : fields) {
        if (!f.indicator) m.cleared.push_back({QString::fromUtf16(f.var), QString::fromUtf16(f.cleared_to)});
    }
    // A pointer is captured because every table is a function-local static returned by its fields_
    // function, so it outlives the member.
    const ItemFields<T>* table = &fields;
    // The make always yields an item, so the emptiness test alone decides what "Dodaj" ignores.
    // addable is left empty, so no entry is refused for being listed.
    m.ops = list_ops<T>(
        m.list_name, {.list = list,
                      .make = [current](EditorContext& c) { return current(c.form); },
                      .show = [table](EditorContext& c, const T& item) { show_item(c.form, item, *table); },
                      .line = line,
                      .has_data = has_data});
    return m;
}

ListMember member_246() {
    // 246 gets no clear handler, keeps its form after "Dodaj" and "Usuń", and has no cleared
    // values. There is no emptiness test; only an all-empty form, which makes nothing, adds
    // nothing.
    ListMember m{.tag = QStringLiteral("246"),
                 .list_name = QStringLiteral("_246_items"),
                 .list_box = QStringLiteral("_246_list"),
                 .names = names_of("246", "_render_%1_list", nullptr),
                 .rules = {.clear_after_add = false, .clear_after_remove = false}};
    m.ops = list_ops<MarcField>(m.list_name,
                                {.list = &EditorForm::_246_items,
                                 .make = [](EditorContext& c) { return _246_make_field_from_ui(c.form); },
                                 .show = show_246,
                                 .line = _246_format_item});
    return m;
}

ListMember member_380() {
    // After "Dodaj" the form keeps its $a and the new row is chosen and scrolled into view;
    // clearing empties $a and drops the selection.
    ListMember m{.tag = QStringLiteral("380"),
                 .list_name = QStringLiteral("_380_items"),
                 .list_box = QStringLiteral("_380_list"),
                 .names = names_of("380", "_%1_refresh_list", "_%1_clear_form"),
                 .rules = {.clear_after_add = false, .select_added = true, .clear_deselects = true},
                 .cleared = emptied({"_380_a_var"})};
    m.ops = list_ops<MarcField>(
        m.list_name,
        {.list = &EditorForm::_380_items,
         .make = [](EditorContext& c) { return _mk_380_field(c.form); },
         .show = [](EditorContext& c,
                    const MarcField& f) { c.form.set(u"_380_a_var", _sf_first(f, QLatin1Char('a'))); },
         .line = _380_format_item,
         .addable = _380_not_listed});
    // The handler holds pointers to the context and the member rather than copies, so both must
    // outlive its registration.
    m.extras = [](EditorContext& ctx, const ListMember& self) {
        EditorContext* c = &ctx;
        const ListMember* s = &self;
        set_guarded_handler(ctx, QStringLiteral("_380_add_from_kind"),
                            [c, s] { _380_add_from_kind(*c, *s); });
    };
    return m;
}

ListMember member_336() {
    // 336 registers only "_rda336_add" and "_rda336_remove", so it has no select, update, clear or
    // redraw handler. Its list name does not follow the tag. The selector is emptied after "Dodaj"
    // but kept after "Usuń". After each change the tracked label is set to the first listed label,
    // which becomes an empty QString once the list is empty.
    ListMember m{.tag = QStringLiteral("336"),
                 .list_name = QStringLiteral("_rda336_items"),
                 .list_box = QStringLiteral("_rda336_list"),
                 .names = {QString(), QString(), QStringLiteral("_rda336_add"), QString(),
                           QStringLiteral("_rda336_remove"), QString()},
                 .rules = {.clear_after_remove = false},
                 .cleared = emptied({"_rda336_sel_var"})};
    m.ops = list_ops<QString>(m.list_name, {.list = &EditorForm::_rda336_items,
                                            .make = [](EditorContext& c) -> std::optional<QString> {
                                                // An empty selector adds nothing; show does nothing,
                                                // so choosing a row leaves the selector as it is.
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
    // Clearing empties the year and resets the era to the b choice; every other rule keeps its
    // default.
    ListMember m{
        .tag = QStringLiteral("045"),
        .list_name = QStringLiteral("_045_items"),
        .list_box = QStringLiteral("_045_list"),
        .names = names_of("045", "_render_%1_list", "_%1_clear_form"),
        .cleared = {{QStringLiteral("_045_b_var"), QString()}, {QStringLiteral("_045_sf_var"), SF_B_CHOICE}}};
    m.ops = list_ops<Marc045Item>(
        m.list_name,
        {.list = &EditorForm::_045_items,
         .make = [](EditorContext& c) -> std::optional<Marc045Item> {
             // The make never returns nothing, because an empty or malformed year throws instead;
             // that is why 045 needs no emptiness test. The era "c  (...)" with year "1410" gives
             // {"c", "1410"}.
             return Marc045Item{_045_get_sf(c.form), _045_validate_year(val(c.form, "_045_b_var"))};
         },
         .show =
             [](EditorContext& c, const Marc045Item& i) {
                 // The stored code is shown as its full era choice text, and any code other than
                 // "b" shows the c choice.
                 c.form.set(u"_045_b_var", i.year);
                 c.form.set(u"_045_sf_var", _045_sf_choice(i.code));
             },
         .line = _045_format_item});
    return m;
}

}  // namespace

const std::vector<ListMember>& entry_list_members() {
    // The vector is built once, on the first call, and never changed afterwards. 490, 910, 700,
    // 710, 711 and 730 let "Aktualizuj" take an empty form, while 080 does not. 080 and 710 drop
    // the list selection when clearing.
    static const std::vector<ListMember> members{
        member_246(),
        member_380(),
        record_member<Marc490Item>("490", names_of("490", "_render_%1_list", "_clear_%1_form"),
                                   {.update_takes_empty = true}, &EditorForm::_490_items, fields_490(),
                                   _current_490_item, _490_format_item, _has_any_490_data),
        record_member<Marc910Item>("910", names_of("910", "_render_%1_list", "_%1_clear_form"),
                                   {.update_takes_empty = true}, &EditorForm::_910_items, fields_910(),
                                   _current_910_item, _910_format_item, has_910_data),
        member_336(),
        member_045(),
        record_member<Marc700Item>("700", names_of("700", "_render_%1_list", "_clear_%1_form"),
                                   {.update_takes_empty = true}, &EditorForm::_700_items, fields_700(),
                                   _current_700_item, _700_format_item, _has_any_700_data),
        record_member<Marc080Item>("080", names_of("080", "_render_%1_list", "_%1_clear_form"),
                                   {.clear_deselects = true}, &EditorForm::_080_items, fields_080(),
                                   _080_current_item, _080_format_item, _has_any_080_data),
        record_member<Marc710Item>("710", names_of("710", "_render_%1_list", "_%1_clear_form"),
                                   {.update_takes_empty = true, .clear_deselects = true},
                                   &EditorForm::_710_items, fields_710(), _current_710_item, _710_format_item,
                                   _has_any_710_data),
        record_member<Marc711Item>("711", names_of("711", "_render_%1_list", "_clear_%1_form"),
                                   {.update_takes_empty = true}, &EditorForm::_711_items, fields_711(),
                                   _current_711_item, _711_format_item, _has_any_711_data),
        record_member<Marc730Item>("730", names_of("730", "_render_%1_list", "_clear_%1_form"),
                                   {.update_takes_empty = true}, &EditorForm::_730_items, fields_730(),
                                   _current_730_item, _730_format_item, _has_any_730_data),
    };
    return members;
}

}  // namespace orb::editor
