// "Wczytaj .mrc", "Zapisz .mrc" with its save-time registration and "Wyślij do Katalogu Fostry",
// clicked in the real window against the fake catalogue; the file dialogs are answered with paths
// in a temporary folder.
#include <gtest/gtest.h>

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
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>

#include "case_names.h"
#include "catalogue_checks.h"
#include "file_dialog_support.h"
#include "main_window_fixture.h"
#include "marc/marc_rules.h"
#include "platform/errors.h"
#include "services/api/fostra_client.h"
#include "ui/app.h"
#include "ui/editor/marc_editor.h"
#include "ui/editor/test_editor_apply_support.h"
#include "ui/record_save.h"
#include "ui/record_verification.h"
#include "ui/settings.h"
#include "ui/source_choice.h"
#include "ui/whole_file.h"

using namespace orb;
using namespace orb::testing;
using orb::fakes::FakeBnService;
using orb::fakes::FakeFostraRecord;
using orb::fakes::FakeFostraService;
using orb::fakes::FakeResponse;
using orb::fakes::RecordedRequest;

namespace {

const QString BN_ID = QStringLiteral("b0000001234561");
const QString ISBN = QStringLiteral("8324700889");
// The box of a send refused as held: the refusal, and a line on why no cover went with it.
const QString REFUSED_AS_HELD =
    QStringLiteral("HTTP 409\n\nRekord o tym hashu już istnieje.\n\nOkładka nie została wysłana: ");

QJsonObject body_of(const RecordedRequest& request) { return QJsonDocument::fromJson(request.body).object(); }

// Where two records differ, field by field and subfield by subfield (leader included); empty when
// they do not.
QString same_fields(const QByteArray& a, const QByteArray& b) {
    const MarcRecord x = parse_first_record(a).record;
    const MarcRecord y = parse_first_record(b).record;
    QStringList out;
    if (x.leader() != y.leader()) out << QStringLiteral("leader: %1 | %2").arg(x.leader(), y.leader());
    const auto describe = [](const MarcField& f) {
        if (f.is_control()) return QStringLiteral("%1 %2").arg(f.tag(), f.data());
        QStringList parts{f.tag() + QLatin1Char(' ') + f.indicator1() + f.indicator2()};
        for (const SubfieldPair& p : f.subfields())
            parts << QStringLiteral("$%1 %2").arg(p.code).arg(p.value);
        return parts.join(QLatin1Char(' '));
    };
    const int count = std::max(x.field_count(), y.field_count());
    for (int i = 0; i < count; ++i) {
        const QString left = i < x.field_count() ? describe(x.fields().at(i)) : QStringLiteral("(none)");
        const QString right = i < y.field_count() ? describe(y.fields().at(i)) : QStringLiteral("(none)");
        if (left != right) out << QStringLiteral("field %1: %2 | %3").arg(i).arg(left, right);
    }
    return out.join(QLatin1Char('\n'));
}

// The records the catalogue holds whose MARC carries the mark as a 500 $a.
std::size_t held_with(const FakeFostraService& fostra, const QString& mark) {
    std::size_t count = 0;
    for (const FakeFostraRecord& stored : fostra.records()) {
        if (stored.marc.isEmpty()) continue;
        try {
            for (const MarcField& f :
                 parse_first_record(stored.marc).record.fields_of(QStringLiteral("500"))) {
                if (f.values(QLatin1Char('a')).contains(mark)) {
                    ++count;
                    break;
                }
            }
        } catch (const UserError&) {
            // Not a MARC record: not one of the test's.
        }
    }
    return count;
}

class SaveAndSend : public CatalogueWindowFixture {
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
    // The round trip, after which the window holds the editor's result.
    void save_in_editor(bool fill_required) {
        CatalogueWindowFixture::save_in_editor(fill_required);
        ASSERT_TRUE(window->manual_override());
    }
    std::vector<RecordedRequest> asked(const char* action) {
        return fostra.requests(QString::fromLatin1(action));
    }
    // What the lookup by content gives for the window's record: the form the catalogue holds, the
    // form whose create got no answer, and whether the held form is this window's own record.
    std::optional<QByteArray> held_bytes() const {
        const KnownForm* form = window->held_record();
        if (!form || form->held() != KnownForm::Held::Yes) return std::nullopt;
        return form->form.bytes;
    }
    std::optional<QByteArray> unconfirmed_bytes() const {
        const KnownForm* form = window->held_record();
        if (!form || form->held() != KnownForm::Held::Unanswered) return std::nullopt;
        return form->form.bytes;
    }
    bool own_record() const { return window->held_record() && window->held_record()->own.has_value(); }

