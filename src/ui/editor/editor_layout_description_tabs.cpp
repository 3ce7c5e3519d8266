// Tabs 1-4 of the editor: "Opis", "Autorzy", "Serie" and "RDA".
#include "marc/marc_editor_shared.h"
#include "ui/editor/editor_form.h"
#include "ui/editor/editor_layout.h"

// The tables name only the members that differ from their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace orb::editor::layout {

namespace {

// Turns a UTF-8 C string into a QString, so the Polish diacritics in the labels and hints come
// through intact; every text and name in the tables below goes through it.
QString S(const char* text) { return QString::fromUtf8(text); }

// The indicator values "0" and "1", shared by the 041, 245, 100 and 490 indicator combos and by
// the head combo of each series section.
const QStringList ZERO_ONE{QStringLiteral("0"), QStringLiteral("1")};

Section tab_opis_top() {
    // The language codes are converted once and handed to both 041 combos, so the publication
    // language and the original language offer the same list.
    const QStringList langs = as_string_list(LANG_CODES);
    // Without a title the section's rows stand directly on the tab. A single block of four rows
    // holds ISBN, the 920 row with its copy and clear buttons, the two 041 combos with the ISO
    // note and the 041 first indicator, and the 044 entry, which stretches so its hint label ends
    // up at the right edge.
    return Section{
        .blocks = {{.columns = {{
                        {{entry(S("Numer ISBN (020)"), S("isbn_var"), 30)}},
                        {{entry(S("Numer ISBN z dywizami (920)"), S("isbn920_var"), 30),
                          button(S("Kopiuj z 020"), S("_copy_020_to_920")),
                          button(S("Wyczyść 920"), S("_clear_isbn920"))}},
                        {{edit_combo(S("Język wydania (041$a)"), S("lang_a_var"), langs, 10),
                          edit_combo(S("Język orginału (041$h)"), S("lang_h_var"), langs, 10),
                          label(S("(ISO 639-2)")), ind1_combo(S("ind041_1_var"), ZERO_ONE)}},
                        {{entry(S("Kod kraju miejsca wydania (044$a)"), S("_044_var"), 24, STRETCH),
                          label(S("(opcjonalne, np. pl, de)"))}},
                    }}}},
    };
}

Section section_245() {
    // This local lambda returns an Item (label above, natural width, stretching), unlike the
    // Row-returning above() further down, so here each call is wrapped in row braces by hand.
    auto above = [](const char* text, const char* var) { return entry(S(text), S(var), 0, ABOVE | STRETCH); };
    // There are two blocks. The first holds only the two indicator combos (first "0"/"1", second
    // "0".."9"). The second puts two columns side by side: 245$a, $h, a row with the subtitle
    // label and two radio buttons, then the subtitle entry; and $n, $p, $c. Both radios bind
    // subtitle_sep_245_var and set it to ":" or "=", so only one can be on. The subtitle entry has
    // an empty label, so the row above acts as its label.
    return Section{
        .title = S("Hasło główne: tytuł i odpowiedzialność (245)"),
        .hint = S("Oznaczenie tytułu dzieła i osób odpowiedzialnych za jego powstanie"),
        .blocks = {{.columns = {{{{ind1_combo(S("ind245_1_var"), ZERO_ONE),
                                   ind2_combo(S("ind245_2_var"), digits(9))}}}}},
                   {.columns = {{
                                    {{above("Tytuł (245$a)", "title_var")}},
                                    {{above("Określenie typu dokumentu (245$h)", "medium_245_h_var")}},
                                    {{label(S("Podtytuł dzieła (245$b)")), label(S("  separator:")),
                                      radio(S(": (podtytuł)"), S("subtitle_sep_245_var"), S(":")),
                                      radio(S("= (tytuł równoległy)"), S("subtitle_sep_245_var"), S("="))}},
                                    {{entry(QString(), S("subtitle_var"), 0, STRETCH)}},
                                },
                                {
                                    {{above("Oznaczenie części (245$n)", "part_245_n_var")}},
                                    {{above("Nazwa części (245$p)", "part_245_p_var")}},
                                    {{above("Oznaczenie odpowiedzialności (245$c)", "resp_var")}},
                                }}}},
    };
}

Section section_240() {
    // The 240 indicators are free entries four characters wide, not combos, so any value can be
    // typed. The second block is a grid, so the labelled entries of its rows share columns and
    // line up. The left column holds the three wide stretching entries; the right one holds two
    // rows of two shorter entries.
    return Section{
        .title = S("Tytuł ujednolicony (240)"),
        .hint = S("Dzieło wielokrotnie wydawane, a różne tytuły lub ich odmiany utrudniają identyfikację"),
        .blocks = {{.columns = {{{{ind1_entry(S("ind240_1_var"), 4), ind2_entry(S("ind240_2_var"), 4)}}}}},
                   {.columns = {{
                                    {{entry(S("Tytuł ujednolicony (240$a)"), S("t240_a"), 60, STRETCH)}},
                                    {{entry(S("Numer części (240$n)"), S("t240_n"), 30, STRETCH)}},
                                    {{entry(S("Nazwa części (240$p)"), S("t240_p"), 40, STRETCH)}},
                                },
                                {
                                    {{entry(S("Język dzieła (240$l)"), S("t240_l"), 20),
                                      entry(S("Data powstania (240$f)"), S("t240_f"), 10)}},
                                    {{entry(S("Wersja (240$s)"), S("t240_s"), 20),
                                      entry(S("Forma dzieła (240$k)"), S("t240_k"), 20)}},
                                }},
                    .grid = true}},
    };
}

Section section_246() {
    // In a list section the 246 list box (4 lines, select handler _on_246_select) stands at the
    // left and the form at its right. The second-indicator combo offers the eight listed values.
    // edit_buttons("246") closes the form with the add, update and remove buttons of this list.
    return Section{
        .title = S("Wariant tytułu (246)"),
        .hint = S("Inne formy tytułu, pomocne przy wyszukiwaniu"),
        .blocks = {{.columns = {{
                        {{ind1_combo(S("_246_ind1_var"), {S("1"), S("3")}),
                          ind2_combo(S("_246_ind2_var"),
                                     {S("0"), S("1"), S("3"), S("4"), S("5"), S("6"), S("8"), S("@")})}},
                        {{entry(S("Tytuł (246$a)"), S("_246_a_var"), 60, ABOVE)}},
                        {{entry(S("Dodatek do tytułu (246$b)"), S("_246_b_var"), 60, ABOVE)}},
                        {{entry(S("Numer części (246$n)"), S("_246_n_var"), 16),
                          entry(S("Nazwa części (246$p)"), S("_246_p_var"), 26)}},
                        {{entry(S("Uwaga (246$i)"), S("_246_i_var"), 60, ABOVE)}},
                        edit_buttons(S("246")),
                    }}}},
        .list = list_box(S("_246_list"), 4, S("_on_246_select")),
    };
}

// One function serves three tags. 250 and 260 match their own cases, and every other value, 300
// included, falls to the default. For example, both section_250_260_300(300) and
// section_250_260_300(999) return "Opis fizyczny zbioru (300)".
Section section_250_260_300(int which) {
    switch (which) {
        case 250:
            // 250 is a one-column grid of two stretching entries, each 80 characters wide, so
            // their labels line up.
            return Section{
                .title = S("Wydanie (250)"),
                .hint = S("Oznaczenie wydania"),
                .blocks = {{.columns = {{
                                {{entry(S("Wydanie (250$a)"), S("ed250_a"), 80, STRETCH)}},
                                {{entry(S("Oznaczenie odpowiedzialności (250$b)"), S("ed250_b"), 80,
                                        STRETCH)}},
                            }},
                            .grid = true}},
            };
        case 260:
            // 260 puts place, publisher and date side by side in one plain row, with no grid.
            return Section{
                .title = S("Adres wydawniczy (260)"),
                .hint = S("Identyfikacja danych wydawniczych"),
                .blocks = {{.columns = {{{{entry(S("Miejsce wydania (260$a)"), S("place_var"), 25),
                                           entry(S("Nazwa wydawcy (260$b)"), S("publisher_var"), 25),
                                           entry(S("Data wydnia (260$c)"), S("year_var"), 10)}}}}}},
            };
        default:
            // 300 is a grid block with two columns: $a and $b at the left, $c and $e at the right,
            // all stretching.
            return Section{
                .title = S("Opis fizyczny zbioru (300)"),
                .hint = S("Cechy fizyczne całego zbioru"),
                .blocks =
                    {{.columns =
                          {{
                               {{entry(S("Objętość / Forma (300$a)"), S("phys300_a_var"), 40, STRETCH)}},
                               {{entry(S("Oznaczenie ilustracji (300$b)"), S("phys300_b_var"), 30, STRETCH)}},
                           },
                           {
                               {{entry(S("Format (300$c)"), S("phys300_c_var"), 20, STRETCH)}},
                               {{entry(S("Dokument towarzyszący (300$e)"), S("phys300_e_var"), 3, STRETCH)}},
                           }},
                      .grid = true}},
            };
    }
}

Section section_710() {
    // The 710 first indicator is a three-character entry. Name, subordinate unit and title stand
    // under their labels. Relation code and authority number share one row. The role is an
    // editable combo with the publisher roles as suggestions. The search button comes next and the
    // edit buttons come last. The list box beside the form is eight lines high.
    return Section{
        .title = S("Hasło dodatkowe: ciało zbiorowe (710)"),
        .hint = S("Oznaczenie instytucji sprawczej, która doprowadziła do powstania tego egzemplarza"),
        .blocks = {{.columns = {{
                        {{ind1_entry(S("_710_ind1_var"), 3)}},
                        {{entry(S("Nazwa instytucji (710$a)"), S("_710_a_var"), 52, ABOVE)}},
                        {{entry(S("Jednostka podrzędna (710$b)"), S("_710_b_var"), 52, ABOVE)}},
                        {{entry(S("Tytuł (710$t)"), S("_710_t_var"), 52, ABOVE)}},
                        {{entry(S("Kod relacji (710$4)"), S("_710_4_var"), 10),
                          entry(S("Numer z KHW (710$1)"), S("_710_1_var"), 22)}},
                        {{edit_combo(S("Określenie roli (710$e)"), S("_710_e_var"),
                                     as_string_list(PUBLISHER_ROLES_PL), 49, ABOVE)}},
                        {{button(S("Wyszukaj instytucje (DBN)"), S("_open_710_corp_search"))}},
                        edit_buttons(S("710")),
                    }}}},
        .list = list_box(S("_710_list"), 8, S("_on_710_select")),
    };
}

// ---------------------------------------------------------------------------------------------
// "Autorzy"

// A main-entry section: an indicator row, two columns of labelled entries (labels above, entries
// stretching) and the search button under them.
Section main_entry_section(const char* title, const char* hint, Item indicator, std::vector<Row> left,
                           std::vector<Row> right, const char* search_text, const char* search_handler) {
    // There are three blocks in a fixed order: the indicator alone, then the left and right
    // columns side by side, then the search button alone, so the button sits under both columns
    // rather than inside one of them. The indicator and the rows are parameters taken by value and
    // are moved in.
    return Section{
        .title = S(title),
        .hint = S(hint),
        .blocks = {{.columns = {{{{std::move(indicator)}}}}},
                   {.columns = {std::move(left), std::move(right)}},
                   {.columns = {{{{button(S(search_text), S(search_handler))}}}}}},
    };
}

// The Row form of a labelled entry for the main-entry tables: label above, natural width,
// stretching.
Row above(const char* text, const char* var) { return Row{{entry(S(text), S(var), 0, ABOVE | STRETCH)}}; }

// An added-entry section: the list and the form column take the spare height.
Section added_entry_section(const char* title, const char* hint, const char* tag, int list_lines,
                            int ind_width, std::vector<Item> entries, Item search) {
    // The tag is converted once, and every widget and handler name is derived from it by pattern.
    // For tag "700" the names are _700_ind1_var, _700_ind2_var, _700_list and _on_700_select.
    const QString t = S(tag);
    // The column starts with a row holding both indicator entries, ind_width characters each.
    Column column{{{ind1_entry(QStringLiteral("_%1_ind1_var").arg(t), ind_width),
                    ind2_entry(QStringLiteral("_%1_ind2_var").arg(t), ind_width)}}};
    for (Item& item : entries) {
        // Each given entry is forced to have its label above. The OR keeps any flags the caller
        // already set.
        item.flags |= ABOVE;
        column.push_back(Row{{std::move(item)}});
    }
    // The search button and then the edit buttons close the column, below the last entry.
    column.push_back(Row{{std::move(search)}});
    column.push_back(edit_buttons(t));
    // The list box stretches and the section carries GROW, so both the list and the form column
    // take the spare height.
    return Section{
        .title = S(title),
        .hint = S(hint),
        .blocks = {{.columns = {std::move(column)}}},
        .list = list_box(QStringLiteral("_%1_list").arg(t), list_lines,
                         QStringLiteral("_on_%1_select").arg(t), STRETCH),
        .flags = GROW,
    };
}

// Four main-entry sections (100, 110, 111, 130) come first, then three added-entry sections (700,
// 711, 730), top to bottom in this order.
Tab tab_autorzy() {
    // The relator roles are converted once, for the 100$e combo.
    const QStringList relators = as_string_list(RELATOR_ROLES_PL);
    Tab tab{.title = S("Autorzy")};
    // The 100$e role is an editable combo, not an entry, so it cannot come from above(). It is
    // built by hand with the same ABOVE | STRETCH flags to match its neighbours.
    tab.sections.push_back(main_entry_section(
        "Hasło główne: nazwa osobowa (100)", "Podanie autora uznanego za głównego twórcę treści",
        ind1_combo(S("author_100_ind1"), ZERO_ONE),
        {above("Nazwa osobowa (100$a)", "author_100_a"), above("Numeracja (100$b)", "author_100_b"),
         above("Dopowiedzenia (100$c)", "author_100_c")},
        {above("Daty biograficzne (100$d)", "author_100_d"),
         Row{{edit_combo(S("Określenie roli (100$e)"), S("author_100_e"), relators, 0, ABOVE | STRETCH)}},
         above("Numer z KHW (100$1)", "author_100_1")},
        "Wyszukaj osobe (DBN)", "_open_100_person_search"));
    // The 110 first indicator offers only "1" and "2".
    tab.sections.push_back(main_entry_section(
        "Hasło główne: nazwa ciała zbiorowego (110)",
        "Oznaczenie dokumentów o charakterze urzędowym, sprawozdawczym, informacyjnym dotyczącym "
        "działalności "
        "instytucji/organizacji",
        ind1_combo(S("corp_110_ind1"), {S("1"), S("2")}),
        {above("Nazwa ciała zbiorowego (110$a)", "corp_110_a"),
         above("Jednostka podrzędna (110$b)", "corp_110_b"), above("Numer (110$n)", "corp_110_n")},
        {above("Data (110$d)", "corp_110_d"), above("Miejsce (110$c)", "corp_110_c"),
         above("Numer z KHW (110$1)", "corp_110_1")},
        "Wyszukaj instytucje (DBN)", "_open_110_corp_search"));
    // The 111 first indicator offers only "2".
    tab.sections.push_back(main_entry_section(
        "Hasło głowne: nazwa imprezy (111)", "Oznaczenie materiałów z konferencji, zjazdów, kongresów",
        ind1_combo(S("meet_111_ind1"), {S("2")}),
        {above("Nazwa imprezy (111$a)", "meet_111_a"), above("Numer (111$n)", "meet_111_n"),
         above("Data (111$d)", "meet_111_d")},
        {above("Miejsce (111$c)", "meet_111_c"), above("Jednostka podrzędna (111$e)", "meet_111_e"),
         above("Numer z KHW (111$1)", "meet_111_1")},
        "Wyszukaj impreze (DBN)", "_open_111_event_search"));
    // The 130 first indicator offers "0" to "9".
    tab.sections.push_back(main_entry_section(
        "Hasło głowne: tytuł ujednolicony (130)", "Oznaczenie dzieł anonimowych o ustalonej tradycji tytułu",
        ind1_combo(S("utitle_130_ind1"), digits(9)),
        {above("Tytuł ujednolicony (130$a)", "utitle_130_a"), above("Numer części (130$n)", "utitle_130_n"),
         above("Nazwa części (130$p)", "utitle_130_p"), above("Forma dzieła (130$k)", "utitle_130_k")},
        {above("Język (130$l)", "utitle_130_l"), above("Data wydania (130$f)", "utitle_130_f"),
         above("Numer z KHW (130$1)", "utitle_130_1")},
        "Wyszukaj tytul ujednolicony (DBN)", "_open_130_title_search"));

    // The 700 list is 12 lines high with four-character indicators. The entry widths given here
    // stay, while added_entry_section adds ABOVE to each of them.
    tab.sections.push_back(added_entry_section(
        "Hasło dodatkowe: nazwa osobowa (700)", "Oznaczenie współautora, autora ilustracji, tłumacza", "700",
        12, 4,
        {entry(S("Nazwa osobowa (700$a)"), S("_700_a_var"), 40),
         entry(S("Numeracja (700$b)"), S("_700_b_var"), 20),
         entry(S("Dopowiedzenia (700$c)"), S("_700_c_var"), 40),
         entry(S("Daty bibiograficzne (700$d)"), S("_700_d_var"), 20),
         edit_combo(S("Określenie roli (700$e)"), S("_700_e_var"), as_string_list(RELATOR_ROLES_700_PL), 37),
         entry(S("Tytuł dzieła (700$t)"), S("_700_t_var"), 40),
         entry(S("Oznaczenie części dzieła (700$n)"), S("_700_n_var"), 20),
         entry(S("Nazwa części dzieła (700$p)"), S("_700_p_var"), 40),
         entry(S("Numer z KHW (700$1)"), S("_700_1_var"), 40)},
        button(S("Wyszukaj osobe (DBN)"), S("_open_700_person_search"))));
    // The 711 list is 6 lines high with three-character indicators, the same sizing as 730 below.
    tab.sections.push_back(added_entry_section(
        "711 - Hasło dodatkowe: nazwa imprezy", "Oznaczenie materiałów z konferencji, zjazdów, kongresów",
        "711", 6, 3,
        {entry(S("Nazwa imprezy (711$a)"), S("_711_a_var"), 50),
         entry(S("Numer (711$n)"), S("_711_n_var"), 22), entry(S("Data (711$d)"), S("_711_d_var"), 22),
         entry(S("Miejsce (711$c)"), S("_711_c_var"), 22),
         entry(S("Jednostka podrzędna (711$e)"), S("_711_e_var"), 22),
         entry(S("Numer z KHW (711$1)"), S("_711_1_var"), 30)},
        button(S("Wyszukaj impreze (DBN)"), S("_open_711_event_search"))));
    tab.sections.push_back(
        added_entry_section("Hasło dodatkowe: tytuł ujednolicony (730)",
                            "Oznaczenie dzieł anonimowych o ustalonej tradycji tytułu", "730", 6, 3,
                            {entry(S("Tytuł ujednolicony (730$a)"), S("_730_a_var"), 50),
                             entry(S("Numer części (730$n)"), S("_730_n_var"), 22),
                             entry(S("Nazwa części (730$p)"), S("_730_p_var"), 30),
                             entry(S("Język (730$l)"), S("_730_l_var"), 22),
                             entry(S("Data wydania (730$f)"), S("_730_f_var"), 22),
                             entry(S("Forma dzieła (730$k)"), S("_730_k_var"), 22),
                             entry(S("Numer z KHW (730$1)"), S("_730_1_var"), 30)},
                            button(S("Wyszukaj tytul ujednolicony (DBN)"), S("_open_730_title_search"))));
    // The tab is returned with its seven sections in the order they were pushed.
    return tab;
}

// ---------------------------------------------------------------------------------------------
// "Serie"

struct SeriesSectionDef {
    // The tag is spliced into every widget and handler name of its section, after a colon.
    const char* tag;
    const char* title;
    const char* hint;
    // code and label of each form row, in form order (the codes of SERIES_FORMS)
    std::vector<std::pair<char, const char*>> rows;
    // When this is nullptr the section gets no search button, and search_handler is then never
    // read.
    const char* search_text;  // nullptr: no search button
    const char* search_handler;
};

const std::vector<SeriesSectionDef>& series_sections() {
    // A function-local static, built on the first call and shared afterwards. Its order, 800, 810,
    // 811, 830, is the order of the sections on the tab. 810 and 811 have no search button.
    static const std::vector<SeriesSectionDef> defs{
        {"800",
         "Hasło dodatkowe: nazwa osobowa + tytuł serii (800)",
         "Łączy autora z serią",
         {{'a', "Nazwa osobowa (800$a)"},
          {'b', "Numeracja (800$b)"},
          {'c', "Tytuły i dopowiedzenia (800$c)"},
          {'d', "Daty biograficzne (800$d)"},
          {'t', "Tytuł serii (800$t)"},
          {'n', "Oznaczenie części dzieła (800$n)"},
          {'p', "Nazwa części dzieła (800$p)"},
          {'v', "Numer tomu w obrębie serii (800$v)"},
          {'1', "Numer z KHW (800$1)"}},
         "Wyszukaj (DBN)",
         "_open_800_person_search"},
        {"810",
         "Hasło dodatkowe: ciało zbiorowe + tytuł serii (810)",
         "Łączy instytucje z serią",
         {{'a', "Nazwa instytucji (810$a)"},
          {'b', "Jednostka podrzędna (810$b)"},
          {'t', "Tytuł serii (810$t)"},
          {'n', "Oznaczenie części dzieła (810$n)"},
          {'p', "Nazwa części dzieła (810$p)"},
          {'v', "Numer tomu w obrębie serii (810$v)"},
          {'1', "Numer z KHW (810$1)"}},
         nullptr,
         nullptr},
        {"811",
         "Hasło dodatkowe: nazwa imprezy + tytuł serii (811)",
         "Łączy konferencje/zjazd/cykl imprez z serią",
         {{'a', "Nazwa imprezy (811$a)"},
          {'t', "Tytuł serii (811$t)"},
          {'v', "Numer w obrębie serii (811$v)"},
          {'1', "Numer z KHW (811$1)"}},
         nullptr,
         nullptr},
        {"830",
         "Hasło dodatkowe: tytuł ujednolicony serii (830)",
         "Oznaczenie dzieł anonimowych o ustalonej tradycji tytułu",
         {{'a', "Tytuł ujednolicony (830$a)"},
          {'n', "Numer części (830$n)"},
          {'p', "Nazwa części (830$p)"},
          {'k', "Forma dzieła (830$k)"},
          {'l', "Język (830$l)"},
          {'f', "Data wydania (830$f)"},
          {'1', "Numer z KHW (830$1)"}},
         "Wyszukaj tytul ujednolicony (DBN)",
         "_open_830_title_search"},
    };
    // This is a reference to the static, so it stays valid for the rest of the program.
    return defs;
}

// Every series form row uses these widths, so the label boxes and entries of the four sections
// line up with one another.
constexpr int SERIES_LABEL_WIDTH = 34;
constexpr int SERIES_ENTRY_WIDTH = 44;

Section series_section(const SeriesSectionDef& def) {
    const QString tag = S(def.tag);
    // The stem comes first and the tag after a colon. For tag "810", named("_series_add") gives
    // "_series_add:810".
    auto named = [&tag](const char* stem) { return QStringLiteral("%1:%2").arg(S(stem), tag); };
    Column column;
    for (const auto& [code, text] : def.rows) {
        // The variable name joins tag and subfield code. For 800 the row with code 'a' binds
        // "_series_form_vars:800:a" and the row with code '1' binds "_series_form_vars:800:1".
        // Each entry is 44 characters wide with a 34-character label box.
        column.push_back(Row{{with_label_width(
            entry(S(text), QStringLiteral("_series_form_vars:%1:%2").arg(tag, QChar::fromLatin1(code)),
                  SERIES_ENTRY_WIDTH),
            SERIES_LABEL_WIDTH)}});
    }
    // The search row is added only when the definition names a search text.
    if (def.search_text) column.push_back(Row{{button(S(def.search_text), S(def.search_handler))}});
    // These five buttons are written out rather than made with edit_buttons, because their
    // handlers use the stem:tag form produced by named().
    column.push_back(
        Row{{button(S("Dodaj"), named("_series_add")), button(S("Aktualizuj"), named("_series_update")),
             button(S("Usuń"), named("_series_remove")), button(S("Wyczyść"), named("_series_clear_form")),
             button(S("Normalizuj linie"), named("_sanitize_series_text_widget"))}});
    // The indicator combo goes in the head block rather than the form, so it stands between the
    // hint and the list with its form. Its name follows the same _ind_defaults pattern; for 800 it
    // is "_ind_defaults:800:1".
    return Section{
        .title = S(def.title),
        .hint = S(def.hint),
        .blocks = {{.columns = {std::move(column)}}},
        .list = list_box(named("_series_listboxes"), 4, named("_series_on_select")),
        // The tag's first indicator serves every line of the list, so it stands above the list.
        .head = {{.columns = {{{{ind1_combo(QStringLiteral("_ind_defaults:%1:1").arg(tag), ZERO_ONE)}}}}}},
    };
}

Tab tab_serie() {
    Tab tab{.title = S("Serie")};
    // In the 490 section the list stretches and the section carries GROW. The extra "Szablon 800 z
    // 490" button is appended after the three standard edit buttons of the 490 list.
    tab.sections.push_back(Section{
        .title = S("Seria (490)"),
        .hint = S("Określa nazwę serii i autora, jeśli występuje"),
        .blocks = {{.columns = {{
                        {{ind1_combo(S("_490_ind1_var"), ZERO_ONE)}},
                        {{entry(S("Nazwa serii (490$a)"), S("_490_a_var"), 60, ABOVE)}},
                        {{entry(S("Numer tomu w obrębie serii (490$v)"), S("_490_v_var"), 20, ABOVE)}},
                        edit_buttons(S("490"), {button(S("Szablon 800 z 490"), S("_490_to_800_template"))}),
                    }}}},
        .list = list_box(S("_490_list"), 4, S("_on_490_select"), STRETCH),
        .flags = GROW,
    });
    // One section follows per series definition, in the definition order.
    for (const SeriesSectionDef& def : series_sections()) tab.sections.push_back(series_section(def));
    return tab;
}

// ---------------------------------------------------------------------------------------------
// "RDA"

constexpr int RDA_HINT_WRAP = 980;
// The pixel gap above each RDA hint. Together with the 980-pixel wrap it replaces the section
// defaults (no gap, wrap at the section's width).
constexpr int RDA_HINT_GAP = 10;

// The given rows form one column of one block, under a title and a hint that wraps at the fixed
// width.
Section rda_section(const char* title, const char* hint, std::vector<Row> rows) {
    return Section{
        .title = S(title),
        .hint = S(hint),
        .blocks = {{.columns = {std::move(rows)}}},
        .hint_wrap = RDA_HINT_WRAP,
        .hint_gap = RDA_HINT_GAP,
    };
}

Tab tab_rda() {
    Tab tab{.title = S("RDA")};
    // 336 is repeatable. A combo with the content labels and add/remove buttons sits above a
    // three-line stretching list, whose empty handler name means selecting in it calls nothing.
    tab.sections.push_back(rda_section(
        "Typ treści (336)", "Określenie rodzaju treści intelektualnej (pole powtarzalne)",
        {Row{{combo(S("Wybór"), S("_rda336_sel_var"), rda_labels(RDA_336_CONTENT), 50),
              button(S("Dodaj"), S("_rda336_add")), button(S("Usuń zaznaczony"), S("_rda336_remove"))}},
         Row{{list_box(S("_rda336_list"), 3, QString(), STRETCH)}}}));
    // 337 and 338 hold a single choice each: one 60-character combo with no list.
    tab.sections.push_back(
        rda_section("Typ medium (337)", "Określenie urządzenia pośredniczącego",
                    {Row{{combo(S("Wybór"), S("_rda337_label"), rda_labels(RDA_337_MEDIA), 60)}}}));
    tab.sections.push_back(
        rda_section("Typ nośnika (338)", "Określenie fizycznej formy nośnika",
                    {Row{{combo(S("Wybór"), S("_rda338_label"), rda_labels(RDA_338_CARRIER), 60)}}}));
    return tab;
}

}  // namespace

// The Opis tab is assembled here from eight section builders. The three other tabs each come from
// their own function.
std::vector<Tab> tabs_description_to_rda() {
    Tab opis{.title = S("Opis")};
    // The order of this list is the top-to-bottom order on the tab. 250, 260 and 300 come from the
    // one shared builder, chosen by its argument.
    opis.sections = {tab_opis_top(),
                     section_245(),
                     section_240(),
                     section_246(),
                     section_250_260_300(250),
                     section_250_260_300(260),
                     section_250_260_300(300),
                     section_710()};
    // Returned in the order Opis, Autorzy, Serie, RDA; opis is moved rather than copied.
    return {std::move(opis), tab_autorzy(), tab_serie(), tab_rda()};
}

}  // namespace orb::editor::layout
