// New book record, control fields, 040, the book 008 and 980 from 080.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "marc/marc_thinker.h"
#include "platform/errors.h"
#include "support/record_builders.h"

using namespace orb;
using orb::testing::df;
using orb::testing::record_of;

namespace {

// 2026-03-14 09:30:05 UTC, Unix time 1773480605.
const QDateTime PINNED(QDate(2026, 3, 14), QTime(9, 30, 5), QTimeZone::utc());

// Every thinker built here reads its time from a clock that always returns PINNED, so the 001, the
// 005 and the first six characters of 008 come out the same on every run. The policy is passed
// through unchanged, and the default policy is used when none is given.
MarcThinker pinned_thinker(NewRecordPolicy policy = {}) {
    return MarcThinker(std::move(policy), [] { return PINNED; });
}

// The record's fields in mnemonic form, one line each, without the leader line.
QStringList lines(const MarcRecord& record) {
    // to_mnemonic joins the leader line and one line per field with line feeds. Dropping the first
    // element removes the "=LDR" line, so each test compares fields only.
    QStringList all = MarcThinker().to_mnemonic(record).split(QLatin1Char('\n'));
    all.removeFirst();
    return all;
}

}  // namespace

// With the default policy, the 001 is the prefix "VKR" followed by the clock's Unix seconds. The
// 005 is the clock as four-digit year, month, day, hour, minute and second, then ".0". The fields
// come in the order 001, 005, 008, 020, 040.
TEST(MarcThinkerNewRecord, BookRecordHoldsControlFieldsIsbnAnd040InOrder) {
    const MarcThinker thinker = pinned_thinker();
    const MarcRecord with_isbn = thinker.create_new_book_record("9788312345678");
    EXPECT_EQ(with_isbn.leader(), "00000nam a2200000 i 4500");
    EXPECT_EQ(lines(with_isbn), QStringList({
                                    "=001  VKR1773480605",
                                    "=005  20260314093005.0",
                                    "=008  260314s||||||||xx           |000 u ||| c",
                                    "=020     $a9788312345678",
                                    "=040     $aVKR $dVKR $erda",
                                }));
    // The length is checked on the field data itself, because the run of blanks inside the
    // expected 008 line is easy to miscount.
    EXPECT_EQ(with_isbn.first_field("008")->data().size(), 40);

    // A null string and a string of blanks both count as no ISBN: no 020 is added, and the record
    // keeps its other four fields.
    for (const QString& none : {QString(), QString("  ")}) {
        const MarcRecord without = thinker.create_new_book_record(none);
        EXPECT_FALSE(without.has_field("020"));
        EXPECT_EQ(without.field_count(), 4);
    }
}

// The 001 has one-second resolution, so two records made within the same clock second get the same
// control number. The prefix is taken from control_001_prefix.
TEST(MarcThinkerNewRecord, RecordsOfOneSecondShareThe001AndFollowThePolicyPrefix) {
    NewRecordPolicy policy;
    policy.control_001_prefix = "ABC";
    const MarcThinker thinker = pinned_thinker(policy);
    const MarcRecord a = thinker.create_new_book_record();
    const MarcRecord b = thinker.create_new_book_record();
    EXPECT_EQ(a.first_field("001")->data(), "ABC1773480605");
    EXPECT_EQ(a.first_field("001")->data(), b.first_field("001")->data());
}

TEST(MarcThinkerNewRecord, TimeStampsAreUtcWhateverZoneTheClockReports) {
    struct Case {
        const char* what;
        QDateTime now;
        const char* f005;
        const char* yymmdd;
        qint64 unix_seconds;
    };
    // The clock may report any offset, but every stamp is written in UTC. In the second case,
    // 01:30 at +7200 s is 23:30 of the previous UTC day. That gives an 005 ending in "233000.0"
    // and 1773480605 + 50395 = 1773531000 seconds, 13:59:55 after PINNED. The third case checks
    // that single-digit month, day, hour, minute and second are zero-padded.
    const QList<Case> cases = {
        {"UTC", PINNED, "20260314093005.0", "260314", 1773480605},
        // 01:30 at UTC+2 on 15 March is still 14 March in UTC.
        {"two hours ahead of UTC", QDateTime(QDate(2026, 3, 15), QTime(1, 30, 0), QTimeZone(7200)),
         "20260314233000.0", "260314", 1773531000},
        {"single digits padded", QDateTime(QDate(2009, 1, 2), QTime(3, 4, 5), QTimeZone::utc()),
         "20090102030405.0", "090102", 1230865445},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The clock lambda captures the case by reference. The thinker is built and used inside
        // the same iteration, so the reference never outlives its case.
        const MarcThinker thinker({}, [&] { return c.now; });
        EXPECT_EQ(thinker._now_005(), c.f005);
        EXPECT_EQ(thinker._now_yymmdd(), c.yymmdd);
        // build_008_book_norm puts the same yymmdd that _now_yymmdd returns at positions 0 to 5.
        EXPECT_EQ(thinker.build_008_book_norm().left(6), c.yymmdd);
        EXPECT_EQ(thinker.create_new_book_record().first_field("001")->data(),
                  "VKR" + QString::number(c.unix_seconds));
    }
}