    QTemporaryDir dir;
    QByteArray loaded, edited;
    FileDialogAnswers dialogs;
};

// A table's case, a test of its own with a window, a folder and fakes of its own: the parameter is
// the case's place in its table.
class SaveAndSendTable : public SaveAndSend, public ::testing::WithParamInterface<std::size_t> {};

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
        {"a failed question is not known: nothing is registered and the file keeps its 001", true,
         Hold::Edited, Catalogue::SearchFails, true, Written::Edited,
         "Nie zarejestrowano rekordu w Katalogu Fostry: nie udało się sprawdzić, czy Katalog już go ma."},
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

namespace created_once {

// What the window did with the record before its (last) send.
enum class Before {
    Edited,             // an edited record handed back by the editor; no send follows
    Searched,           // found by identifier
    EditedAndSaved,     // found, edited in the editor and saved: registered by the save
    HeldAndSaved,       // an edited record whose digest the catalogue holds, saved: written as it is
    SentAndFoundAgain,  // found and sent, then found again by a new search
};
// How the catalogue answers the create of the save on the way (Before::EditedAndSaved).
enum class Registration { Answered, CreatedThenDropped, CreatedThenTimedOut };
// How the catalogue answers that send.
enum class Send {
    None,
    Created,
    Refused,              // HTTP 409 for another reason
    HeldAlready,          // the service's own 409: it holds a record with this digest
    Answers500,           // HTTP 500
    Dropped,              // the connection drops before the service did anything
    TimedOut,             // no answer before the window's time-out, nothing done
    CreatedThenDropped,   // created, but the answer never reached the window
    CreatedThenTimedOut,  // created, but answered after the window's time-out
};
// After the send: the record back from the editor (unchanged, or with a real change) and sent
// again.
enum class Again { None, Unchanged, Changed };
// What the first save of the two writes.
enum class FirstFile {
    Sent,        // the record as the catalogue received it with the last send
    Renumbered,  // a new registration, with a new 001
    Registered,  // the record the road's own save registered (or found held)
};
// The digest the first save asks the catalogue about first.
enum class Asks {
    NotTheSent,  // anything but the sent record's
    Sent,        // the sent record's
    OnTheWay,    // the record's the save on the way wrote
};
struct Case {
    const char* what;
    Before before;
    Registration registration;
    Send send;
    Again again;
    bool editor_before_each_save;    // reopened in the editor and saved there unchanged
    std::size_t creates_on_the_way;  // records.create requests before the two saves
    std::size_t creates_by_saves;    // over both saves
    FirstFile first;
    Asks asks;
    std::size_t held;  // the catalogue records of this case's content at the end
};
constexpr Registration ANSWERED = Registration::Answered;
const Case CASES[] = {
    {"found by identifier and sent: the saves write the sent record", Before::Searched, ANSWERED,
     Send::Created, Again::None, false, 1, 0, FirstFile::Sent, Asks::NotTheSent, 1},
    {"a refused send: the first save registers, the second writes that record", Before::Searched, ANSWERED,
     Send::Refused, Again::None, false, 1, 1, FirstFile::Renumbered, Asks::NotTheSent, 1},
    {"an edited record: the first save registers, the second writes that record", Before::Edited, ANSWERED,
     Send::None, Again::None, false, 0, 1, FirstFile::Renumbered, Asks::NotTheSent, 1},
    {"found, edited, saved and then sent: the registered record goes, refused as held",
     Before::EditedAndSaved, ANSWERED, Send::HeldAlready, Again::None, false, 2, 0, FirstFile::Registered,
     Asks::NotTheSent, 1},
    {"found, edited, saved and sent, then back from the editor unchanged before each save: still the "
     "registered record",
     Before::EditedAndSaved, ANSWERED, Send::HeldAlready, Again::None, true, 2, 0, FirstFile::Registered,
     Asks::NotTheSent, 1},
    {"found, edited, saved and a send refused: the saves write the record the save registered",
     Before::EditedAndSaved, ANSWERED, Send::Refused, Again::None, false, 2, 0, FirstFile::Registered,
     Asks::NotTheSent, 1},
    {"found, edited, saved and a send refused, the editor before each save: the record the save "
     "registered",
     Before::EditedAndSaved, ANSWERED, Send::Refused, Again::None, true, 2, 0, FirstFile::Registered,
     Asks::NotTheSent, 1},
    {"found, edited, saved, a send answered HTTP 500, the editor before each save: the record the save "
     "registered",
     Before::EditedAndSaved, ANSWERED, Send::Answers500, Again::None, true, 2, 0, FirstFile::Registered,
     Asks::NotTheSent, 1},
    {"the same with a dropped connection", Before::EditedAndSaved, ANSWERED, Send::Dropped, Again::None, true,
     2, 0, FirstFile::Registered, Asks::NotTheSent, 1},
    {"the same with a time-out", Before::EditedAndSaved, ANSWERED, Send::TimedOut, Again::None, true, 2, 0,
     FirstFile::Registered, Asks::NotTheSent, 1},
    {"found again after a send and sent again, refused as held: the saves write the record as sent",
     Before::SentAndFoundAgain, ANSWERED, Send::HeldAlready, Again::None, false, 2, 0, FirstFile::Sent,
     Asks::NotTheSent, 1},
    {"found again after a send and sent again, refused as held, the editor before each save: the "
     "record as sent",
     Before::SentAndFoundAgain, ANSWERED, Send::HeldAlready, Again::None, true, 2, 0, FirstFile::Sent,
     Asks::NotTheSent, 1},
    {"a send whose answer dropped after the create: the save asks, and writes the record as sent",
     Before::Searched, ANSWERED, Send::CreatedThenDropped, Again::None, false, 1, 0, FirstFile::Sent,
     Asks::Sent, 1},
    {"a send whose answer dropped after the create, the editor before each save: the record as sent",
     Before::Searched, ANSWERED, Send::CreatedThenDropped, Again::None, true, 1, 0, FirstFile::Sent,
     Asks::Sent, 1},
    {"a send answered after the time-out, created meanwhile, the editor before each save", Before::Searched,
     ANSWERED, Send::CreatedThenTimedOut, Again::None, true, 1, 0, FirstFile::Sent, Asks::Sent, 1},
    {"a dropped send the catalogue did not carry out: the save asks, then registers", Before::Searched,
     ANSWERED, Send::Dropped, Again::None, true, 1, 1, FirstFile::Renumbered, Asks::Sent, 1},
    {"a timed-out send the catalogue did not carry out: the save asks, then registers", Before::Searched,
     ANSWERED, Send::TimedOut, Again::None, false, 1, 1, FirstFile::Renumbered, Asks::Sent, 1},
    // The registration of a save whose answer never came although the catalogue stored the record.
    {"a registration whose answer dropped after the create: the save asks, and writes that record",
     Before::EditedAndSaved, Registration::CreatedThenDropped, Send::None, Again::None, false, 1, 0,
     FirstFile::Registered, Asks::OnTheWay, 1},
    {"a registration whose answer dropped after the create, the editor before each save: that record",
     Before::EditedAndSaved, Registration::CreatedThenDropped, Send::None, Again::None, true, 1, 0,
     FirstFile::Registered, Asks::OnTheWay, 1},
    {"a registration answered after the time-out, created meanwhile: that record", Before::EditedAndSaved,
     Registration::CreatedThenTimedOut, Send::None, Again::None, false, 1, 0, FirstFile::Registered,
     Asks::OnTheWay, 1},
    {"a registration answered after the time-out, created meanwhile, the editor before each save",
     Before::EditedAndSaved, Registration::CreatedThenTimedOut, Send::None, Again::None, true, 1, 0,
     FirstFile::Registered, Asks::OnTheWay, 1},
    {"a save whose digest the catalogue holds, the editor before each save: the record as it is",
     Before::HeldAndSaved, ANSWERED, Send::None, Again::None, true, 0, 0, FirstFile::Registered,
     Asks::NotTheSent, 1},
    // A send of the content the catalogue holds, after an editor round trip that renews only 005.
    {"sent, back from the editor unchanged and sent again: refused as held, the saves write the record "
     "as sent",
     Before::Searched, ANSWERED, Send::Created, Again::Unchanged, false, 2, 0, FirstFile::Sent,
     Asks::NotTheSent, 1},
    {"a send whose answer dropped after the create, back from the editor unchanged and sent again: the "
     "send asks, and the record as sent is refused as held",
     Before::Searched, ANSWERED, Send::CreatedThenDropped, Again::Unchanged, false, 2, 0, FirstFile::Sent,
     Asks::NotTheSent, 1},
    {"found, edited, saved, a send whose answer dropped, back from the editor unchanged and sent "
     "again: the registered record goes each time, and is refused as held",
     Before::EditedAndSaved, ANSWERED, Send::CreatedThenDropped, Again::Unchanged, false, 3, 0,
     FirstFile::Sent, Asks::NotTheSent, 1},
    {"sent, changed in the editor and sent again: a new catalogue record", Before::Searched, ANSWERED,
     Send::Created, Again::Changed, false, 2, 0, FirstFile::Sent, Asks::NotTheSent, 2},
    {"a send whose answer dropped after the create, changed in the editor and sent again: a new "
     "catalogue record",
     Before::Searched, ANSWERED, Send::CreatedThenDropped, Again::Changed, false, 2, 0, FirstFile::Sent,
     Asks::NotTheSent, 2},
    {"a registration whose answer dropped after the create, changed in the editor and sent: a new "
     "catalogue record",
     Before::EditedAndSaved, Registration::CreatedThenDropped, Send::None, Again::Changed, false, 2, 0,
     FirstFile::Sent, Asks::NotTheSent, 2},
};

}  // namespace created_once

class ARecordIsCreatedInTheCatalogueOnce : public SaveAndSendTable {};

// However the record reached the catalogue (a send, a send refused because the catalogue holds
// exactly that record, a send or a registration whose answer never came although the catalogue
// carried it out, a digest the catalogue was found to hold, or the registration of a save), the
// saves after it write that record, its 001 included, and create nothing more; a send of the same
// content sends it as it is, and the catalogue refuses it as held. A send that failed leaves the
// record registered before it the window's record. What the catalogue holds is counted, whatever
// the requests were.
TEST_P(ARecordIsCreatedInTheCatalogueOnce, HoweverOftenItIsSaved) {
    using namespace created_once;
    const Case& c = CASES[GetParam()];
    SCOPED_TRACE(c.what);
    const int n = static_cast<int>(GetParam());
    constexpr int SEND_WAIT_MS = 2000;    // the window's time-out for a create, in this test
    constexpr int LATE_ANSWER_MS = 4000;  // a late answer comes after it
    const auto late = [] {
        return FakeFostraService::slow(FakeFostraService::refusal(500, "późno"), LATE_ANSWER_MS);
    };
    WindowCatcher<SourceChoiceDialog> chooser{[](SourceChoiceDialog* dialog) {
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Return);
    }};
    const QString create = QStringLiteral("records.create");
    const auto blob_of = [](const RecordedRequest& request) {
        return QByteArray::fromBase64(
            body_of(request).value("record").toObject().value("marc_blob").toString().toLatin1());
    };
    // Records of their own: the catalogue refuses a digest it already holds.
    const QString bn_id = QStringLiteral("b00000099901") + QString::number(10 + n);
    QByteArray record =
        record_bytes({MarcField::control("001", BN_ID), df("245", {sub('a', "Lalka")}, '0', '0'),
                      df("500", {sub('a', c.what)}), df("500", {sub('a', QString::number(n))})});
    const bool round_trips = c.editor_before_each_save || c.again == Again::Unchanged;
    if (round_trips && c.before != Before::EditedAndSaved) {
        // A record the editor gives back changed only in its 005: one it has written before.
        start(true);
        MainWindowFixture::hold_edited(record);
        ASSERT_NO_FATAL_FAILURE(save_in_editor(true));
        record = window->out_bytes().value();
        window.reset();
    }
    bn.add_record(QString(), bn_id, record);
    if (c.before == Before::HeldAndSaved) {
        fostra.add_record({.title = "Już jest", .status = "published", .hash = md5(record), .marc = record});
    }
    start(true);
    window->set_send_timeout_ms(SEND_WAIT_MS);
    MessageBoxCatcher boxes;
    const auto search = [&] {
        bn_id_entry()->clear();
        QTest::keyClicks(bn_id_entry(), bn_id);
        QTest::keyClick(bn_id_entry(), Qt::Key_Return);
        ASSERT_TRUE(wait_until([&] {
            return status() == QStringLiteral("Załadowano rekord ze źródła: BN.");
        })) << status().toStdString();
    };
    QByteArray registered_on_the_way;
    const auto save_on_the_way = [&] {
        const QString on_the_way = path("w_drodze") + QString::number(n) + ".mrc";
        dialogs.plan(on_the_way);
        click(Control::SaveMrc);
        registered_on_the_way = read_file(on_the_way);
    };
    switch (c.before) {
        case Before::Edited:
            MainWindowFixture::hold_edited(record);
            break;
        case Before::Searched:
            ASSERT_NO_FATAL_FAILURE(search());
            break;
        case Before::EditedAndSaved:
            ASSERT_NO_FATAL_FAILURE(search());
            ASSERT_NO_FATAL_FAILURE(save_in_editor(true));
            if (c.registration == Registration::CreatedThenDropped)
                fostra.carry_out_then(create, FakeFostraService::dropped());
            if (c.registration == Registration::CreatedThenTimedOut) fostra.carry_out_then(create, late());
            save_on_the_way();
            ASSERT_TRUE(first_001(registered_on_the_way).startsWith(QStringLiteral("VKR")));
            ASSERT_EQ(asked("records.create").size(), 1u);
            if (c.registration != ANSWERED) {
                ASSERT_FALSE(boxes.seen().empty());
                EXPECT_TRUE(boxes.seen().front().text.startsWith(
                    QStringLiteral("Nie udało się zapisać nowego hash w bazie: ")));
            }
            break;
        case Before::HeldAndSaved:
            MainWindowFixture::hold_edited(record);
            save_on_the_way();
            ASSERT_EQ(registered_on_the_way, record);
            break;
        case Before::SentAndFoundAgain:
            ASSERT_NO_FATAL_FAILURE(search());
            click(Control::SendToFostra);
            ASSERT_EQ(status(), QStringLiteral("Wysłano do Fostry OK."));
            ASSERT_NO_FATAL_FAILURE(search());
            // Found again by its content: the form the catalogue holds.
            ASSERT_TRUE(held_bytes().has_value());
            break;
    }
    switch (c.send) {
        case Send::None:
        case Send::Created:
        case Send::HeldAlready:
            break;
        case Send::Refused:
            fostra.fail_next(create, FakeFostraService::refusal(409, "Konflikt"));
            break;
        case Send::Answers500:
            fostra.fail_next(create, FakeFostraService::refusal(500, "awaria"));
            break;
        case Send::Dropped:
            fostra.fail_next(create, FakeFostraService::dropped());
            break;
        case Send::TimedOut:
            fostra.fail_next(create, late());
            break;
        case Send::CreatedThenDropped:
            fostra.carry_out_then(create, FakeFostraService::dropped());
            break;
        case Send::CreatedThenTimedOut:
            fostra.carry_out_then(create, late());
            break;
    }
    QByteArray sent;  // the record as the catalogue received it with the last send
    if (c.send != Send::None) {
        click(Control::SendToFostra);
        const bool ok = c.send == Send::Created;
        EXPECT_EQ(status(), ok ? QStringLiteral("Wysłano do Fostry OK.") : QStringLiteral("Błąd wysyłki."));
        const auto creates = asked("records.create");
        ASSERT_FALSE(creates.empty());
        sent = blob_of(creates.back());
        if (c.before == Before::EditedAndSaved) {
            // The form its save registered goes as it is, its new 001 included.
            EXPECT_EQ(sent, registered_on_the_way);
        } else {
            EXPECT_EQ(first_001(sent), bn_id);  // the send set its own 001
        }
        if (c.send == Send::HeldAlready) {
            ASSERT_FALSE(boxes.seen().empty());
            EXPECT_EQ(boxes.seen().back().title, QStringLiteral("Błąd wysyłki"));
            // The refusal as the catalogue gave it, and the line on the cover (the cover tables
            // show which).
            EXPECT_TRUE(boxes.seen().back().text.startsWith(REFUSED_AS_HELD))
                << boxes.seen().back().text.toStdString();
        }
    }
    if (c.again != Again::None) {
        SCOPED_TRACE("sent again");
        if (c.again == Again::Unchanged) {
            ASSERT_NO_FATAL_FAILURE(save_in_editor(false));
        } else {
            MarcRecord changed = window->out_record().value();
            changed.append_field(df("520", {sub('a', "Nowy opis.")}));
            MainWindowFixture::hold_edited(iso2709::write(changed));
        }
        const std::size_t creates_before = asked("records.create").size();
        const std::size_t searches_before = asked("records.search").size();
        click(Control::SendToFostra);
        const auto creates = asked("records.create");
        ASSERT_EQ(creates.size(), creates_before + 1);
        const QByteArray again = blob_of(creates.back());
        if (c.again == Again::Unchanged) {
            // The record as the catalogue holds it, 005 included, and the catalogue's refusal.
            EXPECT_EQ(again, sent);
            EXPECT_EQ(same_fields(again, sent), QString());
            EXPECT_EQ(status(), QStringLiteral("Błąd wysyłki."));
            ASSERT_FALSE(boxes.seen().empty());
            EXPECT_EQ(boxes.seen().back().title, QStringLiteral("Błąd wysyłki"));
            // The refusal as the catalogue gave it, and the line on the cover (the cover tables
            // show which).
            EXPECT_TRUE(boxes.seen().back().text.startsWith(REFUSED_AS_HELD))
                << boxes.seen().back().text.toStdString();
            // A send whose answer never came is asked about first, by its digest (not a form
            // the catalogue is known to hold already).
            std::vector<QString> digests;
            const auto searches = asked("records.search");
            for (std::size_t i = searches_before; i < searches.size(); ++i) {
                if (searches[i].has_query(QStringLiteral("hash")))
                    digests.push_back(searches[i].query_value(QStringLiteral("hash")));
            }
            const bool asks = c.send == Send::CreatedThenDropped && c.before != Before::EditedAndSaved;
            EXPECT_EQ(digests, asks ? std::vector<QString>{md5(sent)} : std::vector<QString>{});
        } else {
            EXPECT_NE(again, sent);
            EXPECT_EQ(status(), QStringLiteral("Wysłano do Fostry OK."));
        }
        sent = again;
    }
    EXPECT_EQ(asked("records.create").size(), c.creates_on_the_way);
    const QByteArray before_saves = window->out_bytes().value();
    // What the window holds before the saves: the record as sent, or the one it registered.
    if (c.first == FirstFile::Sent) {
        EXPECT_EQ(before_saves, sent);
    }
    if (c.first == FirstFile::Registered) {
        EXPECT_EQ(before_saves, registered_on_the_way);
    }
    fostra.clear_requests();
    QByteArray first_file;
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        if (c.editor_before_each_save) {
            const QByteArray held_now = window->out_bytes().value();
            ASSERT_NO_FATAL_FAILURE(save_in_editor(false));
            // Nothing changed but the 005.
            EXPECT_NE(window->out_bytes(), std::optional<QByteArray>(held_now));
            MarcRecord back = window->out_record().value();
            MarcRecord held = parse_first_record(held_now).record;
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
            const auto searches = asked("records.search");
            switch (c.asks) {
                case Asks::Sent:
                    ASSERT_FALSE(searches.empty());
                    EXPECT_EQ(searches[0].query_value(QStringLiteral("hash")), md5(sent));
                    break;
                case Asks::OnTheWay:
                    ASSERT_FALSE(searches.empty());
                    EXPECT_EQ(searches[0].query_value(QStringLiteral("hash")), md5(registered_on_the_way));
                    break;
                case Asks::NotTheSent:
                    if (sent.isEmpty()) break;
                    for (const RecordedRequest& r : searches)
                        EXPECT_NE(r.query_value(QStringLiteral("hash")), md5(sent));
                    break;
            }
            switch (c.first) {
                case FirstFile::Sent:
                    EXPECT_EQ(file, sent);
                    EXPECT_EQ(same_fields(file, sent), QString());
                    break;
                case FirstFile::Renumbered:  // a registration identifier of its own
                    EXPECT_TRUE(first_001(file).startsWith(QStringLiteral("VKR")));
                    EXPECT_NE(file, registered_on_the_way);
                    break;
                case FirstFile::Registered:
                    EXPECT_EQ(file, registered_on_the_way);
                    EXPECT_EQ(same_fields(file, registered_on_the_way), QString());
                    break;
            }
        } else {
            // The record as created the first time, its 001 included.
            EXPECT_EQ(file, first_file);
        }
    }
    const auto creates = asked("records.create");
    EXPECT_EQ(creates.size(), c.creates_by_saves);
    if (!creates.empty()) {
        const QByteArray registered = blob_of(creates[0]);
        EXPECT_EQ(registered, first_file);
        EXPECT_EQ(same_fields(first_file, registered), QString());
    }
    // The file written is the window's registered record from now on, and the catalogue holds
    // it: the content once, or twice where the 001 or a real change made another record of it.
    EXPECT_EQ(held_bytes(), std::optional(first_file));
    EXPECT_EQ(held_with(fostra, QString::fromUtf8(c.what)), c.held);
    const std::vector<FakeFostraRecord> stored = fostra.records();
    EXPECT_TRUE(std::any_of(stored.begin(), stored.end(),
                            [&](const FakeFostraRecord& r) { return r.marc == first_file; }));
    window.reset();
}

