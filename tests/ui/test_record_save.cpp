// "Wczytaj .mrc", "Zapisz .mrc" with its save-time registration and "Wyślij do Katalogu Fostry",
// clicked in the real window against the fake catalogue; the file dialogs are answered with paths
// in a temporary folder.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <mutex>

#include "file_dialog_support.h"
#include "main_window_fixture.h"
#include "marc/marc_rules.h"
#include "platform/errors.h"
#include "ui/app.h"
#include "ui/editor/marc_editor.h"
#include "ui/editor/test_editor_apply_support.h"
#include "ui/record_save.h"
#include "ui/source_choice.h"
#include "ui/whole_file.h"

using namespace orb;
using namespace orb::testing;
using orb::fakes::FakeFostraRecord;
using orb::fakes::FakeFostraService;
using orb::fakes::FakeResponse;
using orb::fakes::RecordedRequest;

namespace {

const QString BN_ID = QStringLiteral("b0000001234561");
const QString ISBN = QStringLiteral("8324700889");

QString md5(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QJsonObject body_of(const RecordedRequest& request) { return QJsonDocument::fromJson(request.body).object(); }

QString first_001(const QByteArray& bytes) {
    const MarcRecord record = parse_first_record(bytes).record;
    const MarcField* f = record.first_field(QStringLiteral("001"));
    return f ? f->data() : QString();
}

class SaveAndSend : public MainWindowFixture {
  public:
    void SetUp() override {
        use_fakes();
        fostra.add_account({.login = "jan", .apikey = "k1", .user_lvl = 3, .full_name = "Jan Nowak"});
        loaded = record_bytes({
            MarcField::control("001", BN_ID),
            df("020", {sub('a', ISBN)}),
            df("100", {sub('a', "Prus, Bolesław")}, '1'),
            df("245", {sub('a', "Lalka /"), sub('c', "Bolesław Prus.")}, '1', '0'),
            df("264", {sub('a', "Warszawa :"), sub('b', "PIW,"), sub('c', "2020.")}, ' ', '1'),
            df("380", {sub('a', "Książka.")}),
            df("650", {sub('a', "Powieść polska.")}, ' ', '7'),
        });
        edited = record_bytes(
            {MarcField::control("001", "edited-1"), df("245", {sub('a', "Rekord z edytora")}, '0', '0')});
        ASSERT_TRUE(dir.isValid());
    }

    // The window as the start-up builds it; `may_send` decides between a librarian and read mode.
    void start(bool may_send = true) {
        open_window_as(may_send ? QStringLiteral("jan") : QStringLiteral("anon"), QStringLiteral("k1"));
        window->set_cover_cache_dir(dir.filePath(QStringLiteral("covers")));
        fostra.clear_requests();
    }

    void load_as_searched(const QString& isbn = ISBN, const QString& bn_id = BN_ID) {
        MainWindowFixture::load_as_searched(loaded, isbn, bn_id);
    }
    void hold_edited() { MainWindowFixture::hold_edited(edited); }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // "Edytuj MARC21" over the window's record and "Zapisz (zamknij)" in the editor, with every
    // required row filled first when `fill_required`; the window holds the editor's result after.
    void save_in_editor(bool fill_required) {
        // The editor stamps 005 to the second: a save in the second of the one before would hand
        // back the very bytes it was given.
        ASSERT_TRUE(wait_until([&] { return QDateTime::currentSecsSinceEpoch() > last_editor_save_; }));
        WindowCatcher<editor::MarcEditorDialog> editors([&](editor::MarcEditorDialog* dialog) {
            if (fill_required) editor::testing::fill_required(dialog->context().form);
            dialog->context().widgets.get<QPushButton>(QStringLiteral("_on_save"))->click();
            // An editor that refused to save stays open: cancelled, so that the test fails instead
            // of waiting.
            if (dialog->isVisible())
                dialog->context().widgets.get<QPushButton>(QStringLiteral("_on_cancel"))->click();
        });
        click(Control::EditMarc);
        last_editor_save_ = QDateTime::currentSecsSinceEpoch();
        ASSERT_EQ(editors.count(), 1);
        ASSERT_TRUE(window->manual_override());
    }
    std::vector<RecordedRequest> asked(const char* action) {
        return fostra.requests(QString::fromLatin1(action));
    }

    QTemporaryDir dir;
    QByteArray loaded, edited;
    FileDialogAnswers dialogs;
    qint64 last_editor_save_ = 0;
};

}  // namespace

TEST(RecordDescription, EachKeyFollowsItsRuleAndFallback) {
    struct Case {
        const char* what;
        QList<MarcField> fields;
        RecordIdentity identity;
        QMap<QString, QString> expected;  // the keys this case is about
    };
    const std::vector<Case> cases = {
        {"everything from the record",
         {MarcField::control("001", " VKR5 "), df("100", {sub('a', "Prus, Bolesław")}, '1'),
          df("245", {sub('a', "Lalka"), sub('c', ""), sub('c', " B. Prus ")}, '1', '0'),
          df("300", {sub('a', "420 s.")}), df("520", {sub('a', "Opis.")})},
         {"b1", "978", ""},
         {{"idek", "VKR5"},
          {"isbn", "978"},
          {"title", "Lalka"},
          {"author", "Prus, Bolesław"},
          {"responsibility", "B. Prus"},
          {"physical_description", "420 s."},
          {"content_note", "Opis."},
          {"series", "-"},
          {"edition", "-"},
          {"source", "bn"},
          {"status", "raw"}}},
        {"no 001: the send identifier, no titles: their fallbacks",
         {df("970", {sub('a', "Z okładki")})},
         {"b7", "", " 83-24 "},
         {{"idek", "b7"},
          {"isbn", "83-24"},
          {"title", "(brak tytułu)"},
          {"author", "(brak autora)"},
          {"responsibility", ""},
          {"content_note", "Z okładki"}}},
        {"no identifier: the ISBN, then IDEK-UNKNOWN", {}, {"", " 978 ", ""}, {{"idek", "978"}}},
        {"nothing at all", {}, {"", "", ""}, {{"idek", "IDEK-UNKNOWN"}, {"isbn", ""}}},
        {"two 650 $a differing by a final full stop give one term",
         {df("650", {sub('a', "Powieść."), sub('a', " ")}, ' ', '7'),
          df("650", {sub('a', "Powieść")}, ' ', '7'), df("650", {sub('a', "Lalki ..")}, ' ', '7')},
         {},
         {{"dbn", "'Powieść','Lalki'"}}},
        {"no 650: empty dbn", {}, {}, {{"dbn", ""}}},
        {"work types: lower case, listed names only, once each",
         {df("380", {sub('a', "Książka."), sub('a', "Powieść")}),
          df("380", {sub('a', "E-BOOK"), sub('a', "książka")})},
         {},
         {{"typ_dziela", "książka, e-book"}}},
        {"264 without values: the 260 gives the address",
         {df("264", {sub('a', " "), sub('b', ""), sub('c', "")}, ' ', '1'),
          df("260", {sub('a', " Kraków :"), sub('e', "x"), sub('c', "1990.")})},
         {},
         {{"publication_address", "Kraków : 1990."}}},
        {"the first 264 only, in field order",
         {df("264", {sub('c', "2020"), sub('a', "Warszawa"), sub('b', "PIW")}, ' ', '1'),
          df("264", {sub('c', "2021")}, ' ', '4')},
         {},
         {{"publication_address", "2020 Warszawa PIW"}}},
    };
    for (const Case& c : cases) {
        MarcRecord record;
        for (const MarcField& f : c.fields) record.append_field(f);
        const FostraMeta meta = record_meta(record, c.identity);
        EXPECT_EQ(meta.size(), 14) << c.what;  // every key but the registration's hash
        EXPECT_FALSE(meta.contains(QStringLiteral("hash"))) << c.what;
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it) {
            EXPECT_EQ(meta.value(it.key()), it.value()) << c.what << ": " << it.key().toStdString();
        }
    }
    EXPECT_EQ(work_type_names().size(), 39);
    EXPECT_EQ(send_identifier(QStringLiteral(" b1 , b2")), QStringLiteral("b1"));
    EXPECT_EQ(send_identifier(QString()), QString());
    EXPECT_EQ(first_chars(QStringLiteral("ab\U0001F600c"), 3), QStringLiteral("ab"));
}

