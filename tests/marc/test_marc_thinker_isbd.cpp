// Descriptive field getters and setters with ISBD punctuation.
#include <gtest/gtest.h>

#include <functional>

#include "marc/marc_thinker.h"
#include "support/record_builders.h"

using namespace orb;
using orb::testing::df;
using orb::testing::record_of;

namespace {

// Every test shares this one const instance, so each getter and setter used here can be called on
// a const MarcThinker. The setters receive the record they change as an argument.
const MarcThinker THINKER;
// U+00A0. The cases below show the helpers and setters trimming it like an ordinary blank at the
// ends of a value, while _clean_isbn_for_url gives an empty result when it stands inside the
// number.
const QString NBSP = QString(QChar(0x00A0));
// U+0301 follows its base letter, so an S followed by this mark counts as one capital for the
// initial rules: "Lis, S" with the mark and a period keeps that period as a personal name.
const QString COMBINING_ACUTE = QString(QChar(0x0301));
// MATHEMATICAL BOLD CAPITAL A and B: letters outside the Basic Multilingual Plane.
const QString BOLD_A = QString::fromUcs4(U"\U0001D400");
// fromUcs4 turns each of these into a surrogate pair of two QChar units. The cases check that the
// helpers still count one such letter as one initial, and that two in a row are no initial.
const QString BOLD_B = QString::fromUcs4(U"\U0001D401");

// Splits the mnemonic text into lines and drops the first, which no expectation includes, so each
// remaining entry is one field in record order, e.g. "=245  00 $aA.". The "removes" cases expect
// an empty list, which shows that a record with no fields yields nothing here.
QStringList lines(const MarcRecord& record) {
    QStringList all = THINKER.to_mnemonic(record).split(QLatin1Char('\n'));
    all.removeFirst();
    return all;
}

// What the editor reads back out of a 245, as set_245 arguments.
Marc245Args read_245(const MarcRecord& r) {
    // Brace-initialises positionally, so the getters must stay in the member order of Marc245Args:
    // title, medium, subtitle, subtitle_sep, part_number, part_name, responsibility, ind1, ind2.
    // Since these values are strings, a swap would still compile and silently feed one getter's
    // value into another element.
    return {THINKER.get_245_title(r),        THINKER.get_245_medium(r),      THINKER.get_245_subtitle(r),
            THINKER.get_245_subtitle_sep(r), THINKER.get_245_part_number(r), THINKER.get_245_part_name(r),
            THINKER.get_245_resp(r),         THINKER.get_245_indicator1(r),  THINKER.get_245_indicator2(r)};
}

// Same positional rule as read_245: the order name, numbering, titles, dates, role, khw, ind1 must
// match Marc100Args. The sweep at the end of the file relies on it as well when it builds the
// struct from a list.
Marc100Args read_100(const MarcRecord& r) {
    return {THINKER.get_100_name(r),      THINKER.get_100_numbering(r), THINKER.get_100_titles(r),
            THINKER.get_100_dates(r),     THINKER.get_100_role(r),      THINKER.get_100_khw(r),
            THINKER.get_100_indicator1(r)};
}

// Writes with `write`, then reads back and writes again a few times: every round must give the
// record of the first write. Returns the first write's lines.
QStringList written_stably(const std::function<void(MarcRecord&)>& write,
                           const std::function<void(const MarcRecord&, MarcRecord&)>& rewrite) {
    // The first write is the reference and every later round must reproduce it exactly. A setter
    // that adds punctuation its getter does not strip back, or a getter that strips too much,
    // therefore shows up as a doubled or lost mark.
    MarcRecord first;
    write(first);
    // Copies the first record to start the chain, so first stays untouched as the expectation.
    MarcRecord current = first;
    for (int round = 0; round < 3; ++round) {
        // A fresh, empty record each round means the setter cannot lean on fields left from an
        // earlier write; only the getters' output carries over.
        MarcRecord next;
        rewrite(current, next);
        // EXPECT rather than ASSERT, so all three rounds report. The round number tells whether
        // drift appears at once or only after repeated read-backs.
        EXPECT_EQ(lines(next), lines(first)) << "round " << round;
        // Chains from the latest record, so a change that only appears after two or three
        // round-trips is still caught.
        current = next;
    }
    // Callers compare these lines with exact expectations, so one call checks both the punctuation
    // written and its stability.
    return lines(first);
}

// The rewrite step rebuilds the whole 245 from what the nine getters read out of the previous
// record.
QStringList write_245_stably(const Marc245Args& args) {
    return written_stably(
        [&](MarcRecord& r) { THINKER.set_245(r, args); },
        [](const MarcRecord& from, MarcRecord& to) { THINKER.set_245(to, read_245(from)); });
}

// Same scheme as for 245, with the seven 100 getters.
QStringList write_100_stably(const Marc100Args& args) {
    return written_stably(
        [&](MarcRecord& r) { THINKER.set_100(r, args); },
        [](const MarcRecord& from, MarcRecord& to) { THINKER.set_100(to, read_100(from)); });
}

// Place, publisher and year are read back and passed to set_260 in that order.
QStringList write_260_stably(const QString& place, const QString& publisher, const QString& year) {
    return written_stably([&](MarcRecord& r) { THINKER.set_260(r, place, publisher, year); },
                          [](const MarcRecord& from, MarcRecord& to) {
                              THINKER.set_260(to, THINKER.get_260_place(from),
                                              THINKER.get_260_publisher(from), THINKER.get_260_year(from));
                          });
}

// ind1 is passed to every write because get_700_entries returns only the entries, not the
// indicator. The rewrite lambda captures it by reference, which holds because written_stably
// returns before the parameter ends.
QStringList write_700_stably(const QList<Marc700Item>& entries, const QString& ind1 = "1") {
    return written_stably([&](MarcRecord& r) { THINKER.set_700_entries(r, entries, ind1); },
                          [&](const MarcRecord& from, MarcRecord& to) {
                              THINKER.set_700_entries(to, THINKER.get_700_entries(from), ind1);
                          });
}

}  // namespace

