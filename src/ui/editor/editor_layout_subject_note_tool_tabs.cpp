// Tabs 5-11 of the editor: "Hasła", "Uwagi", "Dodatkowe", "Lokalne", "Podgląd", "Kontrolne" and
// "Czyszczenie".
#include "marc/marc_editor_shared.h"
#include "ui/editor/editor_form.h"
#include "ui/editor/editor_layout.h"

// The tables name only the members that differ from their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace orb::editor::layout {

namespace {

// Turns a UTF-8 C string into a QString for the Polish texts. This file has its own copy, as it
// has its own ZERO_ONE; both live in an anonymous namespace, so they do not clash with the same
// names in the other tab file.
QString S(const char* text) { return QString::fromUtf8(text); }

const QStringList ZERO_ONE{QStringLiteral("0"), QStringLiteral("1")};

// ---------------------------------------------------------------------------------------------
// "Hasła"

Section section_045() {
    // The 045 first indicator offers "0" to "2". The subfield combo is read-only, and each of its
    // two values begins with its subfield letter, b or c, followed by an explanation. The block is
    // a grid, so the labelled rows line up. The four form buttons name their _045_ handlers
    // directly, and the list box stands at the left.
    return Section{
        .title = S("Czas obejmowany przez treść (045$b)"),
        .blocks = {{.columns = {{
                        {{ind1_combo(S("ind045_1_var"), digits(2))}},
                        {{combo(S("Podpole"), S("_045_sf_var"),
                                {S("b  (nasza era, n.e.)"), S("c  (przed naszą erą, p.n.e.)")}, 26)}},
                        {{entry(S("Rok (maks. 4 cyfry)"), S("_045_b_var"), 8)}},
                        {{button(S("Dodaj"), S("_045_add")), button(S("Aktualizuj"), S("_045_update")),
                          button(S("Usuń"), S("_045_remove")), button(S("Wyczyść"), S("_045_clear_form"))}},
                    }},
                    .grid = true}},
        .list = list_box(S("_045_list"), 4, S("_on_045_select")),
    };
}

// One row of a heading section's form.
struct HeadingEntry {
    const char* label;
    // The subfield code. It is spliced into the row's variable name.
    char code;
    int width = 0;  // 0: the section's entry width
    // When set, the row offers the chronological periods list, whatever the section's tag. Only
    // 648$a sets it.
    bool autocomplete = false;
};

struct HeadingSectionDef {
    const char* tag;
    const char* title;
    const char* hint;
    int list_lines;
    // When false, the indicator row holds only the second-indicator entry.
    bool first_indicator;  // only 600 has a control for it
    // Label-box and default entry widths in characters, applied to every row of the section so its
    // labels line up.
    int label_width;
    int entry_width;
    std::vector<HeadingEntry> entries;
    // Pairs of button text and handler name, placed in one row. When empty, no search row is
    // added.
    std::vector<std::pair<const char*, const char*>> search_row;  // text, handler
};

const std::vector<HeadingSectionDef>& heading_sections() {
    // A function-local static built once. Its order, 600, 648, 650, 651, 655, is the order of the
    // sections on the tab, between 045 and 910.
    static const std::vector<HeadingSectionDef> defs{
        {"600",
         "Hasło przedmiotowe: nazwa osobowa (600)",
         "Oznaczenie bohaterów dzieła za pomocą Deskryptorów Biblioteki Narodowej",
         6,
         true,
         25,
         32,
         {{"Nazwa osobowa (600$a)", 'a'},
          {"Numeracja (600$b)", 'b'},
          {"Dopowiedzenie (600$c)", 'c'},
          {"Daty biograficzne (600$d)", 'd'},
          {"Numer Z KHW (600$1)", '1'},
          {"Tytuł (600$t)", 't'},
          {"Temat (600$x)", 'x'},
          {"Miejsce (600$z)", 'z'},
          {"Okres czasu (600$y)", 'y'},
          {"Forma (600$v)", 'v'}},
         {{"Wyszukaj osobe", "_open_600_person_search"}, {"Weryfikuj DBN", "_open_600_verify"}}},
        {"648",
         "Hasło przedmiotowe: okres chronologiczny (648)",
         "Oznaczenie czasu fabuły za pomocą Deskryptorów Biblioteki Narodowej",
         5,
         false,
         30,
         40,
         {{"Okres chronologiczny (648$a)", 'a', 38, true},
          {"Temat (648$x)", 'x'},
          {"Miejsce (648$z)", 'z'},
          {"Forma (648$v)", 'v'}},
         {}},
        {"650",
         "Hasło przedmiotowe: temat ogólny (650)",
         "Oznaczenie tematu fabuły za pomocą Deskryptorów Biblioteki Narodowej",
         5,
         false,
         22,
         34,
         {{"Temat ogólny (650$a)", 'a'}, {"Doprecyzowanie (650$x)", 'x'}, {"Numer KHW (650$1)", '1'}},
         {{"Wyszukaj Deskryptor", "_open_650_descriptor_search"}, {"Weryfikuj DBN", "_open_650_verify"}}},
        {"651",
         "Hasło przedmiotowe: nazwa geograficzna (651)",
         "Oznaczenie miejsca fabuły za pomocą Deskryptorów Biblioteki Narodowej",
         5,
         false,
         22,
         34,
         {{"Miejsce (651$a)", 'a'},
          {"Temat (651$x)", 'x'},
          {"Okres (651$y)", 'y'},
          {"Forma (651$v)", 'v'},
          {"Numer KHW (651$1)", '1'}},
         {{"Wyszukaj miejsce", "_open_651_geo_search"}, {"Weryfikuj DBN", "_open_651_verify"}}},
        {"655",
         "Hasło przedmiotowe: forma / gatunek (655)",
         "Określa czym jest dzieło forma/gatunek za pomocą Deskryptorów Biblioteki Narodowej",
         5,
         false,
         24,
         34,
         {{"Forma/Gatunek (655$a)", 'a'},
          {"Doprecyzowanie (655$x)", 'x'},
          {"Forma (655$v)", 'v'},
          {"Numer KHW (655$1)", '1'}},
         {{"Wyszukaj forme/gatunek", "_open_655_form_search"}, {"Weryfikuj DBN", "_open_655_verify"}}},
    };
    // This is a reference to the static, valid for the rest of the program.
    return defs;
}

Section heading_section(const HeadingSectionDef& def) {
    const QString tag = S(def.tag);
    Column column;
    Row indicators;
    // For 600 the row holds ind600_1_var and ind600_2_var. For the other tags it holds only the
    // second-indicator entry, for example ind650_2_var.
    if (def.first_indicator)
        indicators.items.push_back(ind1_entry(QStringLiteral("ind%1_1_var").arg(tag), 4));
    indicators.items.push_back(ind2_entry(QStringLiteral("ind%1_2_var").arg(tag), 4));
    column.push_back(std::move(indicators));
    for (const HeadingEntry& e : def.entries) {
        // Tag and code give the name. For 600 the code 'a' gives "_600_a_var" and the code '1'
        // gives "_600_1_var".
        const QString var = QStringLiteral("_%1_%2_var").arg(tag, QChar::fromLatin1(e.code));
        // A row width of 0 falls back to the section's entry width. In 648 the $a row keeps 38,
        // while $x, $z and $v get 40.
        const int width = e.width ? e.width : def.entry_width;
        Item item = e.autocomplete ? autocomplete(S(e.label), var, as_string_list(DBN_648_PERIODS), width)
                                   : entry(S(e.label), var, width);
        // Each row's label is boxed to the section's label width, so the entries start at the same
        // x.
        column.push_back(Row{{with_label_width(std::move(item), def.label_width)}});
    }
    if (!def.search_row.empty()) {
        Row search;
        for (const auto& [text, handler] : def.search_row)
            search.items.push_back(button(S(text), S(handler)));
        column.push_back(std::move(search));
    }
    // The standard add, update and remove buttons of this tag come first, followed by a clear-form
    // button named by tag, for example "_600_clear_form".
    column.push_back(
        edit_buttons(tag, {button(S("Wyczyść formularz"), QStringLiteral("_%1_clear_form").arg(tag))}));
    // The list height comes from the definition. Unlike 910, the list does not stretch and the
    // section does not carry GROW.
    return Section{
        .title = S(def.title),
        .hint = S(def.hint),
        .blocks = {{.columns = {std::move(column)}}},
        .list = list_box(QStringLiteral("_%1_list").arg(tag), def.list_lines,
                         QStringLiteral("_on_%1_select").arg(tag)),
    };
}

Section section_910() {
    // A single label heads two unlabelled controls: a free 44-character entry and an editable
    // combo of the local placeholder values. The list stretches and the section carries GROW.
    return Section{
        .title = S("Tematyka lokalna (910)"),
        .hint = S("Określenie tematu fabuły deskryptorami spoza listy Biblioteki Narodowej"),
        .blocks = {{.columns = {{
                        {{label(S("Deskryptor - wybierz z listy lub dodaj nowy"))}},
                        {{entry(QString(), S("_910_a_var"), 44)}},
                        {{edit_combo(QString(), S("_910_a_pick_var"),
                                     as_string_list(LOCAL_910_A_PLACEHOLDERS), 41)}},
                        {{button(S("Dodaj"), S("_910_add")), button(S("Aktualizuj"), S("_910_update")),
                          button(S("Usuń"), S("_910_remove")), button(S("Wyczyść"), S("_910_clear_form"))}},
                    }}}},
        .list = list_box(S("_910_list"), 6, S("_on_910_select"), STRETCH),
        .flags = GROW,
    };
}

// The 045 section comes first, then the five heading sections, then 910.
Tab tab_hasla() {
    Tab tab{.title = S("Hasła")};
    tab.sections.push_back(section_045());
    for (const HeadingSectionDef& def : heading_sections()) tab.sections.push_back(heading_section(def));
    tab.sections.push_back(section_910());
    return tab;
}

// ---------------------------------------------------------------------------------------------
// "Uwagi"

struct NoteSectionDef {
    const char* tag;
    const char* title;
    // Whether the note gets an indicator entry above its text box.
    bool indicator;
};

// The table order is the top-to-bottom order under the 520 section. Only 505, 521 and 586 carry an
// indicator entry.
const NoteSectionDef NOTE_SECTIONS[] = {
    {"500", "Uwaga ogólna (500$a)", false},
    {"501", "Uwaga: współwydane z (501$a)", false},
    {"504", "Uwaga o bibliografii (504$a)", false},
    {"505", "Uwaga o zawartości (505$a)", true},
    {"521", "Uwaga o grupie odbiorców (521$a)", true},
    {"546", "Uwaga o języku (546$a)", false},
    {"586", "Uwaga o nagrodach (586$a)", true},
};

constexpr int NOTE_LINES = 4;
constexpr int DESCRIPTION_LINES = 8;

// A four-character first-indicator entry named by tag, for example "_ind_defaults:520:1". This is
// the same pattern as the series sections' head combo, but here it is a free entry rather than a
// combo.
Item ind_default_entry(const QString& tag) {
    return ind1_entry(QStringLiteral("_ind_defaults:%1:1").arg(tag), 4);
}

Tab tab_uwagi() {
    Tab tab{.title = S("Uwagi")};
    // In the first row the spring takes the row's spare width, so the description dialog button
    // stands at the right edge, across from the label.
    tab.sections.push_back(Section{
        .title = S("Streszczenie / adnotacja (520$a)"),
        .blocks = {{.columns = {{
                        {{label(S("Streszczenie (520)")), spring(),
                          button(S("Edytuj opis (Gemini)"), S("_on_edit_description_dialog"))}},
                        {{ind_default_entry(S("520"))}},
                        {{text_box(S("desc_text"), DESCRIPTION_LINES)}},
                        {{button(S("Kopiuj z schowka"), S("_copy_clipboard_to_520"))}},
                    }}}},
    });
    // For each note, an optional indicator row comes first, then a four-line text box named by
    // tag, for example "_note_505_text". Each note gets its own titled section with no hint.
    for (const NoteSectionDef& note : NOTE_SECTIONS) {
        Column column;
        if (note.indicator) column.push_back(Row{{ind_default_entry(S(note.tag))}});
        column.push_back(Row{{text_box(QStringLiteral("_note_%1_text").arg(S(note.tag)), NOTE_LINES)}});
        tab.sections.push_back(Section{.title = S(note.title), .blocks = {{.columns = {std::move(column)}}}});
    }
    return tab;
}

// ---------------------------------------------------------------------------------------------
// "Dodatkowe"

QStringList with_empty_first(std::span<const std::u16string_view> values) {
    // Puts an empty string ahead of the converted values, so {x, y} becomes {"", x, y}. This gives
    // the read-only 658 combos a blank choice.
    QStringList out{QString()};
    out += as_string_list(values);
    return out;
}

// The two label widths make the four trait rows line up. Row labels get 46 characters, and the
// labels of the choice boxes right after them get 11.
constexpr int TRAITS_LABEL_WIDTH = 46;
constexpr int TRAITS_CHOICE_LABEL_WIDTH = 11;

Tab tab_dodatkowe() {
    Tab tab{.title = S("Dodatkowe")};
    tab.sections.push_back(Section{
        .title = S("Data powstania dzieła (046)"),
        .hint = S("Oznaczenie daty powstania dzieła - nie wydania"),
        .blocks = {{.columns = {{{{entry(S("Data powstania (046$k)"), S("date046_k_var"), 18)}}}}}},
    });
    // The 388 first-indicator combo ("0".."9") stands in the same row as the two entries.
    tab.sections.push_back(Section{
        .title = S("Czas powstania dzieła (388)"),
        .hint = S("Określenie okresu czasu w którym powstało dzieło"),
        .blocks = {{.columns = {{{{ind1_combo(S("ind388_1_var"), digits(9)),
                                   entry(S("Czas powstania (388$a)"), S("time388_a_var"), 42),
                                   entry(S("Źródło terminu (388$2)"), S("time388_2_var"), 18)}}}}}},
    });
    // 080 has an indicator combo, a 46-character entry under its label, the standard 080 edit
    // buttons, and a five-line list.
    tab.sections.push_back(Section{
        .title = S("Sygnatura UKD (080)"),
        .hint = S("Oznaczenie klasyfikacji UKD"),
        .blocks = {{.columns = {{
                        {{ind1_combo(S("_080_ind1_var"), ZERO_ONE)}},
                        {{entry(S("Symbol UKD (080$a)"), S("_080_a_var"), 46, ABOVE)}},
                        edit_buttons(S("080")),
                    }}}},
        .list = list_box(S("_080_list"), 5, S("_on_080_select")),
    });
    // These are suggestions for the editable quick-choice combo of 380. Any other text is also
    // taken.
    const QStringList kinds{S("Artykuł"),
                            S("Audiobook"),
                            S("Czasopismo"),
                            S("Dokument elektroniczny"),
                            S("Druk ulotny"),
                            S("E-book"),
                            S("Filmy i seriale"),
                            S("Fotografia"),
                            S("Grafika"),
                            S("Gry i Zabawki"),
                            S("Książka"),
                            S("Mapa"),
                            S("Muzyka"),
                            S("Nagrania dźwiękowe"),
                            S("Nuty"),
                            S("Obiekt trójwymiarowy"),
                            S("Rejestracje audio i video"),
                            S("Rysunek"),
                            S("Rękopis"),
                            S("Starodruk")};
    // The 380 buttons are written out, starting with the handler that adds from the quick-choice
    // combo.
    tab.sections.push_back(Section{
        .title = S("Forma dzieła (380)"),
        .hint = S("Określa czym jest dzieło jako forma/gatunek"),
        .blocks = {{.columns = {{
                        {{edit_combo(S("Szybki wybór"), S("_380_kind_var"), kinds, 34, ABOVE)}},
                        {{entry(S("Forma (380$a)"), S("_380_a_var"), 48, ABOVE)}},
                        {{button(S("Dodaj typ dzieła"), S("_380_add_from_kind")),
                          button(S("Dodaj"), S("_380_add")), button(S("Aktualizuj"), S("_380_update")),
                          button(S("Usuń"), S("_380_remove")), button(S("Wyczyść"), S("_380_clear_form"))}},
                    }}}},
        .list = list_box(S("_380_list"), 4, S("_on_380_select")),
    });
    // Suggestions for the two editable 385 combos, group and age.
    const QStringList groups{S("Dzieci"),    S("Młodzież"), S("Dorośli"),    S("Specjaliści"),
                             S("Uczniowie"), S("Studenci"), S("Nauczyciele")};
    const QStringList ages{S("0-5 lat"), S("6-8 lat"), S("9-13 lat"), S("14-17 lat"), S("18+")};
    // The four rows line up by the widths of their two labels.
    auto row_label = [](const QString& text) { return label(text, TRAITS_LABEL_WIDTH); };
    // Only the first control after each row label is wrapped, so "grupa:", "narodowość:",
    // "Dziedzina:" and "Sfera życia:" all start their controls at the same x. The age combo keeps
    // its natural label width.
    auto choice = [](Item item) { return with_label_width(std::move(item), TRAITS_CHOICE_LABEL_WIDTH); };
    // The fourth row's empty row label holds the 46-character space, so the life-sphere combo
    // stands directly under the domain combo.
    tab.sections.push_back(Section{
        .title = S("Cechy odbiorcy/twórcy/dokumentu (385/386/658)"),
        .blocks =
            {{.columns = {{
                  {{row_label(S("Określenie odbiorcy (385)")),
                    choice(edit_combo(S("grupa:"), S("_385_group_var"), groups, 18)),
                    button(S("Dodaj grupę"), S("_extra_add_385_group")),
                    edit_combo(S("wiek:"), S("_385_age_var"), ages, 10),
                    button(S("Dodaj wiek"), S("_extra_add_385_age"))}},
                  {{row_label(S("Cechy twórcy (386)")),
                    choice(edit_combo(S("narodowość:"), S("_386_country_var"), LITERATURE_386_VALUES, 36))}},
                  {{row_label(S("Hasło przedmiotowe: przeznaczenie dokumentu (658)")),
                    choice(combo(S("Dziedzina:"), S("_658_domain_var"), with_empty_first(DBN_658_DOMAINS),
                                 44))}},
                  {{row_label(QString()), choice(combo(S("Sfera życia:"), S("_658_life_var"),
                                                       with_empty_first(DBN_658_LIFE_SPHERES), 44))}},
              }}}},
    });
    // An untitled section whose label comes out as "Odbiorca dzieła (385)". It sits over a
    // four-line text box flagged LINES.
    tab.sections.push_back(Section{
        .blocks = {{.columns = {{
                        {{label(QStringLiteral("Odbiorca dzieła (%1)").arg(S("385")))}},
                        {{text_box(S("_extra_text:385"), NOTE_LINES, LINES)}},
                    }}}},
    });
    return tab;
}

// ---------------------------------------------------------------------------------------------
// "Lokalne", "Podgląd"

Tab tab_lokalne() {
    Tab tab{.title = S("Lokalne")};
    // The cover description box has two fill buttons: one copies from the clipboard and one copies
    // from 520.
    tab.sections.push_back(Section{
        .title = S("Opis treści z okładki (970$a)"),
        .blocks = {{.columns = {{
                        {{text_box(S("_local_970_a_text"), NOTE_LINES)}},
                        {{button(S("Kopiuj z schowka"), S("_copy_clipboard_to_970")),
                          button(S("Kopiuj z 520"), S("_copy_520_to_970"))}},
                    }}}},
    });
    // The publisher description box has only a clipboard button.
    tab.sections.push_back(Section{
        .title = S("Opis treści od wydawcy (970$b)"),
        .blocks = {{.columns = {{
                        {{text_box(S("_local_970_b_text"), NOTE_LINES)}},
                        {{button(S("Kopiuj z schowka"), S("_copy_clipboard_to_970b"))}},
                    }}}},
    });
    return tab;
}

Tab tab_podglad() {
    // The tab does not scroll. Its single section carries GROW and so does the raw_text view, so
    // the 16-line MARC preview can take the spare height while the warnings view stays 11 lines.
    return Tab{
        .title = S("Podgląd"),
        .scrolls = false,
        .sections = {Section{
            .blocks = {{.columns = {{
                            {{label(S("Uwagi o kompletności rekordu"))}},
                            {{view(S("warn_text"), 11)}},
                            {{label(S("Podgląd rekordu MARC (format mnemonic)"))}},
                            {{view(S("raw_text"), 16, GROW)}},
                        }}}},
            .flags = GROW,
        }},
    };
}

// ---------------------------------------------------------------------------------------------
// "Kontrolne"

constexpr int CONTROL_LABEL_WIDTH = 6;

Tab tab_kontrolne() {
    // A read-only stretching display whose label is boxed to six characters, so LDR, 001, 005 and
    // 008 line up.
    auto display = [](const char* text, const char* var) {
        return Row{{with_label_width(read_only_entry(S(text), S(var), 0, STRETCH), CONTROL_LABEL_WIDTH)}};
    };
    // A plain labelled entry of the given width for one 008 position control.
    auto pos = [](const char* text, const char* var, int width) { return entry(S(text), S(var), width); };
    // There are five blocks top to bottom: a heading label, the four displays, a separator with a
    // label, a grid of 008 controls, and the full 008 entry with its build and apply buttons.
    // Because the control block is a grid, the controls in each of its columns line up across
    // rows.
    return Tab{
        .title = S("Kontrolne"),
        .sections = {Section{
            .blocks =
                {
                    {.columns = {{{{label(S("Pola kontrolne MARC (tylko do odczytu)"))}}}}},
                    {.columns = {{display("LDR", "auto_ldr"), display("001", "auto_001"),
                                  display("005", "auto_005"), display("008", "auto_008")}}},
                    {.columns = {{{{separator()}}, {{label(S("008 - kontrolki (opcjonalne):"))}}}}},
                    {.columns = {{
                         {{pos("008/06 typ daty", "_008_type_date", 4),
                           pos("008/07-10 data1", "_008_date1", 8), pos("008/11-14 data2", "_008_date2", 8)}},
                         {{edit_combo(S("008/15-17 kraj"), S("_008_place"), as_string_list(COUNTRY_008_CODES),
                                      6),
                           pos("008/18 ilustr.", "_008_illus", 4),
                           pos("008/22 odbiorca", "_008_audience", 4)}},
                         {{pos("008/23 forma", "_008_form_item", 4), pos("008/24-27 piśm.", "_008_nature", 8),
                           pos("008/33 lit.", "_008_lit", 4)}},
                         {{pos("008/34 bio", "_008_bio", 4),
                           edit_combo(S("008/35-37 język"), S("_008_lang"), as_string_list(LANG_008_CODES),
                                      6),
                           pos("008/38 transl.", "_008_translit", 4)}},
                         {{pos("008/29 konf.", "_008_conf", 4), pos("008/30 jub.", "_008_fest", 4),
                           pos("008/31 indeks", "_008_index", 4)}},
                         {{pos("008/39 źródło", "_008_source", 4)}},
                     }},
                     .grid = true},
                    {.columns = {{
                         {{label(S("008 (pełne 40 znaków) - edytuj ręcznie jeśli trzeba:"))}},
                         {{entry(QString(), S("_008_full_var"), 0, STRETCH)}},
                         {{button(S("Zbuduj 008 z kontrolek"), S("_build_008_from_controls")),
                           button(S("Zastosuj 008 (pełne)"), S("_apply_full_008"))}},
                     }}},
                },
        }},
    };
}

// ---------------------------------------------------------------------------------------------
// "Czyszczenie"

constexpr int CLEANUP_TEXT_WRAP = 1000;

Tab tab_czyszczenie() {
    // The title comes from TAB_CLEANUP rather than from S(), so it is the same string the header
    // exposes. The tab does not scroll.
    return Tab{
        .title = TAB_CLEANUP,
        .scrolls = false,
        .sections =
            {
                Section{
                    .blocks =
                        {{.columns = {{
                              {{label(S("Pola, których nie obsługują pozostałe zakładki (np. 852, 856, 9xx z "
                                        "importu). Zaznacz i usuń, albo zaznacz jedno i edytuj poniżej. "
                                        "Zmiany działają od razu na rekordzie."),
                                      0, CLEANUP_TEXT_WRAP)}},
                              {{var_label(S("_junk_count_var"))}},
                              {{list_box(S("_junk_list"), 0, S("_junk_on_select"),
                                         STRETCH | GROW | EXTENDED | MONO)}},
                              {{button(S("Odśwież listę"), S("_junk_refresh_list")),
                                button(S("Zaznacz wszystko"), S("_junk_select_all")),
                                button(S("Usuń zaznaczone"), S("_junk_delete_selected"))}},
                          }}}},
                    .flags = GROW,
                },
                Section{
                    .title = S("Edytuj zaznaczone pole (1 linia = 1 pole)"),
                    .blocks =
                        {{.columns = {{
                              {{entry(S("Tag"), S("_junk_tag_var"), 6),
                                entry(S("Wskaźniki (# = spacja)"), S("_junk_ind_var"), 5)}},
                              {{entry(S("Podpola"), S("_junk_body_var"), 0, STRETCH)}},
                              {{label(S("Format podpól: $a tekst $b tekst …   (dla pól kontrolnych 00X wpisz "
                                        "same dane)"))}},
                              {{button(S("Zapisz zmiany w polu"), S("_junk_save_edit")),
                                button(S("Wyczyść"), S("_junk_clear_edit"))}},
                          }}}},
                },
            },
    };
}

}  // namespace

// Each call builds fresh tabs and returns them by value, in the order Hasła, Uwagi, Dodatkowe,
// Lokalne, Podgląd, Kontrolne, Czyszczenie.
std::vector<Tab> tabs_subjects_to_cleanup() {
    std::vector<Tab> tabs;
    tabs.push_back(tab_hasla());
    tabs.push_back(tab_uwagi());
    tabs.push_back(tab_dodatkowe());
    tabs.push_back(tab_lokalne());
    tabs.push_back(tab_podglad());
    tabs.push_back(tab_kontrolne());
    tabs.push_back(tab_czyszczenie());
    return tabs;
}

}  // namespace orb::editor::layout