TEST(RecordDescription, The001BecomesTheFirstFieldOrNothingChanges) {
    MarcRecord record;
    record.append_field(df("245", {sub('a', "T")}, '0', '0'));
    record.append_field(MarcField::control("001", "old"));
    record.append_field(MarcField::control("001", "older"));
    EXPECT_FALSE(set_record_001_first(record, QStringLiteral("  ")));
    EXPECT_EQ(record.field_count(), 3);
    ASSERT_TRUE(set_record_001_first(record, QStringLiteral(" VKR9 ")));
    ASSERT_EQ(record.field_count(), 2);
    EXPECT_EQ(record.fields()[0].data(), QStringLiteral("VKR9"));
    EXPECT_EQ(record.fields()[1].tag(), QStringLiteral("245"));
    EXPECT_EQ(registration_identifier(1767225600), QStringLiteral("VKR1767225600"));
}

TEST(WholeFile, AFailedWriteLeavesNoFileAndSaysWhy) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("a.mrc"));
    write_whole_file(target, "first");
    write_whole_file(target, "second");
    EXPECT_EQ(read_file(target), QByteArray("second"));
    for (const QString& bad :
         {dir.filePath(QStringLiteral("missing/a.mrc")), dir.filePath(QStringLiteral("a.mrc/inside.mrc"))}) {
        try {
            write_whole_file(bad, "x");
            ADD_FAILURE() << bad.toStdString();
        } catch (const ServiceError& e) {
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(bad))) << e.message().toStdString();
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.mrc")});
    EXPECT_EQ(read_file(target), QByteArray("second"));
}

