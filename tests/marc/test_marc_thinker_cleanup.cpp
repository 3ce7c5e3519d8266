// Import clean-up, safe completions and the mnemonic form, on made-up and on real records.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

#include "marc/iso2709.h"
#include "marc/marc_thinker.h"
#include "platform/errors.h"
#include "support/record_builders.h"
#include "support/testdata.h"

using namespace orb;
using orb::testing::df;
using orb::testing::record_of;

namespace {

// Used as the policy's catalog base. Every expected 856 $u is this prefix followed directly by the
// cleaned ISBN.
const QString LINK = "https://katalog.example/item/";

// The clock stays the default one; only the catalog base is changed, so these tests must not
// depend on the time.
MarcThinker thinker() {
    NewRecordPolicy policy;
    policy.catalog_base_url = LINK;
    return MarcThinker(policy);
}

QStringList lines(const MarcRecord& record) {
    QStringList all = MarcThinker().to_mnemonic(record).split(QLatin1Char('\n'));
    all.removeFirst();
    return all;
}

// The same fields in any order.
QStringList sorted_lines(const MarcRecord& record) {
    // Sorting ignores field order, which lets a second run of the completions be compared with the
    // first when fields have only moved.
    QStringList l = lines(record);
    l.sort();
    return l;
}

QStringList of_tag(const QStringList& all, const QString& tag) {
    QStringList out;
    for (const QString& l : all) {
        // A mnemonic field line starts with "=" and the three-character tag, so characters 1 to 3
        // are the tag.
        if (l.mid(1, 3) == tag) out.append(l);
    }
    return out;
}

// Every readable record of a file of the test records (its path in their folder), each read at its
// own offset; reading stops at the first record that cannot be read. A missing file fails the test.
QList<MarcRecord> records_in(const QString& rel) {
    const QByteArray bytes = orb::testing::read_testdata_marc(rel);
    QList<MarcRecord> out;
    qsizetype offset = 0;
    // Each record starts with its length as five ASCII digits. The next record begins that many
    // bytes further on; a first field of "00987", for example, moves the offset by 987.
    while (offset + MarcRecord::LEADER_LENGTH <= bytes.size()) {
        bool ok = false;
        const int length = bytes.mid(offset, 5).toInt(&ok);
        // A length below the leader size stops the loop; a length of zero would otherwise never
        // advance the offset.
        if (!ok || length < MarcRecord::LEADER_LENGTH) break;
        try {
            out.append(iso2709::read_first(bytes.mid(offset, length)));
        } catch (const InputError&) {
            break;
        }
        offset += length;
    }
    return out;
}

}  // namespace