// clone_record must give a copy that shares nothing with its source: changing a subfield value and
// the leader of the copy leaves the source as it was.
TEST(MarcThinkerNewRecord, CloneIsIndependentOfItsSource) {
    const MarcThinker thinker = pinned_thinker();
    MarcRecord source = thinker.create_new_book_record("9788312345678");
    MarcRecord copy = thinker.clone_record(source);
    copy.first_field("020")->subfields()[0].value = "zmienione";
    copy.set_leader("11111nam a2200000 i 4500");
    EXPECT_EQ(source.first_field("020")->first_value('a'), "9788312345678");
    EXPECT_EQ(source.leader(), "00000nam a2200000 i 4500");
}

// Each Book008Args member is written at the positions in its name. A value that is too long is
// cut, one that is too short is padded with blanks, and an empty one takes the default. "@"
// becomes a blank at positions 18, 22, 23, 24 to 27, 34, 38 and 39, but is kept as given at 28 and
// 29.
TEST(MarcThinker008, ElementsArePaddedCutDefaultedAndAtSignsBlankedWhereDefined) {
    struct Case {
        const char* what;
        Book008Args args;
        int position;
        const char* expected;
    };
    // A single blank is a value in its own right and is not replaced by the default. The last case
    // shows that lengths are counted in QString characters, so "ą" fills position 18 alone.
    // Expected strings go through fromUtf8 because the literals are UTF-8 bytes.
    const QList<Case> cases = {
        {"short date padded", {.date1_07_10 = "20"}, 7, "20  "},
        {"long date cut", {.date1_07_10 = "202412"}, 7, "2024"},
        {"empty date takes the default", {.date1_07_10 = ""}, 7, "||||"},
        {"date2", {.date2_11_14 = "2025"}, 11, "2025"},
        {"type of date, first character", {.type_date_06 = "rx"}, 6, "r"},
        {"a blank is a value, not empty", {.type_date_06 = " "}, 6, " "},
        {"place padded", {.place_15_17 = "pl"}, 15, "pl "},
        {"illustrations @ becomes a blank", {.illus_18 = "@"}, 18, " "},
        {"illustrations kept", {.illus_18 = "a"}, 18, "a"},
        {"audience @", {.audience_22 = "@"}, 22, " "},
        {"form of item @", {.form_item_23 = "@"}, 23, " "},
        {"nature a@b", {.nature_24_27 = "a@b"}, 24, "a b "},
        {"nature cut", {.nature_24_27 = "abcdef"}, 24, "abcd"},
        {"government publication stays as passed", {.govpub_28 = "@"}, 28, "@"},
        {"conference @ stays @", {.conf_29 = "@"}, 29, "@"},
        {"festschrift", {.fest_30 = "1"}, 30, "1"},
        {"index", {.index_31 = "1"}, 31, "1"},
        {"literary form", {.litform_33 = "1"}, 33, "1"},
        {"biography @", {.bio_34 = "@"}, 34, " "},
        {"language cut", {.lang_35_37 = "polski"}, 35, "pol"},
        {"language padded", {.lang_35_37 = "p"}, 35, "p  "},
        {"transliteration @", {.translit_38 = "@"}, 38, " "},
        {"source @ becomes a blank", {.source_39 = "@"}, 39, " "},
        {"source empty takes the policy", {.source_39 = ""}, 39, "c"},
        {"source given", {.source_39 = "d"}, 39, "d"},
        {"Polish letter is one character", {.illus_18 = "ąb"}, 18, "ą"},
    };
    const MarcThinker thinker = pinned_thinker();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString f008 = thinker.build_008_book_norm(c.args);
        EXPECT_EQ(f008.size(), 40);
        const QString expected = QString::fromUtf8(c.expected);
        EXPECT_EQ(f008.mid(c.position, expected.size()), expected);
        // Positions 19 to 21 and 32 are set by none of the arguments and stay blank in every case.
        EXPECT_EQ(f008.mid(19, 3), "   ");
        EXPECT_EQ(f008.mid(32, 1), " ");
    }
}

