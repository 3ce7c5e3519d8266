// The record in the main window, without a window: each verb's effect on where it came from, the
// bytes as loaded, the form, the editor's result and the ISBN search's own ISBN.
#include <gtest/gtest.h>

#include <vector>

#include "services/record_in_window.h"
#include "support/record_builders.h"

using namespace orb;
using namespace orb::testing;

namespace {

CatalogueRecord book(const QList<MarcField>& fields) {
    const MarcRecord record = record_of(fields);
    return {iso2709::read_first(iso2709::write(record)), iso2709::write(record)};
}

const CatalogueRecord A =
    book({MarcField::control("001", "b1"), MarcField::control("005", "20250101101010.0"),
          df("245", {sub('a', "Lalka")}, '1', '0')});
// A back from the editor: a new 005 only, and changed.
const CatalogueRecord A_NEW_005 =
    book({MarcField::control("001", "b1"), MarcField::control("005", "20260101101010.0"),
          df("245", {sub('a', "Lalka")}, '1', '0')});
const CatalogueRecord A_CHANGED =
    book({MarcField::control("001", "b1"), MarcField::control("005", "20260101101010.0"),
          df("245", {sub('a', "Lalka")}, '1', '0'), df("520", {sub('a', "Opis.")})});
const CatalogueRecord B = book({MarcField::control("001", "b2"), df("245", {sub('a', "Faraon")}, '1', '0')});

RecordInWindow loaded(RecordOrigin origin, const QByteArray& bytes, const QString& searched_isbn = {}) {
    RecordInWindow window;
    window.load({.origin = origin,
                 .bytes = bytes,
                 .first = iso2709::read_first(bytes),
                 .records = std::nullopt,
                 .searched_isbn = searched_isbn});
    return window;
}

}  // namespace

// A load counts the records, going past bytes below 0x21 between them; what goes is every record
// but of a National Library answer, which goes as its first record alone.
TEST(RecordInWindow, ALoadCountsTheRecordsAndAnAnswerOfTheNationalLibraryGoesAsItsFirst) {
    struct Case {
        const char* what;
        RecordOrigin origin;
        QByteArray bytes;
        qsizetype records;
        QByteArray goes;
    };
    const std::vector<Case> cases = {
        {"a file of one record", RecordOrigin::File, A.bytes, 1, A.bytes},
        {"a file of two, CR LF between", RecordOrigin::File, A.bytes + "\r\n" + B.bytes, 2,
         A.bytes + "\r\n" + B.bytes},
        {"a catalogue record of two", RecordOrigin::Catalogue, A.bytes + B.bytes, 2, A.bytes + B.bytes},
        {"a National Library answer of two", RecordOrigin::NationalLibrary, A.bytes + B.bytes, 2, A.bytes},
        {"a National Library answer and 0x1A", RecordOrigin::NationalLibrary, A.bytes + "\x1a", 1, A.bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RecordInWindow window = loaded(c.origin, c.bytes);
        EXPECT_EQ(window.loaded_records(), c.records);
        EXPECT_EQ(window.loaded_bytes(), std::optional(c.bytes));
        EXPECT_EQ(window.bytes(), std::optional(c.bytes));
        EXPECT_FALSE(window.editor_result_stands());
        EXPECT_EQ(window.as_it_goes().bytes, c.goes);
    }
}

// An accepted round trip: of several records the editor's result takes the first one's place (an
// unchanged one, a new 005 only, leaves the form as it was); of one record, or of a National Library
// answer, it is the form. The loaded bytes never change, and the ISBN search's own ISBN is gone.
TEST(RecordInWindow, AnAcceptedRoundTripReplacesTheFirstRecordOnly) {
    struct Case {
        const char* what;
        RecordOrigin origin;
        QByteArray bytes;
        CatalogueRecord edited;
        QByteArray form;
        QByteArray goes;
    };
    const QByteArray two = A.bytes + B.bytes;
    const std::vector<Case> cases = {
        {"a file of two, changed", RecordOrigin::File, two, A_CHANGED, A_CHANGED.bytes + B.bytes,
         A_CHANGED.bytes + B.bytes},
        {"a file of two, a new 005 only", RecordOrigin::File, two, A_NEW_005, two, two},
        {"a draft of two, changed", RecordOrigin::Catalogue, two, A_CHANGED, A_CHANGED.bytes + B.bytes,
         A_CHANGED.bytes + B.bytes},
        {"a file of one, a new 005 only: the editor's", RecordOrigin::File, A.bytes, A_NEW_005,
         A_NEW_005.bytes, A_NEW_005.bytes},
        {"a National Library answer of two, a new 005 only: the editor's", RecordOrigin::NationalLibrary, two,
         A_NEW_005, A_NEW_005.bytes, A_NEW_005.bytes},
        {"a National Library answer of two, changed: the editor's", RecordOrigin::NationalLibrary, two,
         A_CHANGED, A_CHANGED.bytes, A_CHANGED.bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordInWindow window = loaded(c.origin, c.bytes, QStringLiteral("8324700889"));
        EXPECT_EQ(window.searched_isbn(), QStringLiteral("8324700889"));
        window.accept_round_trip(c.edited.record, c.edited.bytes);
        EXPECT_EQ(window.bytes(), std::optional(c.form));
        EXPECT_EQ(window.as_it_goes().bytes, c.goes);
        EXPECT_EQ(window.loaded_bytes(), std::optional(c.bytes));
        EXPECT_TRUE(window.editor_result_stands());
        EXPECT_TRUE(window.searched_isbn().isEmpty());
    }
    // With nothing loaded the editor's record is the form.
    RecordInWindow made;
    made.accept_round_trip(A.record, A.bytes);
    EXPECT_EQ(made.bytes(), std::optional(A.bytes));
    EXPECT_FALSE(made.loaded_bytes());
    EXPECT_EQ(made.origin(), RecordOrigin::Nothing);
}

// A send's 001 and a registration's new form are the form from then on; a round trip after it is
// compared with that form. A search that starts lets the editor's result go but keeps the record;
// a clear leaves nothing.
TEST(RecordInWindow, ANewFormASearchAndAClear) {
    const QByteArray two = A.bytes + B.bytes;
    RecordInWindow window = loaded(RecordOrigin::File, two);
    window.accept_round_trip(A_CHANGED.record, A_CHANGED.bytes);
    const CatalogueRecord renumbered =
        book({MarcField::control("001", "VKR1"), MarcField::control("005", "20260101101010.0"),
              df("245", {sub('a', "Lalka")}, '1', '0'), df("520", {sub('a', "Opis.")})});
    window.take_new_form(renumbered.record, with_first_record(renumbered.record, *window.bytes()));
    ASSERT_EQ(window.bytes(), std::optional(renumbered.bytes + B.bytes));
    // The editor hands the renumbered record back with another 005: unchanged.
    const CatalogueRecord again =
        book({MarcField::control("001", "VKR1"), MarcField::control("005", "20270101101010.0"),
              df("245", {sub('a', "Lalka")}, '1', '0'), df("520", {sub('a', "Opis.")})});
    window.accept_round_trip(again.record, again.bytes);
    EXPECT_EQ(window.bytes(), std::optional(renumbered.bytes + B.bytes));

    window.search_started();
    EXPECT_FALSE(window.editor_result_stands());
    EXPECT_TRUE(window.has_form());
    window.clear();
    EXPECT_FALSE(window.has_form());
    EXPECT_FALSE(window.loaded_bytes());
    EXPECT_EQ(window.origin(), RecordOrigin::Nothing);
    EXPECT_EQ(window.loaded_records(), 0);
}
