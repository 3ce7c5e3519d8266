/*
 * Tests the MARC rule functions, both the readers that pull text from a record and the rules that
 * change one. Each changing rule is checked through run_cases: a record is built from the case's
 * "before" fields, the rule runs on it, and the result is compared with a record built from the
 * "after" fields. On a mismatch, dump prints both records. apply_040 and desc bind their text
 * arguments, so a rule that takes extra parameters fits the one-argument form that RuleCase holds.
 */
#include <gtest/gtest.h>

#include <functional>

#include "marc/marc_rules.h"
#include "support/record_builders.h"

using namespace orb;
using orb::testing::df;
using orb::testing::record_of;

namespace {

using Pairs = QList<SubfieldPair>;

// Readable form of a record for failure messages: one field a line, "$a value" pairs.
std::string dump(const MarcRecord& r) {
    // Values are printed in quotes, so empty and blank-only subfields show up in a failure
    // message.
    QString out;
    for (const MarcField& f : r.fields()) {
        out += f.tag() + ' ';
        if (f.is_control()) {
            out += f.data();
        } else {
            out += QString("%1%2").arg(f.indicator1()).arg(f.indicator2());
            for (const auto& p : f.subfields()) out += QString(" $%1'%2'").arg(p.code).arg(p.value);
        }
        out += '\n';
    }
    return out.toStdString();
}

// rule changes the record in place; before and after list the fields in record order.
struct RuleCase {
    const char* what;
    std::function<void(MarcRecord&)> rule;
    QList<MarcField> before;
    QList<MarcField> after;
};

void run_cases(const std::vector<RuleCase>& cases) {
    for (const RuleCase& c : cases) {
        // Both records come from record_of, so a difference can only come from what the rule did.
        MarcRecord r = record_of(c.before);
        c.rule(r);
        const MarcRecord expected = record_of(c.after);
        EXPECT_EQ(r, expected) << c.what << "\n got:\n" << dump(r) << " expected:\n" << dump(expected);
    }
}

// The returned lambda captures the two pointers by value. The cases pass string literals, which
// last for the whole run.
const auto apply_040 = [](const char* inst_mod, const char* std_kat) {
    return [=](MarcRecord& r) { apply_040_optional(r, inst_mod, std_kat); };
};

}  // namespace

