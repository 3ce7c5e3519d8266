// One catalogue record per content, clicked in the real window against the fake catalogue: every
// road a book takes back into the window (a search, a file, other books between, an edit taken
// back, a save's registration) ends with one record of it, counted in the catalogue by a field of
// its own; a moderator's replace keeps the draft's cover; a web server's page is no answer of the
// catalogue's.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "case_names.h"
#include "catalogue_checks.h"
#include "file_dialog_support.h"
#include "main_window_fixture.h"
#include "marc/marc_rules.h"
#include "platform/errors.h"
#include "services/api/fostra_client.h"
#include "services/catalogue_holdings.h"
#include "testdata.h"
#include "ui/app.h"
#include "ui/editor/marc_editor.h"
#include "ui/editor/test_editor_apply_support.h"
#include "ui/record_save.h"
#include "ui/record_verification.h"
#include "ui/source_choice.h"
#include "ui/whole_file.h"

using namespace orb;
using namespace orb::testing;
using orb::fakes::FakeFostraRecord;
using orb::fakes::FakeFostraService;
using orb::fakes::FakeResponse;
using orb::fakes::RecordedRequest;

namespace {

QByteArray blob_of(const RecordedRequest& request) {
    return QByteArray::fromBase64(QJsonDocument::fromJson(request.body)
                                      .object()
                                      .value("record")
                                      .toObject()
                                      .value("marc_blob")
                                      .toString()
                                      .toLatin1());
}

class OneRecord : public CatalogueWindowFixture {
  public:
    void SetUp() override {
        use_fakes();
        ASSERT_TRUE(dir.isValid());
        fostra.add_account({.login = "jan", .apikey = "k1", .user_lvl = 3, .full_name = "Jan Nowak"});
        fostra.add_account({.login = "mod", .apikey = "k2", .user_lvl = 2});
        placeholder = picture("placeholder.png", Qt::gray);
        cover_b = picture("okladka_b.png", Qt::blue);
        colleague_cover = read_whole_file(picture("okladka_c.png", Qt::green));
    }