TEST(MarcThinker008, DefaultsAndThePolicysCatalogingSource) {
    // With default arguments, position 6 is "s", the two dates are "||||" each, and the place is
    // "xx " followed by blanks up to position 27. Positions 28 to 38 follow as shown, and position
    // 39 comes from the policy.
    EXPECT_EQ(pinned_thinker().build_008_book_norm().mid(6), "s||||||||xx           |000 u ||| c");

    NewRecordPolicy d;
    d.cataloging_source_008_39 = "d";
    EXPECT_EQ(pinned_thinker(d).build_008_book_norm().right(1), "d");
    NewRecordPolicy empty;
    // An empty cataloging_source_008_39 in the policy falls back to "c", just as an empty
    // source_39 argument does.
    empty.cataloging_source_008_39 = "";
    EXPECT_EQ(pinned_thinker(empty).build_008_book_norm().right(1), "c");
}

// set_008 rejects 39, 41 and 0 characters with an InputError carrying the message shown. The
// comparison with the saved copy proves that the record is left unchanged when the call throws.
TEST(MarcThinker008, Set008AcceptsExactlyFortyCharacters) {
    const MarcThinker thinker = pinned_thinker();
    const QString good = thinker.build_008_book_norm();
    for (const QString& bad : {good.left(39), good + "x", QString()}) {
        MarcRecord r = thinker.create_new_book_record();
        const MarcRecord before = r;
        try {
            thinker.set_008(r, bad);
            ADD_FAILURE() << "accepted " << bad.size() << " characters";
        } catch (const InputError& e) {
            EXPECT_EQ(e.message(), "008 musi mieć dokładnie 40 znaków.");
        }
        EXPECT_EQ(r, before);
    }

    // Both existing 008 fields, on either side of a 245, are removed, and the single new one is
    // appended at the end of the record.
    MarcRecord r = record_of(
        {MarcField::control("008", "stary"), df("245", {{'a', "T"}}), MarcField::control("008", "drugi")});
    // Four Polish letters padded with "|" to 40 characters are accepted, so set_008 counts
    // characters, not UTF-8 bytes, which would be 44 here.
    const QString polish = QString::fromUtf8("ąęść").leftJustified(40, QLatin1Char('|'));
    thinker.set_008(r, polish);
    EXPECT_EQ(r.fields_of("008").size(), 1);
    EXPECT_EQ(r.fields().last().data(), polish);
}

TEST(MarcThinkerControl, EnsureControlLeavesOneFieldAtTheEnd) {
    MarcRecord r = record_of({MarcField::control("005", "a"), MarcField::control("001", "x"),
                              MarcField::control("005", "b"), df("245", {{'a', "T"}})});
    // _ensure_control removes every field with the tag and appends one new field with the given
    // data. The other fields keep their relative order.
    pinned_thinker()._ensure_control(r, "005", "20260314093005.0");
    EXPECT_EQ(lines(r), QStringList({"=001  x", "=245     $aT", "=005  20260314093005.0"}));
}