TEST_F(SaveAndSend, SavesWriteTheRecordAndRegisterItOnlyWhenItChanged) {
    enum class Hold { Searched, SentAfterSearch, RefusedSendAfterSearch, Edited, FileWithTwoRecords };
    enum class Catalogue { AsIs, HoldsTheDigest, SearchFails, CreateAnswers500, CreateUnreachable };
    enum class Written { Loaded, Sent, Edited, Renumbered, WholeFile };
    struct Case {
        const char* what;
        bool may_send;
        Hold hold;
        Catalogue catalogue;
        bool asks_digest;  // the save asks the catalogue for the digest
        Written written;
        const char* warning;  // the start of the "Fostra" warning; nullptr: none
    };
    const Case cases[] = {
        {"an unchanged search record asks nothing", true, Hold::Searched, Catalogue::AsIs, false,
         Written::Loaded, nullptr},
        {"a record sent and then saved is written as it was sent, and not created again", true,
         Hold::SentAfterSearch, Catalogue::AsIs, false, Written::Sent, nullptr},
        {"a record whose send was refused is registered as loaded, with a new 001", true,
         Hold::RefusedSendAfterSearch, Catalogue::AsIs, true, Written::Renumbered, nullptr},
        {"an edited record in read mode asks nothing", false, Hold::Edited, Catalogue::AsIs, false,
         Written::Edited, nullptr},
        {"an edited record whose digest is held stays as it is", true, Hold::Edited,
         Catalogue::HoldsTheDigest, true, Written::Edited, nullptr},
        {"a failed question counts as not held", true, Hold::Edited, Catalogue::SearchFails, true,
         Written::Renumbered, nullptr},
        {"a refused create warns with its status and the file still has the new 001", true, Hold::Edited,
         Catalogue::CreateAnswers500, true, Written::Renumbered,
         "Nie udało się zapisać nowego hash w bazie (HTTP 500)."},
        {"an unreachable create warns with the message", true, Hold::Edited, Catalogue::CreateUnreachable,
         true, Written::Renumbered,
         "Nie udało się zapisać nowego hash w bazie: Brak połączenia z API Fostra: "},
        {"an unchanged file of two records is written whole", true, Hold::FileWithTwoRecords, Catalogue::AsIs,
         false, Written::WholeFile, nullptr},
    };
    const QByteArray two_records = loaded + edited;
    const QString two_records_file = path("dwa.mrc");
    write_whole_file(two_records_file, two_records);
    int n = 0;
    for (const Case& c : cases) {
        // A record of its own for each case: the catalogue keeps what earlier cases registered.
        edited = record_bytes({MarcField::control("001", "edited-1"),
                               df("245", {sub('a', "Rekord z edytora")}, '0', '0'),
                               df("500", {sub('a', QString::number(n))})});
        start(c.may_send);
        MessageBoxCatcher boxes;
        QByteArray sent;
        switch (c.hold) {
            case Hold::Searched:
                load_as_searched();
                break;
            case Hold::SentAfterSearch:
            case Hold::RefusedSendAfterSearch:
                // Found by another identifier than its 001: the send changes the 001.
                load_as_searched(ISBN, QStringLiteral("b0000009990001"));
                if (c.hold == Hold::RefusedSendAfterSearch) {
                    fostra.fail_next(QStringLiteral("records.create"),
                                     FakeFostraService::refusal(409, "Konflikt"));
                }
                click(Control::SendToFostra);
                ASSERT_EQ(status(),
                          QString::fromUtf8(c.hold == Hold::SentAfterSearch ? "Wysłano do Fostry OK."
                                                                            : "Błąd wysyłki."))
                    << c.what;
                sent = window->out_bytes().value();
                break;
            case Hold::Edited:
                hold_edited();
                break;
            case Hold::FileWithTwoRecords:
                dialogs.plan(two_records_file);
                click(Control::LoadMrc);
                break;
        }
        const QByteArray checked = c.hold == Hold::Edited ? edited : loaded;
        switch (c.catalogue) {
            case Catalogue::AsIs:
                break;
            case Catalogue::HoldsTheDigest:
                fostra.add_record(
                    {.title = "Już jest", .status = "published", .hash = md5(checked).toUpper()});
                break;
            case Catalogue::SearchFails:
                fostra.fail_next(QStringLiteral("records.search"), FakeFostraService::refusal(500, "awaria"));
                break;
            case Catalogue::CreateAnswers500:
                fostra.fail_next(QStringLiteral("records.create"), FakeFostraService::refusal(500, "awaria"));
                break;
            case Catalogue::CreateUnreachable:
                fostra.fail_next(QStringLiteral("records.create"), FakeFostraService::dropped());
                break;
        }
        fostra.clear_requests();
        const std::size_t boxes_before = boxes.seen().size();
        const QString target = path("zapis") + QString::number(n++) + QStringLiteral(".mrc");
        dialogs.plan(target);
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        click(Control::SaveMrc);
        const qint64 after = QDateTime::currentSecsSinceEpoch();

        const QByteArray file = read_file(target);
        const auto searches = asked("records.search");
        const auto creates = asked("records.create");
        EXPECT_EQ(!searches.empty(), c.asks_digest) << c.what;
        if (c.asks_digest && !searches.empty()) {
            EXPECT_EQ(searches[0].query_value(QStringLiteral("hash")), md5(checked)) << c.what;
            EXPECT_EQ(searches[0].query_value(QStringLiteral("limit")), QStringLiteral("5")) << c.what;
        }
        switch (c.written) {
            case Written::Loaded:
                EXPECT_EQ(file, loaded) << c.what;
                break;
            case Written::Edited:
                EXPECT_EQ(file, edited) << c.what;
                break;
            case Written::WholeFile:
                EXPECT_EQ(file, two_records) << c.what;
                break;
            case Written::Sent:
                EXPECT_EQ(file, sent) << c.what;
                EXPECT_EQ(first_001(file), QStringLiteral("b0000009990001")) << c.what;
                EXPECT_EQ(window->out_bytes(), std::optional<QByteArray>(file)) << c.what;
                break;
            case Written::Renumbered: {
                const QString id = first_001(file);
                ASSERT_TRUE(id.startsWith(QStringLiteral("VKR"))) << c.what << " " << id.toStdString();
                EXPECT_GE(id.mid(3).toLongLong(), before) << c.what;
                EXPECT_LE(id.mid(3).toLongLong(), after) << c.what;
                EXPECT_EQ(window->out_bytes(), std::optional<QByteArray>(file)) << c.what;
                EXPECT_EQ(
                    window->marc_bytes(),
                    std::optional<QByteArray>(c.hold == Hold::Edited ? std::nullopt : std::optional(loaded)))
                    << c.what;  // the loaded bytes never change
                ASSERT_EQ(creates.size(), 1u) << c.what;
                const QJsonObject record = body_of(creates[0]).value("record").toObject();
                EXPECT_EQ(record.value("hash").toString(), md5(file)) << c.what;
                EXPECT_EQ(record.value("idek").toString(), id) << c.what;
                EXPECT_FALSE(body_of(creates[0]).contains("replace_id")) << c.what;
                // The rest of the record is the one that was checked.
                MarcRecord sent = parse_first_record(file).record;
                MarcRecord expected = parse_first_record(checked).record;
                sent.remove_fields(QStringLiteral("001"));
                expected.remove_fields(QStringLiteral("001"));
                EXPECT_TRUE(sent.fields() == expected.fields()) << c.what;
                break;
            }
        }
        if (c.written != Written::Renumbered) {
            EXPECT_TRUE(creates.empty()) << c.what;
        }
        std::vector<SeenBox> seen(boxes.seen().begin() + static_cast<long>(boxes_before), boxes.seen().end());
        ASSERT_FALSE(seen.empty()) << c.what;
        EXPECT_EQ(seen.back().title, QStringLiteral("OK")) << c.what;
        EXPECT_EQ(seen.back().text, QStringLiteral("Zapisano plik:\n") + target) << c.what;
        EXPECT_EQ(status(), QStringLiteral("Zapisano: ") + target) << c.what;
        if (c.warning) {
            ASSERT_EQ(seen.size(), 2u) << c.what;
            EXPECT_EQ(seen[0].title, QStringLiteral("Fostra")) << c.what;
            EXPECT_EQ(seen[0].icon, QMessageBox::Warning) << c.what;
            EXPECT_TRUE(seen[0].text.startsWith(QString::fromUtf8(c.warning))) << seen[0].text.toStdString();
        } else {
            EXPECT_EQ(seen.size(), 1u) << c.what;
        }
        // The views show what was written.
        auto* list = find_named<QTreeWidget>(window.get(), "field_list");
        EXPECT_EQ(list->topLevelItem(0)->text(2), first_001(file)) << c.what;
        window.reset();
    }
}