    void start(const char* login = "jan") {
        open_window_as(QString::fromUtf8(login), QString::fromUtf8(login) == QLatin1String("mod")
                                                     ? QStringLiteral("k2")
                                                     : QStringLiteral("k1"));
        window->set_cover_cache_dir(dir.filePath(QStringLiteral("covers")));
        window->set_cover_placeholder_path(placeholder);
        fostra.clear_requests();
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    QString picture(const char* name, Qt::GlobalColor color) const {
        const QString file = path(QString::fromUtf8(name));
        QImage image(30, 40, QImage::Format_RGB32);
        image.fill(color);
        EXPECT_TRUE(image.save(file));
        return file;
    }

    // A book of its own, told by the 500 $a `mark`, in a form the editor saves without asking for
    // more: the template once passed through it.
    QByteArray book(const QString& mark, const QString& bn_id) {
        if (editor_ready_.isEmpty()) {
            start();
            MainWindowFixture::hold_edited(
                record_bytes({MarcField::control("001", "b0"), df("245", {sub('a', "Lalka")}, '0', '0')}));
            save_in_editor(true);
            editor_ready_ = window->out_bytes().value();
            window.reset();
        }
        MarcRecord record = parse_first_record(editor_ready_).record;
        set_record_001_first(record, bn_id);
        // In tag order, where the editor keeps it.
        int at = 0;
        while (at < record.field_count() && record.fields().at(at).tag() <= QLatin1String("500")) ++at;
        record.insert_at(at, df("500", {sub('a', mark)}));
        return iso2709::write(record);
    }

    // The identifier typed and Return; the candidate at `choose` (0: the first, the catalogue's
    // when it has one; the National Library's comes last) picked with the keys.
    void search(const QString& bn_id, int choose = 0) {
        WindowCatcher<SourceChoiceDialog> chooser{[choose](SourceChoiceDialog* dialog) {
            QWidget* table = dialog->focusWidget() ? dialog->focusWidget() : dialog;
            for (int i = 0; i < choose; ++i) QTest::keyClick(table, Qt::Key_Down);
            QTest::keyClick(table, Qt::Key_Return);
        }};
        bn_id_entry()->clear();
        QTest::keyClicks(bn_id_entry(), bn_id);
        QTest::keyClick(bn_id_entry(), Qt::Key_Return);
        ASSERT_TRUE(wait_until([&] { return status().startsWith(QStringLiteral("Załadowano rekord")); }))
            << status().toStdString();
        ASSERT_TRUE(wait_until([] { return background_pool()->activeThreadCount() == 0; }));
    }
    void save_to(const QString& file) {
        dialogs.plan(file);
        click(Control::SaveMrc);
    }
    void load_file(const QString& file) {
        dialogs.plan(file);
        click(Control::LoadMrc);
        ASSERT_TRUE(status().startsWith(QStringLiteral("Wczytano rekord z pliku")));
    }
    void choose_cover(const QString& file) {
        dialogs.plan(file);
        click(Control::CoverLoad);
    }
    // The same content handed back by the editor with another 005.
    void hold_with_other_005(const MarcRecord& record) {
        MarcRecord again = record;
        again.remove_fields(QStringLiteral("005"));
        again.append_field(MarcField::control("005", "20991231235959.0"));
        MainWindowFixture::hold_edited(iso2709::write(again));
    }

    QTemporaryDir dir;
    FileDialogAnswers dialogs;
    QString placeholder, cover_b;
    QByteArray colleague_cover;
    QByteArray editor_ready_;
};

}  // namespace

// The roads of a book back into the window.
enum class Op {
    Search,           // found by its identifier, the first candidate chosen
    SearchTheNlCopy,  // the same, the National Library's copy chosen beside the catalogue's
    RoundTrip,        // "Edytuj MARC21", "Zapisz (zamknij)" with no change
    Send,             // "Wyślij do Katalogu Fostry"
    Save,             // "Zapisz .mrc" to the road's file
    LoadSaved,        // "Wczytaj .mrc" of that file
    LoadColleagues,   // "Wczytaj .mrc" of a file holding the colleague's record
    LoadNlCopy,       // "Wczytaj .mrc" of a one-record file of the National Library's copy
    Publish,          // a moderator publishes the window's record
    OtherBook,        // another book found, edited and sent
    Change,           // a real change back from the editor
    TakeBack,         // that change taken back in a second round trip
    NewWindow,        // the window closed and another opened: a later run
};
// The catalogue held the book before: a colleague's record, with a cover of its own.
enum class Colleague {
    None,
    Sent,        // differing from the National Library's copy in its 005 alone
    Registered,  // registered by a colleague's save: a 001 "VKR…" and another 005
};
struct Road {
    const char* what;
    Colleague colleague;
    std::vector<Op> ops;
};
using O = Op;
const std::vector<Road> ROADS = {
    {"a colleague's record found by a search", Colleague::Sent, {O::Search, O::RoundTrip, O::Send, O::Save}},
    {"the National Library's copy chosen beside the catalogue's",
     Colleague::Sent,
     {O::SearchTheNlCopy, O::RoundTrip, O::Send, O::Save}},
    {"a colleague's record from a file",
     Colleague::Sent,
     {O::LoadColleagues, O::RoundTrip, O::Send, O::Save}},
    {"the window's own record loaded back from the file it saved",
     Colleague::None,
     {O::Search, O::Send, O::Save, O::LoadSaved, O::RoundTrip, O::Send, O::Save}},
    {"sent, published, other books, then found again",
     Colleague::None,
     {O::Search, O::Send, O::Publish, O::OtherBook, O::Search, O::RoundTrip, O::Send, O::Save}},
    {"sent, a change, taken back",
     Colleague::None,
     {O::Search, O::Send, O::Change, O::TakeBack, O::Send, O::Save}},
    {"registered by a save, then the same book again",
     Colleague::None,
     {O::Search, O::RoundTrip, O::Save, O::Search, O::RoundTrip, O::Send, O::Save}},
    {"a one-record file sent unchanged after its content was sent",
     Colleague::None,
     {O::Search, O::Send, O::LoadNlCopy, O::Send, O::Save}},
    // A change a save registered under a new 001, then taken back: the same content as before.
    {"sent, a change registered by a save, taken back, sent",
     Colleague::None,
     {O::Search, O::Send, O::Change, O::Save, O::TakeBack, O::Send, O::Save}},
    {"sent, a change registered by a save, taken back, saved",
     Colleague::None,
     {O::Search, O::Send, O::Change, O::Save, O::TakeBack, O::Save}},
    {"a change registered by a save, taken back, sent",
     Colleague::None,
     {O::Search, O::Change, O::Save, O::TakeBack, O::Send, O::Save}},
    {"a change registered by a save, taken back, saved",
     Colleague::None,
     {O::Search, O::Change, O::Save, O::TakeBack, O::Save}},
    // The file saved after a send refused as held is the form that went, also in a later run.
    {"a file of the held book sent, refused as held, saved; the file sent by a new window",
     Colleague::Sent,
     {O::Search, O::LoadNlCopy, O::Send, O::Save, O::NewWindow, O::LoadSaved, O::Send, O::Save}},
    {"a colleague's registered copy: its National Library copy chosen, sent",
     Colleague::Registered,
     {O::SearchTheNlCopy, O::RoundTrip, O::Send, O::Save}},
    {"a colleague's registered copy from a file, sent",
     Colleague::Registered,
     {O::LoadColleagues, O::RoundTrip, O::Send, O::Save}},
};

class Roads : public OneRecord, public ::testing::WithParamInterface<std::size_t> {
  public:
    // The catalogue's records of the mark, by content (the record without 001 and 005).
    std::map<QByteArray, std::vector<FakeFostraRecord>> by_content(const QString& mark) const {
        std::map<QByteArray, std::vector<FakeFostraRecord>> out;
        for (const FakeFostraRecord& r : records_of(mark))
            out[content_of(parse_first_record(r.marc).record).value_or(QByteArray())].push_back(r);
        return out;
    }
};

// Every road of a book back into the window ends with one catalogue record of each content, and a
// save on the way registers no copy; a real change afterwards still makes exactly one new record,
// with the cover chosen for it.
TEST_P(Roads, EndWithOneRecordPerContent) {
    const std::size_t n = GetParam();
    const Road& road = ROADS.at(n);
    SCOPED_TRACE(road.what);
    const QString mark = QStringLiteral("droga %1").arg(n);
    const QString bn_id = QStringLiteral("b0000007770%1").arg(100 + n);
    const QByteArray nl_copy = book(mark, bn_id);
    const QByteArray book_content = content_of(parse_first_record(nl_copy).record).value();
    bn.add_record(QString(), bn_id, nl_copy);
    const bool colleagues = road.colleague != Colleague::None;
    if (colleagues) {
        // The colleague's record differs from the National Library's in its 005 (and 001) alone.
        MarcRecord theirs = parse_first_record(nl_copy).record;
        MarcField* f005 = theirs.first_field(QStringLiteral("005"));
        ASSERT_TRUE(f005);
        f005->set_data(QStringLiteral("20250101101010.0"));
        if (road.colleague == Colleague::Registered)
            set_record_001_first(theirs, QStringLiteral("VKR1700000000"));
        const QByteArray bytes = iso2709::write(theirs);
        fostra.add_record({.idek = bn_id,
                           .title = "Lalka",
                           .status = "published",
                           .hash = md5(bytes),
                           .marc = bytes,
                           .cover = colleague_cover,
                           .cover_type = "image/png"});
        write_whole_file(path(QStringLiteral("kolega%1.mrc").arg(n)), bytes);
    }
    write_whole_file(path(QStringLiteral("bn%1.mrc").arg(n)), nl_copy);
    start();
    MessageBoxCatcher boxes;
    const QString saved = path(QStringLiteral("zapis%1.mrc").arg(n));
    std::optional<MarcRecord> before_change;
    for (const Op op : road.ops) {
        switch (op) {
            case Op::Search:
                ASSERT_NO_FATAL_FAILURE(search(bn_id));
                break;
            case Op::SearchTheNlCopy:
                ASSERT_NO_FATAL_FAILURE(search(bn_id, 1));
                ASSERT_EQ(window->marc_bytes(), std::optional(nl_copy));
                break;
            case Op::RoundTrip:
                ASSERT_NO_FATAL_FAILURE(save_in_editor(false));
                break;
            case Op::Send:
                click(Control::SendToFostra);
                break;
            case Op::Save:
                save_to(saved);
                break;
            case Op::LoadSaved:
                ASSERT_NO_FATAL_FAILURE(load_file(saved));
                break;
            case Op::LoadColleagues:
                ASSERT_NO_FATAL_FAILURE(load_file(path(QStringLiteral("kolega%1.mrc").arg(n))));
                break;
            case Op::LoadNlCopy:
                ASSERT_NO_FATAL_FAILURE(load_file(path(QStringLiteral("bn%1.mrc").arg(n))));
                break;
            case Op::Publish: {
                const std::vector<FakeFostraRecord> ours = records_of(mark);
                ASSERT_EQ(ours.size(), 1u);
                EXPECT_TRUE(approve_fostra_record({QStringLiteral("mod"), QStringLiteral("k2")},
                                                  fostra.api_url(), ours[0].id, 5000)
                                .ok);
                break;
            }
            case Op::OtherBook: {
                const QString other_id = QStringLiteral("b0000008880%1").arg(100 + n);
                bn.add_record(QString(), other_id, book(mark + QStringLiteral(" inna"), other_id));
                ASSERT_NO_FATAL_FAILURE(search(other_id));
                ASSERT_NO_FATAL_FAILURE(save_in_editor(false));
                click(Control::SendToFostra);
                EXPECT_EQ(records_of(mark + QStringLiteral(" inna")).size(), 1u);
                break;
            }
            case Op::Change: {
                before_change = window->out_record().value();
                MarcRecord changed = *before_change;
                changed.append_field(df("520", {sub('a', "Zmiana, potem cofnięta.")}));
                MainWindowFixture::hold_edited(iso2709::write(changed));
                break;
            }
            case Op::TakeBack: {
                ASSERT_TRUE(before_change);
                // The record in the window, the change's registration 001 included, without the change.
                MarcRecord back = *before_change;
                if (const MarcField* f001 = window->out_record()->first_field(QStringLiteral("001")))
                    set_record_001_first(back, f001->data());
                hold_with_other_005(back);
                break;
            }
            case Op::NewWindow:
                ASSERT_TRUE(wait_until([] { return background_pool()->activeThreadCount() == 0; }));
                window.reset();
                start();
                break;
        }
    }
    // One record of each content; the book's with the cover it had: the colleague's, or the
    // placeholder this window sent once.
    std::map<QByteArray, std::vector<FakeFostraRecord>> held = by_content(mark);
    for (const auto& [content, records] : held) EXPECT_EQ(records.size(), 1u);
    ASSERT_EQ(held[book_content].size(), 1u);
    const FakeFostraRecord the_book = held[book_content][0];
    EXPECT_EQ(the_book.cover, colleagues ? colleague_cover : read_whole_file(placeholder));
    std::size_t uploads = 0;
    for (const RecordedRequest& r : fostra.requests(QStringLiteral("records.cover")))
        uploads += r.query_value(QStringLiteral("record_id")) == QString::number(the_book.id);
    EXPECT_EQ(uploads, colleagues ? 0u : 1u);
    // The saved file is the record the catalogue holds.
    EXPECT_EQ(read_whole_file(saved), the_book.marc);

    // A real change is still a new record, once, with the cover chosen for it.
    const std::size_t records_before = records_of(mark).size();
    MarcRecord changed = window->out_record().value();
    changed.append_field(df("520", {sub('a', "Nowy opis.")}));
    MainWindowFixture::hold_edited(iso2709::write(changed));
    choose_cover(cover_b);
    click(Control::SendToFostra);
    EXPECT_EQ(status(), QStringLiteral("Wysłano do Fostry OK."));
    save_to(saved);
    click(Control::SendToFostra);
    EXPECT_EQ(records_of(mark).size(), records_before + 1);
    held = by_content(mark);
    for (const auto& [content, records] : held) EXPECT_EQ(records.size(), 1u);
    ASSERT_EQ(held[book_content].size(), 1u);
    EXPECT_EQ(held[book_content][0].cover, colleagues ? colleague_cover : read_whole_file(placeholder));
    const QByteArray new_content = content_of(changed).value();
    ASSERT_EQ(held[new_content].size(), 1u);
    EXPECT_EQ(held[new_content][0].cover, read_whole_file(cover_b));
    EXPECT_EQ(read_whole_file(saved), held[new_content][0].marc);
}

INSTANTIATE_TEST_SUITE_P(OneRecord, Roads, ::testing::Range<std::size_t>(0, ROADS.size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return "Road" + std::to_string(info.param);
                         });

// A file of several records is one content: it goes, is saved, and is held, refused or created
// whole, and its first record alone is another content, whatever other form of the book the window
// knows. The file holds book A (the National Library's record but for its 005), then book C;
// every catalogue record, every create's payload and the saved file are read by the note (500 $a)
// of each record they hold: "AC" is the file, "A" the first record alone.
enum class FileOp {
    SearchA,      // A found by its identifier, the first candidate chosen (the catalogue's, when it has one)
    SearchTheNl,  // the same, the National Library's copy chosen beside the catalogue's
    LoadFile,     // "Wczytaj .mrc" of the file
    LoadDraft,    // the catalogue's draft of the file chosen in the review list
    RoundTrip,    // "Edytuj MARC21", "Zapisz (zamknij)" with no change: a new 005 in the first record
    Change,       // a real change of the first record back from the editor
    Send,         // "Wyślij do Katalogu Fostry"
    Save,         // "Zapisz .mrc"
};
enum class Before {
    Nothing,
    FileHeld,         // a colleague sent the file whole: the catalogue holds it in review
    FileInCatalogue,  // the same, published: the catalogue's search offers it for A's identifier
    NlAnswerOfTwo,    // the National Library answers A's identifier with A and C
    DraftOfFile,      // the catalogue holds a draft of the file whole; a moderator's window
    // The National Library answers A and C, and a colleague sent A alone (another 005), published.
    NlAnswerOfTwoFirstHeld,
};
struct FileRoad {
    const char* what;
    Before before;
    std::vector<FileOp> ops;
    std::vector<const char*> catalogue;  // the catalogue's records at the end, in the order made
    std::vector<const char*> payloads;   // every create's record, in order
    const char* saved;                   // the saved file
};
using F = FileOp;
const std::vector<FileRoad> FILE_ROADS = {
    {"the file after its first record was sent",
     Before::Nothing,
     {F::SearchA, F::Send, F::LoadFile, F::Send, F::Save},
     {"A", "AC"},
     {"A", "AC"},
     "AC"},
    {"the file saved unchanged after its first record was sent",
     Before::Nothing,
     {F::SearchA, F::Send, F::LoadFile, F::Save},
     {"A"},
     {"A"},
     "AC"},
    {"the first record after the file was sent",
     Before::Nothing,
     {F::LoadFile, F::Send, F::SearchA, F::Send, F::Save},
     {"AC", "A"},
     {"AC", "A"},
     "A"},
    {"the file sent twice",
     Before::Nothing,
     {F::LoadFile, F::Send, F::Send, F::Save},
     {"AC"},
     {"AC", "AC"},
     "AC"},
    {"the file sent twice after its first record was sent",
     Before::Nothing,
     {F::SearchA, F::Send, F::LoadFile, F::Send, F::Send, F::Save},
     {"A", "AC"},
     {"A", "AC", "AC"},
     "AC"},
    {"a file refused as held", Before::FileHeld, {F::LoadFile, F::Send, F::Save}, {"AC"}, {"AC"}, "AC"},
    {"a file refused as held after its first record was sent",
     Before::FileHeld,
     {F::SearchA, F::Send, F::LoadFile, F::Send, F::Save},
     {"AC", "A"},
     {"A", "AC"},
     "AC"},
    {"a catalogue candidate holding a file",
     Before::FileInCatalogue,
     {F::SearchA, F::Send, F::Save},
     {"AC"},
     {"AC"},
     "AC"},
    {"the National Library's copy chosen beside a catalogue candidate holding its file",
     Before::FileInCatalogue,
     {F::SearchTheNl, F::Send, F::Save},
     {"AC", "A"},
     {"A"},
     "A"},
    {"a review draft holding a file, replaced",
     Before::DraftOfFile,
     {F::LoadDraft, F::Send, F::Save},
     {"AC"},
     {"AC"},
     "AC"},
    {"a review draft holding a file, replaced after its first record was sent",
     Before::DraftOfFile,
     {F::SearchA, F::Send, F::LoadDraft, F::Send, F::Save},
     {"AC", "A"},
     {"A", "AC"},
     "AC"},
    {"a National Library answer of several records",
     Before::NlAnswerOfTwo,
     {F::SearchA, F::Send, F::Save},
     {"A"},
     {"A"},
     "A"},
    {"a National Library answer of several records saved unchanged: the answer as loaded",
     Before::NlAnswerOfTwo,
     {F::SearchA, F::Save},
     {},
     {},
     "AC"},
    {"an unchanged round trip of a file's first record",
     Before::Nothing,
     {F::LoadFile, F::RoundTrip, F::Send, F::Save},
     {"AC"},
     {"AC"},
     "AC"},
    {"an unchanged round trip of a file's first record after that record was sent",
     Before::Nothing,
     {F::SearchA, F::Send, F::LoadFile, F::RoundTrip, F::Send, F::Save},
     {"A", "AC"},
     {"A", "AC"},
     "AC"},
    {"an unchanged round trip of a file's first record, saved: the file registered whole",
     Before::Nothing,
     {F::LoadFile, F::RoundTrip, F::Save},
     {"AC"},
     {"AC"},
     "AC"},
    {"an unchanged round trip of a held file's first record",
     Before::FileHeld,
     {F::SearchA, F::Send, F::LoadFile, F::RoundTrip, F::Send, F::Save},
     {"AC", "A"},
     {"A", "AC"},
     "AC"},
    // The editor's record takes the first record's place; the other records follow it.
    {"a changed round trip of a file's first record",
     Before::Nothing,
     {F::LoadFile, F::Change, F::Send, F::Save},
     {"AC"},
     {"AC"},
     "AC"},
    {"a changed round trip of a file's first record after the file was sent",
     Before::Nothing,
     {F::LoadFile, F::Send, F::Change, F::Send, F::Save},
     {"AC", "AC"},
     {"AC", "AC"},
     "AC"},
    {"a changed round trip of a file's first record, saved: registered whole",
     Before::Nothing,
     {F::LoadFile, F::Change, F::Save},
     {"AC"},
     {"AC"},
     "AC"},
    {"a registration, then a second unchanged round trip and a save",
     Before::Nothing,
     {F::LoadFile, F::RoundTrip, F::Save, F::RoundTrip, F::Save},
     {"AC"},
     {"AC"},
     "AC"},
    {"a changed review draft holding a file, replaced",
     Before::DraftOfFile,
     {F::LoadDraft, F::Change, F::Send, F::Save},
     {"AC"},
     {"AC"},
     "AC"},
    // A National Library answer goes as its first record, also back from the editor.
    {"a National Library answer of several records through an unchanged round trip, sent and saved",
     Before::NlAnswerOfTwo,
     {F::SearchA, F::RoundTrip, F::Send, F::Save},
     {"A"},
     {"A"},
     "A"},
    {"a National Library answer of several records whose first record a colleague sent, round trip, saved",
     Before::NlAnswerOfTwoFirstHeld,
     {F::SearchTheNl, F::RoundTrip, F::Save},
     {"A"},
     {},
     "A"},
};

class FileRoads : public OneRecord, public ::testing::WithParamInterface<std::size_t> {
  public:
    // The books of the records in the bytes, one letter each.
    QString books_in(const QByteArray& bytes) const {
        QString out;
        for (const QString& note : first_notes_of_each(bytes)) {
            out += note == mark_a ? QLatin1Char('A') : note == mark_c ? QLatin1Char('C') : QLatin1Char('?');
        }
        return out;
    }
    QString mark_a, mark_c;
};

TEST_P(FileRoads, AFileOfSeveralRecordsIsOneContent) {
    const std::size_t n = GetParam();
    const FileRoad& road = FILE_ROADS.at(n);
    SCOPED_TRACE(road.what);
    mark_a = QStringLiteral("plik A %1").arg(n);
    mark_c = QStringLiteral("plik C %1").arg(n);
    const QString bn_id = QStringLiteral("b0000009990%1").arg(100 + n);
    const QByteArray nl_copy = book(mark_a, bn_id);
    const QByteArray c = book(mark_c, QStringLiteral("b0000009991%1").arg(100 + n));
    // The file's A differs from the National Library's in its 005 alone.
    MarcRecord first = parse_first_record(nl_copy).record;
    ASSERT_TRUE(first.first_field(QStringLiteral("005")));
    first.first_field(QStringLiteral("005"))->set_data(QStringLiteral("20250101101010.0"));
    const QByteArray file_bytes = iso2709::write(first) + c;
    const QString file = path(QStringLiteral("ac%1.mrc").arg(n));
    write_whole_file(file, file_bytes);
    const bool nl_of_two =
        road.before == Before::NlAnswerOfTwo || road.before == Before::NlAnswerOfTwoFirstHeld;
    bn.add_record(QString(), bn_id, nl_of_two ? nl_copy + c : nl_copy);
    if (road.before == Before::NlAnswerOfTwoFirstHeld) {
        const QByteArray theirs = iso2709::write(first);
        fostra.add_record(
            {.idek = bn_id, .title = "Lalka", .status = "published", .hash = md5(theirs), .marc = theirs});
    }
    qint64 draft_id = 0;
    if (road.before == Before::FileHeld || road.before == Before::FileInCatalogue ||
        road.before == Before::DraftOfFile) {
        draft_id = fostra.add_record({.idek = bn_id,
                                      .title = "Lalka",
                                      .status = road.before == Before::FileHeld          ? "review"
                                                : road.before == Before::FileInCatalogue ? "published"
                                                                                         : "draft",
                                      .hash = md5(file_bytes),
                                      .marc = file_bytes});
    }
    start(road.before == Before::DraftOfFile ? "mod" : "jan");
    MessageBoxCatcher boxes;
    const QString saved = path(QStringLiteral("zapis%1.mrc").arg(n));
    for (const FileOp op : road.ops) {
        switch (op) {
            case FileOp::SearchA:
                ASSERT_NO_FATAL_FAILURE(search(bn_id));
                break;
            case FileOp::SearchTheNl:
                ASSERT_NO_FATAL_FAILURE(search(bn_id, 1));
                break;
            case FileOp::LoadFile:
                ASSERT_NO_FATAL_FAILURE(load_file(file));
                // The cataloguer is told the records go together.
                EXPECT_EQ(status(), QStringLiteral("Wczytano rekord z pliku: %1 (rekordów: 2)").arg(file));
                break;
            case FileOp::LoadDraft:
                window->_load_review_choice(ReviewRecordChoice{.id = draft_id,
                                                               .idek = bn_id,
                                                               .title = "Lalka",
                                                               .status = "draft",
                                                               .marc_bytes = file_bytes});
                ASSERT_TRUE(wait_until([] { return background_pool()->activeThreadCount() == 0; }));
                break;
            case FileOp::RoundTrip:
                ASSERT_NO_FATAL_FAILURE(save_in_editor(false));
                break;
            case FileOp::Change: {
                MarcRecord changed = window->out_record().value();
                changed.append_field(df("520", {sub('a', "Zmieniony opis.")}));
                MainWindowFixture::hold_edited(iso2709::write(changed));
                break;
            }
            case FileOp::Send:
                click(Control::SendToFostra);
                break;
            case FileOp::Save:
                save_to(saved);
                break;
        }
    }
    QStringList payloads;
    for (const RecordedRequest& r : fostra.requests(QStringLiteral("records.create")))
        payloads += books_in(blob_of(r));
    QStringList catalogue;
    for (const FakeFostraRecord& r : fostra.records()) catalogue += books_in(r.marc);
    const auto texts = [](const std::vector<const char*>& all) {
        QStringList out;
        for (const char* one : all) out += QString::fromLatin1(one);
        return out;
    };
    EXPECT_EQ(payloads, texts(road.payloads));
    EXPECT_EQ(catalogue, texts(road.catalogue));
    EXPECT_EQ(books_in(read_whole_file(saved)), QString::fromLatin1(road.saved));
}

INSTANTIATE_TEST_SUITE_P(OneRecord, FileRoads, ::testing::Range<std::size_t>(0, FILE_ROADS.size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return case_name(FILE_ROADS.at(info.param).what);
                         });

// Real files of two and three records (and one, the guard) through the editor: its result takes
// the first record's place and the other records go and are saved with it, byte for byte. A copy of
// each file gives every record a note of its own; the saved file, every create's payload (a
// replace's too) and the catalogue's records are judged by the notes of the records they hold.
enum class RealOp {
    Load,       // "Wczytaj .mrc" of the marked copy
    LoadDraft,  // the marked copy as a draft of the review list, in a moderator's window
    RoundTrip,  // "Edytuj MARC21", "Zapisz (zamknij)"
    Send,       // "Wyślij do Katalogu Fostry"
    Save,       // "Zapisz .mrc"
};
struct RealFileRoad {
    const char* what;
    const char* file;  // under tests/data/marc
    // The copy's first record has been through the editor once: a round trip changes its 005 alone.
    // Else the first round trip makes the editor's completions and fills the required rows.
    bool first_ready;
    std::vector<RealOp> ops;
    std::size_t creates;  // creates (and replaces) made, each with every record
    bool registered;      // the saved file's first record has a registration's 001
};
using R = RealOp;
const char* const UTF8_TWO = "ruby-marc/utf8_multirecord.marc";
const char* const CHABON_TWO = "marc4j/chabon.mrc";
const char* const DP_THREE = "marc4j/dp_004015001.mrc";
const char* const ONE = "ruby-marc/utf8.marc";
const std::vector<RealFileRoad> REAL_FILE_ROADS = {
    {"two records, a changed round trip, saved", UTF8_TWO, false, {R::Load, R::RoundTrip, R::Save}, 1, true},
    {"two others, a changed round trip, saved", CHABON_TWO, false, {R::Load, R::RoundTrip, R::Save}, 1, true},
    {"three records, a changed round trip, saved",
     DP_THREE,
     false,
     {R::Load, R::RoundTrip, R::Save},
     1,
     true},
    {"two records, an unchanged round trip, saved",
     CHABON_TWO,
     true,
     {R::Load, R::RoundTrip, R::Save},
     1,
     true},
    {"three records, an unchanged round trip, saved",
     DP_THREE,
     true,
     {R::Load, R::RoundTrip, R::Save},
     1,
     true},
    {"two records, a changed round trip, sent, saved",
     CHABON_TWO,
     false,
     {R::Load, R::RoundTrip, R::Send, R::Save},
     1,
     false},
    {"three records, a changed round trip, sent, saved",
     DP_THREE,
     false,
     {R::Load, R::RoundTrip, R::Send, R::Save},
     1,
     false},
    {"two records, a registration, a second unchanged round trip, saved",
     CHABON_TWO,
     true,
     {R::Load, R::RoundTrip, R::Save, R::RoundTrip, R::Save},
     1,
     true},
    {"three records, a registration, a second unchanged round trip, saved",
     DP_THREE,
     true,
     {R::Load, R::RoundTrip, R::Save, R::RoundTrip, R::Save},
     1,
     true},
    {"three records, a changed round trip registered, a second round trip, saved",
     DP_THREE,
     false,
     {R::Load, R::RoundTrip, R::Save, R::RoundTrip, R::Save},
     1,
     true},
    {"a moderator's editor pass on a draft of two records, then the replace",
     UTF8_TWO,
     false,
     {R::LoadDraft, R::RoundTrip, R::Send, R::Save},
     1,
     false},
    {"a moderator's editor pass on a draft of three records, then the replace",
     DP_THREE,
     false,
     {R::LoadDraft, R::RoundTrip, R::Send, R::Save},
     1,
     false},
    // The guard: one record.
    {"one record, a changed round trip, saved", ONE, false, {R::Load, R::RoundTrip, R::Save}, 1, true},
    {"one record, a changed round trip, sent, saved",
     ONE,
     false,
     {R::Load, R::RoundTrip, R::Send, R::Save},
     1,
     false},
    {"one record, a registration, a second unchanged round trip, saved",
     ONE,
     true,
     {R::Load, R::RoundTrip, R::Save, R::RoundTrip, R::Save},
     1,
     true},
};

class RealFileRoads : public OneRecord, public ::testing::WithParamInterface<std::size_t> {
  public:
    // The marks of the records in the bytes, in order: "1" for the record marked first, and so on;
    // "?" for a record without a mark.
    QString marks_in(const QByteArray& bytes) const {
        QString out;
        try {
            for (const iso2709::RecordRead& one : iso2709::read_records(bytes).records) {
                QChar mark = QLatin1Char('?');
                for (const MarcField& f : one.record.fields_of(QStringLiteral("500"))) {
                    for (const QString& a : f.values(QLatin1Char('a'))) {
                        if (a.startsWith(prefix)) mark = a.back();
                    }
                }
                out += mark;
            }
        } catch (const UserError&) {
            out += QLatin1Char('!');
        }
        return out;
    }
    // The record with a note of its own: "{prefix}{n}", before the record's own 500 notes.
    QByteArray marked(const MarcRecord& record, int n) const {
        MarcRecord copy = record;
        int at = 0;
        while (at < copy.field_count() && copy.fields().at(at).tag() < QLatin1String("500")) ++at;
        copy.insert_at(at, df("500", {sub('a', prefix + QString::number(n))}));
        return iso2709::write(copy);
    }
    // The record as the editor hands it back, passed through it until a round trip changes its 005
    // alone.
    QByteArray through_the_editor(const QByteArray& bytes) {
        start();
        MainWindowFixture::hold_edited(bytes);
        save_in_editor(true);
        QByteArray out = window->out_bytes().value();
        for (int pass = 0; pass < 3; ++pass) {
            MainWindowFixture::hold_edited(out);
            save_in_editor(false);
            const QByteArray again = window->out_bytes().value();
            if (content_of(iso2709::read_first(again)) == content_of(iso2709::read_first(out))) break;
            out = again;
        }
        window.reset();
        return out;
    }
    QString prefix;
};

TEST_P(RealFileRoads, TheOtherRecordsGoAndAreSavedWithTheEditedFirst) {
    const std::size_t n = GetParam();
    const RealFileRoad& road = REAL_FILE_ROADS.at(n);
    SCOPED_TRACE(road.what);
    prefix = QStringLiteral("prawdziwy plik %1 rekord ").arg(n);
    const QByteArray original = read_testdata_marc(QString::fromLatin1(road.file));
    const iso2709::RecordsRead read = iso2709::read_records(original);
    ASSERT_TRUE(read.rest.isEmpty());
    QByteArray copy;
    QString all;
    for (int i = 0; i < read.records.size(); ++i) {
        QByteArray one = marked(read.records.at(i).record, i + 1);
        if (i == 0 && road.first_ready) one = through_the_editor(one);
        copy += one;
        all += QString::number(i + 1);
    }
    ASSERT_EQ(marks_in(copy), all);
    const QByteArray others = copy.mid(iso2709::read_records(copy).records.first().bytes.size());
    const QString file = path(QStringLiteral("prawdziwy%1.mrc").arg(n));
    write_whole_file(file, copy);
    const bool moderator = road.ops.front() == RealOp::LoadDraft;
    qint64 draft_id = 0;
    if (moderator)
        draft_id = fostra.add_record({.title = "Szkic", .status = "draft", .hash = md5(copy), .marc = copy});
    start(moderator ? "mod" : "jan");
    MessageBoxCatcher boxes;
    const QString saved = path(QStringLiteral("zapis_prawdziwy%1.mrc").arg(n));
    for (const RealOp op : road.ops) {
        switch (op) {
            case RealOp::Load:
                ASSERT_NO_FATAL_FAILURE(load_file(file));
                if (read.records.size() > 1) {
                    EXPECT_EQ(status(), QStringLiteral("Wczytano rekord z pliku: %1 (rekordów: %2)")
                                            .arg(file)
                                            .arg(read.records.size()));
                }
                break;
            case RealOp::LoadDraft:
                window->_load_review_choice(ReviewRecordChoice{
                    .id = draft_id, .title = "Szkic", .status = "draft", .marc_bytes = copy});
                ASSERT_TRUE(wait_until([] { return background_pool()->activeThreadCount() == 0; }));
                break;
            case RealOp::RoundTrip:
                // A record not yet through the editor needs its required rows filled.
                ASSERT_NO_FATAL_FAILURE(save_in_editor(!road.first_ready));
                break;
            case RealOp::Send:
                click(Control::SendToFostra);
                ASSERT_EQ(status(), QStringLiteral("Wysłano do Fostry OK."));
                break;
            case RealOp::Save:
                save_to(saved);
                ASSERT_TRUE(status().startsWith(QStringLiteral("Zapisano: ")));
                break;
        }
    }
    const std::vector<RecordedRequest> creates = fostra.requests(QStringLiteral("records.create"));
    EXPECT_EQ(creates.size(), road.creates);
    for (const RecordedRequest& r : creates) EXPECT_EQ(marks_in(blob_of(r)), all);
    if (moderator) {
        ASSERT_EQ(creates.size(), 1u);
        EXPECT_EQ(QJsonDocument::fromJson(creates[0].body).object().value("replace_id").toInteger(),
                  draft_id);
    }
    // One catalogue record, holding every record.
    ASSERT_EQ(fostra.records().size(), 1u);
    EXPECT_EQ(marks_in(fostra.records()[0].marc), all);
    const QByteArray written = read_whole_file(saved);
    EXPECT_EQ(marks_in(written), all);
    EXPECT_EQ(written, fostra.records()[0].marc);
    EXPECT_EQ(first_001(written).startsWith(QStringLiteral("VKR")), road.registered)
        << first_001(written).toStdString();
    // The records after the first are as the file gave them.
    EXPECT_TRUE(written.endsWith(others));
}

INSTANTIATE_TEST_SUITE_P(OneRecord, RealFileRoads, ::testing::Range<std::size_t>(0, REAL_FILE_ROADS.size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return case_name(REAL_FILE_ROADS.at(info.param).what);
                         });

// A tail of bytes below 0x21 after a file's one record is no part of its content: the file of a
// book sent before is refused as held, by a send and by a save's registration alike. A tail of
// record bytes is still part of the content, and makes another catalogue record.
TEST_F(OneRecord, ATailBelow0x21AfterTheRecordIsNoPartOfTheContent) {
    enum class Road { Send, Registration };
    struct Case {
        const char* what;
        QByteArray tail;
        Road road;
        bool held;
    };
    const QByteArray nul(3, '\0');
    std::vector<Case> cases;
    for (const Road road : {Road::Send, Road::Registration}) {
        cases.push_back({"a DOS end-of-file byte", "\x1a", road, true});
        cases.push_back({"NUL padding", nul, road, true});
        cases.push_back({"a tab", "\t", road, true});
        cases.push_back({"CR LF", "\r\n", road, true});
        cases.push_back({"the bytes of a cut record", "00042nam  2200025 a 4500", road, false});
    }
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.road == Road::Send ? ", sent" : ", registered"));
        const QString mark = QStringLiteral("ogon %1").arg(n);
        const QString bn_id = QStringLiteral("b0000007110%1").arg(100 + n);
        const QByteArray nl_copy = book(mark, bn_id);
        bn.add_record(QString(), bn_id, nl_copy);
        start();
        MessageBoxCatcher boxes;
        ASSERT_NO_FATAL_FAILURE(search(bn_id));
        click(Control::SendToFostra);
        ASSERT_EQ(records_of(mark).size(), 1u);
        // The same book in a file: another 005, then the tail.
        MarcRecord theirs = parse_first_record(nl_copy).record;
        theirs.first_field(QStringLiteral("005"))->set_data(QStringLiteral("20250101101010.0"));
        const QString file = path(QStringLiteral("ogon%1.mrc").arg(n));
        write_whole_file(file, iso2709::write(theirs) + c.tail);
        ASSERT_NO_FATAL_FAILURE(load_file(file));
        EXPECT_EQ(status(), QStringLiteral("Wczytano rekord z pliku: %1").arg(file));
        if (c.road == Road::Send) {
            click(Control::SendToFostra);
        } else {
            ASSERT_NO_FATAL_FAILURE(save_in_editor(false));
            save_to(path(QStringLiteral("ogon_zapis%1.mrc").arg(n)));
        }
        EXPECT_EQ(records_of(mark).size(), c.held ? 1u : 2u);
        window.reset();
        ++n;
    }
}

