#pragma once
// What the MARC editor shares between its tabs, forms and list editors: the fixed vocabularies of
// its choice lists, small readers over the record model, the item types of its entry lists and the
// subfield line (the one-line text form of a data field used by its text boxes and clean-up tab).
//
// QtCore only, so every rule here is testable without a window.
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <variant>

#include "marc/marc_record.h"
#include "marc/marc_thinker.h"

namespace orb::editor {

using orb::Marc700Item;

// ---------------------------------------------------------------------------------------------
// Vocabularies. Each list is offered in this order; nothing changes them at run time.
// ---------------------------------------------------------------------------------------------

// One row of an RDA type table: the label the choice shows, the term written to $a, the code to $b.
struct RdaRow {
    std::u16string_view label;
    std::u16string_view term;
    std::u16string_view code;
};

struct CountryLiteratureLabel {
    std::u16string_view country;
    std::u16string_view label;
};

// Relator terms of 100 $e (an editable choice).
inline constexpr std::array<std::u16string_view, 8> RELATOR_ROLES_PL{
    u"autor",      u"współautor",   u"redaktor",    u"tłumacz",
    u"ilustrator", u"autor wstępu", u"opracowanie", u"osoba przeprowadzająca wywiad",
};

// Relator terms of 700 $e: those of 100, then the reader of an audiobook.
inline constexpr std::array<std::u16string_view, RELATOR_ROLES_PL.size() + 1> RELATOR_ROLES_700_PL = [] {
    std::array<std::u16string_view, RELATOR_ROLES_PL.size() + 1> roles{};
    for (std::size_t i = 0; i < RELATOR_ROLES_PL.size(); ++i) roles[i] = RELATOR_ROLES_PL[i];
    roles.back() = u"lektor";
    return roles;
}();

// Relator terms of 710 $e.
inline constexpr std::array<std::u16string_view, 6> PUBLISHER_ROLES_PL{
    u"wydawca", u"dystrybutor", u"producent", u"właściciel", u"drukarnia", u"instytucja sprawująca opieke",
};

// 041 $a and $h; the empty first entry stands for no language.
inline constexpr std::array<std::u16string_view, 15> LANG_CODES{
    u"",    u"pol", u"eng", u"ger", u"fre", u"spa", u"ita", u"rus",
    u"ukr", u"ces", u"slk", u"hun", u"lit", u"lav", u"est",
};

// 008 positions 35-37; the first entry is three fill characters.
inline constexpr std::array<std::u16string_view, 11> LANG_008_CODES{
    u"|||", u"pol", u"eng", u"ger", u"fre", u"spa", u"ita", u"rus", u"ukr", u"und", u"mul",
};

// 008 positions 15-17: two letters and a blank each.
inline constexpr std::array<std::u16string_view, 8> COUNTRY_008_CODES{
    u"xx ", u"pl ", u"de ", u"fr ", u"us ", u"gb ", u"ru ", u"ua ",
};

// Suggestions for the local subject 910 $a.
inline constexpr std::array<std::u16string_view, 10> LOCAL_910_A_PLACEHOLDERS{
    u"Przyjaźń", u"Miłość",   u"Rodzina", u"Historia",        u"Wojna",
    u"Fantasy",  u"Kryminał", u"Podróże", u"Rozwój osobisty", u"Edukacja",
};

// 658 "Dziedzina:" (the choice shows an empty entry in front).
inline constexpr std::array<std::u16string_view, 33> DBN_658_DOMAINS{
    u"Archeologia",
    u"Architektura i budownictwo",
    u"Bezpieczeństwo i wojskowość",
    u"Bibliotekarstwo, archiwistyka, muzealnictwo",
    u"Biologia",
    u"Chemia",
    u"Edukacja i pedagogika",
    u"Etnologia i antropologia kulturowa",
    u"Filozofia i etyka",
    u"Fizyka i astronomia",
    u"Geografia i nauki o Ziemi",
    u"Gospodarka, ekonomia, finanse",
    u"Historia",
    u"Informatyka i technologie informacyjne",
    u"Inżynieria i technika",
    u"Językoznawstwo",
    u"Kultura fizyczna i sport",
    u"Kultura i sztuka",
    u"Literaturoznawstwo",
    u"Matematyka",
    u"Media i komunikacja społeczna",
    u"Medycyna i zdrowie",
    u"Nauka i badania",
    u"Ochrona środowiska",
    u"Opieka nad zwierzętami i weterynaria",
    u"Polityka, politologia, administracja publiczna",
    u"Prawo i wymiar sprawiedliwości",
    u"Psychologia",
    u"Religia i duchowość",
    u"Rolnictwo i leśnictwo",
    u"Socjologia i społeczeństwo",
    u"Transport i logistyka",
    u"Zarządzanie i marketing",
};

// 658 "Sfera życia:" (the choice shows an empty entry in front).
inline constexpr std::array<std::u16string_view, 8> DBN_658_LIFE_SPHERES{
    u"Dom i ogród",         u"Hobby i czas wolny",        u"Kulinaria",
    u"Podróże i turystyka", u"Praca, kariera, pieniądze", u"Rodzina, relacje międzyludzkie",
    u"Rozwój osobisty",     u"Styl życia, moda i uroda",
};

// The only values the 648 $a entry keeps. Centuries use the en dash (U+2013); the six
// periods of the last century's history use the hyphen-minus.
inline constexpr std::array<std::u16string_view, 47> DBN_648_PERIODS{
    u"2000–1901 p.n.e.",
    u"1900–1801 p.n.e.",
    u"1800–1701 p.n.e.",
    u"1700–1601 p.n.e.",
    u"1600–1501 p.n.e.",
    u"1500–1401 p.n.e.",
    u"1400–1301 p.n.e.",
    u"1300–1201 p.n.e.",
    u"1200–1101 p.n.e.",
    u"1100–1001 p.n.e.",
    u"1000–901 p.n.e.",
    u"900–801 p.n.e.",
    u"800–701 p.n.e.",
    u"700–601 p.n.e.",
    u"600–501 p.n.e.",
    u"500–401 p.n.e.",
    u"400–301 p.n.e.",
    u"300–201 p.n.e.",
    u"200–101 p.n.e.",
    u"100–1 p.n.e.",
    u"1–100",
    u"101–200",
    u"201–300",
    u"301–400",
    u"401–500",
    u"501–600",
    u"601–700",
    u"701–800",
    u"801–900",
    u"901–1000",
    u"1001–1100",
    u"1101–1200",
    u"1201–1300",
    u"1301–1400",
    u"1401–1500",
    u"1501–1600",
    u"1601–1700",
    u"1701–1800",
    u"1801–1900",
    u"1901–2000",
    u"1901-1914",
    u"1914-1918",
    u"1918-1939",
    u"1939-1945",
    u"1945-1989",
    u"1989-2000",
    u"2001–",
};

// RDA content (336), media (337) and carrier (338) types. The first row stands for no choice;
// codes repeat in the content table (a tactile and a plain form share one code).
inline constexpr std::array<RdaRow, 26> RDA_336_CONTENT{{
    {u"", u"", u""},
    {u"Dotykowy obiekt 3D", u"dotykowy obiekt 3D", u"tcf"},
    {u"Dotykowy zapis ruchu", u"dotykowy zapis ruchu", u"ntv"},
    {u"Dźwięki", u"dźwięki", u"snd"},
    {u"Inny", u"inny", u"xxx"},
    {u"Kartograficzna animacja", u"kartograficzna animacja", u"crm"},
    {u"Kartograficzny zbiór danych", u"kartograficzny zbiór danych", u"crd"},
    {u"Komputerowy zbiór danych", u"komputerowy zbiór danych", u"cod"},
    {u"Mapa 2D", u"mapa 2D", u"cri"},
    {u"Mapa 3D", u"mapa 3D", u"crf"},
    {u"Mapa dotykowa 2D", u"mapa dotykowa 2D", u"cri"},
    {u"Mapa dotykowa 3D", u"mapa dotykowa 3D", u"crf"},
    {u"Muzyka", u"muzyka", u"prm"},
    {u"Nieokreślony", u"nieokreślony", u"zzz"},
    {u"Nuty", u"nuty", u"ntm"},
    {u"Nuty dotykowe", u"nuty dotykowe", u"ntm"},
    {u"Obiekt 3D", u"obiekt 3D", u"tdf"},
    {u"Obraz", u"obraz", u"sti"},
    {u"Obraz dotykowy", u"obraz dotykowy", u"sti"},
    {u"Obraz ruchomy 2D", u"obraz ruchomy 2D", u"tdm"},
    {u"Obraz ruchomy 3D", u"obraz ruchomy 3D", u"tdm"},
    {u"Program komputerowy", u"program komputerowy", u"cop"},
    {u"Słowo mówione", u"słowo mówione", u"spw"},
    {u"Tekst", u"tekst", u"txt"},
    {u"Tekst dotykowy", u"tekst dotykowy", u"txt"},
    {u"Zapis ruchu", u"zapis ruchu", u"ntv"},
}};

inline constexpr std::array<RdaRow, 11> RDA_337_MEDIA{{
    {u"", u"", u""},
    {u"Audio", u"audio", u"s"},
    {u"Bez urządzenia pośredniczącego", u"bez urządzenia pośredniczącego", u"n"},
    {u"Inny", u"inny", u"x"},
    {u"Komputer", u"komputer", u"c"},
    {u"Mikroforma", u"mikroforma", u"h"},
    {u"Mikroskop", u"mikroskop", u"p"},
    {u"Nieokreślony", u"nieokreślony", u"z"},
    {u"Projekcja optyczna", u"projekcja optyczna", u"g"},
    {u"Stereoskop", u"stereoskop", u"e"},
    {u"Wideo", u"wideo", u"v"},
}};

inline constexpr std::array<RdaRow, 11> RDA_338_CARRIER{{
    {u"", u"", u""},
    {u"Arkusz", u"arkusz", u"nb"},
    {u"Dokument online", u"dokument online", u"cr"},
    {u"Dysk komputerowy", u"dysk komputerowy", u"cd"},
    {u"Inny", u"inny", u"nz"},
    {u"Karta", u"karta", u"no"},
    {u"Nieokreślony", u"nieokreślony", u"zu"},
    {u"Obiekt", u"obiekt", u"nr"},
    {u"Płyta audio", u"płyta audio", u"sd"},
    {u"Płyta wideo", u"płyta wideo", u"vd"},
    {u"Wolumin", u"wolumin", u"nc"},
}};

// The literature labels offered first in the 386 choice.
inline constexpr std::array<std::u16string_view, 9> POPULAR_386{
    u"Literatura polska",     u"Literatura angielska", u"Literatura amerykańska",
    u"Literatura niemiecka",  u"Literatura francuska", u"Literatura włoska",
    u"Literatura hiszpańska", u"Literatura ukraińska", u"Literatura rosyjska",
};

// Every country with the Polish label of its literature.
inline constexpr std::array<CountryLiteratureLabel, 194> _COUNTRY_TO_LIT_LABEL{{
    {u"Afghanistan", u"Literatura afgańska"},
    {u"Albania", u"Literatura albańska"},
    {u"Algeria", u"Literatura algierska"},
    {u"Andorra", u"Literatura andorska"},
    {u"Angola", u"Literatura angolska"},
    {u"Antigua and Barbuda", u"Literatura Antigui i Barbudy"},
    {u"Argentina", u"Literatura argentyńska"},
    {u"Armenia", u"Literatura ormiańska"},
    {u"Australia", u"Literatura australijska"},
    {u"Austria", u"Literatura austriacka"},
    {u"Azerbaijan", u"Literatura azerska"},
    {u"Bahamas", u"Literatura bahamska"},
    {u"Bahrain", u"Literatura bahrajńska"},
    {u"Bangladesh", u"Literatura bengalska"},
    {u"Barbados", u"Literatura barbadoska"},
    {u"Belarus", u"Literatura białoruska"},
    {u"Belgium", u"Literatura belgijska"},
    {u"Belize", u"Literatura belizejska"},
    {u"Benin", u"Literatura benińska"},
    {u"Bhutan", u"Literatura bhutańska"},
    {u"Bolivia", u"Literatura boliwijska"},
    {u"Bosnia and Herzegovina", u"Literatura bośniacka"},
    {u"Botswana", u"Literatura botswańska"},
    {u"Brazil", u"Literatura brazylijska"},
    {u"Brunei", u"Literatura brunejska"},
    {u"Bulgaria", u"Literatura bułgarska"},
    {u"Burkina Faso", u"Literatura Burkina Faso"},
    {u"Burundi", u"Literatura burundyjska"},
    {u"Cabo Verde", u"Literatura kabowerdyjska"},
    {u"Cambodia", u"Literatura kambodżańska"},
    {u"Cameroon", u"Literatura kameruńska"},
    {u"Canada", u"Literatura kanadyjska"},
    {u"Central African Republic", u"Literatura środkowoafrykańska"},
    {u"Chad", u"Literatura czadyjska"},
    {u"Chile", u"Literatura chilijska"},
    {u"China", u"Literatura chińska"},
    {u"Colombia", u"Literatura kolumbijska"},
    {u"Comoros", u"Literatura komoryjska"},
    {u"Congo", u"Literatura kongijska"},
    {u"Costa Rica", u"Literatura kostarykańska"},
    {u"Croatia", u"Literatura chorwacka"},
    {u"Cuba", u"Literatura kubańska"},
    {u"Cyprus", u"Literatura cypryjska"},
    {u"Czechia", u"Literatura czeska"},
    {u"Denmark", u"Literatura duńska"},
    {u"Djibouti", u"Literatura dżibutyjska"},
    {u"Dominica", u"Literatura dominicka"},
    {u"Dominican Republic", u"Literatura dominikańska"},
    {u"DR Congo", u"Literatura kongijska (DRK)"},
    {u"Ecuador", u"Literatura ekwadorska"},
    {u"Egypt", u"Literatura egipska"},
    {u"El Salvador", u"Literatura salwadorska"},
    {u"Equatorial Guinea", u"Literatura równikowogwinejska"},
    {u"Eritrea", u"Literatura erytrejska"},
    {u"Estonia", u"Literatura estońska"},
    {u"Eswatini", u"Literatura suazyjska"},
    {u"Ethiopia", u"Literatura etiopska"},
    {u"Fiji", u"Literatura fidżyjska"},
    {u"Finland", u"Literatura fińska"},
    {u"France", u"Literatura francuska"},
    {u"Gabon", u"Literatura gabońska"},
    {u"Gambia", u"Literatura gambijska"},
    {u"Georgia", u"Literatura gruzińska"},
    {u"Germany", u"Literatura niemiecka"},
    {u"Ghana", u"Literatura ghańska"},
    {u"Greece", u"Literatura grecka"},
    {u"Grenada", u"Literatura grenadyjska"},
    {u"Guatemala", u"Literatura gwatemalska"},
    {u"Guinea", u"Literatura gwinejska"},
    {u"Guinea-Bissau", u"Literatura gwinejsko-bisaujska"},
    {u"Guyana", u"Literatura gujańska"},
    {u"Haiti", u"Literatura haitańska"},
    {u"Honduras", u"Literatura honduraska"},
    {u"Hungary", u"Literatura węgierska"},
    {u"Iceland", u"Literatura islandzka"},
    {u"India", u"Literatura indyjska"},
    {u"Indonesia", u"Literatura indonezyjska"},
    {u"Iran", u"Literatura irańska"},
    {u"Iraq", u"Literatura iracka"},
    {u"Ireland", u"Literatura irlandzka"},
    {u"Israel", u"Literatura izraelska"},
    {u"Italy", u"Literatura włoska"},
    {u"Ivory Coast", u"Literatura iworyjska"},
    {u"Jamaica", u"Literatura jamajska"},
    {u"Japan", u"Literatura japońska"},
    {u"Jordan", u"Literatura jordańska"},
    {u"Kazakhstan", u"Literatura kazachska"},
    {u"Kenya", u"Literatura kenijska"},
    {u"Kiribati", u"Literatura kiribatyjska"},
    {u"Kuwait", u"Literatura kuwejcka"},
    {u"Kyrgyzstan", u"Literatura kirgiska"},
    {u"Laos", u"Literatura laotańska"},
    {u"Latvia", u"Literatura łotewska"},
    {u"Lebanon", u"Literatura libańska"},
    {u"Lesotho", u"Literatura lesotyjska"},
    {u"Liberia", u"Literatura liberyjska"},
    {u"Libya", u"Literatura libijska"},
    {u"Liechtenstein", u"Literatura liechtensteińska"},
    {u"Lithuania", u"Literatura litewska"},
    {u"Luxembourg", u"Literatura luksemburska"},
    {u"Madagascar", u"Literatura malgaska"},
    {u"Malawi", u"Literatura malawijska"},
    {u"Malaysia", u"Literatura malezyjska"},
    {u"Maldives", u"Literatura malediwska"},
    {u"Mali", u"Literatura malijska"},
    {u"Malta", u"Literatura maltańska"},
    {u"Marshall Islands", u"Literatura Wysp Marshalla"},
    {u"Mauritania", u"Literatura mauretańska"},
    {u"Mauritius", u"Literatura maurytyjska"},
    {u"Mexico", u"Literatura meksykańska"},
    {u"Micronesia", u"Literatura mikronezyjska"},
    {u"Moldova", u"Literatura mołdawska"},
    {u"Monaco", u"Literatura monakijska"},
    {u"Mongolia", u"Literatura mongolska"},
    {u"Montenegro", u"Literatura czarnogórska"},
    {u"Morocco", u"Literatura marokańska"},
    {u"Mozambique", u"Literatura mozambijska"},
    {u"Myanmar", u"Literatura birmańska"},
    {u"Namibia", u"Literatura namibijska"},
    {u"Nauru", u"Literatura nauruańska"},
    {u"Nepal", u"Literatura nepalska"},
    {u"Netherlands", u"Literatura niderlandzka"},
    {u"New Zealand", u"Literatura nowozelandzka"},
    {u"Nicaragua", u"Literatura nikaraguańska"},
    {u"Niger", u"Literatura nigeryjska"},
    {u"Nigeria", u"Literatura nigeryjska"},
    {u"North Korea", u"Literatura północnokoreańska"},
    {u"North Macedonia", u"Literatura macedońska"},
    {u"Norway", u"Literatura norweska"},
    {u"Oman", u"Literatura omańska"},
    {u"Pakistan", u"Literatura pakistańska"},
    {u"Palau", u"Literatura palauska"},
    {u"Panama", u"Literatura panamska"},
    {u"Papua New Guinea", u"Literatura papuaska"},
    {u"Paraguay", u"Literatura paragwajska"},
    {u"Peru", u"Literatura peruwiańska"},
    {u"Philippines", u"Literatura filipińska"},
    {u"Poland", u"Literatura polska"},
    {u"Portugal", u"Literatura portugalska"},
    {u"Qatar", u"Literatura katarska"},
    {u"Romania", u"Literatura rumuńska"},
    {u"Russia", u"Literatura rosyjska"},
    {u"Rwanda", u"Literatura rwandyjska"},
    {u"Saint Kitts and Nevis", u"Literatura Saint Kitts i Nevis"},
    {u"Saint Lucia", u"Literatura Saint Lucia"},
    {u"Saint Vincent and the Grenadines", u"Literatura Saint Vincent i Grenadyn"},
    {u"Samoa", u"Literatura samoańska"},
    {u"San Marino", u"Literatura sanmaryńska"},
    {u"Sao Tome and Principe", u"Literatura Wysp Świętego Tomasza i Książęcej"},
    {u"Saudi Arabia", u"Literatura saudyjska"},
    {u"Senegal", u"Literatura senegalska"},
    {u"Serbia", u"Literatura serbska"},
    {u"Seychelles", u"Literatura seszelska"},
    {u"Sierra Leone", u"Literatura sierraleońska"},
    {u"Singapore", u"Literatura singapurska"},
    {u"Slovakia", u"Literatura słowacka"},
    {u"Slovenia", u"Literatura słoweńska"},
    {u"Solomon Islands", u"Literatura Wysp Salomona"},
    {u"Somalia", u"Literatura somalijska"},
    {u"South Africa", u"Literatura południowoafrykańska"},
    {u"South Korea", u"Literatura południowokoreańska"},
    {u"South Sudan", u"Literatura południowosudańska"},
    {u"Spain", u"Literatura hiszpańska"},
    {u"Sri Lanka", u"Literatura lankijska"},
    {u"Sudan", u"Literatura sudańska"},
    {u"Suriname", u"Literatura surinamska"},
    {u"Sweden", u"Literatura szwedzka"},
    {u"Switzerland", u"Literatura szwajcarska"},
    {u"Syria", u"Literatura syryjska"},
    {u"Tajikistan", u"Literatura tadżycka"},
    {u"Tanzania", u"Literatura tanzańska"},
    {u"Thailand", u"Literatura tajska"},
    {u"Timor-Leste", u"Literatura timorska"},
    {u"Togo", u"Literatura togijska"},
    {u"Tonga", u"Literatura tongijska"},
    {u"Trinidad and Tobago", u"Literatura Trynidadu i Tobago"},
    {u"Tunisia", u"Literatura tunezyjska"},
    {u"Turkey", u"Literatura turecka"},
    {u"Turkmenistan", u"Literatura turkmeńska"},
    {u"Tuvalu", u"Literatura tuwalska"},
    {u"Uganda", u"Literatura ugandyjska"},
    {u"Ukraine", u"Literatura ukraińska"},
    {u"United Arab Emirates", u"Literatura emiracka"},
    {u"United Kingdom", u"Literatura angielska"},
    {u"United States", u"Literatura amerykańska"},
    {u"Uruguay", u"Literatura urugwajska"},
    {u"Uzbekistan", u"Literatura uzbecka"},
    {u"Vanuatu", u"Literatura vanuacka"},
    {u"Vatican City", u"Literatura watykańska"},
    {u"Venezuela", u"Literatura wenezuelska"},
    {u"Vietnam", u"Literatura wietnamska"},
    {u"Yemen", u"Literatura jemeńska"},
    {u"Zambia", u"Literatura zambijska"},
    {u"Zimbabwe", u"Literatura zimbabwejska"},
}};

// English country names, in the order of _COUNTRY_TO_LIT_LABEL.
inline constexpr std::array<std::u16string_view, _COUNTRY_TO_LIT_LABEL.size()> COUNTRIES_386 = [] {
    std::array<std::u16string_view, _COUNTRY_TO_LIT_LABEL.size()> names{};
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = _COUNTRY_TO_LIT_LABEL[i].country;
    return names;
}();

// The "narodowość:" choice of 386 $a: the popular labels first, then every country's label that
// is not among them, in country order. Duplicates between countries stay (Niger and Nigeria).
extern const QStringList LITERATURE_386_VALUES;
// What the 386 choice shows for a record without a 386 $a.
inline constexpr std::u16string_view DEFAULT_386_VALUE = u"Literatura polska";

// The Polish literature label of an English country name ("Literatura " and the name when the
// country is unknown).
QString _country_lit_label(const QString& country);

QString to_qstring(std::u16string_view text);
QStringList as_string_list(std::span<const std::u16string_view> values);

// The three RDA type fields: which table serves which tag and which source goes to $2.
struct RdaVocabulary {
    std::u16string_view tag;
    std::span<const RdaRow> rows;
    std::u16string_view source;
};
inline constexpr std::array<RdaVocabulary, 3> RDA_VOCABULARIES{{
    {u"336", RDA_336_CONTENT, u"rdacontent"},
    {u"337", RDA_337_MEDIA, u"rdamedia"},
    {u"338", RDA_338_CARRIER, u"rdacarrier"},
}};
// The vocabulary of 336, 337 or 338; nothing for any other tag.
const RdaVocabulary* rda_vocabulary(const QString& tag);

// The labels of a table, the empty row first, as the choice lists show them.
QStringList rda_labels(std::span<const RdaRow> rows);

struct RdaTermCode {
    QString term;
    QString code;
};
// Writing the forms back: the row whose label equals the chosen label exactly; empty term and code
// when none does.
RdaTermCode rda_term_code_for_label(std::span<const RdaRow> rows, const QString& label);
// Loading a record: the label for a field's $a (term) and $b (code). The code decides first ($b
// trimmed, final periods removed; the first row with that code wins), then the term ($a against
// each row's label and term, letter case ignored; the first match wins). Empty text when neither
// matches; an empty $a or $b matches nothing, so the empty row is never chosen by a record.
QString rda_label_for_subfields(std::span<const RdaRow> rows, const QString& a, const QString& b);
// The whole 336/337/338 field for a chosen label: $a term, $b code, $2 source, blank indicators.
// Nothing for an empty label, an unknown label or a tag without a vocabulary.
std::optional<MarcField> rda_field_for_label(const QString& tag, const QString& label);

// Loading the 658 choices: the trimmed first $a of the first 658, in record order, that equals an
// entry of the table exactly; empty text when there is none.
QString dbn_658_choice_from_record(const MarcRecord& record, std::span<const std::u16string_view> table);

// ---------------------------------------------------------------------------------------------
// Item types of the editor's entry lists. Members follow the subfield codes; $1 and $4, which
// cannot be names, are k1 and k4 (as in Marc700Item).
// ---------------------------------------------------------------------------------------------

struct Marc490Item {
    QString a{}, v{}, ind1{};