// However the record reached the catalogue (a send, or the registration of a save), the saves
// after it write that record, its 001 included, and create nothing more; the last successful send
// is what the catalogue holds.
TEST_F(SaveAndSend, ARecordIsCreatedInTheCatalogueOnceHoweverOftenItIsSaved) {
    enum class Road {
        SearchedAndSent,
        SearchedAndSendRefused,
        Edited,
        EditedSavedAndSent,
        EditedSavedAndSendRefused
    };
    // What the first save of the two writes.
    enum class FirstFile {
        AsHeld,      // the record as the road left it
        Renumbered,  // that record registered, with a new 001
        Registered,  // the file the road's own save wrote
    };
    struct Case {
        const char* what;
        Road road;
        bool editor_before_each_save;    // reopened in the editor and saved there unchanged
        std::size_t creates_on_the_way;  // asked of the catalogue before the two saves
        std::size_t creates_by_saves;    // over both saves
        FirstFile first;
    };
    const Case cases[] = {
        {"found by identifier and sent: the saves write the sent record", Road::SearchedAndSent, false, 1, 0,
         FirstFile::AsHeld},
        {"a refused send: the first save registers, the second writes that record",
         Road::SearchedAndSendRefused, false, 1, 1, FirstFile::Renumbered},
        {"an edited record: the first save registers, the second writes that record", Road::Edited, false, 0,
         1, FirstFile::Renumbered},
        {"found, edited, saved and then sent: the saves write the record as sent", Road::EditedSavedAndSent,
         false, 2, 0, FirstFile::AsHeld},
        {"found, edited, saved and sent, then back from the editor unchanged before each save: still the "
         "record as sent",
         Road::EditedSavedAndSent, true, 2, 0, FirstFile::AsHeld},
        {"found, edited, saved and a send refused: the saves write the record the save registered",
         Road::EditedSavedAndSendRefused, false, 2, 0, FirstFile::Registered},
    };
    WindowCatcher<SourceChoiceDialog> chooser{[](SourceChoiceDialog* dialog) {
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Return);
    }};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Records of their own: the catalogue refuses a digest it already holds.
        const QString bn_id = QStringLiteral("b000000999010") + QString::number(n);
        const QByteArray record =
            record_bytes({MarcField::control("001", BN_ID), df("245", {sub('a', "Lalka")}, '0', '0'),
                          df("500", {sub('a', c.what)})});
        bn.add_record(QString(), bn_id, record);
        start(true);
        MessageBoxCatcher boxes;
        QByteArray registered_on_the_way;
        if (c.road == Road::Edited) {
            MainWindowFixture::hold_edited(record);
        } else {
            // Found under another identifier than its 001: the send changes the 001.
            QTest::keyClicks(bn_id_entry(), bn_id);
            QTest::keyClick(bn_id_entry(), Qt::Key_Return);
            ASSERT_TRUE(wait_until([&] {
                return status() == QStringLiteral("Załadowano rekord ze źródła: BN.");
            })) << status().toStdString();
            if (c.road == Road::EditedSavedAndSent || c.road == Road::EditedSavedAndSendRefused) {
                ASSERT_NO_FATAL_FAILURE(save_in_editor(true));
                const QString on_the_way = path("w_drodze") + QString::number(n) + ".mrc";
                dialogs.plan(on_the_way);
                click(Control::SaveMrc);
                registered_on_the_way = read_file(on_the_way);
                ASSERT_TRUE(first_001(registered_on_the_way).startsWith(QStringLiteral("VKR")));
                ASSERT_EQ(asked("records.create").size(), 1u);
            }
            if (c.road == Road::SearchedAndSendRefused || c.road == Road::EditedSavedAndSendRefused) {
                fostra.fail_next(QStringLiteral("records.create"),
                                 FakeFostraService::refusal(409, "Konflikt"));
            }
            click(Control::SendToFostra);
            EXPECT_EQ(first_001(window->out_bytes().value()), bn_id);
        }
        EXPECT_EQ(asked("records.create").size(), c.creates_on_the_way);
        const QByteArray before_saves = window->out_bytes().value();
        fostra.clear_requests();
        QByteArray first_file;
        for (int save = 0; save < 2; ++save) {
            SCOPED_TRACE(save);
            if (c.editor_before_each_save) {
                ASSERT_NO_FATAL_FAILURE(save_in_editor(false));
                // Nothing changed but the 005.
                EXPECT_NE(window->out_bytes(), std::optional<QByteArray>(before_saves));
                MarcRecord back = window->out_record().value();
                MarcRecord held = parse_first_record(before_saves).record;
                back.remove_fields(QStringLiteral("005"));
                held.remove_fields(QStringLiteral("005"));
                EXPECT_EQ(back.fields(), held.fields());
            }
            const QString target = path("raz") + QString::number(n) + QString::number(save) + ".mrc";
            dialogs.plan(target);
            click(Control::SaveMrc);
            const QByteArray file = read_file(target);
            ASSERT_FALSE(file.isEmpty());
            EXPECT_EQ(window->out_bytes(), std::optional<QByteArray>(file));
            if (save == 0) {
                first_file = file;
                switch (c.first) {
                    case FirstFile::AsHeld:
                        EXPECT_EQ(file, before_saves);
                        EXPECT_EQ(first_001(file), bn_id);  // the 001 the send set
                        break;
                    case FirstFile::Renumbered:  // a registration identifier of its own, below
                        break;
                    case FirstFile::Registered:
                        EXPECT_EQ(file, registered_on_the_way);
                        break;
                }
                EXPECT_EQ(first_001(file).startsWith(QStringLiteral("VKR")), c.first != FirstFile::AsHeld);
            } else {
                // The record as created the first time, its 001 included.
                EXPECT_EQ(file, first_file);
            }
        }
        const auto creates = asked("records.create");
        EXPECT_EQ(creates.size(), c.creates_by_saves);
        if (!creates.empty()) {
            EXPECT_EQ(
                QByteArray::fromBase64(
                    body_of(creates[0]).value("record").toObject().value("marc_blob").toString().toLatin1()),
                first_file);
        }
        window.reset();
        ++n;
    }
}