// A real record followed by a DOS end-of-file byte is the record alone: sent after the record, it
// is refused as held.
TEST_F(OneRecord, ARealRecordWithAnEndOfFileByteIsTheRecord) {
    const QByteArray tailed = read_testdata_marc(QStringLiteral("marc-perl/marc-record_t_sample1eof.usmarc"));
    ASSERT_TRUE(tailed.endsWith('\x1a'));
    const QString alone = path(QStringLiteral("sample1.mrc"));
    const QString with_tail = path(QStringLiteral("sample1eof.mrc"));
    write_whole_file(alone, tailed.chopped(1));
    write_whole_file(with_tail, tailed);
    start();
    MessageBoxCatcher boxes;
    // Saved unchanged, the file is as it came, its tail included.
    ASSERT_NO_FATAL_FAILURE(load_file(with_tail));
    EXPECT_EQ(status(), QStringLiteral("Wczytano rekord z pliku: %1").arg(with_tail));
    save_to(path(QStringLiteral("zapis.mrc")));
    EXPECT_EQ(read_whole_file(path(QStringLiteral("zapis.mrc"))), tailed);
    ASSERT_NO_FATAL_FAILURE(load_file(alone));
    click(Control::SendToFostra);
    ASSERT_EQ(fostra.records().size(), 1u);
    ASSERT_NO_FATAL_FAILURE(load_file(with_tail));
    click(Control::SendToFostra);
    EXPECT_EQ(fostra.records().size(), 1u);
    EXPECT_EQ(fostra.records()[0].marc, tailed.chopped(1));
}