INSTANTIATE_TEST_SUITE_P(SaveAndSend, ARecordIsCreatedInTheCatalogueOnce,
                         ::testing::Range<std::size_t>(0, std::size(created_once::CASES)),
                         [](const auto& info) { return case_name(created_once::CASES[info.param].what); });

namespace unconfirmed_record {

enum class Road { Send, Save };
enum class Question { Answers500, NotJson, TimesOut };
struct Case {
    const char* what;
    Road road;
    bool stored;  // the catalogue stored the record whose answer never came
    Question question;
};
const Case CASES[] = {
    {"a send stored, the question answered 500", Road::Send, true, Question::Answers500},
    {"a send stored, the question answered with no JSON", Road::Send, true, Question::NotJson},
    {"a send stored, the question timed out", Road::Send, true, Question::TimesOut},
    {"a send never stored, the question answered 500", Road::Send, false, Question::Answers500},
    {"a registration stored, the question answered 500", Road::Save, true, Question::Answers500},
    {"a registration stored, the question answered with no JSON", Road::Save, true, Question::NotJson},
    {"a registration stored, the question timed out", Road::Save, true, Question::TimesOut},
    {"a registration never stored, the question answered 500", Road::Save, false, Question::Answers500},
};

}  // namespace unconfirmed_record

class AnUnconfirmedRecordIsSentAsItIs : public SaveAndSendTable {};

// A send or a save's registration whose answer never came leaves the record unconfirmed; after an
// editor round trip that renews only its 005, the question about it fails (HTTP 500, an answer
// that is not JSON, a time-out). The next send, or the next save's registration, sends the
// unconfirmed record as it is, and the catalogue decides by its digest: it refuses the record as
// held when it stored it, else it takes it. Either way the catalogue holds one record of the book,
// and the window's registered record is the one it received.
TEST_P(AnUnconfirmedRecordIsSentAsItIs, WhenTheQuestionAboutItFails) {
    using namespace unconfirmed_record;
    const Case& c = CASES[GetParam()];
    SCOPED_TRACE(c.what);
    const int n = static_cast<int>(GetParam());
    constexpr int QUESTION_WAIT_MS = 1000;  // the window's time-out for a question, in this test
    constexpr int LATE_ANSWER_MS = 3000;    // a late answer comes after it
    const QString create = QStringLiteral("records.create");
    const auto blob_of = [](const RecordedRequest& request) {
        return QByteArray::fromBase64(
            body_of(request).value("record").toObject().value("marc_blob").toString().toLatin1());
    };
    const QString mark = QStringLiteral("niepotwierdzony: ") + QString::fromUtf8(c.what);
    start(true);
    window->set_question_timeout_ms(QUESTION_WAIT_MS);
    MessageBoxCatcher boxes;
    // A record the editor has written once: a round trip gives it back changed in its 005 alone.
    MainWindowFixture::hold_edited({MarcField::control("001", BN_ID),
                                    df("245", {sub('a', "Lalka")}, '0', '0'), df("500", {sub('a', mark)})});
    ASSERT_NO_FATAL_FAILURE(save_in_editor(true));

    // The send or the registration whose answer never came.
    if (c.stored) {
        fostra.carry_out_then(create, FakeFostraService::dropped());
    } else {
        fostra.fail_next(create, FakeFostraService::dropped());
    }
    if (c.road == Road::Send) {
        click(Control::SendToFostra);
        ASSERT_EQ(status(), QStringLiteral("Błąd wysyłki."));
    } else {
        dialogs.plan(path("pierwszy") + QString::number(n) + ".mrc");
        click(Control::SaveMrc);
    }
    ASSERT_EQ(asked("records.create").size(), 1u);
    ASSERT_TRUE(unconfirmed_bytes().has_value());
    const QByteArray unconfirmed = unconfirmed_bytes().value();
    EXPECT_EQ(blob_of(asked("records.create")[0]), unconfirmed);
    EXPECT_EQ(held_with(fostra, mark), c.stored ? 1u : 0u);

    ASSERT_NO_FATAL_FAILURE(save_in_editor(false));
    ASSERT_TRUE(unconfirmed_bytes().has_value());
    ASSERT_NE(window->out_bytes(), std::optional<QByteArray>(unconfirmed));  // a new 005
    switch (c.question) {
        case Question::Answers500:
            fostra.fail_next(QStringLiteral("records.search"), FakeFostraService::refusal(500, "awaria"));
            break;
        case Question::NotJson:
            fostra.fail_next(QStringLiteral("records.search"), FakeFostraService::not_json());
            break;
        case Question::TimesOut:
            fostra.fail_next(
                QStringLiteral("records.search"),
                FakeFostraService::slow(FakeFostraService::refusal(500, "późno"), LATE_ANSWER_MS));
            break;
    }
    fostra.clear_requests();
    const std::size_t boxes_before = boxes.seen().size();
    const QString target = path("drugi") + QString::number(n) + ".mrc";
    if (c.road == Road::Send) {
        click(Control::SendToFostra);
    } else {
        dialogs.plan(target);
        click(Control::SaveMrc);
    }
    // The question was asked about the unconfirmed record, and failed.
    const auto searches = asked("records.search");
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].query_value(QStringLiteral("hash")), md5(unconfirmed));
    // The unconfirmed record went as it is, and nothing else.
    const auto creates = asked("records.create");
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(blob_of(creates[0]), unconfirmed);
    EXPECT_EQ(same_fields(blob_of(creates[0]), unconfirmed), QString());
    // One record of the book, the one the window holds as registered.
    EXPECT_EQ(held_with(fostra, mark), 1u);
    ASSERT_TRUE(held_bytes().has_value());
    EXPECT_EQ(held_bytes().value(), unconfirmed);
    EXPECT_FALSE(unconfirmed_bytes().has_value());
    std::vector<SeenBox> seen(boxes.seen().begin() + static_cast<long>(boxes_before), boxes.seen().end());
    ASSERT_FALSE(seen.empty());
    if (c.road == Road::Send) {
        if (c.stored) {
            EXPECT_EQ(status(), QStringLiteral("Błąd wysyłki."));
            EXPECT_TRUE(seen.back().text.startsWith(REFUSED_AS_HELD)) << seen.back().text.toStdString();
        } else {
            EXPECT_EQ(status(), QStringLiteral("Wysłano do Fostry OK."));
            EXPECT_EQ(seen.back().title, QStringLiteral("OK"));
        }
    } else {
        // The file holds the record the catalogue holds; the registration had nothing to warn of.
        const QByteArray file = read_file(target);
        EXPECT_EQ(file, unconfirmed);
        EXPECT_EQ(same_fields(file, unconfirmed), QString());
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, QStringLiteral("OK"));
    }

    // A save afterwards writes that record and creates nothing.
    fostra.clear_requests();
    const QString last = path("trzeci") + QString::number(n) + ".mrc";
    dialogs.plan(last);
    click(Control::SaveMrc);
    EXPECT_EQ(read_file(last), unconfirmed);
    EXPECT_TRUE(asked("records.create").empty());
    EXPECT_EQ(held_with(fostra, mark), 1u);
    window.reset();
}

INSTANTIATE_TEST_SUITE_P(SaveAndSend, AnUnconfirmedRecordIsSentAsItIs,
                         ::testing::Range<std::size_t>(0, std::size(unconfirmed_record::CASES)),
                         [](const auto& info) {
                             return case_name(unconfirmed_record::CASES[info.param].what);
                         });

namespace answered_in_the_editor {

enum class Answer { Found, NothingFound, SourceFails, Unreadable };
struct Case {
    const char* what;
    Answer answer;
    std::vector<const char*> boxes;  // the titles of the boxes after the editor closed
};
const Case CASES[] = {
    {"another record found", Answer::Found, {}},
    {"nothing found", Answer::NothingFound, {"Brak danych"}},
    {"a failing source and nothing found", Answer::SourceFails, {"Brak danych", "Błąd wyszukiwania"}},
    {"the chosen catalogue record cannot be read", Answer::Unreadable, {"Błąd"}},
};

}  // namespace answered_in_the_editor