// The editor reopened on a registered record and closed with "Zapisz (zamknij)" hands it back with
// a new 005 only: the record stays registered and the next save creates nothing. A real change
// makes it another record, which its save registers.
TEST_F(SaveAndSend, AnUnchangedRecordBackFromTheEditorStaysRegistered) {
    struct Case {
        const char* what;
        std::function<void(MarcRecord&)> edit;
        std::size_t creates;
    };
    const std::vector<Case> cases = {
        {"only a new 005",
         [](MarcRecord& r) {
             r.remove_fields(QStringLiteral("005"));
             r.append_field(MarcField::control("005", "20300101000000.0"));
         },
         0},
        {"a note added", [](MarcRecord& r) { r.append_field(df("500", {sub('a', "Nowa uwaga")})); }, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(true);
        MessageBoxCatcher boxes;
        MainWindowFixture::hold_edited(
            {MarcField::control("001", BN_ID), MarcField::control("005", "20240101000000.0"),
             df("245", {sub('a', "Lalka")}, '0', '0'), df("500", {sub('a', c.what)})});
        const QString first = path("pierwszy") + QString::number(n) + ".mrc";
        dialogs.plan(first);
        click(Control::SaveMrc);
        ASSERT_EQ(asked("records.create").size(), 1u);
        const QByteArray registered = read_file(first);
        ASSERT_TRUE(first_001(registered).startsWith(QStringLiteral("VKR")));

        MarcRecord back = iso2709::read_first(registered);
        c.edit(back);
        const QByteArray back_bytes = iso2709::write(back);
        MainWindowFixture::hold_edited(back_bytes);
        fostra.clear_requests();
        const QString second = path("drugi") + QString::number(n) + ".mrc";
        dialogs.plan(second);
        click(Control::SaveMrc);
        EXPECT_EQ(asked("records.create").size(), c.creates);
        const QByteArray written = read_file(second);
        if (c.creates == 0) {
            EXPECT_EQ(written, registered);
        } else {
            EXPECT_NE(written, registered);
            EXPECT_TRUE(first_001(written).startsWith(QStringLiteral("VKR")));
        }
        window.reset();
        ++n;
    }
}

TEST_F(SaveAndSend, TheSaveDialogOffersANameFromTheRecordsIdentity) {
    struct Case {
        const char* what;
        std::function<void(SaveAndSend*)> hold;
        const char* isbn_entry;
        const char* offered;
    };
    const std::vector<Case> cases = {
        {"a searched record: its ISBN", [](SaveAndSend* t) { t->load_as_searched(); }, "", "8324700889.mrc"},
        {"an identifier search without ISBN: the whole identifier list",
         [](SaveAndSend* t) { t->load_as_searched(QString(), QStringLiteral("b1,b2")); }, "999", "b1,b2.mrc"},
        {"an edited new record and an empty ISBN entry: record", [](SaveAndSend* t) { t->hold_edited(); }, "",
         "record.mrc"},
        {"an edited new record: the ISBN entry", [](SaveAndSend* t) { t->hold_edited(); }, " 83-24 ",
         "83-24.mrc"},
    };
    start(false);
    for (const Case& c : cases) {
        window->on_clear_data();
        find_named<QLineEdit>(window.get(), "isbn_entry")->setText(QString::fromUtf8(c.isbn_entry));
        c.hold(this);
        fostra.clear_requests();
        click(Control::SaveMrc);  // cancelled: nothing planned
        ASSERT_FALSE(dialogs.seen().empty()) << c.what;
        const SeenFileDialog& d = dialogs.seen().back();
        EXPECT_EQ(d.title, QStringLiteral("Zapisz plik MARC21")) << c.what;
        EXPECT_EQ(d.offered_name, QString::fromUtf8(c.offered)) << c.what;
        EXPECT_EQ(d.default_suffix, QStringLiteral("mrc")) << c.what;
        EXPECT_EQ(d.filters, (QStringList{"MARC (*.mrc)", "Wszystkie pliki (*)"})) << c.what;
        EXPECT_TRUE(fostra.requests().empty()) << c.what;
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(SaveAndSend, AFolderThatCannotBeWrittenLeavesNoFileAndShowsTheBoxOfItsMode) {
    struct Case {
        const char* what;
        bool edited;
        const char* title;
        const char* text_start;
    };
    const Case cases[] = {
        {"manual mode", true, "Błąd", "Nie udało się zapisać pliku:\n"},
        {"a loaded record", false, "Błąd zapisu", "Nie można"},
    };
    start(false);
    // A file where the folder should be: nothing can be created inside it.
    write_whole_file(path("plik"), "x");
    for (const Case& c : cases) {
        if (c.edited) {
            hold_edited();
        } else {
            window->on_clear_data();
            load_as_searched();
        }
        const QString status_before = status();
        MessageBoxCatcher boxes;
        const QString target = path("plik") + QStringLiteral("/rekord.mrc");
        dialogs.plan(target);
        click(Control::SaveMrc);
        ASSERT_EQ(boxes.seen().size(), 1u) << c.what;
        EXPECT_EQ(boxes.seen()[0].title, QString::fromUtf8(c.title)) << c.what;
        EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Critical) << c.what;
        EXPECT_TRUE(boxes.seen()[0].text.startsWith(QString::fromUtf8(c.text_start)))
            << boxes.seen()[0].text.toStdString();
        EXPECT_EQ(status(), status_before) << c.what;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("plik")})
            << c.what;
        EXPECT_EQ(read_file(path("plik")), QByteArray("x")) << c.what;
    }
}