// Across these cases, 245 fields and their $a pairs are walked in order, and the first $a that is
// not blank is returned trimmed. A missing tag, no $a, or a control field gives "".
TEST(MarcRules, FirstSubfieldAWalksFieldsAndPairsInOrder) {
    struct Case {
        const char* what;
        QList<MarcField> fields;
        const char* tag;
        QString expected;
    } cases[] = {
        {"first 245 without $a, second 245 with it",
         {df("245", {{'b', "podtytuł"}}), df("245", {{'a', "Tytuł"}})},
         "245",
         "Tytuł"},
        {"empty $a before a filled one", {df("245", {{'a', ""}, {'a', "X"}})}, "245", "X"},
        {"blank-only $a is skipped and the value is trimmed",
         {df("100", {{'a', "   "}}), df("100", {{'a', "  Kowalski, Jan  "}})},
         "100",
         "Kowalski, Jan"},
        {"other codes are not $a", {df("020", {{'z', "83-1"}, {'q', "opr."}})}, "020", ""},
        {"a missing tag gives empty text", {df("245", {{'a', "T"}})}, "100", ""},
        {"a control field of the tag has no pairs", {MarcField::control("001", "b123")}, "001", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(get_first_subfield_a(record_of(c.fields), c.tag), c.expected) << c.what;
    }
}

// The first usable 520 $a wins even when a 970 comes earlier in the record; a blank 520 falls
// through to 970.
TEST(MarcRules, DescriptionComesFrom520Then970) {
    struct Case {
        const char* what;
        QList<MarcField> fields;
        QString expected;
    } cases[] = {
        {"blank 520, 970 with padded text",
         {df("520", {{'a', "   "}}), df("970", {{'a', " Opis "}})},
         "Opis"},
        {"520 wins over 970", {df("970", {{'a', "Drugi"}}), df("520", {{'a', "Pierwszy"}})}, "Pierwszy"},
        {"neither", {df("500", {{'a', "Uwaga"}})}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(get_description_from_520_970(record_of(c.fields)), c.expected) << c.what;
    }
}

// Empty pairs are kept as held, while get_first_subfield_a still skips the empty one and finds
// "X".
TEST(MarcRules, IterSubfieldsGivesPairsAsHeld) {
    const MarcField f = df("245", {{'a', ""}, {'a', "X"}});
    EXPECT_EQ(iter_subfields(f), Pairs({{'a', ""}, {'a', "X"}}));
    EXPECT_EQ(get_first_subfield_a(record_of({f}), "245"), "X");
    EXPECT_TRUE(iter_subfields(MarcField::control("008", "abc")).isEmpty());
    EXPECT_TRUE(iter_subfields(df("500", {})).isEmpty());
}

// The pairs are stored exactly, with blanks and empty values kept, and the field stays at index 1
// among its neighbours.
TEST(MarcRules, SetSubfieldsReplacesPairsExactlyAndKeepsThePlace) {
    MarcRecord r = record_of({df("100", {{'a', "A"}}), df("245", {{'a', "T"}}), df("300", {{'a', "s."}})});
    const FieldId id = r.fields().at(1).id();
    set_subfields(*r.field_by_id(id), {{'b', " spacje "}, {'b', ""}, {'a', "x"}});
    EXPECT_EQ(r.index_of(id), 1);
    EXPECT_EQ(r.field_by_id(id)->subfields(), Pairs({{'b', " spacje "}, {'b', ""}, {'a', "x"}}));
}

// Empty, padded and repeated $a pairs and an empty data field all come through
// normalize_record_subfields unchanged.
TEST(MarcRules, NormalizeKeepsEveryFieldAsRead) {
    const MarcRecord before = record_of(
        {MarcField::control("001", "x"), df("245", {{'a', ""}, {'a', " T "}}, '1', '0'), df("500", {})});
    MarcRecord r = before;
    normalize_record_subfields(r);
    EXPECT_EQ(r, before);
}

TEST(MarcRules, Apply040Optional) {
    // Both texts are trimmed before use. inst_mod is compared only with the last $d, so an earlier
    // equal $d does not stop a new one. std_kat overwrites every $e in place, or is appended when
    // there is none. A new 040 puts $e before $d, and only the first 040 of the record is changed.
    run_cases({
        {"both texts blank: nothing, not even a new 040",
         apply_040("  ", " "),
         {df("245", {{'a', "T"}})},
         {df("245", {{'a', "T"}})}},
        {"only the last $d counts",
         apply_040("ABC", ""),
         {df("040", {{'d', "ABC"}, {'d', "XYZ"}})},
         {df("040", {{'d', "ABC"}, {'d', "XYZ"}, {'d', "ABC"}})}},
        {"last $d equal after trimming: no second one",
         apply_040(" ABC ", ""),
         {df("040", {{'a', "WA N"}, {'d', " ABC "}})},
         {df("040", {{'a', "WA N"}, {'d', " ABC "}})}},
        {"std_kat replaces every $e in place",
         apply_040("", " PPIAK "),
         {df("040", {{'a', "WA N"}, {'e', "PNN"}, {'c', "WA N"}, {'e', "rda"}})},
         {df("040", {{'a', "WA N"}, {'e', "PPIAK"}, {'c', "WA N"}, {'e', "PPIAK"}})}},
        {"std_kat appended when there is no $e",
         apply_040("", "rda"),
         {df("040", {{'a', "WA N"}})},
         {df("040", {{'a', "WA N"}, {'e', "rda"}})}},
        {"no 040: a new one with blank indicators at the end",
         apply_040("KR U", "rda"),
         {df("245", {{'a', "T"}})},
         {df("245", {{'a', "T"}}), df("040", {{'e', "rda"}, {'d', "KR U"}})}},
        {"only the first 040 changes and it keeps its place",
         apply_040("KR U", ""),
         {df("040", {{'a', "A"}}, '#'), df("245", {{'a', "T"}}), df("040", {{'a', "B"}})},
         {df("040", {{'a', "A"}, {'d', "KR U"}}, '#'), df("245", {{'a', "T"}}), df("040", {{'a', "B"}})}},
    });
}

TEST(MarcRules, Ensure710Publisher) {
    // Only an $e with text after trimming counts. A blank $e is kept and "Wydawca" is appended
    // after it.
    run_cases({
        {"710 without $e gets Wydawca",
         ensure_710_e_publisher,
         {df("710", {{'a', "Znak"}}, '2')},
         {df("710", {{'a', "Znak"}, {'e', "Wydawca"}}, '2')}},
        {"a blank $e does not count",
         ensure_710_e_publisher,
         {df("710", {{'a', "Znak"}, {'e', "  "}})},
         {df("710", {{'a', "Znak"}, {'e', "  "}, {'e', "Wydawca"}})}},
        {"a filled $e stays alone",
         ensure_710_e_publisher,
         {df("710", {{'e', "Red."}, {'a', "Znak"}})},
         {df("710", {{'e', "Red."}, {'a', "Znak"}})}},
        {"every 710, each in its place",
         ensure_710_e_publisher,
         {df("710", {{'a', "A"}}), df("245", {{'a', "T"}}), df("710", {{'a', "B"}})},
         {df("710", {{'a', "A"}, {'e', "Wydawca"}}), df("245", {{'a', "T"}}),
          df("710", {{'a', "B"}, {'e', "Wydawca"}})}},
        {"no 710: nothing", ensure_710_e_publisher, {df("245", {{'a', "T"}})}, {df("245", {{'a', "T"}})}},
    });
}

TEST(MarcRules, EnsureSubject2Dbn) {
    // Only 648, 650, 651 and 655 are handled. A field needs a non-empty $a, and "DBN" is appended
    // unless a non-empty $2 is already there; an empty $2 is kept beside the new one.
    run_cases({
        {"each subject tag with $a gets $2 DBN",
         ensure_subject_2_dbn,
         {df("648", {{'a', "1901-2000"}}, ' ', '7'), df("650", {{'a', "Koty"}}, ' ', '7'),
          df("651", {{'a', "Polska"}}, ' ', '7'), df("655", {{'a', "Powieść"}}, ' ', '7')},
         {df("648", {{'a', "1901-2000"}, {'2', "DBN"}}, ' ', '7'),
          df("650", {{'a', "Koty"}, {'2', "DBN"}}, ' ', '7'),
          df("651", {{'a', "Polska"}, {'2', "DBN"}}, ' ', '7'),
          df("655", {{'a', "Powieść"}, {'2', "DBN"}}, ' ', '7')}},
        {"an existing $2 stays alone",
         ensure_subject_2_dbn,
         {df("650", {{'a', "Koty"}, {'2', "jhpk"}})},
         {df("650", {{'a', "Koty"}, {'2', "jhpk"}})}},
        {"an empty $2 does not count",
         ensure_subject_2_dbn,
         {df("650", {{'a', "Koty"}, {'2', ""}})},
         {df("650", {{'a', "Koty"}, {'2', ""}, {'2', "DBN"}})}},
        {"no $a or only an empty one: nothing",
         ensure_subject_2_dbn,
         {df("650", {{'x', "Historia"}}), df("655", {{'a', ""}})},
         {df("650", {{'x', "Historia"}}), df("655", {{'a', ""}})}},
        {"658 and 600 are not subject tags here",
         ensure_subject_2_dbn,
         {df("658", {{'a', "Koty"}}, ' ', '7'), df("600", {{'a', "Kowalski"}})},
         {df("658", {{'a', "Koty"}}, ' ', '7'), df("600", {{'a', "Kowalski"}})}},
    });
}

TEST(MarcRules, Ensure980FromFirst080) {
    // The value is the trimmed first non-blank 080 $a. Each 980 without a filled $a gets it
    // appended after its other pairs, and an empty $a is dropped first. With no 980, a new one
    // goes at the end; with no usable 080 $a, nothing changes.
    run_cases({
        {"second 980 without $a gets the UDC",
         ensure_980_a_from_080_a,
         {df("080", {{'a', "821.162.1-3"}}), df("980", {{'a', "X"}}), df("980", {{'b', "y"}})},
         {df("080", {{'a', "821.162.1-3"}}), df("980", {{'a', "X"}}),
          df("980", {{'b', "y"}, {'a', "821.162.1-3"}})}},
        {"no 980: a new one at the end, trimmed value of the first filled 080 $a",
         ensure_980_a_from_080_a,
         {df("080", {{'a', " "}}), df("080", {{'a', ""}, {'a', " 94(438) "}}), df("245", {{'a', "T"}})},
         {df("080", {{'a', " "}}), df("080", {{'a', ""}, {'a', " 94(438) "}}), df("245", {{'a', "T"}}),
          df("980", {{'a', "94(438)"}})}},
        {"an empty $a is replaced, after the other pairs",
         ensure_980_a_from_080_a,
         {df("980", {{'a', ""}, {'c', "k"}}), df("080", {{'a', "82"}})},
         {df("980", {{'c', "k"}, {'a', "82"}}), df("080", {{'a', "82"}})}},
        {"every 980 filled: nothing",
         ensure_980_a_from_080_a,
         {df("080", {{'a', "82"}}), df("980", {{'a', "X"}})},
         {df("080", {{'a', "82"}}), df("980", {{'a', "X"}})}},
        {"no usable 080 $a: nothing",
         ensure_980_a_from_080_a,
         {df("080", {{'b', "82"}, {'a', "  "}})},
         {df("080", {{'b', "82"}, {'a', "  "}})}},
    });
}

TEST(MarcRules, ApplyDescriptionTo520And970) {
    // The text is bound by value, as in apply_040, so one case list can hold rules with different
    // descriptions.
    const auto desc = [](const char* d) {
        return [=](MarcRecord& r) { apply_description_to_520_970(r, d); };
    };
    // The text is trimmed. In the first 520, every $a is removed and one new $a is appended after
    // the remaining pairs, keeping the indicator '2'. The 970 $a is replaced, and with neither
    // field both are appended at the end.
    run_cases({
        {"blank text: nothing", desc("   "), {df("245", {{'a', "T"}})}, {df("245", {{'a', "T"}})}},
        {"neither field: both appended with the trimmed text",
         desc(" Opis książki. "),
         {df("245", {{'a', "T"}})},
         {df("245", {{'a', "T"}}), df("520", {{'a', "Opis książki."}}), df("970", {{'a', "Opis książki."}})}},
        {"first 520 loses every $a, other pairs stay first; second 520 untouched",
         desc("Nowy"),
         {df("520", {{'a', "Stary"}, {'b', "dalej"}, {'a', "drugi"}}, '2'), df("520", {{'a', "Inny"}}),
          df("970", {{'a', "Stary"}})},
         {df("520", {{'b', "dalej"}, {'a', "Nowy"}}, '2'), df("520", {{'a', "Inny"}}),
          df("970", {{'a', "Nowy"}})}},
    });
}

TEST(MarcRules, RulesLeaveARecordWithoutTheirFieldsAlone) {
    const MarcRecord before = record_of({MarcField::control("001", "b1"), df("245", {{'a', "T"}})});
    // Each rule runs on a fresh copy of a record with only 001 and 245, and must leave it equal to
    // the original.
    for (const auto& rule :
         std::vector<std::function<void(MarcRecord&)>>{normalize_record_subfields, ensure_710_e_publisher,
                                                       ensure_subject_2_dbn, ensure_980_a_from_080_a}) {
        MarcRecord r = before;
        rule(r);
        EXPECT_EQ(r, before);
    }
}