// A moderator's replace goes only once the draft's cover is known, so the draft keeps its cover
// whatever the catalogue's replace does with the old one (the fake's replace drops it).
TEST_F(OneRecord, AReplaceNeverLosesTheDraftsCover) {
    enum class Download { Done, Running, Fails5xx, NotAnImage, Answers404, NoneNamed };
    enum class Then { Nothing, ChooseCover, Clear, CloseDuringCreate, CloseWhileWaiting, UploadFails };
    struct Case {
        const char* what;
        Download download;
        Then then;
        bool replaced;
        const char* cover;  // the draft's cover at the end: "C", "B", "placeholder" or "" (none)
    };
    const Case cases[] = {
        {"downloaded: the replace goes with it", Download::Done, Then::Nothing, true, "C"},
        {"still downloading: the replace waits and goes with it", Download::Running, Then::Nothing, true,
         "C"},
        {"the download answered 500: nothing sent", Download::Fails5xx, Then::Nothing, false, "C"},
        {"the download gave no image: nothing sent", Download::NotAnImage, Then::Nothing, false, "C"},
        {"the download failed, then a cover chosen: it goes", Download::Fails5xx, Then::ChooseCover, true,
         "B"},
        {"the download failed, then cleared: the placeholder goes", Download::Fails5xx, Then::Clear, true,
         "placeholder"},
        {"the site has no such cover: the placeholder goes", Download::Answers404, Then::Nothing, true,
         "placeholder"},
        {"no cover named: the placeholder goes", Download::NoneNamed, Then::Nothing, true, "placeholder"},
        {"closed during the replace's create: the cover follows, then the window closes", Download::Done,
         Then::CloseDuringCreate, true, "C"},
        {"closed while the send waits for the download: nothing sent, the window closes", Download::Running,
         Then::CloseWhileWaiting, false, "C"},
        {"the cover's upload after the replace fails: the box says the record may have lost it",
         Download::Done, Then::UploadFails, true, ""},
    };
    const QByteArray png_c = colleague_cover;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString mark = QStringLiteral("szkic %1").arg(n);
        const QByteArray draft = book(mark, QStringLiteral("b00000066600%1").arg(10 + n));
        const QString cover_link = QStringLiteral("/okladki/szkic%1.png").arg(n);
        const qint64 id = fostra.add_record({.title = "Szkic",
                                             .status = "draft",
                                             .hash = md5(draft),
                                             .marc = draft,
                                             .cover = png_c,
                                             .cover_type = "image/png"});
        switch (c.download) {
            case Download::Done:
            case Download::NoneNamed:
                fostra.add_web_file(cover_link, FakeResponse::text(png_c, 200, "image/png"));
                break;
            case Download::Running: {
                FakeResponse late = FakeResponse::text(png_c, 200, "image/png");
                late.delay_ms = 1500;
                fostra.add_web_file(cover_link, late);
                break;
            }
            case Download::Fails5xx:
                fostra.add_web_file(cover_link, FakeResponse::text("awaria", 503));
                break;
            case Download::NotAnImage:
                fostra.add_web_file(cover_link, FakeResponse::text("<p>to nie obraz</p>", 200, "image/png"));
                break;
            case Download::Answers404:
                fostra.add_web_file(cover_link, FakeResponse::text("brak", 404));
                break;
        }
        start("mod");
        window->_load_review_choice(
            ReviewRecordChoice{.id = id,
                               .idek = QStringLiteral("b00000066600%1").arg(10 + n),
                               .title = "Szkic",
                               .status = "draft",
                               .cover_url = c.download == Download::NoneNamed ? QString() : cover_link,
                               .marc_bytes = draft});
        if (c.download != Download::Running) {
            ASSERT_TRUE(wait_until([] { return background_pool()->activeThreadCount() == 0; }));
        }
        if (c.then == Then::ChooseCover) choose_cover(cover_b);
        if (c.then == Then::Clear) click(Control::CoverClear);
        QWindow* handle = window->windowHandle();
        if (c.then == Then::CloseDuringCreate) {
            fostra.set_handler(QStringLiteral("records.create"), [&, handle](const RecordedRequest& request) {
                QMetaObject::invokeMethod(
                    qApp,
                    [handle] {
                        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                            handle);
                    },
                    Qt::QueuedConnection);
                return fostra.answer(request);
            });
        }
        if (c.then == Then::UploadFails)
            fostra.fail_next(QStringLiteral("records.cover"), FakeFostraService::refusal(500, "Dysk pełny"));
        // Asked for while the send waits (or, on a slow machine, during its access check: the
        // same end).
        if (c.then == Then::CloseWhileWaiting) {
            QTimer::singleShot(300, qApp, [handle] {
                QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(handle);
            });
        }
        MessageBoxCatcher boxes;
        click(Control::SendToFostra);
        const auto creates = fostra.requests(QStringLiteral("records.create"));
        ASSERT_EQ(creates.size(), c.replaced ? 1u : 0u);
        const std::optional<FakeFostraRecord> stored = fostra.record(id);
        ASSERT_TRUE(stored);
        const QString which = QString::fromUtf8(c.cover);
        const QByteArray expected = which.isEmpty()               ? QByteArray()
                                    : which == QLatin1String("C") ? png_c
                                    : which == QLatin1String("B") ? read_whole_file(cover_b)
                                                                  : read_whole_file(placeholder);
        EXPECT_EQ(stored->cover, expected);
        if (c.then == Then::CloseWhileWaiting) {
            EXPECT_TRUE(boxes.seen().empty());
            EXPECT_FALSE(window->isVisible());
            ASSERT_TRUE(wait_until([] { return background_pool()->activeThreadCount() == 0; }));
            window.reset();
            ++n;
            continue;
        }
        ASSERT_EQ(boxes.seen().size(), 1u);
        if (c.replaced) {
            EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("OK"));
            EXPECT_EQ(stored->status, QStringLiteral("review"));
            EXPECT_EQ(
                boxes.seen()[0].text.endsWith(QStringLiteral("Okładka nie została wysłana, więc rekord w "
                                                             "Katalogu Fostry mógł stracić swoją okładkę.")),
                c.then == Then::UploadFails)
                << boxes.seen()[0].text.toStdString();
        } else {
            EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Błąd wysyłki"));
            EXPECT_EQ(boxes.seen()[0].text, QString::fromUtf8(DRAFT_COVER_NOT_FETCHED));
            EXPECT_EQ(status(), QStringLiteral("Błąd wysyłki."));
            // The draft is still the review record.
            EXPECT_EQ(window->current_fostra_record_id(), std::optional<qint64>(id));
        }
        EXPECT_EQ(window->isVisible(), c.then != Then::CloseDuringCreate);
        fostra.set_handler(QStringLiteral("records.create"), {});
        window.reset();
        ++n;
    }
}