TEST_F(SaveAndSend, LoadingAFileKeepsItsWholeContentAndEndsTheReviewRecord) {
    start(true);
    const QString file = path("dwa.mrc");
    write_whole_file(file, loaded + edited);
    write_whole_file(path("zly.mrc"), "to nie jest MARC");
    window->_load_review_choice(ReviewRecordChoice{
        .id = 7, .idek = "b7", .isbn = "978", .title = "Szkic", .status = "draft", .marc_bytes = edited});
    hold_edited();
    ASSERT_TRUE(window->current_fostra_record_id().has_value());
    window->_set_cover_preview(window->cover_placeholder_path());
    const std::optional<QString> cover = window->cover_path();

    // A file that is no MARC record, and one that is gone: the window stays as it was.
    for (const QString& bad : {path("zly.mrc"), path("brak.mrc")}) {
        MessageBoxCatcher boxes;
        dialogs.plan(bad);
        click(Control::LoadMrc);
        ASSERT_EQ(boxes.seen().size(), 1u) << bad.toStdString();
        EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Błąd"));
        EXPECT_TRUE(
            boxes.seen()[0].text.startsWith(QStringLiteral("Nie udało się wczytać rekordu MARC21:\n")));
        EXPECT_GT(boxes.seen()[0].text.size(), 40);
        EXPECT_TRUE(window->manual_override());
        EXPECT_EQ(window->current_fostra_record_id(), std::optional<qint64>(7));
    }

    find_named<QLineEdit>(window.get(), "isbn_entry")->setText(QStringLiteral("123"));
    dialogs.plan(file);
    click(Control::LoadMrc);
    const SeenFileDialog& d = dialogs.seen().back();
    EXPECT_EQ(d.title, QStringLiteral("Wczytaj rekord MARC21"));
    EXPECT_EQ(d.filters, (QStringList{"MARC (*.mrc *.marc)", "Wszystkie pliki (*)"}));
    EXPECT_FALSE(d.save);
    EXPECT_EQ(status(), QStringLiteral("Wczytano rekord z pliku: ") + file);
    EXPECT_EQ(window->marc_bytes(), std::optional<QByteArray>(loaded + edited));
    EXPECT_EQ(window->out_bytes(), std::optional<QByteArray>(loaded + edited));
    EXPECT_TRUE(window->loaded_from_file());
    EXPECT_FALSE(window->manual_override());
    EXPECT_EQ(window->current_isbn(), QString());
    EXPECT_EQ(window->current_bn_id(), QString());
    EXPECT_FALSE(window->current_fostra_record_id().has_value());
    EXPECT_FALSE(window->control_wanted(Control::ApproveRecord));
    EXPECT_TRUE(window->control_wanted(Control::SaveMrc));
    EXPECT_TRUE(window->control_wanted(Control::SendToFostra));
    // The field list shows the first record; the cover and the entries are not touched.
    EXPECT_EQ(find_named<QTreeWidget>(window.get(), "field_list")->topLevelItem(0)->text(2), BN_ID);
    EXPECT_EQ(window->cover_path(), cover);
    EXPECT_EQ(find_named<QLineEdit>(window.get(), "isbn_entry")->text(), QStringLiteral("123"));

    // A send carries every record of the file, under its own 001.
    MessageBoxCatcher boxes;
    click(Control::SendToFostra);
    const auto creates = asked("records.create");
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(QByteArray::fromBase64(
                  body_of(creates[0]).value("record").toObject().value("marc_blob").toString().toLatin1()),
              loaded + edited);
}