// Only the first 040 is examined; the second one, with $aX, is never changed. A complete first 040
// has a non-blank $a, a last $d equal to the agency code and every $e equal to the conventions
// code after trimming, and it stays in place with its indicators. Any other first 040 is removed
// and rebuilt at the end with blank indicators. In the rebuilt field, codes a to e are sorted
// stably and other codes follow. A missing agency becomes a new last $d, a blank $a is replaced,
// and each wrong $e is rewritten.
TEST(MarcThinker040, CompletionFollowsTheAgencyAndConventionsRules) {
    struct Case {
        const char* what;
        QList<SubfieldPair> pairs;
        const char* expected;  // the completed 040
        bool moved;            // rebuilt at the end (else untouched in its place)
    };
    const QList<Case> cases = {
        {"foreign conventions replaced, agency added",
         {{'a', "WA N"}, {'e', "ppiak"}},
         "=040     $aWA N $dVKR $erda",
         true},
        {"complete field stays",
         {{'a', "WA N"}, {'d', "VKR"}, {'e', "rda"}},
         "=040     $aWA N $dVKR $erda",
         false},
        {"only the last $d counts",
         {{'a', "WA N"}, {'d', "VKR"}, {'d', "WA U"}, {'e', "rda"}},
         "=040     $aWA N $dVKR $dWA U $dVKR $erda",
         true},
        {"codes sorted a..e, stable",
         {{'b', "pol"}, {'a', "WA N"}, {'x', "1"}, {'d', "VKR"}, {'e', "rda"}, {'c', "C"}},
         "=040     $aWA N $bpol $cC $dVKR $erda $x1",
         true},
        {"every $e rewritten",
         {{'a', "A"}, {'e', "rda"}, {'e', "ppiak"}, {'d', "VKR"}},
         "=040     $aA $dVKR $erda $erda",
         true},
        {"blank $a counts as none",
         {{'a', " "}, {'d', "VKR"}, {'e', "rda"}},
         "=040     $aVKR $dVKR $erda",
         true},
        {"conventions compared trimmed",
         {{'a', "A"}, {'d', "VKR"}, {'e', " rda "}},
         "=040     $aA $dVKR $e rda ",
         false},
    };
    const MarcThinker thinker = pinned_thinker();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MarcRecord r =
            record_of({df("040", c.pairs, '1', '2'), df("245", {{'a', "T"}}), df("040", {{'a', "X"}})});
        thinker._ensure_040(r);
        const QStringList got = lines(r);
        ASSERT_EQ(got.size(), 3);
        if (c.moved) {
            EXPECT_EQ(got, QStringList({"=245     $aT", "=040     $aX", c.expected}));
        } else {
            // An untouched field keeps the indicators 1 and 2 it was built with. In the mnemonic
            // line these sit at characters 6 and 7, after "=040" and two blanks.
            EXPECT_EQ(got[0], QString(c.expected).replace(6, 2, "12"));
            EXPECT_EQ(got.mid(1), QStringList({"=245     $aT", "=040     $aX"}));
        }
    }
}

TEST(MarcThinker040, NewFieldAndEmptyPolicyValues) {
    MarcRecord r = record_of({df("245", {{'a', "T"}})});
    pinned_thinker()._ensure_040(r);
    // When there is no 040, one is appended with the agency code as both $a and $d.
    EXPECT_EQ(lines(r).last(), "=040     $aVKR $dVKR $erda");

    // With an empty agency_code, a new 040 gets only $e. An existing 040 keeps its own $a, gets no
    // $d and still has its conventions code rewritten.
    NewRecordPolicy no_agency;
    no_agency.agency_code = "";
    MarcRecord fresh = record_of({});
    pinned_thinker(no_agency)._ensure_040(fresh);
    EXPECT_EQ(lines(fresh), QStringList({"=040     $erda"}));
    MarcRecord existing = record_of({df("040", {{'a', "WA N"}, {'e', "ppiak"}})});
    pinned_thinker(no_agency)._ensure_040(existing);
    EXPECT_EQ(lines(existing), QStringList({"=040     $aWA N $erda"}));

    // An empty conventions code falls back to "rda" when completing.
    NewRecordPolicy no_rda;
    no_rda.rda_code = " ";
    MarcRecord other = record_of({df("040", {{'a', "WA N"}, {'d', "VKR"}, {'e', "ppiak"}})});
    pinned_thinker(no_rda)._ensure_040(other);
    EXPECT_EQ(lines(other), QStringList({"=040     $aWA N $dVKR $erda"}));
}