// A moderator's replace whose answer never came, or came as no answer of the catalogue's: the
// catalogue may have replaced the draft without its cover. The box says so, and the next send
// restores the cover from the copy the window kept of the draft's download, whether the catalogue
// replaces the draft again or refuses the resend as held.
enum class LostAnswer {
    Dropped,
    Late,
    Page,
    Gateway504Json,   // a gateway's 504 with a JSON error
    Gateway504Empty,  // a gateway's 504 with no body
    Page502,          // a gateway's 502 as a web server's page
    Page504,          // a gateway's 504 as a web server's page
    UploadFails,
};
enum class Resend { Replaces, RefusedAsHeld };
enum class Between {
    Nothing,
    DownloadRemoved,      // the downloaded file removed before the replace
    DownloadOverwritten,  // the downloaded file overwritten by another download before the replace
    OtherRecords,         // other records in the window between the lost answer and the next send
    EditedBefore,         // the moderator edited the draft before the replace
};
struct LostReplace {
    const char* what;
    LostAnswer answer;
    Resend resend;
    Between between;
};
const std::vector<LostReplace> LOST_REPLACES = {
    {"dropped", LostAnswer::Dropped, Resend::Replaces, Between::Nothing},
    {"late", LostAnswer::Late, Resend::Replaces, Between::Nothing},
    {"a page", LostAnswer::Page, Resend::Replaces, Between::Nothing},
    {"dropped, the resend refused as held", LostAnswer::Dropped, Resend::RefusedAsHeld, Between::Nothing},
    {"late, the resend refused as held", LostAnswer::Late, Resend::RefusedAsHeld, Between::Nothing},
    {"a page, the resend refused as held", LostAnswer::Page, Resend::RefusedAsHeld, Between::Nothing},
    {"dropped, the download removed before", LostAnswer::Dropped, Resend::RefusedAsHeld,
     Between::DownloadRemoved},
    {"dropped, the download overwritten before", LostAnswer::Dropped, Resend::RefusedAsHeld,
     Between::DownloadOverwritten},
    {"dropped, other records between", LostAnswer::Dropped, Resend::Replaces, Between::OtherRecords},
    {"the draft edited before, dropped", LostAnswer::Dropped, Resend::Replaces, Between::EditedBefore},
    {"the draft edited before, dropped, the resend refused as held", LostAnswer::Dropped,
     Resend::RefusedAsHeld, Between::EditedBefore},
    {"dropped, other records between, the resend refused as held", LostAnswer::Dropped, Resend::RefusedAsHeld,
     Between::OtherRecords},
    {"replaced, its upload failed, the resend refused as held", LostAnswer::UploadFails,
     Resend::RefusedAsHeld, Between::Nothing},
    {"a gateway's 504 with JSON", LostAnswer::Gateway504Json, Resend::Replaces, Between::Nothing},
    {"a gateway's 504 with JSON, the resend refused as held", LostAnswer::Gateway504Json,
     Resend::RefusedAsHeld, Between::Nothing},
    {"a gateway's empty 504", LostAnswer::Gateway504Empty, Resend::Replaces, Between::Nothing},
    {"a gateway's empty 504, the resend refused as held", LostAnswer::Gateway504Empty, Resend::RefusedAsHeld,
     Between::Nothing},
    {"a gateway's 502 page", LostAnswer::Page502, Resend::Replaces, Between::Nothing},
    {"a gateway's 502 page, the resend refused as held", LostAnswer::Page502, Resend::RefusedAsHeld,
     Between::Nothing},
    {"a gateway's 504 page", LostAnswer::Page504, Resend::Replaces, Between::Nothing},
    {"a gateway's 504 page, the resend refused as held", LostAnswer::Page504, Resend::RefusedAsHeld,
     Between::Nothing},
};