TEST_F(SaveAndSend, ASendCarriesTheRecordItsDescriptionAndTheChosenCover) {
    start(true);
    const QString cover = path("okladka.png");
    QImage image(30, 40, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(cover));
    dialogs.plan(cover);
    click(Control::CoverLoad);
    ASSERT_EQ(window->cover_path(), std::optional<QString>(cover));
    load_as_searched(ISBN, QStringLiteral("b0000001234561, b0000009990001"));
    MessageBoxCatcher boxes;
    click(Control::SendToFostra);

    const auto creates = asked("records.create");
    ASSERT_EQ(creates.size(), 1u);
    const QJsonObject body = body_of(creates[0]);
    EXPECT_EQ(body.keys().size(), 8);
    for (const char* key : {"record", "contributors", "series", "subjects", "audience",
                            "physical_description", "login", "apikey"})
        EXPECT_TRUE(body.contains(key)) << key;
    EXPECT_EQ(body.value("login").toString(), QStringLiteral("jan"));
    const QByteArray sent = window->out_bytes().value();
    const QJsonObject expected_record{
        {"hash", md5(sent)},  // the MARC bytes alone: the save-time check asks by that digest
        {"idek", BN_ID},
        {"isbn", ISBN},
        {"title", "Lalka"},
        {"responsibility", "Bolesław Prus"},
        {"work_type", "książki"},
        {"place_of_publication", QJsonValue::Null},
        {"publisher", "PIW"},
        {"publication_year", 2020},
        {"language", QJsonValue::Null},
        {"cover_url", QJsonValue::Null},
        {"cover_description", QJsonValue::Null},
        {"publisher_description", QJsonValue::Null},
        {"source", "bn"},
        {"status", "review"},
        {"marc_blob", QString::fromLatin1(sent.toBase64())},
    };
    EXPECT_EQ(body.value("record").toObject(), expected_record)
        << QJsonDocument(body.value("record").toObject()).toJson().toStdString();
    EXPECT_EQ(body.value("subjects").toArray(),
              (QJsonArray{
                  QJsonObject{{"type_code", "topic"}, {"source_code", "DBN"}, {"value", "Powieść polska"}}}));
    // Only the first identifier of the list went into 001, and the views still show the record as loaded.
    EXPECT_EQ(first_001(sent), BN_ID);
    EXPECT_EQ(window->marc_bytes(), std::optional<QByteArray>(loaded));

    const auto covers = asked("records.cover");
    ASSERT_EQ(covers.size(), 1u);
    const qint64 id = fostra.record(1)->id;
    EXPECT_EQ(covers[0].query_value(QStringLiteral("record_id")), QString::number(id));
    const auto* part = covers[0].part("cover");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->filename, QStringLiteral("okladka.png"));
    EXPECT_EQ(part->content_type, QByteArray("image/png"));
    EXPECT_EQ(part->content, read_file(cover));

    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("OK"));
    EXPECT_EQ(boxes.seen()[0].text,
              QStringLiteral("Wysłano do Fostry. HTTP 201\n\n{\"id\":%1,\"ok\":true}").arg(id));
    EXPECT_EQ(status(), QStringLiteral("Wysłano do Fostry OK."));
    EXPECT_TRUE(button(Control::SendToFostra)->isEnabled());

    // Without a chosen cover the placeholder goes with the (next) record.
    window->on_clear_cover();
    hold_edited();
    fostra.clear_requests();
    click(Control::SendToFostra);

    const auto placeholder = asked("records.cover");
    ASSERT_EQ(placeholder.size(), 1u);
    EXPECT_EQ(placeholder[0].part("cover")->filename, QStringLiteral("cover_placeholder.png"));
    EXPECT_EQ(placeholder[0].part("cover")->content, read_file(window->cover_placeholder_path()));
}

