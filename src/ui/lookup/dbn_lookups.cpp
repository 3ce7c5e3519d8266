/*
 * Configures one shared authority-lookup dialog for each kind of authority heading, and adds thin
 * dialog classes that choose a configuration. Each LookupDef table gives the authority tag to
 * search, the subfield codes it needs and also reads, the key and kind of the number column, the
 * note tags for the detail panel, the signature codes, the entries and columns, and every status
 * text. The constructors only choose a table and build a prefill list whose order matches that
 * table's entries. All behaviour belongs to AuthorityLookupDialog; this file gives it data.
 */
#include "ui/lookup/dbn_lookups.h"

namespace orb {

namespace {

// Every table lists this code among its required codes.
const QString A = QStringLiteral("a");

// Texts shared by the kinds that search one phrase.
constexpr const char* PHRASE_MISSING = "Wpisz fraze do wyszukania.";

// The further codes of the plain person lookup; DBN_800_DEF makes "t" required instead and keeps
// only b, c and d here.
const QStringList PERSON_CODES{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                               QStringLiteral("t")};
// Used by DBN_600_DEF, by its title copy and by DBN_800_DEF.
const QStringList PERSON_SIGNATURE{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                   QStringLiteral("d"), QStringLiteral("t")};
// The note tags of the person lookups, shown in the detail panel.
const QStringList PERSON_NOTES{QStringLiteral("667"), QStringLiteral("670")};
// Shared by the geographic, form/genre and descriptor tables.
const QStringList SUBJECT_SIGNATURE{QStringLiteral("a"), QStringLiteral("x")};

}  // namespace

// The person lookup: one entry, sent as "name". Going by DBN_800_DEF's note, the fourth value of
// an entry says whether Return in it starts a search. Uses DisplayForm::Person for the DISPLAY
// column.
const LookupDef DBN_600_DEF{
    .window_title = "Wyszukaj osobe (600) – DBN BN",
    .width = 900,
    .height = 620,
    .entries = {{"Szukaj osoby:", 50, "name", true}},
    .table_rows = 10,
    .columns = {{"Nazwa osobowa (100$a/$b/$c)", 430, DISPLAY},
                {"Daty (100$d)", 150, "d"},
                {"VIAF ID", 180, "viaf"}},
    .display = DisplayForm::Person,
    .tag = "100",
    .required_codes = {A},
    .further_codes = PERSON_CODES,
    .number_key = "viaf",
    .number = AuthorityNumber::Khw,
    .note_tags = PERSON_NOTES,
    .signature = PERSON_SIGNATURE,
    .searching_status = SearchingStatus::NamedNonEmpty,
    .empty_query_message = "Wpisz nazwisko i/lub tytul.",
    .first_status = "Wpisz nazwisko i kliknij Szukaj.",
    .found_status = "Znaleziono: {count} osob. Wybierz i kliknij \"Wstaw do formularza\".",
    .nothing_found_status = "Nie znaleziono rekordow osobowych (100$a) dla podanej frazy.",
    .detail = DetailPanel::Notes,
    .detail_title = "Wiecej o wybranym rekordzie (667 / 670)",
    .no_notes_text = "(brak pol 667/670 w tym rekordzie)",
    .direct_insert = false,
};

// The person lookup for a name with the title of a work (the editor's 700).
const LookupDef DBN_600_TITLE_DEF = [] {
    // A copy of DBN_600_DEF; anything not set below, such as the tag, codes and texts, stays as it
    // is there. It reads DBN_600_DEF during static initialization, so it must stay below that
    // table in this file.
    LookupDef def = DBN_600_DEF;
    def.width = 960;
    def.height = 640;
    // Name then title, the same order as the prefill list that Dbn600PersonLookupDialog builds in
    // title mode.
    def.entries = {{"Autor/Nazwa:", 34, "name", true}, {"Tytul dziela ($t):", 34, "title", true}};
    // Adds a column read from subfield t; the other widths shrink to make room.
    def.columns = {{"Nazwa osobowa (100$a/$b/$c)", 310, DISPLAY},
                   {"Tytul dziela (100$t)", 260, "t"},
                   {"Daty (100$d)", 130, "d"},
                   {"VIAF ID", 160, "viaf"}};
    def.first_status = "Wpisz autora i/lub tytul, kliknij Szukaj.";
    return def;
}();

// Corporate bodies under tag 110; both text columns read their subfields directly rather than a
// display form.
const LookupDef DBN_110_DEF{
    .window_title = "Wyszukaj instytucje (110) – DBN BN",
    .width = 860,
    .height = 580,
    .entries = {{"Szukaj instytucji:", 50, "name", true}},
    .table_rows = 10,
    .columns = {{"Nazwa instytucji (110$a)", 380, "a"},
                {"Jednostka podrzedna (110$b)", 260, "b"},
                {"VIAF ID", 160, "viaf"}},
    .display = DisplayForm::Person,
    .tag = "110",
    .required_codes = {A},
    .further_codes = {QStringLiteral("b")},
    .number_key = "viaf",
    .number = AuthorityNumber::Viaf,
    .note_tags = {QStringLiteral("665"), QStringLiteral("670")},
    .signature = {QStringLiteral("a"), QStringLiteral("b")},
    .searching_status = SearchingStatus::Phrase,
    .empty_query_message = PHRASE_MISSING,
    .first_status = "Wpisz nazwe instytucji i kliknij Szukaj.",
    .found_status = "Znaleziono: {count} instytucji. Wybierz i kliknij \"Wstaw do formularza\".",
    .nothing_found_status = "Nie znaleziono rekordow instytucji (110$a) dla podanej frazy.",
    .detail = DetailPanel::Notes,
    .detail_title = "Wiecej o wybranym rekordzie (665 / 670)",
    .no_notes_text = "(brak pol 665/670 w tym rekordzie)",
    .direct_insert = false,
};

// Events under tag 111, shown through DisplayForm::Event; n, d and c are read beside the required
// a.
const LookupDef DBN_111_DEF{
    .window_title = "Wyszukaj impreze (111) – DBN BN",
    .width = 900,
    .height = 580,
    .entries = {{"Szukaj imprezy:", 50, "name", true}},
    .table_rows = 10,
    .columns = {{"Nazwa imprezy (111$a/$n/$c)", 480, DISPLAY},
                {"Data (111$d)", 180, "d"},
                {"VIAF ID", 160, "viaf"}},
    .display = DisplayForm::Event,
    .tag = "111",
    .required_codes = {A},
    .further_codes = {QStringLiteral("n"), QStringLiteral("d"), QStringLiteral("c")},
    .number_key = "viaf",
    .number = AuthorityNumber::Viaf,
    .note_tags = {QStringLiteral("670")},
    .signature = {QStringLiteral("a"), QStringLiteral("n"), QStringLiteral("d"), QStringLiteral("c")},
    .searching_status = SearchingStatus::Phrase,
    .empty_query_message = PHRASE_MISSING,
    .first_status = "Wpisz nazwe imprezy i kliknij Szukaj.",
    .found_status = "Znaleziono: {count} imprez. Wybierz i kliknij \"Wstaw do formularza\".",
    .nothing_found_status = "Nie znaleziono rekordow imprez (111$a) dla podanej frazy.",
    .detail = DetailPanel::Notes,
    .detail_title = "Wiecej o wybranym rekordzie (670)",
    .no_notes_text = "(brak pola 670 w tym rekordzie)",
    .direct_insert = false,
};

// Uniform titles under tag 130; no further codes, and the entry is sent as "title".
const LookupDef DBN_130_DEF{
    .window_title = "Wyszukaj tytul ujednolicony (130) – DBN BN",
    .width = 780,
    .height = 520,
    .entries = {{"Szukaj tytulu:", 54, "title", true}},
    .table_rows = 10,
    .columns = {{"Tytul ujednolicony (130$a)", 540, "a"}, {"VIAF ID", 160, "viaf"}},
    .display = DisplayForm::Person,
    .tag = "130",
    .required_codes = {A},
    .further_codes = {},
    .number_key = "viaf",
    .number = AuthorityNumber::Viaf,
    .note_tags = {QStringLiteral("667")},
    // The same title under two VIAF numbers is two works.
    .signature = {QStringLiteral("a"), QStringLiteral("viaf")},
    .searching_status = SearchingStatus::Phrase,
    .empty_query_message = PHRASE_MISSING,
    .first_status = "Wpisz tytul i kliknij Szukaj.",
    .found_status = "Znaleziono: {count} tytulow. Wybierz i kliknij \"Wstaw do formularza\".",
    .nothing_found_status = "Nie znaleziono rekordow tytułow ujednoliconych (130$a) dla podanej frazy.",
    .detail = DetailPanel::Notes,
    .detail_title = "Wiecej o wybranym rekordzie (667)",
    .no_notes_text = "(brak pola 667 w tym rekordzie)",
    .direct_insert = false,
};

// Geographic names under tag 151. The number is read from "001", and with DetailPanel::None the
// detail texts are left empty.
const LookupDef DBN_651_DEF{
    .window_title = "Wyszukaj nazwe geograficzna (651) – DBN BN",
    .width = 760,
    .height = 500,
    .entries = {{"Szukaj miejsca:", 50, "subject", true}},
    .table_rows = 16,
    .columns = {{"Nazwa geograficzna (151$a)", 420, "a"}, {"Doprecyzowanie (151$x)", 300, "x"}},
    .display = DisplayForm::Person,
    .tag = "151",
    .required_codes = {A},
    .further_codes = {QStringLiteral("x")},
    .number_key = "001",
    .number = AuthorityNumber::Khw,
    .note_tags = {},
    .signature = SUBJECT_SIGNATURE,
    .searching_status = SearchingStatus::Phrase,
    .empty_query_message = PHRASE_MISSING,
    .first_status = "Wpisz nazwe miejsca i kliknij Szukaj.",
    .found_status = "Znaleziono: {count} nazw geograficznych. Wybierz i kliknij \"Wstaw do formularza\".",
    .nothing_found_status = "Nie znaleziono rekordow geograficznych (151$a) dla podanej frazy.",
    .detail = DetailPanel::None,
    .detail_title = "",
    .no_notes_text = "",
    .direct_insert = false,
};

// Forms and genres under tag 155, set up like the geographic table: number from "001", no detail
// panel.
const LookupDef DBN_655_DEF{
    .window_title = "Wyszukaj forme/gatunek (655) – DBN BN",
    .width = 760,
    .height = 500,
    .entries = {{"Szukaj formy/gatunku:", 46, "subject", true}},
    .table_rows = 16,
    .columns = {{"Forma/Gatunek (155$a)", 420, "a"}, {"Doprecyzowanie (155$x)", 300, "x"}},
    .display = DisplayForm::Person,
    .tag = "155",
    .required_codes = {A},
    .further_codes = {QStringLiteral("x")},
    .number_key = "001",
    .number = AuthorityNumber::Khw,
    .note_tags = {},
    .signature = SUBJECT_SIGNATURE,
    .searching_status = SearchingStatus::Phrase,
    .empty_query_message = PHRASE_MISSING,
    .first_status = "Wpisz forme lub gatunek i kliknij Szukaj.",
    .found_status = "Znaleziono: {count} form/gatunkow. Wybierz i kliknij \"Wstaw do formularza\".",
    .nothing_found_status = "Nie znaleziono rekordow formy/gatunku (155$a) dla podanej frazy.",
    .detail = DetailPanel::None,
    .detail_title = "",
    .no_notes_text = "",
    .direct_insert = false,
};

// A person with a series title under tag 100: both a and t are required. The two entries and the
// prefill list of Dbn800LookupDialog are in the same order, name then title.
const LookupDef DBN_800_DEF{
    .window_title = "Wyszukaj haslo osobowe + seria (800) – DBN BN",
    .width = 960,
    .height = 640,
    // Return searches from the title entry only: the name alone is rarely the whole query.
    .entries = {{"Autor/Nazwa:", 36, "name", false}, {"Tytul serii:", 36, "title", true}},
    .table_rows = 10,
    .columns = {{"Osoba + Tytul serii (100$a...$t)", 520, DISPLAY},
                {"Daty (100$d)", 150, "d"},
                {"VIAF ID", 180, "viaf"}},
    .display = DisplayForm::PersonSeries,
    .tag = "100",
    .required_codes = {A, QStringLiteral("t")},
    .further_codes = {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")},
    .number_key = "viaf",
    .number = AuthorityNumber::Viaf,
    .note_tags = PERSON_NOTES,
    .signature = PERSON_SIGNATURE,
    .searching_status = SearchingStatus::NamedAll,
    .empty_query_message = "Wpisz autora i/lub tytul serii.",
    .first_status = "Wpisz autora i/lub tytul serii, kliknij Szukaj.",
    .found_status = "Znaleziono: {count} rekordow. Wybierz i kliknij \"Wstaw do formularza\".",
    .nothing_found_status = "Nie znaleziono rekordow 800 (wymaga 100$a i 100$t) dla podanych kryteriow.",
    .detail = DetailPanel::Notes,
    .detail_title = "Wiecej o wybranym rekordzie (667 / 670)",
    .no_notes_text = "(brak pol 667/670 w tym rekordzie)",
    .direct_insert = false,
};

// Subject descriptors under tag 150. Their 550 terms fill a related-terms panel. This is the only
// table with direct_insert set, which is why its found status names both insert buttons.
const LookupDef DBN_DESCRIPTOR_DEF{
    .window_title = "Wyszukaj Deskryptor BN (650)",
    .width = 760,
    .height = 580,
    .entries = {{"Szukaj deskryptora:", 50, "subject", true}},
    .table_rows = 10,
    .columns = {{"Haslo glowne (150$a)", 420, "a"}, {"Doprecyzowanie (150$x)", 300, "x"}},
    .display = DisplayForm::Person,
    .tag = "150",
    .required_codes = {A},
    .further_codes = {QStringLiteral("x")},
    .number_key = "001",
    .number = AuthorityNumber::Khw,
    .note_tags = {QStringLiteral("550")},
    .signature = SUBJECT_SIGNATURE,
    .searching_status = SearchingStatus::Phrase,
    .empty_query_message = PHRASE_MISSING,
    .first_status = "Wpisz haslo i kliknij Szukaj.",
    .found_status =
        "Znaleziono: {count} deskryptorow. Wybierz i kliknij \"Wstaw bezposrednio\" lub \"Wstaw do "
        "formularza\".",
    .nothing_found_status = "Nie znaleziono deskryptorow tematycznych (150$a) dla podanej frazy.",
    .detail = DetailPanel::RelatedTerms,
    .detail_title = "Hasła powiązane (550) — dwuklik wyszukuje",
    .no_notes_text = "",
    .direct_insert = true,
};

// In title mode both values are sent, in entry order. Otherwise only the name is sent, and the
// last argument is true when a title was given. For example, show_title_search=false, prefill
// "Mickiewicz", prefill_title "Pan Tadeusz" gives DBN_600_DEF, {"Mickiewicz"} and true.
Dbn600PersonLookupDialog::Dbn600PersonLookupDialog(QWidget* parent, const ServiceEndpoints& endpoints,
                                                   const QString& prefill, const QString& prefill_title,
                                                   const QString& dialog_title, bool show_title_search)
    // Outside title mode there is no title entry, so a title handed in is neither shown nor sent;
    // it still starts the opening search like any prefill.
    : AuthorityLookupDialog(parent, show_title_search ? DBN_600_TITLE_DEF : DBN_600_DEF, endpoints,
                            show_title_search ? QStringList{prefill, prefill_title} : QStringList{prefill},
                            dialog_title, !show_title_search && !prefill_title.isEmpty()) {}

// One entry, so the prefill list has one value.
Dbn110CorpLookupDialog::Dbn110CorpLookupDialog(QWidget* parent, const ServiceEndpoints& endpoints,
                                               const QString& prefill, const QString& dialog_title)
    : AuthorityLookupDialog(parent, DBN_110_DEF, endpoints, {prefill}, dialog_title) {}

Dbn111EventLookupDialog::Dbn111EventLookupDialog(QWidget* parent, const ServiceEndpoints& endpoints,
                                                 const QString& prefill, const QString& dialog_title)
    : AuthorityLookupDialog(parent, DBN_111_DEF, endpoints, {prefill}, dialog_title) {}

Dbn130TitleLookupDialog::Dbn130TitleLookupDialog(QWidget* parent, const ServiceEndpoints& endpoints,
                                                 const QString& prefill, const QString& dialog_title)
    : AuthorityLookupDialog(parent, DBN_130_DEF, endpoints, {prefill}, dialog_title) {}

// No dialog title is passed, so the base's default applies; the same holds for the form/genre
// dialog.
Dbn651GeoLookupDialog::Dbn651GeoLookupDialog(QWidget* parent, const ServiceEndpoints& endpoints,
                                             const QString& prefill)
    : AuthorityLookupDialog(parent, DBN_651_DEF, endpoints, {prefill}) {}

Dbn655FormLookupDialog::Dbn655FormLookupDialog(QWidget* parent, const ServiceEndpoints& endpoints,
                                               const QString& prefill)
    : AuthorityLookupDialog(parent, DBN_655_DEF, endpoints, {prefill}) {}

// Two prefills, name then title, matching DBN_800_DEF's entries.
Dbn800LookupDialog::Dbn800LookupDialog(QWidget* parent, const ServiceEndpoints& endpoints,
                                       const QString& prefill_name, const QString& prefill_title)
    : AuthorityLookupDialog(parent, DBN_800_DEF, endpoints, {prefill_name, prefill_title}) {}

DbnDescriptorLookupDialog::DbnDescriptorLookupDialog(
    QWidget* parent, const ServiceEndpoints& endpoints, const QString& prefill,
    std::function<void(const LookupResult&)> on_direct_insert)
    : AuthorityLookupDialog(parent, DBN_DESCRIPTOR_DEF, endpoints, {prefill}) {
    // The callback goes to the base; only this dialog's table has direct_insert set.
    set_on_direct_insert(std::move(on_direct_insert));
}

}  // namespace orb