class LostReplaces : public OneRecord, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(LostReplaces, TheNextSendRestoresTheDraftsCover) {
    const std::size_t n = GetParam();
    const LostReplace& c = LOST_REPLACES.at(n);
    SCOPED_TRACE(c.what);
    constexpr int SEND_WAIT_MS = 1500;    // the window's time-out for a create, in this test
    constexpr int LATE_ANSWER_MS = 3000;  // a late answer comes after it
    const QString mark = QStringLiteral("zgubiony szkic %1").arg(n);
    const QString idek = QStringLiteral("b0000004440%1").arg(100 + n);
    const QByteArray draft = book(mark, idek);
    const QString cover_link = QStringLiteral("/okladki/zgubiony%1.png").arg(n);
    const qint64 id = fostra.add_record({.title = "Szkic",
                                         .status = "draft",
                                         .hash = md5(draft),
                                         .marc = draft,
                                         .cover = colleague_cover,
                                         .cover_type = "image/png"});
    fostra.add_web_file(cover_link, FakeResponse::text(colleague_cover, 200, "image/png"));
    const QString create = QStringLiteral("records.create");
    if (c.resend == Resend::RefusedAsHeld) {
        // A catalogue that refuses every create after the first whose digest a record holds, the
        // record it would replace included.
        auto creates = std::make_shared<int>(0);
        fostra.set_handler(create, [this, creates](const RecordedRequest& request) {
            const QString hash = QJsonDocument::fromJson(request.body)
                                     .object()
                                     .value("record")
                                     .toObject()
                                     .value("hash")
                                     .toString();
            if ((*creates)++ > 0) {
                for (const FakeFostraRecord& r : fostra.records()) {
                    if (r.hash.compare(hash, Qt::CaseInsensitive) == 0)
                        return FakeFostraService::refusal(409, "Rekord o tym hashu już istnieje.");
                }
            }
            return fostra.answer(request);
        });
    }
    start("mod");
    window->set_send_timeout_ms(SEND_WAIT_MS);
    const auto load_draft = [&](const QByteArray& bytes, const QString& link) {
        window->_load_review_choice(ReviewRecordChoice{.id = id,
                                                       .idek = idek,
                                                       .title = "Szkic",
                                                       .status = "draft",
                                                       .cover_url = link,
                                                       .marc_bytes = bytes});
        ASSERT_TRUE(wait_until([] { return background_pool()->activeThreadCount() == 0; }));
    };
    ASSERT_NO_FATAL_FAILURE(load_draft(draft, cover_link));
    ASSERT_TRUE(wait_until([&] { return window->cover_path().has_value(); }));
    const QString downloaded = *window->cover_path();
    ASSERT_EQ(read_whole_file(downloaded), colleague_cover);
    if (c.between == Between::DownloadRemoved) {
        ASSERT_TRUE(QFile::remove(downloaded));
    }
    if (c.between == Between::DownloadOverwritten) write_whole_file(downloaded, read_whole_file(cover_b));
    if (c.between == Between::EditedBefore) {
        MarcRecord edited = parse_first_record(draft).record;
        edited.append_field(df("520", {sub('a', "Opis moderatora.")}));
        MainWindowFixture::hold_edited(iso2709::write(edited));
    }
    switch (c.answer) {
        case LostAnswer::Dropped:
            fostra.carry_out_then(create, FakeFostraService::dropped());
            break;
        case LostAnswer::Late:
            fostra.carry_out_then(
                create, FakeFostraService::slow(FakeFostraService::refusal(500, "późno"), LATE_ANSWER_MS));
            break;
        case LostAnswer::Page:
            fostra.carry_out_then(create, FakeFostraService::html_page(200));
            break;
        case LostAnswer::Gateway504Json:
            fostra.carry_out_then(create,
                                  FakeResponse::json(R"({"ok":false,"error":"Gateway Timeout"})", 504));
            break;
        case LostAnswer::Gateway504Empty:
            fostra.carry_out_then(create, FakeResponse::text(QByteArray(), 504));
            break;
        case LostAnswer::Page502:
            fostra.carry_out_then(create, FakeFostraService::html_page(502));
            break;
        case LostAnswer::Page504:
            fostra.carry_out_then(create, FakeFostraService::html_page(504));
            break;
        case LostAnswer::UploadFails:
            fostra.fail_next(QStringLiteral("records.cover"), FakeFostraService::refusal(500, "Dysk pełny"));
            break;
    }
    MessageBoxCatcher boxes;
    click(Control::SendToFostra);
    // The catalogue replaced the draft and dropped its cover.
    ASSERT_EQ(fostra.requests(create).size(), 1u);
    ASSERT_TRUE(fostra.record(id));
    EXPECT_TRUE(fostra.record(id)->cover.isEmpty());
    ASSERT_EQ(boxes.seen().size(), 1u);
    const QString sentence = QStringLiteral(
        "Katalog Fostry mógł zastąpić rekord do weryfikacji bez jego okładki; ponowna wysyłka przywróci "
        "okładkę.");
    if (c.answer == LostAnswer::UploadFails) {
        EXPECT_TRUE(boxes.seen()[0].text.endsWith(QStringLiteral(
            "Okładka nie została wysłana, więc rekord w Katalogu Fostry mógł stracić swoją okładkę.")))
            << boxes.seen()[0].text.toStdString();
    } else {
        EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Błąd wysyłki"));
        const QString& text = boxes.seen()[0].text;
        EXPECT_TRUE(text.endsWith(QStringLiteral("\n\n") + sentence)) << text.toStdString();
        // Said once, with no line that the cover was not sent beside it, and never the page.
        EXPECT_EQ(text.count(sentence), 1) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Okładka nie została wysłana"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1Char('<'))) << text.toStdString();
        // The draft is still the review record.
        EXPECT_EQ(window->current_fostra_record_id(), std::optional<qint64>(id));
    }
    if (c.between == Between::OtherRecords) {
        const QString other_id = QStringLiteral("b0000004450%1").arg(100 + n);
        bn.add_record(QString(), other_id, book(mark + QStringLiteral(" inny"), other_id));
        ASSERT_NO_FATAL_FAILURE(search(other_id));
        // The draft again from the review list, as the catalogue holds it now: without a cover.
        const std::optional<FakeFostraRecord> now = fostra.record(id);
        ASSERT_TRUE(now);
        ASSERT_NO_FATAL_FAILURE(load_draft(now->marc, now->cover_url));
    }
    click(Control::SendToFostra);
    EXPECT_EQ(records_of(mark).size(), 1u);
    ASSERT_TRUE(fostra.record(id));
    EXPECT_EQ(fostra.record(id)->cover, colleague_cover);
    ASSERT_FALSE(boxes.seen().empty());
    EXPECT_EQ(boxes.seen().back().title, QStringLiteral("OK")) << boxes.seen().back().text.toStdString();
    fostra.set_handler(create, {});
}