// Clean-up drops $q and $c from each 020 and leaves $a text as it is. An 020 without a non-blank
// $a of its own is removed, but only if another 020 has one. The foreign 856 is removed in every
// case. A new 856 with indicators 4 and 2 is appended at the end only if the first remaining 020's
// $a cleans to a usable ISBN. Cleaning strips hyphens and any text in parentheses and uppercases
// "x", so "83-7181-510-x" becomes "837181510X". "12345" gives no link even though the next 020 is
// valid.
TEST(MarcThinkerCleanup, Isbn020FieldsAreCleanedInPlace) {
    struct Case {
        const char* what;
        QList<MarcField> isbns;
        QStringList expected_020;
        QString link_isbn;  // empty: no 856 at all
    };
    const QList<Case> cases = {
        {"price and binding dropped, link from the ISBN",
         {df("020", {{'a', "978-83-240-1234-5 (oprawa)"}, {'q', "oprawa"}, {'c', "39,90 zł"}})},
         {"=020     $a978-83-240-1234-5 (oprawa)"},
         "9788324012345"},
        {"invalid ISBN removed beside a good one",
         {df("020", {{'a', "9788324012345"}}), df("020", {{'z', "8324012345"}})},
         {"=020     $a9788324012345"},
         "9788324012345"},
        {"both invalid: none removed",
         {df("020", {{'a', "1"}, {'z', "8324012345"}}), df("020", {{'z', "8324012346"}})},
         {"=020     $a1 $z8324012345", "=020     $z8324012346"},
         ""},
        {"a single invalid one stays", {df("020", {{'z', "8324012345"}})}, {"=020     $z8324012345"}, ""},
        {"blank $z counts as none",
         {df("020", {{'a', "8371815100"}, {'z', " "}}), df("020", {{'a', " "}, {'z', "x"}})},
         {"=020     $a8371815100 $z "},
         "8371815100"},
        {"a $z beside an ISBN of its own stays with it",
         {df("020", {{'a', "9788324012345"}, {'z', "8324012345"}}), df("020", {{'a', "9788324099999"}})},
         {"=020     $a9788324012345 $z8324012345", "=020     $a9788324099999"},
         "9788324012345"},
        {"only the 020 without an ISBN of its own goes",
         {df("020", {{'z', "8324012345"}}), df("020", {{'a', "9788324099999"}, {'z', "8324099999"}}),
          df("020", {{'a', "9788324012345"}})},
         {"=020     $a9788324099999 $z8324099999", "=020     $a9788324012345"},
         "9788324099999"},
        {"first stays first after losing its binding",
         {df("020", {{'a', "83-7181-510-x"}, {'q', "broszura"}}, '1'), df("020", {{'a', "9788324012345"}})},
         {"=020  1  $a83-7181-510-x", "=020     $a9788324012345"},
         "837181510X"},
        {"unusable first ISBN gives no link",
         {df("020", {{'a', "12345"}}), df("020", {{'a', "9788324012345"}})},
         {"=020     $a12345", "=020     $a9788324012345"},
         ""},
        {"no 020 at all", {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<MarcField> fields{df("245", {{'a', "Tytuł"}}),
                                df("856", {{'u', "http://inny.example/1"}}, '4', '1')};
        fields += c.isbns;
        fields.append(df("500", {{'a', "Uwaga"}}));
        MarcRecord r = record_of(fields);
        thinker()._apply_import_cleanup(r);
        const QStringList got = lines(r);
        EXPECT_EQ(of_tag(got, "020"), c.expected_020);
        if (c.link_isbn.isEmpty()) {
            EXPECT_TRUE(of_tag(got, "856").isEmpty());
            EXPECT_EQ(got.last(), "=500     $aUwaga");
        } else {
            EXPECT_EQ(of_tag(got, "856"),
                      QStringList({"=856  42 $u" + LINK + c.link_isbn + " $yKatalog Orbisca"}));
            EXPECT_EQ(got.last().left(4), "=856");
        }
        // The 020 fields stay between 245 and 500.
        EXPECT_EQ(got.indexOf("=245     $aTytuł"), 0);
        // The 020 fields are cleaned where they stand, so the 500 follows directly after the 245
        // and the kept 020 fields. Only the new 856, when there is one, goes after the 500.
        EXPECT_EQ(got.indexOf("=500     $aUwaga"), 1 + c.expected_020.size());
    }
}

// The editor's ISBN entry finds its 020 again by identity after the clean-up rebuilt it.
TEST(MarcThinkerCleanup, A020WithoutItsPriceKeepsItsIdentity) {
    MarcRecord r = record_of({df("020", {{'a', "9788324012345"}, {'c', "39,90 zł"}}),
                              df("020", {{'a', "9788324099999"}, {'q', "oprawa"}})});
    // The identities are taken before the clean-up. Afterwards, each id must still find its field,
    // with only the $a left and at the same index.
    const FieldId first = r.fields().at(0).id();
    const FieldId second = r.fields().at(1).id();
    thinker()._apply_import_cleanup(r);
    ASSERT_TRUE(r.field_by_id(first));
    ASSERT_TRUE(r.field_by_id(second));
    EXPECT_EQ(r.field_by_id(first)->subfields(), (QList<SubfieldPair>{{'a', "9788324012345"}}));
    EXPECT_EQ(r.field_by_id(second)->subfields(), (QList<SubfieldPair>{{'a', "9788324099999"}}));
    EXPECT_EQ(r.index_of(first), 0);
    EXPECT_EQ(r.index_of(second), 1);
}

TEST(MarcThinkerCleanup, DefaultLinkGoesToTheCatalogueItemPages) {
    MarcRecord r = record_of({df("020", {{'a', "9788324012345"}})});
    // With the default policy, the link starts with CATALOG_ITEM_BASE_URL, and the policy's own
    // base ends with "/item/".
    MarcThinker()._apply_import_cleanup(r);
    EXPECT_EQ(r.first_field("856")->first_value('u'),
              QString::fromUtf8(CATALOG_ITEM_BASE_URL) + "9788324012345");
    EXPECT_TRUE(MarcThinker().policy.catalog_base_url.endsWith("/item/"));
}

// A 648, 650, 651 or 655 whose first $a is non-blank and which has no non-blank $2 gets "$2DBN"
// appended and moves to the end of the record. A 600 is never completed. A 658 is completed with
// second indicator 7 but not with a blank one. A blank first $a blocks completion even when a
// later $a has text.
TEST(MarcThinkerCompletions, SubjectHeadingsGainTheSourceCode) {
    struct Case {
        const char* what;
        MarcField heading;
        QString completed;  // empty: untouched in its place
    };
    const QList<Case> cases = {
        {"650 without $2", df("650", {{'a', "Historia"}, {'x', "XX w."}}, ' ', '7'),
         "=650   7 $aHistoria $xXX w. $2DBN"},
        {"650 with DBN", df("650", {{'a', "Historia"}, {'2', "DBN"}}, ' ', '7'), ""},
        {"650 with another source", df("650", {{'a', "History"}, {'2', "lcsh"}}, ' ', '0'), ""},
        {"650 without $a", df("650", {{'x', "Historia"}}, ' ', '7'), ""},
        {"650 with a blank $a", df("650", {{'a', " "}, {'a', "Koty"}}, ' ', '7'), ""},
        {"650 whose only $2 is empty", df("650", {{'a', "Koty"}, {'2', " "}}, ' ', '7'),
         "=650   7 $aKoty $2DBN"},
        {"648", df("648", {{'a', "1901-2000"}}, ' ', '7'), "=648   7 $a1901-2000 $2DBN"},
        {"651", df("651", {{'a', "Polska"}}, ' ', '7'), "=651   7 $aPolska $2DBN"},
        {"655", df("655", {{'a', "Powieść"}}, ' ', '7'), "=655   7 $aPowieść $2DBN"},
        {"650 with second indicator 9", df("650", {{'a', "Koty"}}, ' ', '9'), "=650   9 $aKoty $2DBN"},
        {"600 is never completed", df("600", {{'a', "Mickiewicz, Adam"}}, '1', '7'), ""},
        {"658 with second indicator 7", df("658", {{'a', "Historia"}}, '1', '7'),
         "=658  17 $aHistoria $2DBN"},
        {"658 with a blank second indicator", df("658", {{'a', "Historia"}}, ' ', ' '), ""},
        {"658 already coded", df("658", {{'a', "Historia"}, {'2', "DBN"}}, ' ', '7'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MarcRecord r = record_of(
            {df("040", {{'a', "VKR"}, {'d', "VKR"}, {'e', "rda"}}), c.heading, df("245", {{'a', "Tytuł"}})});
        const QString before = lines(r)[1];
        thinker().apply_safe_completions(r);
        const QStringList got = lines(r);
        if (c.completed.isEmpty()) {
            EXPECT_EQ(got, QStringList({"=040     $aVKR $dVKR $erda", before, "=245     $aTytuł"}));
        } else {
            EXPECT_EQ(got, QStringList({"=040     $aVKR $dVKR $erda", "=245     $aTytuł", c.completed}));
        }
    }
}

// The second indicator names the heading's thesaurus; only a heading whose indicator leaves the
// source to $2 (7), leaves it unnamed (4) or is blank takes "DBN". The others keep their place and
// their pairs, with or without a $2 of their own.
TEST(MarcThinkerCompletions, SourceCodeOnlyWhereTheIndicatorNamesNoOtherThesaurus) {
    struct Indicator {
        char ind2;
        const char* thesaurus;
        bool completed;  // without a $2 of its own
    };
    const Indicator indicators[] = {
        {'0', "LCSH", false}, {'1', "LC children's", false}, {'2', "MeSH", false},
        {'3', "NAL", false},  {'4', "not specified", true},  {'5', "Canadian", false},
        {'6', "RVM", false},  {'7', "in $2", true},          {' ', "blank", true},
    };
    for (const char* tag : {"650", "651", "655"}) {
        for (const Indicator& ind : indicators) {
            for (const bool own_source : {false, true}) {
                SCOPED_TRACE(QString("%1 second indicator '%2' (%3)%4")
                                 .arg(tag, QChar(ind.ind2), ind.thesaurus, own_source ? " with $2 lcsh" : "")
                                 .toStdString());
                QList<SubfieldPair> pairs{{QLatin1Char('a'), "Cats"}, {QLatin1Char('v'), "Fiction."}};
                if (own_source) pairs.append({QLatin1Char('2'), "lcsh"});
                MarcRecord r = record_of({df("040", {{'a', "VKR"}, {'d', "VKR"}, {'e', "rda"}}),
                                          df(tag, pairs, '1', ind.ind2), df("245", {{'a', "Tytuł"}})});
                const QString heading = lines(r)[1];
                thinker().apply_safe_completions(r);
                // A completed heading moves after the 245, and its line is the original one with "
                // $2DBN" appended. Indicators and the other pairs are therefore kept exactly.
                if (ind.completed && !own_source) {
                    EXPECT_EQ(lines(r), QStringList({"=040     $aVKR $dVKR $erda", "=245     $aTytuł",
                                                     heading + " $2DBN"}));
                } else {
                    EXPECT_EQ(lines(r),
                              QStringList({"=040     $aVKR $dVKR $erda", heading, "=245     $aTytuł"}));
                }
            }
        }
    }
}

TEST(MarcThinkerCompletions, ForeignFieldsGoAndEverythingIsCompleted) {
    MarcRecord r = record_of({
        MarcField::control("001", "b0000001234567"),
        df("020", {{'a', "9788324012345"}, {'c', "39,90 zł"}}),
        df("035", {{'a', "(OCoLC)123"}}),
        df("040", {{'a', "WA N"}, {'c', "WA N"}, {'e', "PNN"}}),
        df("080", {{'a', "821.162.1-3"}}),
        df("245", {{'a', "Lalka /"}, {'c', "Bolesław Prus."}}, '1', '0'),
        df("588", {{'a', "Opis wg okładki"}}),
        df("658", {{'a', "Literatura"}}, ' ', '7'),
        df("655", {{'a', "Powieść"}}, ' ', '7'),
        df("650", {{'a', "Powieść polska"}}, ' ', '9'),
        df("648", {{'a', "1801-1900"}}, ' ', '7'),
        df("852", {{'a', "Biblioteka"}}),
        df("856", {{'u', "http://inny.example"}}),
        df("949", {{'a', "egz. 1"}}),
    });
    // One run removes 035, 588, 852, 949 and the foreign 856, and drops the price from 020. It
    // rebuilds the 040 at the end with $e rewritten and appends the link, the completed headings
    // and a 980. The resulting order shows the order of the appended fields: 040, 856, 648, 650,
    // 655, 980, and last the 658. The 001 is kept although it lacks the policy prefix.
    thinker().apply_safe_completions(r);
    EXPECT_EQ(lines(r), QStringList({
                            "=001  b0000001234567",
                            "=020     $a9788324012345",
                            "=080     $a821.162.1-3",
                            "=245  10 $aLalka / $cBolesław Prus.",
                            "=040     $aWA N $cWA N $dVKR $erda",
                            "=856  42 $u" + LINK + "9788324012345 $yKatalog Orbisca",
                            "=648   7 $a1801-1900 $2DBN",
                            "=650   9 $aPowieść polska $2DBN",
                            "=655   7 $aPowieść $2DBN",
                            "=980     $a821.162.1-3",
                            "=658   7 $aLiteratura $2DBN",
                        }));

    // A second run finds its work done: only positions change.
    MarcRecord again = r;
    thinker().apply_safe_completions(again);
    EXPECT_EQ(sorted_lines(again), sorted_lines(r));
    // The link step still moves the 856 to the end on a second run, though its content stays the
    // same.
    EXPECT_EQ(lines(again).last().left(4), "=856");
}

TEST(MarcThinkerCompletions, RealRecordsCompleteWithoutFailureAndOnlyOnce) {
    // Every file with one of the listed extensions under the test data folder is read, including
    // subfolders. The count check at the end keeps an empty or unreadable folder from passing
    // unnoticed.
    const QDir root(orb::testing::testdata_marc_dir());
    ASSERT_TRUE(root.exists()) << root.path().toStdString();
    const MarcThinker t = thinker();
    int records = 0;
    QDirIterator it(root.path(), {"*.mrc", "*.dat", "*.marc", "*.usmarc"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QList<MarcRecord> all = records_in(root.relativeFilePath(path));
        for (int i = 0; i < all.size(); ++i) {
            SCOPED_TRACE((QDir(root).relativeFilePath(path) + " #" + QString::number(i)).toStdString());
            ++records;
            MarcRecord once = all[i];
            t.apply_safe_completions(once);
            const QStringList got = lines(once);
            // After one run, none of the removed tags remains. There is at most one 856, and it
            // points at the catalog. There is an 040 whose last $d is the agency and whose every
            // $e is the conventions code.
            for (const char* gone : {"035", "588", "852", "949"})
                EXPECT_TRUE(of_tag(got, gone).isEmpty()) << gone;
            for (const QString& link : of_tag(got, "856")) EXPECT_TRUE(link.startsWith("=856  42 $u" + LINK));
            EXPECT_LE(of_tag(got, "856").size(), 1);
            const MarcField* f040 = once.first_field("040");
            ASSERT_NE(f040, nullptr);
            EXPECT_EQ(f040->values('d').last().trimmed(), "VKR");
            for (const QString& e : f040->values('e')) EXPECT_EQ(e.trimmed(), "rda");

            MarcRecord twice = once;
            t.apply_safe_completions(twice);
            EXPECT_EQ(sorted_lines(twice), sorted_lines(once));
            // A second run changes only field positions and never touches the leader, which must
            // still equal the source record's.
            EXPECT_EQ(twice.leader(), all[i].leader());
        }
    }
    EXPECT_GT(records, 500);
}

TEST(MarcThinkerCompletions, PolishNationalLibraryRecordsGetTheLocalConventions) {
    // The file holds exactly 10 records, and 8 of them have "WA N" as the first $a of their 040.
    // Only those 8 are checked; the others are skipped by the continue.
    const QList<MarcRecord> all = records_in(orb::testing::POLISH_RECORDS_FILE);
    ASSERT_EQ(all.size(), 10);
    const MarcThinker t = thinker();
    int from_national_library = 0;
    for (int i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        const MarcRecord& source = all[i];
        const MarcField* f040 = source.first_field("040");
        if (!f040 || f040->first_value('a') != "WA N") continue;
        ++from_national_library;
        MarcRecord r = source;
        t.apply_safe_completions(r);
        EXPECT_EQ(lines(r).filter(QRegularExpression("^=040")),
                  QStringList({"=040     $aWA N $cWA N $dVKR $erda"}));
        // Every old heading with a term is now coded, and 980 carries the UDC of the first 080.
        for (const MarcField& h : r.fields_of("650")) {
            if (!h.first_value('a').trimmed().isEmpty()) {
                EXPECT_FALSE(h.first_value('2').trimmed().isEmpty());
            }
        }
        // The expected 980 and 856 are derived from the source record with the same helpers the
        // thinker uses, and are checked only when those helpers find a value.
        if (!t._first_080_a(source).isEmpty()) {
            EXPECT_EQ(r.first_field("980")->first_value('a'), t._first_080_a(source));
        }
        const QString isbn = MarcThinker::_clean_isbn_for_url(t.get_first_020_a(source));
        if (!isbn.isEmpty()) {
            EXPECT_EQ(r.first_field("856")->first_value('u'), LINK + isbn);
        }
    }
    EXPECT_EQ(from_national_library, 8);
}

TEST(MarcThinkerCompletions, RealDescriptiveFieldsReadAndWrittenBackAreStable) {
    // What the editor does with a loaded record: read the forms, write every field back.
    const MarcThinker t;
    // write_back reads every form value from its argument and writes each one into a copy through
    // the matching setter. Comparing one round with two requires the get/set pairs to reach a
    // fixed point after the first round; the first round may still differ from the source.
    auto write_back = [&](const MarcRecord& from) {
        MarcRecord to = from;
        t.set_or_update_020(to, t.get_first_020_a(from));
        t.set_or_update_920(to, t.get_920_a(from));
        t.set_041(to, t.get_041_a(from), t.get_041_h(from), "0");
        t.set_100(to, {t.get_100_name(from), t.get_100_numbering(from), t.get_100_titles(from),
                       t.get_100_dates(from), t.get_100_role(from), t.get_100_khw(from),
                       t.get_100_indicator1(from)});
        t.set_245(to, {t.get_245_title(from), t.get_245_medium(from), t.get_245_subtitle(from),
                       t.get_245_subtitle_sep(from), t.get_245_part_number(from), t.get_245_part_name(from),
                       t.get_245_resp(from), t.get_245_indicator1(from), t.get_245_indicator2(from)});
        t.set_260(to, t.get_260_place(from), t.get_260_publisher(from), t.get_260_year(from));
        t.set_description(to, t.get_description(from));
        t.set_700_entries(to, t.get_700_entries(from));
        return to;
    };
    const QStringList files = {"marc4j-polish-extract/pride-and-prejudice-polish-records.mrc",
                               "marc4j/pride-and-prejudice-fixed.mrc", "marc-perl/marc-mij_t_test.mrc",
                               "marc21-rs/minna.mrc", "pymarc/regression45.dat"};
    int records = 0;
    for (const QString& file : files) {
        const QList<MarcRecord> all = records_in(file);
        EXPECT_FALSE(all.isEmpty()) << file.toStdString();
        for (int i = 0; i < all.size(); ++i) {
            SCOPED_TRACE((file + " #" + QString::number(i)).toStdString());
            ++records;
            const MarcRecord once = write_back(all[i]);
            const MarcRecord twice = write_back(once);
            EXPECT_EQ(lines(twice), lines(once));
        }
    }
    // More than 400 records across the five listed files, so the loop cannot pass on empty input.
    EXPECT_GT(records, 400);
}

// A control field is written as "=", the tag, two blanks and the data. A data field adds the two
// indicators, a blank, then each pair as "$", code and value, separated by blanks. A field with no
// pairs keeps its trailing blank, as in "=245  00 ", and an empty value still shows its "$a".
TEST(MarcThinkerMnemonic, LeaderThenOneLinePerFieldWithoutFinalLineFeed) {
    MarcRecord r;
    r.set_leader("00000nam a2200000 i 4500");
    r.append_field(MarcField::control("001", "VKR1773480605"));
    r.append_field(df("040", {{'a', "VKR"}, {'d', "VKR"}, {'e', "rda"}}));
    r.append_field(df("245",
                      {{'a', "Pan Tadeusz :"}, {'b', "czyli Ostatni zajazd na Litwie /"}, {'c', "Adam Lis."}},
                      '1', '0'));
    r.append_field(df("245", {}, '0', '0'));
    r.append_field(df("650", {{'a', "Koty"}, {'x', "hodowla"}}, ' ', '7'));
    r.append_field(df("500", {{'a', ""}, {'b', "x"}}));
    EXPECT_EQ(MarcThinker().to_mnemonic(r),
              "=LDR  00000nam a2200000 i 4500\n"
              "=001  VKR1773480605\n"
              "=040     $aVKR $dVKR $erda\n"
              "=245  10 $aPan Tadeusz : $bczyli Ostatni zajazd na Litwie / $cAdam Lis.\n"
              "=245  00 \n"
              "=650   7 $aKoty $xhodowla\n"
              "=500     $a $bx");
    // An empty record prints only the leader line: "=LDR", two blanks and 24 blanks, with no line
    // feed.
    EXPECT_EQ(MarcThinker().to_mnemonic(MarcRecord()), "=LDR  " + QString(24, QLatin1Char(' ')));
}