class ASearchAnsweredWhileTheEditorIsOpen : public SaveAndSendTable {};

// A search that answers while the editor is open does not touch the window's record until the
// editor has closed: its answer is applied then, the editor's result counting as a record that
// came in meanwhile. So the editor's result keeps the identity, file name and registration of the
// record it was opened on, and only a chosen candidate replaces it.
TEST_P(ASearchAnsweredWhileTheEditorIsOpen, WaitsForItAndTheEditorsResultKeepsItsIdentity) {
    using namespace answered_in_the_editor;
    const Case& c = CASES[GetParam()];
    SCOPED_TRACE(c.what);
    const int n = static_cast<int>(GetParam());
    constexpr int LATE_MS = 1500;
    WindowCatcher<SourceChoiceDialog> chooser{[](SourceChoiceDialog* dialog) {
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Return);
    }};
    const QString a_id = QStringLiteral("b00000099920") + QString::number(10 + n);
    const QString b_id = QStringLiteral("b00000099930") + QString::number(10 + n);
    const QByteArray a =
        record_bytes({MarcField::control("001", a_id), df("245", {sub('a', "Rekord A")}, '0', '0'),
                      df("500", {sub('a', QStringLiteral("A: ") + c.what)})});
    const QByteArray b =
        record_bytes({MarcField::control("001", b_id), df("245", {sub('a', "Rekord B")}, '0', '0'),
                      df("500", {sub('a', QStringLiteral("B: ") + c.what)})});
    bn.add_record(QString(), a_id, a);
    if (c.answer == Answer::Unreadable) {
        fostra.add_record({.idek = b_id, .title = "Zepsuty", .status = "published", .marc = "to nie MARC"});
    }
    start(true);
    MessageBoxCatcher boxes;
    const auto type_id = [&](const QString& id) {
        bn_id_entry()->clear();
        QTest::keyClicks(bn_id_entry(), id);
        QTest::keyClick(bn_id_entry(), Qt::Key_Return);
    };
    // A: found, edited and saved, so registered.
    type_id(a_id);
    ASSERT_TRUE(wait_until([&] { return status() == QStringLiteral("Załadowano rekord ze źródła: BN."); }));
    ASSERT_NO_FATAL_FAILURE(save_in_editor(true));
    dialogs.plan(path("a") + QString::number(n) + ".mrc");
    click(Control::SaveMrc);
    ASSERT_TRUE(held_bytes().has_value());
    const QByteArray registered_a = held_bytes().value();
    ASSERT_EQ(asked("records.create").size(), 1u);

    // The search for B answers late, while the editor is open on A.
    switch (c.answer) {
        case Answer::Found:
            bn.fail(FakeBnService::MarcById,
                    FakeBnService::slow(LATE_MS, FakeResponse::text(b, 200, "application/marc")));
            break;
        case Answer::NothingFound:
        case Answer::Unreadable:
            bn.fail(FakeBnService::MarcById, FakeBnService::slow(LATE_MS));
            break;
        case Answer::SourceFails:
            bn.fail(FakeBnService::MarcById,
                    FakeBnService::slow(LATE_MS, FakeBnService::status(500, "awaria")));
            break;
    }
    type_id(b_id);
    ASSERT_FALSE(search_button()->isEnabled());
    const std::size_t boxes_before = boxes.seen().size();
    int choices_in_editor = -1;
    std::size_t boxes_in_editor = 0;
    QString bn_id_in_editor;
    ASSERT_TRUE(wait_until([&] { return QDateTime::currentSecsSinceEpoch() > last_editor_save_; }));
    WindowCatcher<editor::MarcEditorDialog> editors([&](editor::MarcEditorDialog* dialog) {
        // The search's answer arrives and is posted while the editor is open.
        EXPECT_TRUE(wait_until([] { return background_pool()->activeThreadCount() == 0; }));
        QTest::qWait(300);
        choices_in_editor = chooser.count();
        boxes_in_editor = boxes.seen().size() - boxes_before;
        bn_id_in_editor = window->current_bn_id();
        dialog->context().widgets.get<QPushButton>(QStringLiteral("_on_save"))->click();
    });
    const int choices_before = chooser.count();
    click(Control::EditMarc);
    last_editor_save_ = QDateTime::currentSecsSinceEpoch();
    ASSERT_EQ(editors.count(), 1);
    EXPECT_EQ(choices_in_editor, choices_before);  // no choice over the editor
    EXPECT_EQ(boxes_in_editor, 0u);
    EXPECT_EQ(bn_id_in_editor, a_id);
    // Then the answer was applied.
    EXPECT_TRUE(search_button()->isEnabled());
    std::vector<QString> titles;
    for (std::size_t i = boxes_before; i < boxes.seen().size(); ++i) titles.push_back(boxes.seen()[i].title);
    std::vector<QString> expected_titles;
    for (const char* t : c.boxes) expected_titles.push_back(QString::fromUtf8(t));
    EXPECT_EQ(titles, expected_titles);

    const bool found = c.answer == Answer::Found;
    const QString id = found ? b_id : a_id;
    EXPECT_EQ(window->current_bn_id(), id);
    EXPECT_EQ(window->manual_override(), !found);
    if (found) {
        EXPECT_EQ(window->out_bytes(), std::optional<QByteArray>(b));
        EXPECT_FALSE(held_bytes().has_value());
    } else {
        // The editor's result, A back unchanged but for its 005, is still A's registered record.
        ASSERT_TRUE(held_bytes().has_value());
        EXPECT_EQ(held_bytes().value(), registered_a);
        EXPECT_TRUE(field_list()->topLevelItemCount() > 0);
    }

    // The save: A's or B's name, and A's registered record or B as found; nothing created.
    fostra.clear_requests();
    const QString target = path("po") + QString::number(n) + ".mrc";
    dialogs.plan(target);
    click(Control::SaveMrc);
    EXPECT_EQ(dialogs.seen().back().offered_name, id + QStringLiteral(".mrc"));
    const QByteArray file = read_file(target);
    EXPECT_EQ(file, found ? b : registered_a);
    EXPECT_EQ(same_fields(file, found ? b : registered_a), QString());
    EXPECT_TRUE(asked("records.create").empty());

    // The send: B under its own identifier, A as the catalogue holds it (its registration's 001).
    click(Control::SendToFostra);
    const auto creates = asked("records.create");
    ASSERT_EQ(creates.size(), 1u);
    const QJsonObject sent_record = body_of(creates[0]).value("record").toObject();
    const QString sent_id = found ? id : first_001(registered_a);
    EXPECT_EQ(sent_record.value("idek").toString(), sent_id);
    const MarcRecord sent =
        parse_first_record(QByteArray::fromBase64(sent_record.value("marc_blob").toString().toLatin1()))
            .record;
    EXPECT_EQ(sent.first_field(QStringLiteral("001"))->data(), sent_id);
    const QByteArray content = found ? b : registered_a;
    EXPECT_EQ(get_first_subfield_a(sent, QStringLiteral("245")),
              get_first_subfield_a(parse_first_record(content).record, QStringLiteral("245")));
    EXPECT_EQ(get_first_subfield_a(sent, QStringLiteral("500")),
              get_first_subfield_a(parse_first_record(content).record, QStringLiteral("500")));

    bn.clear_failures();
    window.reset();
}

INSTANTIATE_TEST_SUITE_P(SaveAndSend, ASearchAnsweredWhileTheEditorIsOpen,
                         ::testing::Range<std::size_t>(0, std::size(answered_in_the_editor::CASES)),
                         [](const auto& info) {
                             return case_name(answered_in_the_editor::CASES[info.param].what);
                         });