INSTANTIATE_TEST_SUITE_P(OneRecord, LostReplaces, ::testing::Range<std::size_t>(0, LOST_REPLACES.size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return case_name(LOST_REPLACES.at(info.param).what);
                         });

// This window's own record goes before a colleague's copy of the same content, also while that copy
// is the record in the window: a cover chosen after the send reaches this window's own record, and
// the colleague's keeps its own.
TEST_F(OneRecord, ACoverChosenAfterTheSendReachesTheOwnRecordWithAColleaguesCopyInTheWindow) {
    const QString bn_id = QStringLiteral("b0000001330100");
    const QString mark = QStringLiteral("kopia kolegi w oknie");
    const QByteArray nl_copy = book(mark, bn_id);
    bn.add_record(QString(), bn_id, nl_copy);
    start();
    ASSERT_NO_FATAL_FAILURE(search(bn_id));
    MessageBoxCatcher boxes;
    click(Control::SendToFostra);
    ASSERT_EQ(records_of(mark).size(), 1u);
    const qint64 own_id = records_of(mark)[0].id;
    // A colleague's copy, another 005 only, published meanwhile: the search offers it first.
    MarcRecord theirs = parse_first_record(nl_copy).record;
    ASSERT_TRUE(theirs.first_field(QStringLiteral("005")));
    theirs.first_field(QStringLiteral("005"))->set_data(QStringLiteral("20250101101010.0"));
    const QByteArray their_bytes = iso2709::write(theirs);
    const qint64 their_id = fostra.add_record({.idek = bn_id,
                                               .title = "Lalka",
                                               .status = "published",
                                               .hash = md5(their_bytes),
                                               .marc = their_bytes,
                                               .cover = colleague_cover,
                                               .cover_type = "image/png"});
    ASSERT_NO_FATAL_FAILURE(search(bn_id));
    ASSERT_EQ(window->marc_bytes(), std::optional(their_bytes));
    choose_cover(cover_b);
    fostra.clear_requests();
    click(Control::SendToFostra);
    const auto covers = fostra.requests(QStringLiteral("records.cover"));
    ASSERT_EQ(covers.size(), 1u);
    EXPECT_EQ(covers[0].query_value(QStringLiteral("record_id")), QString::number(own_id));
    ASSERT_TRUE(fostra.record(own_id));
    EXPECT_EQ(fostra.record(own_id)->cover, read_whole_file(cover_b));
    EXPECT_EQ(fostra.record(their_id)->cover, colleague_cover);
    EXPECT_EQ(records_of(mark).size(), 2u);
}

// A cover in the box whose file is gone, unreadable or changed since it came there: nothing is
// sent, and the box says so; the placeholder never goes in its place.
TEST_F(OneRecord, ACoverWhoseFileIsGoneOrChangedSendsNothing) {
    enum class Cover { ChosenRemoved, ChosenChanged, DownloadedRemoved };
    struct Case {
        const char* what;
        Cover cover;
    };
    const std::vector<Case> cases = {
        {"a chosen cover's file removed", Cover::ChosenRemoved},
        {"a chosen cover's file changed", Cover::ChosenChanged},
        {"a downloaded cover's file removed", Cover::DownloadedRemoved},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString mark = QStringLiteral("okladka znika %1").arg(n);
        const QString bn_id = QStringLiteral("b0000001110%1").arg(100 + n);
        const QByteArray bytes = book(mark, bn_id);
        bn.add_record(QString(), bn_id, bytes);
        const QString link = QStringLiteral("/okladki/znika%1.png").arg(n);
        if (c.cover == Cover::DownloadedRemoved) {
            fostra.add_record({.idek = bn_id,
                               .title = "Lalka",
                               .status = "published",
                               .cover_url = link,
                               .hash = md5(bytes),
                               .marc = bytes});
            fostra.add_web_file(link, FakeResponse::text(colleague_cover, 200, "image/png"));
        }
        start();
        ASSERT_NO_FATAL_FAILURE(search(bn_id));
        const QString file = path(QStringLiteral("wybrana%1.png").arg(n));
        if (c.cover == Cover::DownloadedRemoved) {
            ASSERT_TRUE(wait_until([&] { return window->cover_path().has_value(); }));
            ASSERT_TRUE(QFile::remove(*window->cover_path()));
            // A real change: a new record, which would carry the cover.
            MarcRecord changed = window->out_record().value();
            changed.append_field(df("520", {sub('a', "Nowy opis.")}));
            MainWindowFixture::hold_edited(iso2709::write(changed));
        } else {
            ASSERT_TRUE(QFile::copy(cover_b, file));
            choose_cover(file);
            if (c.cover == Cover::ChosenRemoved) {
                ASSERT_TRUE(QFile::remove(file));
            } else {
                write_whole_file(file, colleague_cover);
            }
        }
        fostra.clear_requests();
        MessageBoxCatcher boxes;
        click(Control::SendToFostra);
        EXPECT_TRUE(fostra.requests(QStringLiteral("records.create")).empty());
        EXPECT_TRUE(fostra.requests(QStringLiteral("records.cover")).empty());
        ASSERT_EQ(boxes.seen().size(), 1u);
        EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Błąd wysyłki"));
        EXPECT_TRUE(boxes.seen()[0].text.startsWith(QStringLiteral("Nic nie zostało wysłane: plik okładki ")))
            << boxes.seen()[0].text.toStdString();
        EXPECT_EQ(status(), QStringLiteral("Błąd wysyłki."));
        EXPECT_EQ(records_of(mark).size(), c.cover == Cover::DownloadedRemoved ? 1u : 0u);
        window.reset();
        ++n;
    }
}

// After a create whose answer was lost, the catalogue's record may be this window's or another's:
// the refusal's box says the window cannot tell, and no cover goes.
TEST_F(OneRecord, AfterALostAnswerThe409BoxSaysWhoseRecordIsNotKnown) {
    const QString bn_id = QStringLiteral("b0000001220100");
    const QString mark = QStringLiteral("czyj rekord");
    bn.add_record(QString(), bn_id, book(mark, bn_id));
    start();
    ASSERT_NO_FATAL_FAILURE(search(bn_id));
    fostra.carry_out_then(QStringLiteral("records.create"), FakeFostraService::dropped());
    MessageBoxCatcher boxes;
    click(Control::SendToFostra);
    ASSERT_EQ(records_of(mark).size(), 1u);
    choose_cover(cover_b);
    fostra.clear_requests();
    click(Control::SendToFostra);
    EXPECT_TRUE(fostra.requests(QStringLiteral("records.cover")).empty());
    ASSERT_FALSE(boxes.seen().empty());
    EXPECT_TRUE(boxes.seen().back().text.endsWith(QStringLiteral(
        "Okładka nie została wysłana: odpowiedź na wcześniejszą wysyłkę z tego okna nie dotarła, więc nie "
        "wiadomo, kto utworzył ten rekord w Katalogu Fostry.")))
        << boxes.seen().back().text.toStdString();
    EXPECT_EQ(records_of(mark).size(), 1u);
}