TEST(MarcThinkerIsbd, HelpersStripTheirPunctuationAndAnyWhiteSpace) {
    // For each input text, isbd, name and personal are the expected results of _rstrip_isbd,
    // _rstrip_isbd_name and _rstrip_isbd_personal_name; terminal is the expected result of
    // _isbd_terminal.
    struct Case {
        QString text, isbd, name, personal;
        bool terminal;
    };
    // _rstrip_isbd removes trailing " = / ; :" and white space but stops at a comma or period, so
    // "Lis, Adam, " gives "Lis, Adam,". The name helpers remove trailing commas, periods and white
    // space but stop at a colon or slash, so "Pan Tadeusz :" is kept whole. The personal form
    // gives back one period after a lone capital that no letter or digit precedes: "Lis, A.."
    // becomes "Lis, A.", while "2A." becomes "2A".
    const QList<Case> cases = {
        {"Pan Tadeusz :", "Pan Tadeusz", "Pan Tadeusz :", "Pan Tadeusz :", false},
        {"Tytuł = / ; :", "Tytuł", "Tytuł = / ; :", "Tytuł = / ; :", false},
        {"A. Lis.", "A. Lis.", "A. Lis", "A. Lis", true},
        {"Lis, Adam, ", "Lis, Adam,", "Lis, Adam", "Lis, Adam", false},
        {"Co dalej?", "Co dalej?", "Co dalej?", "Co dalej?", true},
        {"(2020)", "(2020)", "(2020)", "(2020)", true},
        {"Tak!", "Tak!", "Tak!", "Tak!", true},
        {"Łódź" + NBSP + "/" + NBSP, "Łódź", "Łódź" + NBSP + "/", "Łódź" + NBSP + "/", false},
        {"Kraków\t,.\n", "Kraków\t,.", "Kraków", "Kraków", false},
        {"", "", "", "", false},
        // A personal name keeps the period that closes an initial, and only that one.
        {"Tolkien, J. R. R.,", "Tolkien, J. R. R.,", "Tolkien, J. R. R", "Tolkien, J. R. R.", false},
        {"Rowling, J. K.", "Rowling, J. K.", "Rowling, J. K", "Rowling, J. K.", true},
        {"Lis, A.,", "Lis, A.,", "Lis, A", "Lis, A.", false},
        {"Lis, A. ," + NBSP, "Lis, A. ,", "Lis, A", "Lis, A.", false},
        {"Lis, A..", "Lis, A..", "Lis, A", "Lis, A.", true},
        {"Lis, A .", "Lis, A .", "Lis, A", "Lis, A", true},
        {"Kowalski.", "Kowalski.", "Kowalski", "Kowalski", true},
        {"Lis, ab.", "Lis, ab.", "Lis, ab", "Lis, ab", true},
        {"A.", "A.", "A", "A.", true},
        {".", ".", "", "", true},
        {"Lis,A.", "Lis,A.", "Lis,A", "Lis,A.", true},
        {"Jean-P.", "Jean-P.", "Jean-P", "Jean-P.", true},
        {"J.R.", "J.R.", "J.R", "J.R.", true},
        {"Łukasz Ż.", "Łukasz Ż.", "Łukasz Ż", "Łukasz Ż.", true},
        {"1920-2005.", "1920-2005.", "1920-2005", "1920-2005", true},
        {"2A.", "2A.", "2A", "2A", true},
        {"Lis, S" + COMBINING_ACUTE + ".", "Lis, S" + COMBINING_ACUTE + ".", "Lis, S" + COMBINING_ACUTE,
         "Lis, S" + COMBINING_ACUTE + ".", true},
        {"Lis, e" + COMBINING_ACUTE + "S.", "Lis, e" + COMBINING_ACUTE + "S.",
         "Lis, e" + COMBINING_ACUTE + "S", "Lis, e" + COMBINING_ACUTE + "S", true},
        {"Lis, " + BOLD_A + ".,", "Lis, " + BOLD_A + ".,", "Lis, " + BOLD_A, "Lis, " + BOLD_A + ".", false},
        {BOLD_A + BOLD_B + ".", BOLD_A + BOLD_B + ".", BOLD_A + BOLD_B, BOLD_A + BOLD_B, true},
        // A Polish forename shortened to a capital and one small letter keeps its period too, at
        // the start or after a blank or a hyphen; a longer forename or a small first letter does not.
        {"Miłosz, Cz.,", "Miłosz, Cz.,", "Miłosz, Cz", "Miłosz, Cz.", false},
        {"Lis, Sz.", "Lis, Sz.", "Lis, Sz", "Lis, Sz.", true},
        {"Wł.", "Wł.", "Wł", "Wł.", true},
        {"Lis, J.-Ch. ", "Lis, J.-Ch.", "Lis, J.-Ch", "Lis, J.-Ch.", false},
        {"Lis, Jan-Dz.", "Lis, Jan-Dz.", "Lis, Jan-Dz", "Lis, Jan-Dz.", true},
        {"Kowalski, Jan.", "Kowalski, Jan.", "Kowalski, Jan", "Kowalski, Jan", true},
        {"Lis, cz.", "Lis, cz.", "Lis, cz", "Lis, cz", true},
        {"Lis,Cz.", "Lis,Cz.", "Lis,Cz", "Lis,Cz", true},
        {"Lis, CZ.", "Lis, CZ.", "Lis, CZ", "Lis, CZ", true},
        {"Lis, S" + COMBINING_ACUTE + "z.", "Lis, S" + COMBINING_ACUTE + "z.",
         "Lis, S" + COMBINING_ACUTE + "z", "Lis, S" + COMBINING_ACUTE + "z.", true},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE attaches the input text to every failure in this iteration, since the four
        // checks carry no message of their own.
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(_rstrip_isbd(c.text), c.isbd);
        EXPECT_EQ(_rstrip_isbd_name(c.text), c.name);
        EXPECT_EQ(_rstrip_isbd_personal_name(c.text), c.personal);
        // _isbd_terminal looks at the text exactly as given. It is true for a final period, "?",
        // "!" or ")", and false when anything follows them: "Lis, J.-Ch. " with its blank and
        // "Kraków\t,.\n" with its newline are not terminal.
        EXPECT_EQ(_isbd_terminal(c.text), c.terminal);
    }
}