// The user closes the window while a send, a save-time registration, a status change of the
// review record or an access check blocks it. The close is kept: once the call has returned and
// its box is answered, the window closes and the program ends, as after any close; a save still
// writes its file first, the record the catalogue received. A close during the access check
// before a send, a status change or the review list leaves nothing more to send, ask or open. A
// send ends with the request during which the window was closed, wherever it comes: the access
// check, the question about an unconfirmed record, the create (whose cover then stays behind),
// the question before a cover's upload, the upload.
TEST_F(SaveAndSend, ACloseDuringABlockingCatalogueCallEndsTheProgramOnceTheCallIsDone) {
    enum class Road { Send, Save, Approve, Promote, Reject, ReviewList, Settings };
    // What a send finds in the window: the record just loaded; a send of it whose answer never
    // came; this window's own record of it, created before, with a new cover chosen since.
    enum class Before { Loaded, Unconfirmed, OwnRecordNewCover };
    struct Case {
        const char* what;
        Road road;
        const char* action;  // the request during which the window is closed
        std::function<FakeResponse(FakeFostraService&, const RecordedRequest&)> answer;
        std::vector<const char*> boxes;  // the titles of the boxes shown, in order
        const char* status_after;        // the review record's status in the catalogue afterwards
        Before before = Before::Loaded;
        const char* last_line = nullptr;  // how the last box's text ends
    };
    const char* const closed = "Okładka nie została wysłana: okno zostało zamknięte.";
    const auto own = [](FakeFostraService& f, const RecordedRequest& r) { return f.answer(r); };
    const auto refused = [](FakeFostraService&, const RecordedRequest&) {
        return FakeFostraService::refusal(500, "awaria");
    };
    const auto dropped = [](FakeFostraService&, const RecordedRequest&) {
        return FakeFostraService::dropped();
    };
    const std::vector<Case> cases = {
        {"a send: the cover does not follow the create",
         Road::Send,
         "records.create",
         own,
         {"OK"},
         nullptr,
         Before::Loaded,
         closed},
        {"a refused send", Road::Send, "records.create", refused, {"Błąd wysyłki"}, nullptr},
        {"a send that cannot reach the catalogue",
         Road::Send,
         "records.create",
         dropped,
         {"Błąd wysyłki"},
         nullptr},
        {"the access check before a send: nothing is sent", Road::Send, "auth.verify", own, {}, nullptr},
        {"the question about an unconfirmed record: nothing is sent",
         Road::Send,
         "records.search",
         own,
         {},
         nullptr,
         Before::Unconfirmed},
        {"a create refused as held: no question and no upload follow",
         Road::Send,
         "records.create",
         own,
         {"Błąd wysyłki"},
         nullptr,
         Before::OwnRecordNewCover,
         closed},
        {"the question before a cover's upload: the upload does not follow",
         Road::Send,
         "records.search",
         own,
         {"Błąd wysyłki"},
         nullptr,
         Before::OwnRecordNewCover,
         closed},
        {"the cover's upload",
         Road::Send,
         "records.cover",
         own,
         {"OK"},
         nullptr,
         Before::OwnRecordNewCover,
         "bez tworzenia nowego rekordu."},
        {"the registration's question", Road::Save, "records.search", own, {"OK"}, nullptr},
        {"the registration's create", Road::Save, "records.create", own, {"OK"}, nullptr},
        {"a refused registration", Road::Save, "records.create", refused, {"Fostra", "OK"}, nullptr},
        {"an approve", Road::Approve, "records.status", own, {"Potwierdzenie", "Sukces"}, "published"},
        {"a promote of a draft", Road::Promote, "records.status", own, {"Potwierdzenie", "Sukces"}, "review"},
        {"a reject", Road::Reject, "records.status", own, {"Potwierdzenie", "Sukces"}, "archived"},
        {"a refused approve",
         Road::Approve,
         "records.status",
         refused,
         {"Potwierdzenie", "Błąd zatwierdzenia"},
         "review"},
        {"a reject that cannot reach the catalogue",
         Road::Reject,
         "records.status",
         dropped,
         {"Potwierdzenie", "Błąd"},
         "review"},
        {"the access check before an approve: nothing is asked",
         Road::Approve,
         "auth.verify",
         own,
         {},
         "review"},
        {"the access check before the review list: the list is not opened",
         Road::ReviewList,
         "auth.verify",
         own,
         {},
         nullptr},
        {"the access check after the settings", Road::Settings, "auth.verify", own, {}, nullptr},
    };
    fostra.add_account({.login = "mod", .apikey = "k2", .user_lvl = 2});
    WindowCatcher<RecordVerificationDialog> review_lists{[](RecordVerificationDialog* d) { d->close(); }};
    WindowCatcher<SettingsDialog> settings{[](SettingsDialog* d) {
        QTest::mouseClick(find_named<QPushButton>(d, "close_button"), Qt::LeftButton);
    }};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edited =
            record_bytes({MarcField::control("001", "edited-1"), df("245", {sub('a', c.what)}, '0', '0')});
        std::optional<qint64> review_id;
        switch (c.road) {
            case Road::Send:
            case Road::Save:
                start(true);
                if (c.road == Road::Save) {
                    hold_edited();
                } else {
                    load_as_searched(ISBN, QStringLiteral("b00000099940") + QString::number(10 + n));
                }
                if (c.before != Before::Loaded) {
                    MessageBoxCatcher first_boxes;
                    if (c.before == Before::Unconfirmed) {
                        fostra.carry_out_then(QStringLiteral("records.create"), FakeFostraService::dropped());
                    }
                    click(Control::SendToFostra);
                    ASSERT_EQ(c.before == Before::Unconfirmed, unconfirmed_bytes().has_value());
                    ASSERT_EQ(c.before == Before::OwnRecordNewCover, own_record());
                    if (c.before == Before::OwnRecordNewCover) {
                        const QString cover = path("nowa_okladka.png");
                        QImage image(20, 30, QImage::Format_RGB32);
                        image.fill(Qt::magenta);
                        ASSERT_TRUE(image.save(cover));
                        dialogs.plan(cover);
                        click(Control::CoverLoad);
                    }
                }
                break;
            case Road::Approve:
            case Road::Promote:
            case Road::Reject: {
                const char* status = c.road == Road::Promote ? "draft" : "review";
                review_id = fostra.add_record({.title = "W recenzji", .status = status, .marc = edited});
                open_window_as(QStringLiteral("mod"), QStringLiteral("k2"));
                window->_load_review_choice(
                    ReviewRecordChoice{.id = *review_id,
                                       .idek = "b7",
                                       .isbn = "",
                                       .title = "W recenzji",
                                       .status = c.road == Road::Promote ? "draft" : "raw",
                                       .marc_bytes = edited});
                break;
            }
            case Road::ReviewList:
            case Road::Settings:
                open_window_as(QStringLiteral("mod"), QStringLiteral("k2"));
                break;
        }
        fostra.clear_requests();
        const std::size_t held_before = fostra.records().size();
        const int lists_before = review_lists.count();
        QWindow* handle = window->windowHandle();
        ASSERT_TRUE(handle);
        std::atomic<int> closes{0};
        std::atomic<std::size_t> requests_at_close{0};
        fostra.set_handler(QString::fromUtf8(c.action), [&](const RecordedRequest& request) {
            // The user closes the window now; the platform reads the request with the next events
            // the window handles, as it reads the window manager's messages.
            if (closes++ == 0) {
                requests_at_close = fostra.requests().size();
                QMetaObject::invokeMethod(
                    qApp,
                    [handle] {
                        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                            handle);
                    },
                    Qt::QueuedConnection);
            }
            return c.answer(fostra, request);
        });
        const QString target = path("zamkniete") + QString::number(n) + ".mrc";
        if (c.road == Road::Save) dialogs.plan(target);
        MessageBoxCatcher boxes;
        boxes.answer_questions(true);
        const Control control = [&] {
            switch (c.road) {
                case Road::Send:
                    return Control::SendToFostra;
                case Road::Save:
                    return Control::SaveMrc;
                case Road::Approve:
                case Road::Promote:
                    return Control::ApproveRecord;
                case Road::Reject:
                    return Control::RejectRecord;
                case Road::ReviewList:
                    return Control::RecordReview;
                case Road::Settings:
                    break;
            }
            return Control::Settings;
        }();
        QTimer::singleShot(0, window.get(), [&] { click(control); });
        // The program's event loop: it ends when the last window has closed.
        bool timed_out = false;
        QTimer give_up;
        give_up.setSingleShot(true);
        QObject::connect(&give_up, &QTimer::timeout, [&] {
            timed_out = true;
            QCoreApplication::quit();
        });
        give_up.start(WAIT_MS);
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_FALSE(timed_out);
        EXPECT_EQ(closes.load(), 1);
        EXPECT_FALSE(window->isVisible());
        std::vector<QString> titles;
        for (const SeenBox& box : boxes.seen()) titles.push_back(box.title);
        std::vector<QString> expected_titles;
        for (const char* t : c.boxes) expected_titles.push_back(QString::fromUtf8(t));
        EXPECT_EQ(titles, expected_titles);
        if (c.road == Road::Save) {
            // The file holds the record the catalogue received, byte for byte.
            const auto creates = asked("records.create");
            ASSERT_EQ(creates.size(), 1u);
            const QByteArray received = QByteArray::fromBase64(
                body_of(creates[0]).value("record").toObject().value("marc_blob").toString().toLatin1());
            const QByteArray file = read_file(target);
            EXPECT_EQ(file, received);
            EXPECT_EQ(same_fields(file, received), QString());
            EXPECT_TRUE(first_001(file).startsWith(QStringLiteral("VKR")));
        }
        if (c.road == Road::Send) {
            // No request follows the one during which the window was closed.
            EXPECT_EQ(fostra.requests().size(), requests_at_close.load());
        }
        if (c.road == Road::Send && c.boxes.empty()) {
            EXPECT_TRUE(asked("records.create").empty());
            EXPECT_EQ(fostra.records().size(), held_before);
        }
        if (c.last_line) {
            ASSERT_FALSE(boxes.seen().empty());
            EXPECT_TRUE(boxes.seen().back().text.endsWith(QString::fromUtf8(c.last_line)))
                << boxes.seen().back().text.toStdString();
        }
        if (review_id) {
            EXPECT_EQ(fostra.record(*review_id)->status, QString::fromUtf8(c.status_after));
            if (c.boxes.empty()) {
                EXPECT_TRUE(asked("records.status").empty());
            }
        }
        EXPECT_EQ(review_lists.count(), lists_before);
        fostra.set_handler(QString::fromUtf8(c.action), {});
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
    const QString file = path("dwa%2.mrc");  // a name that looks like a placeholder is shown as it is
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
    // A file of two records says how many go together.
    EXPECT_EQ(status(), QStringLiteral("Wczytano rekord z pliku: %1 (rekordów: 2)").arg(file));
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

// Several records in the window: the status line after the load says how many on every road (the
// reader going on past bytes below 0x21 between them), but for a National Library answer, which
// goes as its first record alone; one record says no count.
TEST_F(SaveAndSend, TheStatusLineCountsTheRecordsOfEveryLoadOfSeveral) {
    enum class Road { File, Candidate, Draft, NationalLibrary };
    struct Case {
        const char* what;
        Road road;
        QByteArray bytes;
        const char* status;  // "%1": the file's path
    };
    const QByteArray two = loaded + "\r\n" + edited + "\r\n";
    const std::vector<Case> cases = {
        {"a file, CR LF between its records", Road::File, two, "Wczytano rekord z pliku: %1 (rekordów: 2)"},
        {"a file, 0x1A and NUL between its records", Road::File,
         loaded + "\x1a" + edited + QByteArray(2, '\0') + loaded,
         "Wczytano rekord z pliku: %1 (rekordów: 3)"},
        {"a file of one record and 0x1A", Road::File, loaded + "\x1a", "Wczytano rekord z pliku: %1"},
        {"a catalogue candidate", Road::Candidate, loaded + edited,
         "Załadowano rekord ze źródła: Fostra (rekordów: 2)."},
        {"a catalogue candidate, CR LF between", Road::Candidate, two,
         "Załadowano rekord ze źródła: Fostra (rekordów: 2)."},
        {"a catalogue candidate of one record", Road::Candidate, loaded,
         "Załadowano rekord ze źródła: Fostra."},
        {"a review draft, CR LF between", Road::Draft, two,
         "Załadowano rekord ze źródła: Fostra/RAW (rekordów: 2)."},
        {"a National Library answer of two records: no count", Road::NationalLibrary, loaded + edited,
         "Załadowano rekord ze źródła: BN."},
    };
    start(true);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path("rekordy") + QString::number(n++) + QStringLiteral(".mrc");
        switch (c.road) {
            case Road::File:
                write_whole_file(file, c.bytes);
                dialogs.plan(file);
                click(Control::LoadMrc);
                break;
            case Road::Candidate:
                MainWindowFixture::load_as_searched(c.bytes, ISBN, BN_ID, QStringLiteral("Fostra"));
                break;
            case Road::Draft:
                window->_load_review_choice(ReviewRecordChoice{
                    .id = 7, .idek = "b7", .title = "Szkic", .status = "draft", .marc_bytes = c.bytes});
                break;
            case Road::NationalLibrary:
                MainWindowFixture::load_as_searched(c.bytes, ISBN, BN_ID, QStringLiteral("BN"));
                break;
        }
        const QString expected = QString::fromUtf8(c.status);
        EXPECT_EQ(status(), c.road == Road::File ? expected.arg(file) : expected);
        // The bytes stay as they came.
        EXPECT_EQ(window->marc_bytes(), std::optional(c.bytes));
    }
}