// A 2xx answer that is a web server's page is neither a success nor a refusal: a create so
// answered is asked about by its digest before the next send, a replace leaves the draft the
// window's, and a cover upload so answered may go again. An empty body or plain text with a 2xx
// status is still the catalogue's success.
TEST_F(OneRecord, AWebPageWithAStatusOf200IsNoAnswerOfTheCatalogues) {
    enum class Step { Create, Replace, CoverUpload, Registration };
    struct Case {
        const char* what;
        Step step;
        std::function<FakeResponse()> answer;
        bool success;  // the box is the step's success
        QString box;   // its text (or start)
    };
    const std::vector<Case> cases = {
        {"a create answered by a page", Step::Create, [] { return FakeFostraService::html_page(200); }, false,
         QStringLiteral("HTTP 200\n\nSerwer odpowiedział stroną HTML zamiast odpowiedzi API Fostra.\n\nNie "
                        "wiadomo, czy rekord został zapisany")},
        {"a create answered 201 with an empty body", Step::Create, [] { return FakeResponse::text("", 201); },
         true, QStringLiteral("Wysłano do Fostry. HTTP 201\n\n")},
        {"a create answered 200 with plain text", Step::Create,
         [] { return FakeResponse::text("zapisano", 200); }, true,
         QStringLiteral("Wysłano do Fostry. HTTP 200\n\nzapisano")},
        {"a replace answered by a page", Step::Replace, [] { return FakeFostraService::html_page(200); },
         false,
         QStringLiteral("HTTP 200\n\nSerwer odpowiedział stroną HTML zamiast odpowiedzi API Fostra.\n\nNie "
                        "wiadomo, czy rekord do weryfikacji został zastąpiony")},
        {"a cover upload answered by a page", Step::CoverUpload,
         [] { return FakeFostraService::html_page(200); }, false,
         QStringLiteral("Błąd wysyłania okładki: HTTP 200.")},
        {"a save's registration answered by a page", Step::Registration,
         [] { return FakeFostraService::html_page(200); }, false,
         QStringLiteral("Nie potwierdzono zapisu nowego hash w bazie (HTTP 200)")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString mark = QStringLiteral("strona %1").arg(n);
        const QString bn_id = QStringLiteral("b00000055500%1").arg(10 + n);
        const QByteArray bytes = book(mark, bn_id);
        bn.add_record(QString(), bn_id, bytes);
        qint64 draft_id = 0;
        if (c.step == Step::Replace) {
            draft_id =
                fostra.add_record({.title = "Szkic", .status = "draft", .hash = md5(bytes), .marc = bytes});
            start("mod");
            window->_load_review_choice(ReviewRecordChoice{
                .id = draft_id, .idek = bn_id, .title = "Szkic", .status = "draft", .marc_bytes = bytes});
        } else {
            start();
            ASSERT_NO_FATAL_FAILURE(search(bn_id));
        }
        MessageBoxCatcher boxes;
        if (c.step == Step::CoverUpload) {
            // The window's own record, then a new cover for it: refused as held, the cover follows.
            click(Control::SendToFostra);
            choose_cover(cover_b);
            fostra.fail_next(QStringLiteral("records.cover"), c.answer());
        } else {
            // Carried out, so that the catalogue holds what the page hid.
            fostra.carry_out_then(QStringLiteral("records.create"), c.answer());
        }
        if (c.step == Step::Registration) {
            ASSERT_NO_FATAL_FAILURE(save_in_editor(false));
        }
        const std::size_t boxes_before = boxes.seen().size();
        if (c.step == Step::Registration) {
            save_to(path(QStringLiteral("strona%1.mrc").arg(n)));
        } else {
            click(Control::SendToFostra);
        }
        ASSERT_EQ(boxes.seen().size(), boxes_before + (c.step == Step::Registration ? 2u : 1u));
        // The registration's warning comes before the box of the written file.
        const SeenBox& box =
            c.step == Step::Registration ? boxes.seen().at(boxes.seen().size() - 2) : boxes.seen().back();
        EXPECT_TRUE(box.text.startsWith(c.box)) << box.text.toStdString();
        EXPECT_EQ(box.title, c.success                      ? QStringLiteral("OK")
                             : c.step == Step::Registration ? QStringLiteral("Fostra")
                                                            : QStringLiteral("Błąd wysyłki"));
        if (c.step == Step::Replace) {
            EXPECT_EQ(window->current_fostra_record_id(), std::optional<qint64>(draft_id));
        }
        // The next send: the record once in the catalogue, and the cover again after a page.
        fostra.clear_requests();
        click(Control::SendToFostra);
        EXPECT_EQ(records_of(mark).size(), 1u);
        if ((c.step == Step::Create || c.step == Step::Registration) && !c.success) {
            const auto searches = fostra.requests(QStringLiteral("records.search"));
            ASSERT_FALSE(searches.empty());
            EXPECT_EQ(searches[0].query_value(QStringLiteral("hash")),
                      md5(blob_of(fostra.requests(QStringLiteral("records.create")).at(0))));
        }
        if (c.step == Step::CoverUpload) {
            EXPECT_EQ(fostra.requests(QStringLiteral("records.cover")).size(), 1u);
            EXPECT_EQ(records_of(mark).at(0).cover, read_whole_file(cover_b));
        }
        window.reset();
        ++n;
    }
}

// A 409 whose plain-text refusal came typed text/html is the catalogue's refusal as held.
TEST_F(OneRecord, AHeldRefusalTypedAsHtmlIsStillTheRefusal) {
    const QString bn_id = QStringLiteral("b0000004440010");
    bn.add_record(QString(), bn_id, book(QStringLiteral("409 html"), bn_id));
    start();
    ASSERT_NO_FATAL_FAILURE(search(bn_id));
    fostra.fail_next(QStringLiteral("records.create"),
                     FakeResponse::text("Rekord o tym hashu już istnieje.", 409, "text/html; charset=utf-8"));
    MessageBoxCatcher boxes;
    click(Control::SendToFostra);
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_TRUE(boxes.seen()[0].text.startsWith(
        QStringLiteral("HTTP 409\n\nRekord o tym hashu już istnieje.\n\nOkładka nie została wysłana: ")))
        << boxes.seen()[0].text.toStdString();
}

// A close right after the access check, for an account that may not send: no box over the
// closing window, nothing sent, and the window closes.
TEST_F(OneRecord, ACloseDuringTheAccessCheckOfAnAccountThatMayNotSendEndsQuietly) {
    fostra.add_account({.login = "czytelnik", .apikey = "k3", .user_lvl = 4});
    const QString bn_id = QStringLiteral("b0000003330010");
    bn.add_record(QString(), bn_id, book(QStringLiteral("tylko odczyt"), bn_id));
    open_window_as(QStringLiteral("czytelnik"), QStringLiteral("k3"));
    ASSERT_NO_FATAL_FAILURE(search(bn_id));
    QWindow* handle = window->windowHandle();
    fostra.set_handler(QStringLiteral("auth.verify"), [&, handle](const RecordedRequest& request) {
        QMetaObject::invokeMethod(
            qApp,
            [handle] {
                QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(handle);
            },
            Qt::QueuedConnection);
        return fostra.answer(request);
    });
    fostra.clear_requests();
    MessageBoxCatcher boxes;
    click(Control::SendToFostra);
    EXPECT_EQ(fostra.requests(QStringLiteral("auth.verify")).size(), 1u);
    EXPECT_TRUE(boxes.seen().empty());
    EXPECT_TRUE(fostra.requests(QStringLiteral("records.create")).empty());
    EXPECT_FALSE(window->isVisible());
    fostra.set_handler(QStringLiteral("auth.verify"), {});
}

// A copy of the placeholder chosen as the cover, whose upload failed and whose file is gone by the
// next send: the next send sends nothing, and the placeholder does not follow the record in its
// place.
TEST_F(OneRecord, APlaceholderCopyWhoseFileIsGoneDoesNotFollowTheRecord) {
    const QString bn_id = QStringLiteral("b0000002220010");
    const QString mark = QStringLiteral("kopia placeholdera");
    bn.add_record(QString(), bn_id, book(mark, bn_id));
    start();
    ASSERT_NO_FATAL_FAILURE(search(bn_id));
    const QString copy = path(QStringLiteral("kopia.png"));
    ASSERT_TRUE(QFile::copy(placeholder, copy));
    choose_cover(copy);
    fostra.fail_next(QStringLiteral("records.cover"), FakeFostraService::refusal(500, "Dysk pełny"));
    MessageBoxCatcher boxes;
    click(Control::SendToFostra);
    ASSERT_EQ(records_of(mark).size(), 1u);
    EXPECT_TRUE(records_of(mark)[0].cover.isEmpty());
    ASSERT_TRUE(QFile::remove(copy));
    fostra.clear_requests();
    click(Control::SendToFostra);
    EXPECT_TRUE(fostra.requests(QStringLiteral("records.create")).empty());
    EXPECT_TRUE(fostra.requests(QStringLiteral("records.cover")).empty());
    ASSERT_FALSE(boxes.seen().empty());
    EXPECT_TRUE(boxes.seen().back().text.startsWith(QStringLiteral("Nic nie zostało wysłane: plik okładki ")))
        << boxes.seen().back().text.toStdString();
    EXPECT_EQ(records_of(mark).size(), 1u);
    EXPECT_TRUE(records_of(mark)[0].cover.isEmpty());
}