TEST(MarcThinkerIsbd, Set245PunctuatesByLookAhead) {
    struct Case {
        const char* what;
        Marc245Args args;
        QStringList expected;
    };
    // Each element's ending depends on the next non-empty element: ":" or "=" before $b, " /"
    // before $c, "." before $n, "," between $n and $p, and a final "." unless the last text is
    // already terminal. Old punctuation is stripped from the inputs first, so "Lalka /" becomes
    // "Lalka.". $h takes the ending the title would have had, and a terminal title gets no second
    // period.
    const QList<Case> cases = {
        {"title, subtitle, responsibility",
         {.title = "Pan Tadeusz", .subtitle = "czyli Ostatni zajazd na Litwie", .responsibility = "Adam Lis"},
         {"=245  00 $aPan Tadeusz : $bczyli Ostatni zajazd na Litwie / $cAdam Lis."}},
        {"parallel title separator",
         {.title = "Pan Tadeusz",
          .subtitle = "Sir Thaddeus",
          .subtitle_sep = "=",
          .responsibility = "Adam Lis"},
         {"=245  00 $aPan Tadeusz = $bSir Thaddeus / $cAdam Lis."}},
        {"any other separator is a colon",
         {.title = "A", .subtitle = "B", .subtitle_sep = ";"},
         {"=245  00 $aA : $bB."}},
        {"part number and name",
         {.title = "Dzieła", .part_number = "T. 2", .part_name = "Wiersze", .responsibility = "Adam Lis"},
         {"=245  00 $aDzieła. $nT. 2, $pWiersze / $cAdam Lis."}},
        {"part name without number",
         {.title = "Dzieła", .part_name = "Wiersze", .responsibility = "Adam Lis"},
         {"=245  00 $aDzieła / $pWiersze / $cAdam Lis."}},
        {"part name alone after title",
         {.title = "Dzieła", .part_name = "Wiersze"},
         {"=245  00 $aDzieła. $pWiersze."}},
        {"terminal title before part number",
         {.title = "Dzieła.", .part_number = "T. 2"},
         {"=245  00 $aDzieła. $nT. 2."}},
        {"read-back part number keeps its slash",
         {.title = "A", .part_number = "T. 2 /", .responsibility = "Adam Lis"},
         {"=245  00 $aA. $nT. 2 / $cAdam Lis."}},
        {"read-back part name keeps its slash",
         {.title = "A", .part_name = "Wiersze /", .responsibility = "Adam Lis"},
         {"=245  00 $aA / $pWiersze / $cAdam Lis."}},
        {"medium carries the title's punctuation",
         {.title = "Kalevala", .medium = "[Dokument dźwiękowy]", .responsibility = "oprac. Anna Nowak"},
         {"=245  00 $aKalevala $h[Dokument dźwiękowy] / $coprac. Anna Nowak."}},
        {"medium before subtitle",
         {.title = "Kalevala", .medium = "[Nagranie]", .subtitle = "runy"},
         {"=245  00 $aKalevala $h[Nagranie] : $bruny."}},
        {"parallel title after a medium survives a re-write",
         {.title = "Kalevala", .medium = "[Nagranie]", .subtitle = "Kalevala", .subtitle_sep = "="},
         {"=245  00 $aKalevala $h[Nagranie] = $bKalevala."}},
        {"medium alone",
         {.title = "Kalevala", .medium = "[Nagranie]"},
         {"=245  00 $aKalevala $h[Nagranie]."}},
        {"terminal title alone", {.title = "Co dalej?"}, {"=245  00 $aCo dalej?"}},
        {"old punctuation replaced", {.title = "Lalka /"}, {"=245  00 $aLalka."}},
        {"subtitle before part number",
         {.title = "A", .subtitle = "B", .part_number = "Cz. 1"},
         {"=245  00 $aA : $bB. $nCz. 1."}},
        {"responsibility keeps its own period",
         {.title = "A", .responsibility = "oprac. A. Lis."},
         {"=245  00 $aA / $coprac. A. Lis."}},
        {"indicators kept", {.title = "A", .ind1 = "1", .ind2 = "4"}, {"=245  14 $aA."}},
        {"indicators defaulted", {.title = "A", .ind1 = "3", .ind2 = "x"}, {"=245  00 $aA."}},
        {"empty indicators", {.title = "A", .ind1 = "", .ind2 = ""}, {"=245  00 $aA."}},
        {"every element empty keeps a bare 245", {.title = " / ", .ind1 = "1", .ind2 = "2"}, {"=245  12 "}},
        {"no-break spaces trimmed",
         {.title = NBSP + "Łódź" + NBSP + ":", .responsibility = NBSP + "Jan" + NBSP},
         {"=245  00 $aŁódź / $cJan."}},
    };
    // Each row goes through write_245_stably, so its expected line must also survive three
    // read-back rounds.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(write_245_stably(c.args), c.expected);
    }

    // With two 245s around a 100, set_245 leaves a single 245. The expected lines show that this
    // 245 comes after the 100 and that the second 245's "Drugi" is gone.
    MarcRecord r =
        record_of({df("245", {{'a', "Stary"}}), df("100", {{'a', "X"}}), df("245", {{'a', "Drugi"}})});
    THINKER.set_245(r, {.title = "Nowy"});
    EXPECT_EQ(lines(r), QStringList({"=100     $aX", "=245  00 $aNowy."}));
}

TEST(MarcThinkerIsbd, Set245IsStableOverEveryCombinationOfAwkwardValues) {
    // Values as a cataloguer types them or as foreign records hold them.
    const QStringList values = {"", "Tytuł", "A. /", NBSP + "(x) =" + NBSP};
    // Four values per element.
    const int n = static_cast<int>(values.size());
    int combinations = 1;
    // 4^6 = 4096 combinations of the six text elements, run once per separator, 8192 in all.
    for (int i = 0; i < 6; ++i) combinations *= n;
    // Each sweep stops after three failures, so one broken rule does not flood the log with
    // thousands of near-identical reports.
    int failures = 0;
    for (const QString sep : {":", "="}) {
        // failures is shared by both separators, so once three are found the "=" pass exits at
        // once too.
        for (int k = 0; k < combinations && failures < 3; ++k) {
            // k is read as six base-n digits, lowest first. For k = 6, title gets values[2] = "A.
            // /", medium gets values[1] = "Tytuł", and the other four get values[0] = "".
            int rest = k;
            auto next = [&] {
                const QString v = values[rest % n];
                rest /= n;
                return v;
            };
            Marc245Args args;
            args.title = next();
            args.medium = next();
            args.subtitle = next();
            args.part_number = next();
            args.part_name = next();
            args.responsibility = next();
            args.subtitle_sep = sep;
            MarcRecord first;
            THINKER.set_245(first, args);
            MarcRecord second;
            THINKER.set_245(second, read_245(first));
            MarcRecord third;
            THINKER.set_245(third, read_245(second));
            // Compares whole records with ==, not just their lines. Only the first and second
            // records' lines go into the message.
            if (!(second == first) || !(third == first)) {
                ++failures;
                ADD_FAILURE() << lines(first).join("|").toStdString() << " became "
                              << lines(second).join("|").toStdString();
            }
        }
    }
}