// The source is the first 080 whose first $a is non-blank, with its value trimmed. Nothing changes
// if any 980 has a non-blank first $a, or if no 080 is usable. Otherwise, when there is no 980,
// one is appended with blank indicators. When there is one, the first 980 is rebuilt at the end
// with its indicators, the new $a first, all its old $a pairs dropped and its other pairs kept.
TEST(MarcThinker980, CompletedFromTheFirstUsable080) {
    struct Case {
        const char* what;
        QList<MarcField> fields;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"no 980: appended",
         {df("080", {{'a', " 821.162.1-3 "}}), df("245", {{'a', "T"}})},
         {"=080     $a 821.162.1-3 ", "=245     $aT", "=980     $a821.162.1-3"}},
        {"first 980 without $a rebuilt at the end",
         {df("980", {{'b', "x"}}, '1', '2'), df("080", {{'a', "821.162.1-3"}}), df("245", {{'a', "T"}})},
         {"=080     $a821.162.1-3", "=245     $aT", "=980  12 $a821.162.1-3 $bx"}},
        {"any 980 with $a: nothing",
         {df("080", {{'a', "821.162.1-3"}}), df("980", {{'a', "X"}}), df("980", {{'b', "y"}})},
         {"=080     $a821.162.1-3", "=980     $aX", "=980     $by"}},
        {"blank $a of 980 counts as none",
         {df("080", {{'a', "94"}}), df("980", {{'a', " "}, {'b', "y"}, {'a', "z"}})},
         {"=080     $a94", "=980     $a94 $by"}},
        {"only the first $a of each 080; the next 080 is used",
         {df("080", {{'b', "x"}, {'a', ""}, {'a', "1"}}), df("080", {{'a', "2"}})},
         {"=080     $bx $a $a1", "=080     $a2", "=980     $a2"}},
        {"no usable 080: nothing",
         {df("080", {{'a', " "}}), df("980", {{'b', "y"}})},
         {"=080     $a ", "=980     $by"}},
    };
    const MarcThinker thinker = pinned_thinker();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MarcRecord r = record_of(c.fields);
        thinker._ensure_980_a_from_080(r);
        EXPECT_EQ(lines(r), c.expected);
    }
    // _first_080_a skips the 080 whose $a is only blanks and returns the next one trimmed, " 94 "
    // becoming "94".
    EXPECT_EQ(thinker._first_080_a(record_of({df("080", {{'a', "  "}}), df("080", {{'a', " 94 "}})})), "94");
}

// _mk_subfields trims each value, including the no-break space U+00A0, and drops pairs that end up
// empty. It keeps order, repeated codes and inner blanks, as in "x y".
TEST(MarcThinkerBuilders, ValuesTrimmedAndEmptyPairsDropped) {
    const QString nbsp = QString(QChar(0x00A0));
    const QList<SubfieldPair> built = _mk_subfields(
        {{'a', " Łódź "}, {'b', ""}, {'c', "  "}, {'d', nbsp + "Kraków" + nbsp}, {'e', nbsp}, {'a', "x y"}});
    EXPECT_EQ(built, (QList<SubfieldPair>{{'a', "Łódź"}, {'d', "Kraków"}, {'a', "x y"}}));

    // A data field whose only value trims to empty ends up with no subfields at all. Both
    // indicators default to blank when not given.
    const MarcField empty = _mk_datafield("500", QLatin1Char(' '), QLatin1Char(' '), {{'a', " "}});
    EXPECT_TRUE(empty.subfields().isEmpty());
    EXPECT_EQ(_mk_datafield("650").indicator1(), QLatin1Char(' '));

    const MarcField f = df("245", {{'a', " A "}, {'a', "B"}});
    // _sf returns the first value of the code untrimmed, or an empty string when the code is
    // absent. _field_pairs returns the pairs exactly as stored.
    EXPECT_EQ(MarcThinker::_sf(f, 'a'), " A ");
    EXPECT_EQ(MarcThinker::_sf(f, 'z'), "");
    EXPECT_EQ(MarcThinker::_field_pairs(f), f.subfields());
}

TEST(MarcThinkerBuilders, ReplaceFieldsAppendsInGivenOrderOrOnlyRemoves) {
    MarcRecord r = record_of({df("700", {{'a', "A"}}), df("245", {{'a', "T"}}), df("700", {{'a', "B"}})});
    const MarcThinker thinker = pinned_thinker();
    // _replace_fields removes every field with the tag wherever it stands, then appends the given
    // fields at the end in the order given. An empty list only removes.
    thinker._replace_fields(r, "700", {df("700", {{'a', "C"}}), df("700", {{'a', "D"}})});
    EXPECT_EQ(lines(r), QStringList({"=245     $aT", "=700     $aC", "=700     $aD"}));
    thinker._replace_fields(r, "700", {});
    EXPECT_EQ(lines(r), QStringList({"=245     $aT"}));
}