    bool operator==(const Marc490Item&) const = default;
};

struct Marc710Item {
    QString ind1{}, ind2{}, a{}, b{}, t{}, k4{}, e{}, k1{};

    bool operator==(const Marc710Item&) const = default;
};

struct Marc711Item {
    QString ind1{}, ind2{}, a{}, n{}, d{}, c{}, e{}, k1{};

    bool operator==(const Marc711Item&) const = default;
};

struct Marc730Item {
    QString ind1{}, ind2{}, a{}, n{}, p{}, l{}, f{}, k{}, k1{};

    bool operator==(const Marc730Item&) const = default;
};

struct Marc910Item {
    QString a{};

    bool operator==(const Marc910Item&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Subfield values and fields.
// ---------------------------------------------------------------------------------------------

// The first value of the code as held (not trimmed); empty text when absent or for a control field.
QString _sf_first(const MarcField& field, QChar code);
QString _sf_first(const MarcField* field, QChar code);  // nullptr gives empty text
// Every non-empty value of the code, in order, joined by the separator.
QString _sf_join(const MarcField& field, QChar code, const QString& separator = QStringLiteral(" ; "));
// The first field of the tag, or nullptr (valid until the record changes).
const MarcField* _first_field(const MarcRecord& record, const QString& tag);
// "LDR" gives the leader; any other tag the data of its first field; empty text when there is none.
QString _get_control(const MarcRecord& record, const QString& tag);
// Loaded values lose the ISBD punctuation the forms add back themselves.
QString _strip_leading_punct(const QString& text);
QString _strip_trailing_period(const QString& text);
// Trimmed text; a null text (nothing) gives empty text.
QString _norm_text(const QString& text);

// ---------------------------------------------------------------------------------------------
// Indicators. Records hold a blank; the forms show it as an empty entry and accept "#" for it.
// ---------------------------------------------------------------------------------------------

// One indicator character for the record: the value, else the default, else a blank; "#" is a blank.
QString _norm_indicator(const QString& value, const QString& default_value = QStringLiteral(" "));
// What a form entry shows: empty text for a blank or nothing, else the first character.
QString _ui_indicator_value(const QString& value);
QString _ui_indicator_value(QChar value);

// ---------------------------------------------------------------------------------------------
// Item converters and normalisers.
// ---------------------------------------------------------------------------------------------

Marc710Item _field_to_710_item(const MarcField& field);
Marc710Item _normalized_710_item(const Marc710Item& item, const QString& ind1_default = QStringLiteral(" "),
                                 const QString& ind2_default = QStringLiteral(" "));
bool _has_any_710_data(const Marc710Item& item);  // the indicators do not count

Marc490Item _field_to_490_item(const MarcField& field);
Marc490Item _normalized_490_item(const Marc490Item& item);
bool _has_any_490_data(const Marc490Item& item);

Marc700Item _normalized_700_item(const Marc700Item& item);
bool _has_any_700_data(const Marc700Item& item);

Marc910Item _normalized_910_item(const Marc910Item& item);

// ---------------------------------------------------------------------------------------------
// Subfield lines: optional indicator prefix ("10 ", "## "), then tokens "$a value $x value".
// A "$" begins a token only at the start of the line or after white space, and only when a code
// character (no blank, no "$") and then white space or the end of the line follow it, as in every
// line we write. A "$" inside a value is written "$$" and read back as one "$", so any value
// survives its line. A line is read as it reads or refused: text before the first token that is no
// prefix, or a "$" that is neither doubled nor a token ("Ca$h", "$aAla", "Dzieci $m grupa"), is
// never guessed into a code; the reader says where it stops and what to write instead.
// ---------------------------------------------------------------------------------------------

// Why a line cannot be read: where in the line (from 0, as typed) and what to write instead.
struct LineRefusal {
    enum class Kind {
        TextBeforeToken,  // text before the first token that is no indicator prefix
        BadIndicators,    // two characters, a blank and a token, but not indicators a prefix may hold
        LoneDollar,       // a "$" that is neither doubled nor the start of a token
    };
    Kind kind = Kind::TextBeforeToken;
    qsizetype place = 0;
    // What the cataloguer should write, in Polish, as a sentence.
    QString advice;

    bool operator==(const LineRefusal&) const = default;
};

// What a line reader gives: what the line says, or why it says nothing that can be saved.
template <typename T>
class LineRead {
  public:
    LineRead(T read) : value_(std::move(read)) {}
    LineRead(LineRefusal refusal) : value_(std::move(refusal)) {}

    bool refused() const { return std::holds_alternative<LineRefusal>(value_); }
    const LineRefusal* refusal() const { return std::get_if<LineRefusal>(&value_); }
    // What the line says; asking a refused line is a programming error (std::logic_error).
    const T& operator*() const {
        if (const T* read = std::get_if<T>(&value_)) return *read;
        throw std::logic_error("a refused subfield line has no pairs");
    }
    const T* operator->() const { return &**this; }

  private:
    std::variant<T, LineRefusal> value_;
};

struct SubfieldLine {
    QChar ind1 = QLatin1Char(' ');
    QChar ind2 = QLatin1Char(' ');
    QList<SubfieldPair> pairs;
    // The line began with an indicator prefix: "## " says two blanks as plainly as "23 " says 2 and 3.
    bool prefixed = false;

    bool operator==(const SubfieldLine&) const = default;
};

// A value as the line writes it: every "$" doubled.
QString _escape_subfield_value(const QString& value);
// The tokens of the pairs, "$a Ala $x Koty", trimmed; no indicator prefix. A code no token can
// hold (white space, a "$") is written as a blank, so its line shows a lone "$" and is refused
// once read, never joined to the value before it.
QString _format_subfield_line(const QList<SubfieldPair>& pairs);
// The same with the indicator prefix the series forms write: "#" for a blank, then one blank.
QString _format_subfield_line_with_ind(QChar ind1, QChar ind2, const QList<SubfieldPair>& pairs);
// One line per data field of the tag, in record order; fields without subfields give no line.
QStringList _lines_from_repeatable(const MarcRecord& record, const QString& tag);

// What ends a line of a text box's text, which holds loaded values as they were loaded: a line
// feed, a carriage return (a carriage return and a line feed together end one line), the Unicode
// line and paragraph separators, and U+FDD0 and U+FDD1, which the boxes turn into paragraph breaks
// of their own. A loaded VT, FF or NEL is part of its value and stays in its line; what comes in
// from outside has every line break a line feed first (is_outside_line_break, outside_text.h).
bool _is_loaded_line_break(QChar c);
// Text boxes that hold one entry a line (the notes, 385, the series) are split by this one rule:
// each line trimmed, empty lines left out.
QStringList _text_lines(const QString& text);
// The same lines, each with the place in the text where it starts.
struct TextLineSpan {
    qsizetype start = 0;
    QString text;
};
QList<TextLineSpan> _text_line_spans(const QString& text);
// Every line of such a box as typed, untrimmed, with its number among the box's lines from 1 (empty
// lines counted; a carriage return and a line feed together end one line): what a message names.
struct NumberedLine {
    int number = 0;
    QString text;
};
QList<NumberedLine> _numbered_lines(const QString& text);
// A value as one line of such a box, a loaded value or one a form makes into a line: each break
// (a carriage return and line feed together counting as one) becomes one blank.
QString _one_line(const QString& value);
// The same for every value of the pairs; the codes stay as they are.
QList<SubfieldPair> _one_line_pairs(const QList<SubfieldPair>& pairs);
// The subfield line of the pairs as one line, whatever they hold: their values one-lined, and a
// code that is a line break shown as a blank.
QString _one_line_of(const QList<SubfieldPair>& pairs);
// The same after an indicator prefix, each indicator as the prefix writes it ("#" for a blank);
// an indicator no prefix holds shows so that the line is refused as no indicators once it is
// read, never read as something else: a "$" as "$$" ("$$2 $a Dorośli"), a line break or other
// white space as "¶", any other character (an upper-case letter) as it is.
QString _one_line_of_with_ind(QChar ind1, QChar ind2, const QList<SubfieldPair>& pairs);
// The pairs of a line read without indicators; a line without a token is one $a. Pairs with empty
// values are dropped. Text before the first token (white space aside) or a lone "$" refuses it.
LineRead<QList<SubfieldPair>> _parse_subfield_line(const QString& line);
// A line that may start with an indicator prefix, read from the line as typed: two characters,
// each a digit, a lower-case ASCII letter, "#", "_" (both a blank) or a blank, then white space,
// then the first token. Otherwise the same as _parse_subfield_line. Two characters that are no
// such indicators (a "$" written "$$" counting as one) before white space and a token are refused
// as indicators. A line without any "$" is one $a in which every tab reads as a blank.
LineRead<SubfieldLine> _parse_subfield_line_with_ind(const QString& line);
// Whether the line starts with an indicator prefix, whatever follows its first token.
bool _has_indicator_prefix(const QString& line);
// The refusal as the cataloguer reads it: where (e.g. "Wiersz 3 pola 385"), the line's text in
// quotes, the place and what to write.
QString _line_refusal_message(const QString& where, const QString& line, const LineRefusal& refusal);

}  // namespace orb::editor
