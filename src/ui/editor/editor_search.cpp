/*
 * Builds the table of authority search buttons and runs them. Each row names a handler, the lookup
 * dialog to open, its title, the form values used as the query, and the mapping from result keys
 * to form values. register_search_handlers installs one guarded handler per row, and each handler
 * keeps a pointer into the static table. run_authority_search reads the query values, creates the
 * dialog through open_lookup and runs it modally. If the form and dialog both survive and a
 * heading was chosen, it writes every mapped key into the form.
 */
#include "ui/editor/editor_search.h"

#include <QPointer>

#include "ui/editor/editor_headings.h"
#include "ui/editor/editor_lists.h"
#include "ui/lookup/dbn_lookups.h"

namespace orb::editor {

namespace {

using Keys = std::vector<std::pair<QString, QString>>;

// The table's titles hold a non-ASCII dash, so literals are read as UTF-8 rather than Latin-1.
QString s(const char* text) { return QString::fromUtf8(text); }

// Result keys of a heading's codes, with the authority number under `number_key`, into the form
// values `prefix` + code + `suffix`.
Keys keys(const char* codes, const char* number_key, const QString& prefix, const QString& suffix) {
    Keys out;
    // Each character of `codes` becomes its own key: keys("ab", "viaf", "_710_", "_var") gives
    // a→_710_a_var, b→_710_b_var, then viaf→_710_1_var.
    for (const char* c = codes; *c; ++c)
        out.emplace_back(QString(QLatin1Char(*c)), prefix + QLatin1Char(*c) + suffix);
    // The authority number lands in the code-1 value whatever the result calls it ("viaf" for
    // names and titles, "001" for subjects).
    out.emplace_back(s(number_key), prefix + QLatin1Char('1') + suffix);
    return out;
}

// series("830") gives "_series_form_vars:830:", and the code letter appended to it names the
// series form value.
QString series(const char* tag) { return QStringLiteral("_series_form_vars:%1:").arg(QLatin1String(tag)); }

AuthorityLookupDialog* open_lookup(EditorContext& ctx, const AuthoritySearch& search,
                                   const QStringList& texts) {
    QWidget* parent = ctx.window;
    const ServiceEndpoints& e = ctx.services.endpoints;
    const QString first = texts.value(0);
    const QString title = search.dialog_title;
    // Most kinds take only the first query text. PersonWithTitle and PersonSeries also pass
    // texts.value(1), which is an empty QString when prefill has a single name.
    switch (search.kind) {
        case LookupKind::Person:
            return new Dbn600PersonLookupDialog(parent, e, first, {}, title);
        case LookupKind::PersonWithTitle:
            return new Dbn600PersonLookupDialog(parent, e, first, texts.value(1), title, true);
        case LookupKind::Corporate:
            return new Dbn110CorpLookupDialog(parent, e, first, title);
        case LookupKind::Meeting:
            return new Dbn111EventLookupDialog(parent, e, first, title);
        case LookupKind::UniformTitle:
            return new Dbn130TitleLookupDialog(parent, e, first, title);
        case LookupKind::Geographic:
            // Geographic, GenreForm and PersonSeries take no title argument, which is why their
            // table rows leave dialog_title empty.
            return new Dbn651GeoLookupDialog(parent, e, first);
        case LookupKind::GenreForm:
            return new Dbn655FormLookupDialog(parent, e, first);
        case LookupKind::PersonSeries:
            return new Dbn800LookupDialog(parent, e, first, texts.value(1));
        case LookupKind::Descriptor: {
            // "Wstaw bezpośrednio" adds a 650 heading while the lookup stays open.
            QPointer<EditorForm> alive(&ctx.form);
            EditorContext* c = &ctx;
            return new DbnDescriptorLookupDialog(parent, e, first, [alive, c](const LookupResult& d) {
                if (alive) _650_add_from_dict(*c, d);
            });
        }
    }
    // Reached only for a kind value outside the listed enumerators.
    return nullptr;
}

}  // namespace

const std::vector<AuthoritySearch>& authority_searches() {
    const QString var = QStringLiteral("_var");
    // Built once on the first call and never changed afterwards. The pointers that
    // register_search_handlers keeps into it therefore stay valid.
    static const std::vector<AuthoritySearch> table{
        {s("_open_100_person_search"),
         LookupKind::Person,
         s("Wyszukaj osobe (100) – DBN BN"),
         {s("author_100_a")},
         keys("abcd", "viaf", s("author_100_"), {})},
        {s("_open_700_person_search"),
         LookupKind::PersonWithTitle,
         s("Wyszukaj osobe (700) – DBN BN"),
         {s("_700_a_var"), s("_700_t_var")},
         keys("abcdt", "viaf", s("_700_"), var)},
        {s("_open_110_corp_search"),
         LookupKind::Corporate,
         s("Wyszukaj instytucje (110) – DBN BN"),
         {s("corp_110_a")},
         keys("ab", "viaf", s("corp_110_"), {})},
        {s("_open_710_corp_search"),
         LookupKind::Corporate,
         s("Wyszukaj instytucje (710) – DBN BN"),
         {s("_710_a_var")},
         keys("ab", "viaf", s("_710_"), var)},
        {s("_open_111_event_search"),
         LookupKind::Meeting,
         s("Wyszukaj impreze (111) – DBN BN"),
         {s("meet_111_a")},
         keys("andc", "viaf", s("meet_111_"), {})},
        {s("_open_711_event_search"),
         LookupKind::Meeting,
         s("Wyszukaj impreze (711) – DBN BN"),
         {s("_711_a_var")},
         keys("andc", "viaf", s("_711_"), var)},
        {s("_open_130_title_search"),
         LookupKind::UniformTitle,
         s("Wyszukaj tytul ujednolicony (130) – DBN BN"),
         {s("utitle_130_a")},
         keys("a", "viaf", s("utitle_130_"), {})},
        {s("_open_730_title_search"),
         LookupKind::UniformTitle,
         s("Wyszukaj tytul ujednolicony (730) – DBN BN"),
         {s("_730_a_var")},
         keys("a", "viaf", s("_730_"), var)},
        {s("_open_830_title_search"),
         LookupKind::UniformTitle,
         s("Wyszukaj tytul ujednolicony (830) – DBN BN"),
         {series("830") + QLatin1Char('a')},
         keys("a", "viaf", series("830"), {})},
        {s("_open_800_person_search"),
         LookupKind::PersonSeries,
         {},
         {series("800") + QLatin1Char('a'), series("800") + QLatin1Char('t')},
         keys("abcdt", "viaf", series("800"), {})},
        // The subject heading forms.
        {s("_open_600_person_search"),
         LookupKind::Person,
         s("Wyszukaj osobe (600) – DBN BN"),
         {s("_600_a_var")},
         keys("abcd", "viaf", s("_600_"), var)},
        {s("_open_650_descriptor_search"),
         LookupKind::Descriptor,
         {},
         {s("_650_a_var")},
         keys("ax", "001", s("_650_"), var)},
        {s("_open_651_geo_search"),
         LookupKind::Geographic,
         {},
         {s("_651_a_var")},
         keys("ax", "001", s("_651_"), var)},
        {s("_open_655_form_search"),
         LookupKind::GenreForm,
         {},
         {s("_655_a_var")},
         keys("ax", "001", s("_655_"), var)},
    };
    return table;
}

void run_authority_search(EditorContext& ctx, const AuthoritySearch& search) {
    QStringList texts;
    for (const QString& name : search.prefill) texts.append(ctx.form.value(name).trimmed());
    QPointer<EditorForm> alive(&ctx.form);
    // On the heap: the lookup goes with the editor should the editor go while it is open.
    QPointer<AuthorityLookupDialog> dialog = open_lookup(ctx, search, texts);
    dialog->exec();
    // The modal loop may outlive the editor or the dialog; either QPointer being null means
    // nothing more is touched.
    if (!dialog || !alive) return;
    const std::optional<LookupResult> result = dialog->result();
    // The result is copied out first. The dialog is deleted here, rather than left to its parent,
    // so each search leaves no dialog behind.
    delete dialog.data();
    if (!result) return;
    // Keys are written in table order; for 700 that is a, b, c, d, t, then viaf into _700_1_var.
    for (const auto& [key, var] : search.result_to_form)
        ctx.form.var(var).set_from_outside(result->value(key));
}

void register_search_handlers(EditorContext& ctx) {
    EditorContext* c = &ctx;
    for (const AuthoritySearch& search : authority_searches()) {
        // Points into the static table, which holds still for the program's life, so the handler
        // may run any time later.
        const AuthoritySearch* s = &search;
        set_guarded_handler(ctx, search.handler, [c, s] { run_authority_search(*c, *s); });
    }
}

}  // namespace orb::editor