TEST_F(SaveAndSend, EachSendOutcomeHasItsStatusAndBox) {
    const QString long_text = QString(2500, QLatin1Char('a')) + QString(2500, QLatin1Char('b'));
    // Found by another identifier than its 001: a send that gets as far as the request sets it.
    const QString sent_id = QStringLiteral("b0000009990001");
    enum class Hold { Nothing, Searched, ReviewDraft };
    struct Case {
        const char* what;
        bool may_send;
        Hold hold;
        // The catalogue's answer to the create; nullptr: the service's own.
        std::function<FakeResponse()> create;
        const char* status;  // nullptr: as before
        QString title;
        QString text;  // the box's text, or its start when `starts` is set
        bool starts;
        bool requested;  // the send reached the catalogue
    };
    const std::vector<Case> cases = {
        {"refused with a reason", true, Hold::Searched,
         [] { return FakeFostraService::refusal(409, "Konflikt"); }, "Błąd wysyłki.", "Błąd wysyłki",
         "HTTP 409\n\nKonflikt", false, true},
        {"a long refusal is cut at 4,000 characters", true, Hold::Searched,
         [&] { return FakeFostraService::refusal(422, long_text); }, "Błąd wysyłki.", "Błąd wysyłki",
         "HTTP 422\n\n" + long_text.left(4000), false, true},
        {"a long success is cut at 2,000 characters", true, Hold::Searched,
         [&] { return FakeResponse::text(long_text.toUtf8(), 201); }, "Wysłano do Fostry OK.", "OK",
         "Wysłano do Fostry. HTTP 201\n\n" + long_text.left(2000), false, true},
        {"the service cannot be reached", true, Hold::Searched, [] { return FakeFostraService::dropped(); },
         "Błąd wysyłki.", "Błąd wysyłki", "Brak połączenia z API Fostra: ", true, true},
        {"a refused replace of a draft", true, Hold::ReviewDraft,
         [] { return FakeFostraService::refusal(409, "Konflikt"); }, "Błąd wysyłki.", "Błąd wysyłki",
         "HTTP 409\n\nKonflikt", false, true},
        {"no record",
         true,
         Hold::Nothing,
         {},
         "Błąd wysyłki.",
         "Błąd wysyłki",
         "Brak danych do wysyłki (najpierw pobierz/utwórz rekord).",
         false,
         false},
        {"read mode",
         false,
         Hold::Searched,
         {},
         nullptr,
         "Fostra API",
         "Brak zweryfikowanych uprawnień. Zapis do API jest zablokowany.",
         false,
         false},
    };
    for (const Case& c : cases) {
        start(c.may_send);
        switch (c.hold) {
            case Hold::Nothing:
                break;
            case Hold::Searched:
                load_as_searched(ISBN, sent_id);
                break;
            case Hold::ReviewDraft:
                window->_load_review_choice(ReviewRecordChoice{.id = 7,
                                                               .idek = sent_id,
                                                               .isbn = ISBN,
                                                               .title = "Szkic",
                                                               .status = "draft",
                                                               .marc_bytes = loaded});
                break;
        }
        const bool with_record = c.hold != Hold::Nothing;
        // What the window shows while the send blocks it, seen from the catalogue's side while the
        // request is being answered (the window's thread waits for the answer meanwhile).
        QLabel* status_label = find_named<QLabel>(window.get(), "status_text");
        QPushButton* send_button = button(Control::SendToFostra);
        std::mutex seen_mutex;
        std::vector<std::pair<QString, bool>> while_sending;
        fostra.set_handler(QStringLiteral("records.create"), [&](const RecordedRequest& request) {
            {
                std::lock_guard lock(seen_mutex);
                while_sending.emplace_back(status_label->text(), send_button->isEnabled());
            }
            return c.create ? c.create() : fostra.answer(request);
        });
        const QString status_before = status();
        MessageBoxCatcher boxes;
        window->on_send_to_fostra();
        ASSERT_EQ(boxes.seen().size(), 1u) << c.what;
        EXPECT_EQ(boxes.seen()[0].title, c.title) << c.what;
        if (c.starts) {
            EXPECT_TRUE(boxes.seen()[0].text.startsWith(c.text)) << boxes.seen()[0].text.toStdString();
        } else {
            EXPECT_EQ(boxes.seen()[0].text, c.text) << c.what;
        }
        EXPECT_EQ(status(), c.status ? QString::fromUtf8(c.status) : status_before) << c.what;
        EXPECT_EQ(window->control_wanted(Control::SendToFostra), with_record || c.may_send) << c.what;
        if (!c.may_send) {
            EXPECT_TRUE(asked("records.create").empty()) << c.what;
        }
        {
            std::lock_guard lock(seen_mutex);
            ASSERT_EQ(while_sending.size(), c.requested ? 1u : 0u) << c.what;
            if (c.requested) {
                EXPECT_EQ(while_sending[0].first, QStringLiteral("Wysyłam do Katalogu Fostry...")) << c.what;
                EXPECT_FALSE(while_sending[0].second) << c.what;
            }
        }
        if (with_record) {
            // A send that got as far as its request keeps the 001 it set, whatever the answer; one
            // stopped before (read mode) leaves the record as loaded.
            const QString expected_001 = c.requested ? sent_id : BN_ID;
            EXPECT_EQ(first_001(window->out_bytes().value()), expected_001) << c.what;
            const MarcField* f001 = window->out_record()->first_field(QStringLiteral("001"));
            ASSERT_TRUE(f001) << c.what;
            EXPECT_EQ(f001->data(), expected_001) << c.what;
            EXPECT_EQ(window->marc_bytes(), std::optional<QByteArray>(loaded)) << c.what;
        }
        if (c.hold == Hold::ReviewDraft) {
            // Refused: the draft is still the review record, with its buttons.
            EXPECT_EQ(window->current_fostra_record_id(), std::optional<qint64>(7)) << c.what;
            EXPECT_EQ(window->current_fostra_record_status(), QStringLiteral("draft")) << c.what;
            EXPECT_TRUE(window->control_wanted(Control::ApproveRecord)) << c.what;
            EXPECT_TRUE(window->control_wanted(Control::RejectRecord)) << c.what;
            const auto creates = asked("records.create");
            ASSERT_EQ(creates.size(), 1u) << c.what;
            EXPECT_EQ(body_of(creates[0]).value("replace_id").toInteger(), 7) << c.what;
        }
        window.reset();
        fostra.set_handler(QStringLiteral("records.create"), {});
    }
}

TEST_F(SaveAndSend, AReviewOrDraftRecordIsReplacedAndThenForgotten) {
    struct Case {
        const char* what;
        qint64 id;
        const char* status;
        bool replaced;
    };
    const Case cases[] = {
        {"a draft", 41, "draft", true},
        {"a record in review", 42, "raw", true},
        {"a verified record", 43, "zweryfikowany", false},
        {"no record id", 0, "draft", false},
    };
    fostra.add_account({.login = "mod", .apikey = "k2", .user_lvl = 2});
    for (const Case& c : cases) {
        // Records of their own: the catalogue refuses a second record with the same digest.
        loaded = record_bytes({MarcField::control("001", "b9"), df("245", {sub('a', c.what)}, '0', '0')});
        fostra.add_record({.id = c.id ? c.id : 99, .title = "Stary", .status = "review"});
        open_window_as(QStringLiteral("mod"), QStringLiteral("k2"));
        window->_load_review_choice(ReviewRecordChoice{
            .id = c.id, .idek = "b9", .isbn = "", .title = "T", .status = c.status, .marc_bytes = loaded});
        EXPECT_EQ(window->control_wanted(Control::ApproveRecord), c.id > 0) << c.what;
        fostra.clear_requests();
        MessageBoxCatcher boxes;
        click(Control::SendToFostra);
        const auto creates = asked("records.create");
        ASSERT_EQ(creates.size(), 1u) << c.what;
        const QJsonObject body = body_of(creates[0]);
        EXPECT_EQ(body.contains("replace_id"), c.replaced) << c.what;
        if (c.replaced) {
            EXPECT_EQ(body.value("replace_id").toInteger(), c.id) << c.what;
        }
        EXPECT_EQ(status(), QStringLiteral("Wysłano do Fostry OK.")) << c.what;
        // A replaced review record is gone: a second send makes a new catalogue record.
        EXPECT_EQ(window->current_fostra_record_id().has_value(), !c.replaced) << c.what;
        EXPECT_EQ(window->control_wanted(Control::ApproveRecord), c.id > 0 && !c.replaced) << c.what;
        window.reset();
    }
}