TEST(MarcThinkerIsbd, Getters245) {
    struct Case {
        const char* what;
        QList<SubfieldPair> pairs;
        char i1, i2;
        Marc245Args expected;
    };
    // The getters strip trailing ISBD punctuation from title and subtitle but keep the
    // responsibility's period. Medium, part number and part name are only trimmed of outer blanks,
    // keeping "=", "," and "/". subtitle_sep reads "=" from the element just before $b, whether
    // title or medium, and only when a $b exists.
    const QList<Case> cases = {
        {"punctuation removed from title and subtitle",
         {{'a', "Pan Tadeusz :"}, {'b', "czyli zajazd /"}, {'c', "Adam Lis."}},
         '1',
         '0',
         {.title = "Pan Tadeusz", .subtitle = "czyli zajazd", .responsibility = "Adam Lis.", .ind1 = "1"}},
        {"a final period stays", {{'a', "A. Lis."}}, '0', '0', {.title = "A. Lis."}},
        {"parallel title",
         {{'a', "Tytuł ="}, {'b', "Title"}},
         ' ',
         '9',
         {.title = "Tytuł", .subtitle = "Title", .subtitle_sep = "=", .ind2 = "9"}},
        {"equals without a subtitle is no separator", {{'a', "Tytuł ="}}, '0', '0', {.title = "Tytuł"}},
        {"medium, number, name kept as held",
         {{'a', "Kalevala"}, {'h', " [Nagranie] = "}, {'b', "Kalevala"}, {'n', "Cz. 1,"}, {'p', "Runy /"}},
         '0',
         '0',
         {.title = "Kalevala",
          .medium = "[Nagranie] =",
          .subtitle = "Kalevala",
          .subtitle_sep = "=",
          .part_number = "Cz. 1,",
          .part_name = "Runy /"}},
        {"only the first value of a code",
         {{'a', "Pierwszy :"}, {'a', "Drugi"}, {'c', ""}, {'c', "X"}},
         '0',
         '0',
         {.title = "Pierwszy"}},
        {"odd indicators", {{'a', "A"}}, '3', 'x', {.title = "A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A second 245 follows in every record, so the cases also prove that the getters read only
        // the first.
        const MarcRecord r = record_of({df("245", c.pairs, c.i1, c.i2), df("245", {{'a', "Drugi 245"}})});
        const Marc245Args got = read_245(r);
        // Compared field by field rather than as one struct, so a failure names the element that
        // differs.
        EXPECT_EQ(got.title, c.expected.title);
        EXPECT_EQ(got.medium, c.expected.medium);
        EXPECT_EQ(got.subtitle, c.expected.subtitle);
        EXPECT_EQ(got.subtitle_sep, c.expected.subtitle_sep);
        EXPECT_EQ(got.part_number, c.expected.part_number);
        EXPECT_EQ(got.part_name, c.expected.part_name);
        EXPECT_EQ(got.responsibility, c.expected.responsibility);
        EXPECT_EQ(got.ind1, c.expected.ind1);
        EXPECT_EQ(got.ind2, c.expected.ind2);
    }
    // With no 245 at all, the getters fall back to a colon separator, "0" indicators and an empty
    // title.
    const MarcRecord none;
    EXPECT_EQ(read_245(none).subtitle_sep, ":");
    EXPECT_EQ(read_245(none).ind1, "0");
    EXPECT_EQ(read_245(none).ind2, "0");
    EXPECT_EQ(read_245(none).title, "");
}

TEST(MarcThinkerIsbd, Set100AndItsGetters) {
    struct Case {
        const char* what;
        Marc100Args args;
        QStringList expected;
    };
    // Each element is followed by a comma when another follows. The last gets a period unless
    // terminal, and $1 comes after that period, trimmed and unpunctuated. The name keeps a period
    // that closes an initial or a two-letter forename; later elements keep only a lone-capital
    // initial's period ("syn Piotra P."), so "Św." loses its period unless it is last. Rows that
    // give no ind1 come out with "1", "3" becomes "0", and a row that leaves nothing removes the
    // 100.
    const QList<Case> cases = {
        {"name, dates, role",
         {.name = "Lis, Adam", .dates = "1950-", .role = "autor"},
         {"=100  1  $aLis, Adam, $d1950-, $eautor."}},
        {"every element",
         {.name = "Jan", .numbering = "III", .titles = "król", .dates = "1500-1550", .khw = "a123"},
         {"=100  1  $aJan, $bIII, $ckról, $d1500-1550. $1a123"}},
        {"read-back punctuation removed",
         {.name = "Lis, Adam,", .role = "autor."},
         {"=100  1  $aLis, Adam, $eautor."}},
        {"initial as last element", {.name = "Lis, A."}, {"=100  1  $aLis, A."}},
        {"initials keep their period before a role",
         {.name = "Tolkien, J. R. R.", .role = "autor"},
         {"=100  1  $aTolkien, J. R. R., $eautor."}},
        {"initials alone", {.name = "Rowling, J. K."}, {"=100  1  $aRowling, J. K."}},
        {"initial before dates", {.name = "Lis, A.", .dates = "1950-"}, {"=100  1  $aLis, A., $d1950-."}},
        {"two-letter forename before a role",
         {.name = "Miłosz, Cz.", .role = "autor"},
         {"=100  1  $aMiłosz, Cz., $eautor."}},
        {"two-letter forenames alone", {.name = "Lis, Sz."}, {"=100  1  $aLis, Sz."}},
        {"two-letter forename after a hyphen",
         {.name = "Lis, J.-Ch.", .role = "autor"},
         {"=100  1  $aLis, J.-Ch., $eautor."}},
        {"two-letter forenames before dates",
         {.name = "Nowak, Wł.", .dates = "1950-"},
         {"=100  1  $aNowak, Wł., $d1950-."}},
        {"a whole forename loses its period",
         {.name = "Kowalski, Jan.", .role = "autor"},
         {"=100  1  $aKowalski, Jan, $eautor."}},
        {"only the name keeps a two-letter period; a relator of two letters loses it",
         {.name = "Lis, Cz.", .titles = "Św.", .role = "Tł."},
         {"=100  1  $aLis, Cz., $cŚw, $eTł."}},
        {"read-back initial and role",
         {.name = "Tolkien, J. R. R.,", .role = "autor."},
         {"=100  1  $aTolkien, J. R. R., $eautor."}},
        {"blank before the period is no initial",
         {.name = "Lis, A .", .role = "autor"},
         {"=100  1  $aLis, A, $eautor."}},
        {"a surname's period goes",
         {.name = "Kowalski.", .dates = "1950-"},
         {"=100  1  $aKowalski, $d1950-."}},
        {"initial in a later element",
         {.name = "Jan", .titles = "syn Piotra P.", .role = "autor"},
         {"=100  1  $aJan, $csyn Piotra P., $eautor."}},
        {"abbreviated role keeps its period only at the end",
         {.name = "Lis, A.", .role = "tł."},
         {"=100  1  $aLis, A., $etł."}},
        {"terminal last element",
         {.name = "Nowak, Jan", .dates = "(1900-1990)"},
         {"=100  1  $aNowak, Jan, $d(1900-1990)"}},
        {"indicator 3 becomes 0", {.name = "X", .ind1 = "3"}, {"=100  0  $aX."}},
        {"indicator 0 kept", {.name = "X", .ind1 = "0"}, {"=100  0  $aX."}},
        {"only the authority number", {.khw = " n123 "}, {"=100  1  $1n123"}},
        {"everything empty removes", {.name = " , ", .ind1 = "1"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(write_100_stably(c.args), c.expected);
    }

    struct Read {
        const char* what;
        QList<SubfieldPair> pairs;
        Marc100Args expected;
    };
    // Reading strips trailing commas and periods from each element, keeping a period only where
    // the writer would keep one. That means after an initial or a two-letter forename in the name,
    // or after a lone-capital initial in $c ("syn P."). The role loses its period even when
    // abbreviated, so "tł." reads as "tł".
    const QList<Read> reads = {
        {"initials before a role",
         {{'a', "Tolkien, J. R. R.,"}, {'e', "autor."}},
         {.name = "Tolkien, J. R. R.", .role = "autor"}},
        {"initials at the end", {{'a', "Rowling, J. K."}}, {.name = "Rowling, J. K."}},
        {"initial before dates", {{'a', "Lis, A.,"}, {'d', "1950-."}}, {.name = "Lis, A.", .dates = "1950-"}},
        {"two-letter forename before a role",
         {{'a', "Miłosz, Cz.,"}, {'e', "autor."}},
         {.name = "Miłosz, Cz.", .role = "autor"}},
        {"two-letter forenames at the end", {{'a', "Lis, J.-Ch."}}, {.name = "Lis, J.-Ch."}},
        {"a whole forename",
         {{'a', "Kowalski, Jan.,"}, {'e', "autor."}},
         {.name = "Kowalski, Jan", .role = "autor"}},
        {"blank before the period", {{'a', " Lis, A . "}}, {.name = "Lis, A"}},
        {"every element",
         {{'a', "Jan,"}, {'b', "III,"}, {'c', "syn P.,"}, {'d', "1500-1550,"}, {'e', "tł."}},
         {.name = "Jan", .numbering = "III", .titles = "syn P.", .dates = "1500-1550", .role = "tł"}},
    };
    for (const Read& c : reads) {
        SCOPED_TRACE(c.what);
        // The second 100 proves that the getters read only the first.
        const Marc100Args got =
            read_100(record_of({df("100", c.pairs, '1'), df("100", {{'a', "Drugi, B."}})}));
        EXPECT_EQ(got.name, c.expected.name);
        EXPECT_EQ(got.numbering, c.expected.numbering);
        EXPECT_EQ(got.titles, c.expected.titles);
        EXPECT_EQ(got.dates, c.expected.dates);
        EXPECT_EQ(got.role, c.expected.role);
    }

    // Padded values and an out-of-range first indicator, read through the single getters.
    MarcRecord r = record_of({df("100", {{'a', "Lis, Adam,"}, {'d', "1950-,"}, {'1', " x1 "}}, '3')});
    EXPECT_EQ(THINKER.get_100_name(r), "Lis, Adam");
    EXPECT_EQ(THINKER.get_100_dates(r), "1950-");
    EXPECT_EQ(THINKER.get_100_khw(r), "x1");
    // An indicator of "3" reads back as "0", and so does a record without any 100.
    EXPECT_EQ(THINKER.get_100_indicator1(r), "0");
    EXPECT_EQ(THINKER.get_100_indicator1(MarcRecord()), "0");
    // Setting every element empty removes the field. The old dates and $1 do not survive, since
    // set_100 writes only what it is given.
    THINKER.set_100(r, {.name = ""});
    EXPECT_FALSE(r.has_field("100"));
}

TEST(MarcThinkerIsbd, Set260AndItsGetters) {
    struct Case {
        const char* what;
        QString place, publisher, year;
        QStringList expected;
    };
    // Place is followed by " :" before a publisher and by "," before a year, and publisher by ","
    // before a year. The last element gets "." unless terminal: "(2020)" is terminal, "[2020]" is
    // not. Inputs lose their old punctuation first, so "Warszawa," does not double its comma, and
    // an all-empty call removes the 260.
    const QList<Case> cases = {
        {"place and year", "Warszawa", "", "2020", {"=260     $aWarszawa, $c2020."}},
        {"all three",
         "Warszawa",
         "Wydawnictwo Literackie",
         "2020",
         {"=260     $aWarszawa : $bWydawnictwo Literackie, $c2020."}},
        {"bracketed year", "Warszawa", "", "[2020]", {"=260     $aWarszawa, $c[2020]."}},
        {"parenthesised year is terminal", "", "", "(2020)", {"=260     $c(2020)"}},
        {"read-back comma not doubled", "Warszawa,", "", "2020", {"=260     $aWarszawa, $c2020."}},
        {"publisher and year", "", "PIW", "1990.", {"=260     $bPIW, $c1990."}},
        {"place alone", "Kraków :", "", "", {"=260     $aKraków."}},
        {"publisher alone", "", "Znak,", "", {"=260     $bZnak."}},
        {"place and publisher", "Kraków", "Znak", "", {"=260     $aKraków : $bZnak."}},
        {"everything empty removes", " : ", " , ", " . ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(write_260_stably(c.place, c.publisher, c.year), c.expected);
    }
    // The getters strip trailing punctuation and blanks: "Warszawa :" reads as "Warszawa", "PWN,"
    // as "PWN", and " cop. 2020. " as "cop. 2020".
    const MarcRecord r = record_of({df("260", {{'a', "Warszawa :"}, {'b', "PWN,"}, {'c', " cop. 2020. "}})});
    EXPECT_EQ(THINKER.get_260_place(r), "Warszawa");
    EXPECT_EQ(THINKER.get_260_publisher(r), "PWN");
    EXPECT_EQ(THINKER.get_260_year(r), "cop. 2020");
    // The year getter also drops leading punctuation and blanks, so ". [2020]. " reads as
    // "[2020]".
    EXPECT_EQ(THINKER.get_260_year(record_of({df("260", {{'c', ". [2020]. "}})})), "[2020]");
}

TEST(MarcThinkerIsbd, Set700PunctuatesNameAndTitlePartsIndependently) {
    struct Case {
        const char* what;
        QList<Marc700Item> entries;
        QString ind1;
        QStringList expected;
    };
    // Name elements in a 700 are punctuated as in a 100. The title part uses "." after the name
    // before $t, "." after $t before $n, "," before a $p that follows $t or $n, and the usual
    // final period. A period closing an initial or a two-letter forename serves as the "." before
    // $t, as in "Lis, J.-Ch. $tWiersze.". Empty entries are dropped without changing the order of
    // the rest, and an empty ind1 is written as "1".
    const QList<Case> cases = {
        {"name and relator",
         {{.a = "Nowak, Anna", .e = "tłumaczenie"}},
         "1",
         {"=700  1  $aNowak, Anna, $etłumaczenie."}},
        {"name-title entry",
         {{.a = "Nowak, Anna", .t = "Wiersze", .n = "Cz. 1", .p = "Liryki"}},
         "1",
         {"=700  1  $aNowak, Anna. $tWiersze. $nCz. 1, $pLiryki."}},
        {"title then part name",
         {{.a = "Nowak, Anna", .t = "Wiersze", .p = "Liryki"}},
         "1",
         {"=700  1  $aNowak, Anna. $tWiersze, $pLiryki."}},
        {"read-back title comma",
         {{.a = "Nowak, Anna", .t = "Wiersze,", .p = "Liryki"}},
         "1",
         {"=700  1  $aNowak, Anna. $tWiersze, $pLiryki."}},
        {"all name elements and authority number",
         {{.a = "Jan", .b = "II", .c = "papież", .d = "1920-2005", .e = "autor", .k1 = " a1 "}},
         "0",
         {"=700  0  $aJan, $bII, $cpapież, $d1920-2005, $eautor. $1a1"}},
        {"title with slash", {{.a = "Lis", .t = "Dzieła /"}}, "1", {"=700  1  $aLis. $tDzieła."}},
        {"title keeps its final period",
         {{.a = "Lis", .t = "Dzieła zebrane."}},
         "1",
         {"=700  1  $aLis. $tDzieła zebrane."}},
        {"initials keep their period before a relator",
         {{.a = "Tolkien, J. R. R.", .e = "autor"}},
         "1",
         {"=700  1  $aTolkien, J. R. R., $eautor."}},
        {"initials alone", {{.a = "Rowling, J. K."}}, "1", {"=700  1  $aRowling, J. K."}},
        {"initial before dates", {{.a = "Lis, A.", .d = "1950-"}}, "1", {"=700  1  $aLis, A., $d1950-."}},
        {"two-letter forenames before a relator",
         {{.a = "Miłosz, Cz.", .e = "autor"}, {.a = "Lis, Dz.", .e = "tł."}, {.a = "Kot, Rz."}},
         "1",
         {"=700  1  $aMiłosz, Cz., $eautor.", "=700  1  $aLis, Dz., $etł.", "=700  1  $aKot, Rz."}},
        {"two-letter forenames after a hyphen and before a title",
         {{.a = "Lis, J.-Ch.", .t = "Wiersze"}, {.a = "Nowak, Ch.", .d = "1950-"}},
         "1",
         {"=700  1  $aLis, J.-Ch. $tWiersze.", "=700  1  $aNowak, Ch., $d1950-."}},
        {"a whole forename loses its period",
         {{.a = "Kowalski, Jan.", .e = "autor"}},
         "1",
         {"=700  1  $aKowalski, Jan, $eautor."}},
        {"only the name keeps a two-letter period",
         {{.a = "Lis, Cz.", .c = "Św.", .e = "Tł."}},
         "1",
         {"=700  1  $aLis, Cz., $cŚw, $eTł."}},
        {"initials before a title",
         {{.a = "Lis, A.,", .t = "Wiersze"}},
         "1",
         {"=700  1  $aLis, A. $tWiersze."}},
        {"blank before the period is no initial",
         {{.a = "Lis, A .,", .e = "autor."}},
         "1",
         {"=700  1  $aLis, A, $eautor."}},
        {"part number and name lose every final period",
         {{.a = "Lis", .t = "Dzieła", .n = "Cz. A.,", .p = "Księga B."}},
         "1",
         {"=700  1  $aLis. $tDzieła. $nCz. A, $pKsięga B."}},
        {"empty entries skipped, order kept",
         {{.a = "B"}, {.a = " , "}, {.a = "A", .d = "(1900-)"}},
         "",
         {"=700  1  $aB.", "=700  1  $aA, $d(1900-)"}},
        {"nothing but empty entries removes", {{}, {.t = " / "}}, "1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(write_700_stably(c.entries, c.ind1), c.expected);
    }

    // Two 700s around a 245, plus one 700 that holds only $4.
    MarcRecord r = record_of({df("700", {{'a', "Stary"}}), df("245", {{'a', "T"}}), df("700", {{'4', "trl"}}),
                              df("700", {{'a', "Nowak, Anna,"}, {'4', "trl"}, {'e', "tł."}})});
    // The 700 holding only $4 gives no entry, and the trailing comma and relator period are
    // stripped from the entry read.
    EXPECT_EQ(THINKER.get_700_entries(r),
              (QList<Marc700Item>{{.a = "Stary"}, {.a = "Nowak, Anna", .e = "tł"}}));

    struct Read {
        const char* what;
        QList<SubfieldPair> pairs;
        Marc700Item expected;
    };
    // $t keeps its final period when read ("Dzieła."), while $n and $p lose theirs ("Cz. A.,"
    // reads as "Cz. A"). $b loses its period too, so "II.," reads as "II".
    const QList<Read> reads = {
        {"initials before a relator",
         {{'a', "Tolkien, J. R. R.,"}, {'e', "autor."}},
         {.a = "Tolkien, J. R. R.", .e = "autor"}},
        {"initials at the end", {{'a', "Rowling, J. K."}}, {.a = "Rowling, J. K."}},
        {"two-letter forename before a relator",
         {{'a', "Miłosz, Cz.,"}, {'e', "autor."}},
         {.a = "Miłosz, Cz.", .e = "autor"}},
        {"two-letter forenames at the end", {{'a', "Lis, Wł."}}, {.a = "Lis, Wł."}},
        {"a whole forename", {{'a', "Kowalski, Jan."}}, {.a = "Kowalski, Jan"}},
        {"a relator of two letters", {{'a', "Lis, Cz.,"}, {'e', "Tł."}}, {.a = "Lis, Cz.", .e = "Tł"}},
        {"initial before dates", {{'a', "Lis, A.,"}, {'d', "1950-."}}, {.a = "Lis, A.", .d = "1950-"}},
        {"blank before the period", {{'a', "Lis, A ."}}, {.a = "Lis, A"}},
        {"every name element",
         {{'a', "Jan,"}, {'b', "II.,"}, {'c', "syn P.,"}, {'d', "1920-2005,"}, {'e', "tł."}},
         {.a = "Jan", .b = "II", .c = "syn P.", .d = "1920-2005", .e = "tł"}},
        {"part number and name as before",
         {{'a', "Lis, A."}, {'t', "Dzieła."}, {'n', "Cz. A.,"}, {'p', "Księga B."}},
         {.a = "Lis, A.", .t = "Dzieła.", .n = "Cz. A", .p = "Księga B"}},
    };
    for (const Read& c : reads) {
        SCOPED_TRACE(c.what);
        // Each read uses a record with a single 700, so the list must hold exactly one entry.
        EXPECT_EQ(THINKER.get_700_entries(record_of({df("700", c.pairs, '1')})),
                  QList<Marc700Item>{c.expected});
    }
    // The fourth argument sets ind2. All 700s in r are replaced by the one entry, and the 245 now
    // comes first.
    THINKER.set_700_entries(r, {{.a = "Lis, Adam"}}, "1", "2");
    EXPECT_EQ(lines(r), QStringList({"=245     $aT", "=700  12 $aLis, Adam."}));
    // An empty list removes every 700.
    THINKER.set_700_entries(r, {});
    EXPECT_FALSE(r.has_field("700"));
}

TEST(MarcThinkerIsbd, Set700IsStableOverEveryCombinationOfAwkwardValues) {
    const QStringList values = {"", "Wiersze", "Cz. 1, /", "Lis, J. R .,"};
    const int n = static_cast<int>(values.size());
    int combinations = 1;
    // Seven elements ($a, $d, $e, $t, $n, $p, $1) of four values each give 4^7 = 16384 items.
    for (int i = 0; i < 7; ++i) combinations *= n;
    int failures = 0;
    // Stops after three failures, as the 245 sweep does.
    for (int k = 0; k < combinations && failures < 3; ++k) {
        int rest = k;
        auto next = [&] {
            const QString v = values[rest % n];
            rest /= n;
            return v;
        };
        // $b and $c are punctuated exactly like $a and $d.
        const Marc700Item item{
            .a = next(), .d = next(), .e = next(), .t = next(), .n = next(), .p = next(), .k1 = next()};
        MarcRecord first;
        THINKER.set_700_entries(first, {item});
        MarcRecord second;
        THINKER.set_700_entries(second, THINKER.get_700_entries(first));
        MarcRecord third;
        THINKER.set_700_entries(third, THINKER.get_700_entries(second));
        if (!(second == first) || !(third == first)) {
            ++failures;
            ADD_FAILURE() << lines(first).join("|").toStdString() << " became "
                          << lines(second).join("|").toStdString();
        }
    }
}

TEST(MarcThinkerIsbd, Isbn020KeepsItsPlaceAndOtherSubfields) {
    MarcRecord r =
        record_of({df("245", {{'a', "T"}}), df("020", {{'a', "83-1"}, {'q', "oprawa"}, {'a', "x"}}, '1'),
                   df("020", {{'a', "83-2"}})});
    // The trimmed value replaces the first $a of the first 020. That field keeps its place after
    // the 245 and keeps its $q, but loses its later $a "x" and its first indicator "1"; the second
    // 020 is untouched.
    THINKER.set_or_update_020(r, " 9788324012345 ");
    const QStringList once = lines(r);
    EXPECT_EQ(once, QStringList({"=245     $aT", "=020     $a9788324012345 $qoprawa", "=020     $a83-2"}));
    // Writing back what get_first_020_a reads changes nothing.
    THINKER.set_or_update_020(r, THINKER.get_first_020_a(r));
    EXPECT_EQ(lines(r), once);
    // A blank value leaves the record as it was rather than clearing the 020.
    THINKER.set_or_update_020(r, "  ");
    EXPECT_EQ(lines(r), once);

    MarcRecord none = record_of({df("245", {{'a', "T"}})});
    THINKER.set_or_update_020(none, "123");
    // With no 020 present, the setter appends one at the end of the record.
    EXPECT_EQ(lines(none).last(), "=020     $a123");
}

// The editor names the 020 its ISBN entry stands for; that field is written wherever it now stands,
// and keeps its identity for the next write. A field that has left the record, or one of another
// tag, leaves the choice to the first 020.
TEST(MarcThinkerIsbd, Isbn020OfAGivenIdentity) {
    struct Case {
        const char* what;
        int target;  // index of the field named, -1 for one no longer in the record
        QStringList expected;
    };
    // In every case only $a of the chosen 020 changes, while its $z and the other fields stay.
    // When the first 020 is chosen, the second keeps "83-2" in both subfields.
    const QList<Case> cases = {
        {"the second 020 named",
         2,
         {"=245     $aT", "=020     $a83-1", "=020     $a9788324012345 $z83-2", "=500     $aU"}},
        {"the first 020 named",
         1,
         {"=245     $aT", "=020     $a9788324012345", "=020     $a83-2 $z83-2", "=500     $aU"}},
        {"a field gone: the first 020",
         -1,
         {"=245     $aT", "=020     $a9788324012345", "=020     $a83-2 $z83-2", "=500     $aU"}},
        {"a field of another tag: the first 020",
         3,
         {"=245     $aT", "=020     $a9788324012345", "=020     $a83-2 $z83-2", "=500     $aU"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MarcRecord r = record_of({df("245", {{'a', "T"}}), df("020", {{'a', "83-1"}}),
                                  df("020", {{'a', "83-2"}, {'z', "83-2"}}), df("500", {{'a', "U"}})});
        // A field built with df but never added, so its id matches no field of r.
        const FieldId named = c.target < 0 ? df("020", {}).id() : r.fields().at(c.target).id();
        THINKER.set_or_update_020(r, "9788324012345", named);
        EXPECT_EQ(lines(r), c.expected);
        // Only when a 020 was named must the id still find it, now holding the new $a at its old
        // index.
        if (c.target == 1 || c.target == 2) {
            ASSERT_TRUE(r.field_by_id(named));
            EXPECT_EQ(r.field_by_id(named)->first_value('a'), "9788324012345");
            EXPECT_EQ(r.index_of(named), c.target);
        }
    }
}

TEST(MarcThinkerIsbd, SimpleFieldsReplaceOrRemove) {
    MarcRecord r = record_of({df("041", {{'a', "eng"}}), df("920", {{'a', "1"}}), df("920", {{'a', "2"}}),
                              df("520", {{'a', "Stary"}, {'b', "x"}}, '8'), df("970", {{'a', "Stary"}}),
                              df("245", {{'a', "T"}})});
    // set_041 takes $a, $h and ind1. Language words come out as codes ("polski" as "pol"), and an
    // empty ind1 is written as "0".
    THINKER.set_041(r, " polski ", "angielski", "");
    // Both 920s give way to one trimmed 920.
    THINKER.set_or_update_920(r, " 978-83-240-1234-5 ");
    // set_description writes the same trimmed text to a 520 and a 970, dropping the old 520's $b
    // and its indicator "8".
    THINKER.set_description(r, " Opis ");
    // The rewritten fields follow the 245 in the order they were written, and none of the original
    // 041, 920, 520 or 970 remains before it.
    EXPECT_EQ(lines(r), QStringList({"=245     $aT", "=041  0  $apol $hang", "=920     $a978-83-240-1234-5",
                                     "=520     $aOpis", "=970     $aOpis"}));
    EXPECT_EQ(THINKER.get_041_a(r), "pol");
    EXPECT_EQ(THINKER.get_041_h(r), "ang");
    EXPECT_EQ(THINKER.get_920_a(r), "978-83-240-1234-5");
    EXPECT_EQ(THINKER.get_description(r), "Opis");

    // An ind1 of "1" is kept, and an empty $a leaves only $h.
    THINKER.set_041(r, "", "fre", "1");
    EXPECT_EQ(lines(r).last(), "=041  1  $hfre");
    // An ind1 of "7" falls back to "0".
    THINKER.set_041(r, "pol", "", "7");
    EXPECT_EQ(lines(r).last(), "=041  0  $apol");
    // Blank inputs remove 041, 920, 520 and 970 alike. set_041 here relies on its defaulted third
    // argument.
    THINKER.set_041(r, " ", "");
    THINKER.set_or_update_920(r, " ");
    THINKER.set_description(r, "");
    EXPECT_EQ(lines(r), QStringList({"=245     $aT"}));

    // The description falls back to 970 when the first 520 has no text.
    const MarcRecord d =
        record_of({df("520", {{'a', "  "}}), df("520", {{'a', "Drugi"}}), df("970", {{'a', " Opis "}})});
    // Only the first 520 is looked at: its blank $a sends the getter to the 970, not to the second
    // 520's "Drugi".
    EXPECT_EQ(THINKER.get_description(d), "Opis");
}

TEST(MarcThinkerIsbd, CleanIsbnForUrl) {
    struct Case {
        QString value, expected;
    };
    // Hyphens are removed, a final "x" becomes "X", and reading stops at the first blank or "(". A
    // result as short as "12345" gives "". A no-break space inside the number and a spaced "ISBN"
    // prefix both give "", while "isbn" joined directly to the digits is dropped and the digits
    // kept.
    const QList<Case> cases = {
        {"83-7181-510-x (oprawa)", "837181510X"},
        {"978-83-240-1234-5", "9788324012345"},
        {"12345", ""},
        {" 9788324012345 (broszura) 123", "9788324012345"},
        {"9788324012345(oprawa)", "9788324012345"},
        {"978-83" + NBSP + "240-1234-5", ""},
        {"ISBN 9788324012345", ""},
        {"isbn9788324012345", "9788324012345"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarcThinker::_clean_isbn_for_url(c.value), c.expected) << c.value.toStdString();
}

TEST(MarcThinkerIsbd, Set100And260AreStableOverEveryCombinationOfAwkwardValues) {
    // Each index k spells one combination in base values.size().
    auto combine = [](const QStringList& values, int count,
                      const std::function<bool(const QStringList&)>& check) {
        const int n = static_cast<int>(values.size());
        int combinations = 1;
        // count elements of n values each: 5^6 = 15625 combinations for the 100, and 6^3 = 216 for
        // the 260.
        for (int i = 0; i < count; ++i) combinations *= n;
        int failures = 0;
        for (int k = 0; k < combinations && failures < 3; ++k) {
            QStringList picked;
            // rest loses one base-n digit per element. With n = 5, k = 7 picks values[2], then
            // values[1], then values[0] for the rest.
            for (int i = 0, rest = k; i < count; ++i, rest /= n) picked.append(values[rest % n]);
            // check reports its own failure; combine only counts failures, stopping at three.
            if (!check(picked)) ++failures;
        }
    };
    combine({"", "Lis, A.", "(1900-)", " x ,", "J. R .,"}, 6, [](const QStringList& v) {
        // Positional: name, numbering, titles, dates, role and khw come from the six picks, with
        // ind1 "1".
        const Marc100Args args{v[0], v[1], v[2], v[3], v[4], v[5], "1"};
        MarcRecord first;
        THINKER.set_100(first, args);
        MarcRecord second;
        THINKER.set_100(second, read_100(first));
        MarcRecord third;
        THINKER.set_100(third, read_100(second));
        if (second == first && third == first) return true;
        // All three records go into the message, so a drift that appears only in the third write
        // can be seen.
        ADD_FAILURE() << lines(first).join("|").toStdString() << " became "
                      << lines(second).join("|").toStdString() << " then "
                      << lines(third).join("|").toStdString();
        return false;
    });
    combine({"", "Warszawa :", "[2020].", "PIW,", "(s.n.)", NBSP + "x." + NBSP}, 3, [](const QStringList& v) {
        MarcRecord first;
        THINKER.set_260(first, v[0], v[1], v[2]);
        MarcRecord second;
        THINKER.set_260(second, THINKER.get_260_place(first), THINKER.get_260_publisher(first),
                        THINKER.get_260_year(first));
        // The line comparison names the differing field, and the == result decides whether this
        // combination counts as a failure.
        EXPECT_EQ(lines(second), lines(first));
        return second == first;
    });
}