// A file of two records, sent whole, then back from the editor changed in its 005 alone: the
// editor shows the first record only, but the content is the one the catalogue holds, and the
// save writes the file as the catalogue received it, both records, creating nothing.
TEST_F(SaveAndSend, AFileOfTwoRecordsSentAndBackFromTheEditorUnchangedIsSavedWhole) {
    start(true);
    MessageBoxCatcher boxes;
    // A first record the editor has written once: a round trip gives it back changed in its 005 alone.
    MainWindowFixture::hold_edited({MarcField::control("001", BN_ID),
                                    df("245", {sub('a', "Lalka")}, '0', '0'),
                                    df("500", {sub('a', "dwa rekordy w pliku")})});
    ASSERT_NO_FATAL_FAILURE(save_in_editor(true));
    const QByteArray two_records = window->out_bytes().value() + edited;
    const QString file = path("dwa.mrc");
    write_whole_file(file, two_records);
    dialogs.plan(file);
    click(Control::LoadMrc);
    click(Control::SendToFostra);
    ASSERT_EQ(status(), QStringLiteral("Wysłano do Fostry OK."));

    // Unchanged but for the 005 it stamps: the window keeps the file as it was sent.
    ASSERT_NO_FATAL_FAILURE(save_in_editor(false));
    EXPECT_EQ(window->out_bytes(), std::optional<QByteArray>(two_records));
    EXPECT_TRUE(window->manual_override());
    fostra.clear_requests();
    const QString target = path("zapis.mrc");
    dialogs.plan(target);
    click(Control::SaveMrc);
    EXPECT_EQ(read_file(target), two_records);
    EXPECT_TRUE(asked("records.create").empty());
    ASSERT_EQ(fostra.records().size(), 1u);
    EXPECT_EQ(fostra.records()[0].marc, two_records);
    // The views show what was written: the first record in the list, both in the raw view.
    EXPECT_EQ(window->out_bytes(), std::optional<QByteArray>(two_records));
    EXPECT_EQ(field_list()->topLevelItem(0)->text(2), BN_ID);
    EXPECT_TRUE(raw().contains(QStringLiteral("Rekord z edytora")));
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

// A cover chosen after the record went to the catalogue: a send of the same content is refused as
// held, and the cover goes to that catalogue record instead, with no second record, only when this
// window created that record (the identifier its create's answer gave, confirmed by a question by
// digest right before the upload) and the cover is one the cataloguer chose for it that the
// record does not hold. The placeholder never goes, nor does a cover to a record found held by its
// digest or whose create's answer was lost; the 409 box then says why. What the catalogue holds is
// counted: the records of the book and the cover bytes of each.
TEST_F(SaveAndSend, ACoverChosenAfterASendGoesOnlyToTheRecordThisWindowCreated) {
    // The cover of the first send: none chosen (the placeholder), or cover A.
    enum class Cover { Placeholder, A };
    // How the first send ends.
    enum class First {
        Created,        // created, its cover uploaded
        UploadRefused,  // created, the upload of its cover refused
        AnswerDropped,  // created, the answer never came: the second send's question finds it
        HeldBefore,     // the catalogue held the record (with a cover of its own) before
        Registered,     // not sent but saved: the save's registration created it, with its cover
    };
    // Between the two sends.
    enum class Then { Nothing, CoverB, Cleared };
    // How the catalogue answers the second send's cover steps.
    enum class Second { Answers, UploadRefused, UploadPage, UploadDropped, QuestionFails };
    enum class Shown { CoverSent, RefusedAsHeld, UploadError };
    struct Case {
        const char* what;
        Cover first_cover;
        First first;
        Then then;
        bool round_trip;  // an unchanged editor round trip before the second send
        Second second;
        bool uploads;  // the second send uploads a cover
        Shown shown;
        const char* why;         // the 409 box's line on the cover, or the upload's error
        const char* held_cover;  // the cover bytes the record holds at the end: "A", "B", "placeholder",
                                 // "old" (the catalogue's own) or "" (none)
    };
    const char* const not_this_windows =
        "Okładka nie została wysłana: ten rekord nie został utworzony w Katalogu Fostry z tego okna.";
    const char* const maker_unknown =
        "Okładka nie została wysłana: odpowiedź na wcześniejszą wysyłkę z tego okna nie dotarła, więc nie "
        "wiadomo, kto utworzył ten rekord w Katalogu Fostry.";
    const char* const no_new_cover =
        "Okładka nie została wysłana: brak nowej okładki wczytanej dla tego rekordu.";
    const char* const no_identifier =
        "Okładka nie została wysłana: nie udało się ustalić ID rekordu w Katalogu Fostry.";
    const Case cases[] = {
        {"a send, a new cover, a send", Cover::Placeholder, First::Created, Then::CoverB, false,
         Second::Answers, true, Shown::CoverSent, nullptr, "B"},
        {"a send, a new cover, an unchanged round trip, a send", Cover::Placeholder, First::Created,
         Then::CoverB, true, Second::Answers, true, Shown::CoverSent, nullptr, "B"},
        {"a first cover, a send, a new cover, a send", Cover::A, First::Created, Then::CoverB, false,
         Second::Answers, true, Shown::CoverSent, nullptr, "B"},
        {"a first cover, a send, a new cover, an unchanged round trip, a send", Cover::A, First::Created,
         Then::CoverB, true, Second::Answers, true, Shown::CoverSent, nullptr, "B"},
        {"the same cover sent again: refused as held, nothing uploaded", Cover::A, First::Created,
         Then::Nothing, false, Second::Answers, false, Shown::RefusedAsHeld, no_new_cover, "A"},
        {"the placeholder sent again: refused as held, nothing uploaded", Cover::Placeholder, First::Created,
         Then::Nothing, true, Second::Answers, false, Shown::RefusedAsHeld, no_new_cover, "placeholder"},
        {"a first cover, then cleared: the placeholder does not replace it", Cover::A, First::Created,
         Then::Cleared, false, Second::Answers, false, Shown::RefusedAsHeld, no_new_cover, "A"},
        {"a chosen cover whose first upload was refused goes with the next send", Cover::A,
         First::UploadRefused, Then::Nothing, false, Second::Answers, true, Shown::CoverSent, nullptr, "A"},
        {"the placeholder whose first upload was refused does not go after the create", Cover::Placeholder,
         First::UploadRefused, Then::Nothing, false, Second::Answers, false, Shown::RefusedAsHeld,
         no_new_cover, ""},
        {"a create whose answer never came, then a new cover: the record found by its digest gets none, "
         "whose it is not known",
         Cover::Placeholder, First::AnswerDropped, Then::CoverB, false, Second::Answers, false,
         Shown::RefusedAsHeld, maker_unknown, ""},
        {"a create whose answer never came: the placeholder does not go either", Cover::Placeholder,
         First::AnswerDropped, Then::Nothing, false, Second::Answers, false, Shown::RefusedAsHeld,
         maker_unknown, ""},
        {"a record the catalogue held: a new cover does not replace its own", Cover::Placeholder,
         First::HeldBefore, Then::CoverB, false, Second::Answers, false, Shown::RefusedAsHeld,
         not_this_windows, "old"},
        {"a record the catalogue held: nor does the placeholder", Cover::Placeholder, First::HeldBefore,
         Then::Nothing, false, Second::Answers, false, Shown::RefusedAsHeld, not_this_windows, "old"},
        {"the question before the upload failing: no upload", Cover::Placeholder, First::Created,
         Then::CoverB, false, Second::QuestionFails, false, Shown::RefusedAsHeld, no_identifier,
         "placeholder"},
        {"a record registered by a save, a new cover, a send: the cover goes to it", Cover::Placeholder,
         First::Registered, Then::CoverB, false, Second::Answers, true, Shown::CoverSent, nullptr, "B"},
        {"the new cover's upload refused: its error, and the record keeps its cover", Cover::Placeholder,
         First::Created, Then::CoverB, false, Second::UploadRefused, true, Shown::UploadError,
         "Błąd wysyłania okładki: Dysk pełny", "placeholder"},
        {"the new cover's upload refused with a web server's page: its status, not the page",
         Cover::Placeholder, First::Created, Then::CoverB, false, Second::UploadPage, true,
         Shown::UploadError,
         "Błąd wysyłania okładki: HTTP 502. Serwer odpowiedział stroną HTML zamiast odpowiedzi API Fostra.",
         "placeholder"},
        {"the new cover's upload carried out, its answer lost", Cover::Placeholder, First::Created,
         Then::CoverB, false, Second::UploadDropped, true, Shown::UploadError,
         "Brak połączenia z API Fostra: ", "B"},
    };
    const auto picture = [&](const char* name, Qt::GlobalColor color) {
        const QString file = path(name);
        QImage image(30, 40, QImage::Format_RGB32);
        image.fill(color);
        EXPECT_TRUE(image.save(file));
        return file;
    };
    const QString cover_a = picture("okladka_a.png", Qt::red);
    const QString cover_b = picture("okladka_b.png", Qt::blue);
    const QByteArray old_cover = "stara okładka katalogu";
    const QString create = QStringLiteral("records.create");
    const QString upload = QStringLiteral("records.cover");
    const auto blob_of = [](const RecordedRequest& request) {
        return QByteArray::fromBase64(
            body_of(request).value("record").toObject().value("marc_blob").toString().toLatin1());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString mark = QStringLiteral("okładka: ") + QString::fromUtf8(c.what);
        start(true);
        MessageBoxCatcher boxes;
        const std::map<std::string, QByteArray> held_covers{
            {"A", read_file(cover_a)},
            {"B", read_file(cover_b)},
            {"placeholder", read_file(window->cover_placeholder_path())},
            {"old", old_cover},
            {"", QByteArray()}};
        // The records of the book the catalogue holds, with the cover bytes of each.
        const auto book = [&] {
            std::vector<FakeFostraRecord> records;
            for (const FakeFostraRecord& r : fostra.records()) {
                if (r.marc.isEmpty()) continue;
                const MarcRecord record = parse_first_record(r.marc).record;
                const MarcField* note = record.first_field(QStringLiteral("500"));
                if (note && note->values(QLatin1Char('a')).contains(mark)) records.push_back(r);
            }
            return records;
        };
        MainWindowFixture::hold_edited({MarcField::control("001", BN_ID),
                                        df("245", {sub('a', "Lalka")}, '0', '0'),
                                        df("500", {sub('a', mark)})});
        // A record the editor has written once: a round trip gives it back changed in its 005 alone.
        if (c.round_trip) {
            ASSERT_NO_FATAL_FAILURE(save_in_editor(true));
        }
        if (c.first_cover == Cover::A) {
            dialogs.plan(cover_a);
            click(Control::CoverLoad);
        }
        const QByteArray held_before = window->out_bytes().value();
        switch (c.first) {
            case First::Created:
                break;
            case First::UploadRefused:
                fostra.fail_next(upload, FakeFostraService::refusal(500, "Dysk pełny"));
                break;
            case First::AnswerDropped:
                fostra.carry_out_then(create, FakeFostraService::dropped());
                break;
            case First::HeldBefore:
                fostra.add_record(
                    {.title = "Lalka", .hash = md5(held_before), .marc = held_before, .cover = old_cover});
                break;
            case First::Registered:
                break;
        }
        if (c.first == First::Registered) {
            dialogs.plan(path("zarejestrowany.mrc"));
            click(Control::SaveMrc);
            ASSERT_TRUE(first_001(window->out_bytes().value()).startsWith(QStringLiteral("VKR")));
        } else {
            click(Control::SendToFostra);
        }
        // The record as the catalogue holds it (or may hold it, when the answer never came).
        const QByteArray bytes = held_bytes() ? *held_bytes() : unconfirmed_bytes().value();
        ASSERT_EQ(book().size(), 1u);
        const qint64 id = book()[0].id;

        switch (c.then) {
            case Then::Nothing:
                break;
            case Then::CoverB:
                dialogs.plan(cover_b);
                click(Control::CoverLoad);
                break;
            case Then::Cleared:
                click(Control::CoverClear);
                break;
        }
        if (c.round_trip) {
            ASSERT_NO_FATAL_FAILURE(save_in_editor(false));
        }
        switch (c.second) {
            case Second::Answers:
                break;
            case Second::UploadRefused:
                fostra.fail_next(upload, FakeFostraService::refusal(500, "Dysk pełny"));
                break;
            case Second::UploadPage:
                fostra.fail_next(upload, FakeFostraService::html_page(502));
                break;
            case Second::UploadDropped:
                fostra.carry_out_then(upload, FakeFostraService::dropped());
                break;
            case Second::QuestionFails:
                fostra.fail_next(QStringLiteral("records.search"), FakeFostraService::refusal(500, "awaria"));
                break;
        }
        fostra.clear_requests();
        const std::size_t boxes_before = boxes.seen().size();
        click(Control::SendToFostra);

        // The record went as the catalogue holds it, and was refused as held.
        const auto creates = asked("records.create");
        ASSERT_EQ(creates.size(), 1u);
        EXPECT_EQ(blob_of(creates[0]), bytes);
        EXPECT_EQ(same_fields(blob_of(creates[0]), bytes), QString());
        const auto uploads = asked("records.cover");
        ASSERT_EQ(uploads.size(), c.uploads ? 1u : 0u);
        if (c.uploads) {
            EXPECT_EQ(uploads[0].query_value(QStringLiteral("record_id")), QString::number(id));
            const QString sent_cover = c.then == Then::CoverB      ? cover_b
                                       : c.first_cover == Cover::A ? cover_a
                                                                   : window->cover_placeholder_path();
            ASSERT_TRUE(uploads[0].part("cover"));
            EXPECT_EQ(uploads[0].part("cover")->content, read_file(sent_cover));
        }
        // One record of the book, holding the cover it should.
        const std::vector<FakeFostraRecord> held = book();
        ASSERT_EQ(held.size(), 1u);
        EXPECT_EQ(held[0].id, id);
        EXPECT_EQ(held[0].cover, held_covers.at(c.held_cover));
        ASSERT_TRUE(held_bytes().has_value());
        EXPECT_EQ(held_bytes().value(), bytes);

        std::vector<SeenBox> seen(boxes.seen().begin() + static_cast<long>(boxes_before), boxes.seen().end());
        ASSERT_EQ(seen.size(), 1u);
        const QString refused = QStringLiteral("HTTP 409\n\nRekord o tym hashu już istnieje.");
        switch (c.shown) {
            case Shown::CoverSent:
                EXPECT_EQ(status(), QStringLiteral("Wysłano okładkę do Fostry OK."));
                EXPECT_EQ(seen[0].title, QStringLiteral("OK"));
                EXPECT_EQ(seen[0].icon, QMessageBox::Information);
                EXPECT_EQ(seen[0].text,
                          QStringLiteral("Rekord jest już w Katalogu Fostry (ID %1): wysłano do niego "
                                         "okładkę, bez tworzenia nowego rekordu.")
                              .arg(id));
                break;
            case Shown::RefusedAsHeld:
            case Shown::UploadError:
                EXPECT_EQ(status(), QStringLiteral("Błąd wysyłki."));
                EXPECT_EQ(seen[0].title, QStringLiteral("Błąd wysyłki"));
                EXPECT_EQ(seen[0].icon, QMessageBox::Critical);
                break;
        }
        if (c.shown == Shown::RefusedAsHeld) {
            // The refusal as the catalogue gave it, and why the cover did not go.
            EXPECT_EQ(seen[0].text, refused + QStringLiteral("\n\n") + QString::fromUtf8(c.why));
        }
        if (c.shown == Shown::UploadError) {
            EXPECT_TRUE(seen[0].text.startsWith(QString::fromUtf8(c.why))) << seen[0].text.toStdString();
            EXPECT_FALSE(seen[0].text.contains(QStringLiteral("<"))) << seen[0].text.toStdString();
        }

        // Sent once more, the cover now held is not sent again.
        if (c.shown == Shown::CoverSent) {
            fostra.clear_requests();
            click(Control::SendToFostra);
            EXPECT_EQ(asked("records.create").size(), 1u);
            EXPECT_TRUE(asked("records.cover").empty());
            EXPECT_EQ(book().size(), 1u);
            EXPECT_EQ(boxes.seen().back().text,
                      refused + QStringLiteral("\n\n") + QString::fromUtf8(no_new_cover));
        }
        window.reset();
    }
}

// The catalogue is shared: a cover sent after a send refused as held must never land on a record
// this window did not create, nor on an identifier under which the catalogue no longer holds the
// content. Each row drives the window as a cataloguer would, beside a colleague who holds book B
// with cover C and who may replace, remove or send records meanwhile; the catalogue's records of
// the row, their contents and the cover bytes each holds are counted at the end, with every cover
// upload this window made and the last send's box.
TEST_F(SaveAndSend, ACoverNeverGoesToARecordThisWindowDidNotCreateOrThatNoLongerHoldsIt) {
    enum class Step {
        SearchA,               // book A found by its identifier in the National Library and chosen
        CoverA,                // "Wczytaj…" with cover A
        CoverB,                // "Wczytaj…" with cover B
        ClearCover,            // "Wyczyść"
        Send,                  // "Wyślij do Katalogu Fostry"
        FileB,                 // "Wczytaj .mrc" with book B
        CancelledSearch,       // a search whose choice the cataloguer cancels
        EditorB,               // the editor hands back book B
        SearchB,               // book B found in the catalogue and chosen; its cover C is downloaded
        LoseNextUploadAnswer,  // the next cover upload is carried out, its answer lost
        ColleagueReplacesA,    // the colleague replaces this window's record of A by a corrected A2
        ColleagueRemovesA,     // the catalogue's staff removes this window's record of A
        ColleagueSendsA,       // the colleague sends A as this window sent it, with cover D
    };
    struct Held {
        const char* content;  // "A", "A2" or "B"
        const char* cover;    // "A", "B", "C", "D", "placeholder" or "" (none)
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<Held> held;     // the row's records in the catalogue at the end, in their order
        std::vector<Held> uploads;  // this window's uploads: the record's content then, and the cover
        const char* last_title;
        QString last_text;   // "{own}" stands for the identifier of this window's first record of A
        int last_questions;  // digest questions asked by the last send
    };
    const QString refused = QStringLiteral("HTTP 409\n\nRekord o tym hashu już istnieje.\n\n");
    const QString not_this_windows =
        refused +
        "Okładka nie została wysłana: ten rekord nie został utworzony w Katalogu Fostry z tego okna.";
    const QString no_new_cover =
        refused + "Okładka nie została wysłana: brak nowej okładki wczytanej dla tego rekordu.";
    const QString not_held_there =
        refused +
        "Okładka nie została wysłana: Katalog Fostry nie przechowuje już tego rekordu pod ID {own}.";
    using S = Step;
    const std::vector<Case> cases = {
        {"a leftover cover with another cataloguer's book loaded from a file",
         {S::SearchA, S::CoverA, S::Send, S::FileB, S::Send},
         {{"B", "C"}, {"A", "A"}},
         {{"A", "A"}},
         "Błąd wysyłki",
         not_this_windows,
         0},
        {"a leftover cover with another cataloguer's book as the editor's result after a cancelled choice",
         {S::SearchA, S::CoverA, S::Send, S::CancelledSearch, S::EditorB, S::Send},
         {{"B", "C"}, {"A", "A"}},
         {{"A", "A"}},
         "Błąd wysyłki",
         not_this_windows,
         0},
        {"another cataloguer's book found by a search, with the cover downloaded with it",
         {S::SearchA, S::CoverA, S::Send, S::SearchB, S::Send},
         {{"B", "C"}, {"A", "A"}},
         {{"A", "A"}},
         "Błąd wysyłki",
         not_this_windows,
         0},
        {"a stale identifier: the record replaced, the book sent again by the colleague",
         {S::SearchA, S::Send, S::ColleagueReplacesA, S::ColleagueSendsA, S::CoverB, S::Send},
         {{"B", "C"}, {"A2", "D"}, {"A", "D"}},
         {{"A", "placeholder"}},
         "Błąd wysyłki",
         not_held_there,
         1},
        {"a stale identifier, then sent once more: not asked again",
         {S::SearchA, S::Send, S::ColleagueReplacesA, S::ColleagueSendsA, S::CoverB, S::Send, S::Send},
         {{"B", "C"}, {"A2", "D"}, {"A", "D"}},
         {{"A", "placeholder"}},
         "Błąd wysyłki",
         not_this_windows,
         0},
        {"a stale identifier: the record removed, the book sent again by the colleague",
         {S::SearchA, S::Send, S::ColleagueRemovesA, S::ColleagueSendsA, S::CoverB, S::Send},
         {{"B", "C"}, {"A", "D"}},
         {{"A", "placeholder"}},
         "Błąd wysyłki",
         not_held_there,
         1},
        {"a stale identifier: the record removed, then sent twice: never to the removed identifier",
         {S::SearchA, S::Send, S::ColleagueRemovesA, S::ColleagueSendsA, S::CoverB, S::Send, S::Send},
         {{"B", "C"}, {"A", "D"}},
         {{"A", "placeholder"}},
         "Błąd wysyłki",
         not_this_windows,
         0},
        {"the record removed and the book held nowhere: the send creates it again with the cover",
         {S::SearchA, S::Send, S::ColleagueRemovesA, S::CoverB, S::Send},
         {{"B", "C"}, {"A", "B"}},
         {{"A", "placeholder"}, {"A", "B"}},
         "OK",
         "Wysłano do Fostry. HTTP 201",
         0},
        {"a first upload carried out with its answer lost, then a cleared cover",
         {S::SearchA, S::CoverA, S::LoseNextUploadAnswer, S::Send, S::ClearCover, S::Send},
         {{"B", "C"}, {"A", "A"}},
         {{"A", "A"}},
         "Błąd wysyłki",
         no_new_cover,
         0},
        {"a cover chosen after this window's own create, the digest naming the record: uploaded once",
         {S::SearchA, S::Send, S::CoverB, S::Send, S::Send},
         {{"B", "C"}, {"A", "B"}},
         {{"A", "placeholder"}, {"A", "B"}},
         "Błąd wysyłki",
         no_new_cover,
         0},
    };

    const auto picture = [&](const char* name, Qt::GlobalColor color) {
        const QString file = path(name);
        QImage image(30, 40, QImage::Format_RGB32);
        image.fill(color);
        EXPECT_TRUE(image.save(file));
        return file;
    };
    const std::map<std::string, QString> cover_files{{"A", picture("wybrana_a.png", Qt::red)},
                                                     {"B", picture("wybrana_b.png", Qt::blue)},
                                                     {"C", picture("kolegi_c.png", Qt::green)},
                                                     {"D", picture("kolegi_d.png", Qt::yellow)}};
    const FostraAuth colleague{QStringLiteral("ewa"), QStringLiteral("k9")};
    fostra.add_account({.login = "ewa", .apikey = "k9", .user_lvl = 3});
    bool cancel_choice = false;
    WindowCatcher<SourceChoiceDialog> chooser{[&](SourceChoiceDialog* dialog) {
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog,
                        cancel_choice ? Qt::Key_Escape : Qt::Key_Return);
    }};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString a_id = QStringLiteral("b00000099960") + QString::number(10 + n);
        const QString b_id = QStringLiteral("b00000099970") + QString::number(10 + n);
        const QString what = QString::fromUtf8(c.what);
        // The send gives a record the identifier of the search, so the book the editor hands back
        // carries A's; a book found by a search carries its own.
        const bool b_searched = std::find(c.steps.begin(), c.steps.end(), S::SearchB) != c.steps.end();
        const auto book_of = [&](const QString& id, const char* title, const QString& content) {
            return record_bytes({MarcField::control("001", id), df("245", {sub('a', title)}, '1', '0'),
                                 df("500", {sub('a', content + QStringLiteral(": ") + what)})});
        };
        const QByteArray a = book_of(a_id, "Lalka", QStringLiteral("A"));
        const QByteArray a2 = book_of(a_id, "Lalka (poprawiona)", QStringLiteral("A2"));
        const QByteArray b = book_of(b_searched ? b_id : a_id, "Faraon", QStringLiteral("B"));
        bn.add_record(QString(), a_id, a);
        const QString c_url = QStringLiteral("/okladki/c") + QString::number(n) + QStringLiteral(".png");
        fostra.add_web_file(c_url, FakeResponse::text(read_file(cover_files.at("C")), 200, "image/png"));
        fostra.add_record({.idek = b_id,
                           .title = "Faraon",
                           .status = "published",
                           .cover_url = c_url,
                           .hash = md5(b),
                           .marc = b,
                           .cover = read_file(cover_files.at("C"))});
        start(true);
        MessageBoxCatcher boxes;
        const std::map<QByteArray, std::string> cover_names{
            {read_file(cover_files.at("A")), "A"},
            {read_file(cover_files.at("B")), "B"},
            {read_file(cover_files.at("C")), "C"},
            {read_file(cover_files.at("D")), "D"},
            {read_file(window->cover_placeholder_path()), "placeholder"},
            {QByteArray(), ""}};
        const auto content_of = [&](const QByteArray& marc) -> std::string {
            if (marc.isEmpty()) return {};
            const MarcRecord record = parse_first_record(marc).record;
            const MarcField* note = record.first_field(QStringLiteral("500"));
            const QString text = note ? note->values(QLatin1Char('a')).value(0) : QString();
            if (!text.endsWith(QStringLiteral(": ") + what)) return {};
            return text.section(QLatin1Char(':'), 0, 0).toStdString();
        };
        const auto row_records = [&] {
            std::vector<FakeFostraRecord> out;
            for (const FakeFostraRecord& r : fostra.records()) {
                if (!content_of(r.marc).empty()) out.push_back(r);
            }
            return out;
        };
        const auto cover_name = [&](const QByteArray& bytes) {
            const auto it = cover_names.find(bytes);
            return it == cover_names.end() ? std::string("?") : it->second;
        };
        // This window's record of A, once its first send created it.
        std::optional<qint64> own_a;
        std::vector<std::pair<std::string, std::string>> uploads;
        std::size_t requests_seen = 0;
        std::size_t last_send_requests = 0;
        std::size_t last_send_boxes = 0;
        const auto type_id = [&](const QString& id) {
            bn_id_entry()->clear();
            QTest::keyClicks(bn_id_entry(), id);
            QTest::keyClick(bn_id_entry(), Qt::Key_Return);
        };
        for (const Step step : c.steps) {
            switch (step) {
                case S::SearchA:
                    type_id(a_id);
                    ASSERT_TRUE(wait_until(
                        [&] { return status() == QStringLiteral("Załadowano rekord ze źródła: BN."); }));
                    break;
                case S::CoverA:
                case S::CoverB:
                    dialogs.plan(cover_files.at(step == S::CoverA ? "A" : "B"));
                    click(Control::CoverLoad);
                    break;
                case S::ClearCover:
                    click(Control::CoverClear);
                    break;
                case S::Send:
                    last_send_requests = fostra.requests().size();
                    last_send_boxes = boxes.seen().size();
                    click(Control::SendToFostra);
                    if (!own_a) {
                        for (const FakeFostraRecord& r : row_records()) {
                            if (content_of(r.marc) == "A") own_a = r.id;
                        }
                    }
                    break;
                case S::FileB: {
                    const QString file = path("b") + QString::number(n) + QStringLiteral(".mrc");
                    write_whole_file(file, b);
                    dialogs.plan(file);
                    click(Control::LoadMrc);
                    ASSERT_EQ(window->out_bytes(), std::optional<QByteArray>(b));
                    break;
                }
                case S::CancelledSearch:
                    cancel_choice = true;
                    type_id(a_id);
                    ASSERT_TRUE(
                        wait_until([&] { return status() == QStringLiteral("Anulowano wybór rekordu."); }));
                    cancel_choice = false;
                    break;
                case S::EditorB:
                    MainWindowFixture::hold_edited(b);
                    break;
                case S::SearchB:
                    type_id(b_id);
                    ASSERT_TRUE(wait_until([&] {
                        return status() == QStringLiteral("Załadowano rekord ze źródła: Fostra.") &&
                               cover_status().endsWith(QStringLiteral("(źródło: Orbisca)"));
                    })) << status().toStdString();
                    break;
                case S::LoseNextUploadAnswer:
                    fostra.carry_out_then(QStringLiteral("records.cover"), FakeFostraService::dropped());
                    break;
                case S::ColleagueReplacesA:
                    ASSERT_TRUE(own_a);
                    EXPECT_EQ(
                        send_to_fostra(colleague, fostra.api_url(), {}, a2, cover_files.at("D"), 5000, *own_a)
                            .outcome,
                        CreateOutcome::Created);
                    break;
                case S::ColleagueRemovesA:
                    ASSERT_TRUE(own_a);
                    fostra.remove_record(*own_a);
                    break;
                case S::ColleagueSendsA: {
                    ASSERT_TRUE(held_bytes());
                    const QByteArray as_sent = held_bytes().value();
                    EXPECT_EQ(
                        send_to_fostra(colleague, fostra.api_url(), {}, as_sent, cover_files.at("D"), 5000)
                            .outcome,
                        CreateOutcome::Created);
                    break;
                }
            }
            // The uploads this window made in the step, named by the record's content then.
            const std::vector<RecordedRequest> all = fostra.requests();
            for (std::size_t i = requests_seen; i < all.size(); ++i) {
                const RecordedRequest& r = all[i];
                if (r.query_value(QStringLiteral("action")) != QLatin1String("records.cover") ||
                    r.query_value(QStringLiteral("login")) != QLatin1String("jan"))
                    continue;
                const std::optional<FakeFostraRecord> target =
                    fostra.record(r.query_value(QStringLiteral("record_id")).toLongLong());
                uploads.emplace_back(target ? content_of(target->marc) : std::string("(brak rekordu)"),
                                     r.part("cover") ? cover_name(r.part("cover")->content) : std::string());
            }
            requests_seen = all.size();
        }

        std::vector<std::pair<std::string, std::string>> held;
        for (const FakeFostraRecord& r : row_records())
            held.emplace_back(content_of(r.marc), cover_name(r.cover));
        std::vector<std::pair<std::string, std::string>> expected_held;
        for (const Held& h : c.held) expected_held.emplace_back(h.content, h.cover);
        EXPECT_EQ(held, expected_held);
        std::vector<std::pair<std::string, std::string>> expected_uploads;
        for (const Held& h : c.uploads) expected_uploads.emplace_back(h.content, h.cover);
        EXPECT_EQ(uploads, expected_uploads);

        // The last send's one box, and the questions it asked.
        ASSERT_EQ(boxes.seen().size(), last_send_boxes + 1);
        const SeenBox& box = boxes.seen().back();
        EXPECT_EQ(box.title, QString::fromUtf8(c.last_title));
        const QString expected_text =
            QString(c.last_text).replace(QStringLiteral("{own}"), QString::number(own_a.value_or(0)));
        EXPECT_TRUE(box.text.startsWith(expected_text)) << box.text.toStdString();
        if (c.last_title == std::string("Błąd wysyłki")) {
            EXPECT_EQ(box.text, expected_text);
        }
        const std::vector<RecordedRequest> all = fostra.requests();
        int questions = 0;
        for (std::size_t i = last_send_requests; i < all.size(); ++i) {
            if (all[i].query_value(QStringLiteral("action")) == QLatin1String("records.search")) ++questions;
        }
        EXPECT_EQ(questions, c.last_questions);
        window.reset();
        ++n;
    }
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
        {"a 502 answered with a web server's page: its status and a plain sentence, not confirmed", true,
         Hold::Searched, [] { return FakeFostraService::html_page(502); }, "Błąd wysyłki.", "Błąd wysyłki",
         "HTTP 502\n\nSerwer odpowiedział stroną HTML zamiast odpowiedzi API Fostra.\n\nNie wiadomo, czy "
         "rekord został zapisany w Katalogu Fostry; następna wysyłka lub zapis najpierw zapyta o niego "
         "Katalog Fostry.",
         true, true},
        {"a 201 answered with a web server's page: not confirmed", true, Hold::Searched,
         [] { return FakeFostraService::html_page(201); }, "Błąd wysyłki.", "Błąd wysyłki",
         "HTTP 201\n\nSerwer odpowiedział stroną HTML zamiast odpowiedzi API Fostra.\n\nNie wiadomo, czy "
         "rekord został zapisany w Katalogu Fostry; następna wysyłka lub zapis najpierw zapyta o niego "
         "Katalog Fostry.",
         true, true},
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
            // A draft from the review list is the catalogue's own form: it goes as it came.
            const QString expected_001 = c.requested && c.hold != Hold::ReviewDraft ? sent_id : BN_ID;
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

// ---- The save's question by digest, when the catalogue's list of records cannot be read ----------

// An answer whose `results` is no list says nothing of whether the catalogue holds the record: the
// save's question is "not known", nothing is registered and the next save asks again; beside it,
// the catalogue's own answer without the record registers it. Only the first search fails.
TEST_F(SaveAndSend, AnUnreadableListToTheDigestQuestionIsNotKnownAndRegistersNothing) {
    struct Case {
        const char* what;
        std::optional<QByteArray> first_answer;  // nothing: the catalogue's own answer
        bool first_registers;
    };
    const std::vector<Case> cases = {
        {"results a text", QByteArray(R"({"ok":true,"results":"…"})"), false},
        {"results an object", QByteArray(R"({"ok":true,"results":{"1":{"hash":"x"}}})"), false},
        {"the catalogue's own answer", std::nullopt, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString mark = QStringLiteral("nieczytelna lista %1").arg(n);
        edited =
            record_bytes({MarcField::control("001", "edited-1"),
                          df("245", {sub('a', "Rekord z edytora")}, '0', '0'), df("500", {sub('a', mark)})});
        start(true);
        hold_edited();
        if (c.first_answer)
            fostra.fail_next(QStringLiteral("records.search"), FakeResponse::json(*c.first_answer));
        MessageBoxCatcher boxes;

        const QString first = path("lista") + QString::number(n) + QStringLiteral("a.mrc");
        dialogs.plan(first);
        click(Control::SaveMrc);
        ASSERT_EQ(asked("records.search").size(), 1u);
        EXPECT_EQ(asked("records.create").size(), c.first_registers ? 1u : 0u);
        EXPECT_EQ(held_with(fostra, mark), c.first_registers ? 1u : 0u);
        const QByteArray written = read_file(first);
        if (c.first_registers) {
            EXPECT_TRUE(first_001(written).startsWith(QStringLiteral("VKR")))
                << first_001(written).toStdString();
        } else {
            EXPECT_EQ(written, edited);  // no new 001
            ASSERT_FALSE(boxes.seen().empty());
            EXPECT_EQ(boxes.seen().front().title, QStringLiteral("Fostra"));
            EXPECT_TRUE(boxes.seen().front().text.startsWith(
                QStringLiteral("Nie zarejestrowano rekordu w Katalogu Fostry: nie udało się sprawdzić, czy "
                               "Katalog już go ma.")))
                << boxes.seen().front().text.toStdString();
        }

        // The next save asks again, gets the catalogue's answer, and the record is registered once.
        const QString second = path("lista") + QString::number(n++) + QStringLiteral("b.mrc");
        dialogs.plan(second);
        click(Control::SaveMrc);
        EXPECT_EQ(held_with(fostra, mark), 1u);
        EXPECT_TRUE(first_001(read_file(second)).startsWith(QStringLiteral("VKR")));
        window.reset();
    }
}
