// An answer that may hide a create that was done, clicked in the real window against the fake
// catalogue: a send or a save's registration answered by a gateway (502, 504; a page or JSON) after
// the catalogue stored the record is unconfirmed, and the next send asks by the digest and finds it,
// so the book stays one catalogue record; a save whose question by digest gets no answer registers
// nothing and asks again at the next save. The catalogue's records of the book are counted at the
// end by a field of its own.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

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
#include "ui/source_choice.h"
#include "ui/whole_file.h"

using namespace orb;
using namespace orb::testing;
using orb::fakes::FakeFostraRecord;
using orb::fakes::FakeFostraService;
using orb::fakes::FakeResponse;
using orb::fakes::RecordedRequest;

namespace {

class CreateOutcomes : public CatalogueWindowFixture {
  public:
    void SetUp() override {
        use_fakes();
        ASSERT_TRUE(dir.isValid());
        fostra.add_account({.login = "jan", .apikey = "k1", .user_lvl = 3, .full_name = "Jan Nowak"});
        fostra.add_account({.login = "mod", .apikey = "k2", .user_lvl = 2});
        placeholder = dir.filePath(QStringLiteral("placeholder.png"));
        QImage image(30, 40, QImage::Format_RGB32);
        image.fill(Qt::gray);
        ASSERT_TRUE(image.save(placeholder));
    }

    void start() {
        open_window_as(QStringLiteral("jan"), QStringLiteral("k1"));
        window->set_cover_cache_dir(dir.filePath(QStringLiteral("covers")));
        window->set_cover_placeholder_path(placeholder);
        fostra.clear_requests();
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // A book of its own, told by the 500 $a `mark`, in a form the editor saves without asking for
    // more: the template once passed through it. The National Library has it under `bn_id`.
    QByteArray book(const QString& mark, const QString& bn_id) {
        start();
        MainWindowFixture::hold_edited(
            record_bytes({MarcField::control("001", "b0"), df("245", {sub('a', "Lalka")}, '0', '0')}));
        save_in_editor(true);
        MarcRecord record = parse_first_record(window->out_bytes().value()).record;
        window.reset();
        set_record_001_first(record, bn_id);
        int at = 0;
        while (at < record.field_count() && record.fields().at(at).tag() <= QLatin1String("500")) ++at;
        record.insert_at(at, df("500", {sub('a', mark)}));
        const QByteArray bytes = iso2709::write(record);
        bn.add_record(QString(), bn_id, bytes);
        return bytes;
    }



    // The identifier typed and Return; the first candidate picked with the keys.
    void search(const QString& bn_id) {
        WindowCatcher<SourceChoiceDialog> chooser{[](SourceChoiceDialog* dialog) {
            QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Return);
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

    QTemporaryDir dir;
    FileDialogAnswers dialogs;
    QString placeholder;
};

// ---- A create answered by a gateway after the catalogue stored the record ----------------------

struct GatewayCase {
    const char* name;
    bool registration;  // the save's registration, else a send
    std::function<FakeResponse()> answer;
    QString box;  // the start of the box's text after the create
};

const QString PAGE = QString::fromUtf8(FOSTRA_HTML_ANSWER);
const QString GATEWAY = QString::fromUtf8(FOSTRA_GATEWAY_ANSWER);
const QString NOT_CONFIRMED = QStringLiteral(
    "Nie wiadomo, czy rekord został zapisany w Katalogu Fostry; następna wysyłka lub zapis najpierw zapyta "
    "o niego Katalog Fostry.\n\nOkładka nie została wysłana: nie wiadomo, czy rekord jest w Katalogu "
    "Fostry.");
const QString REGISTRATION_NOT_CONFIRMED = QStringLiteral(
    " Następny zapis lub wysyłka najpierw zapyta o ten rekord Katalog Fostry.\n\nOkładka nie "
    "została wysłana: nie wiadomo, czy rekord jest w Katalogu Fostry.");

void PrintTo(const GatewayCase& c, std::ostream* os) { *os << c.name; }

class AGatewaysAnswer : public CreateOutcomes, public ::testing::WithParamInterface<GatewayCase> {};

TEST_P(AGatewaysAnswer, LeavesTheCreateUnconfirmedAndTheBookOneRecord) {
    const GatewayCase& c = GetParam();
    const QString mark = QString::fromUtf8(c.name);
    const QString bn_id = QStringLiteral("b0000007770010");
    book(mark, bn_id);
    start();
    ASSERT_NO_FATAL_FAILURE(search(bn_id));
    // The registration saves a record that differs from the one loaded: an edit's 005.
    if (c.registration) {
        ASSERT_NO_FATAL_FAILURE(save_in_editor(false));
    }
    // Carried out: the catalogue holds what the gateway's answer hid.
    fostra.carry_out_then(QStringLiteral("records.create"), c.answer());
    MessageBoxCatcher boxes;
    if (c.registration) {
        const QString file = path(QStringLiteral("zapis.mrc"));
        save_to(file);
        ASSERT_EQ(boxes.seen().size(), 2u);
        EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Fostra"));
        EXPECT_EQ(boxes.seen()[0].text, c.box + REGISTRATION_NOT_CONFIRMED);
        EXPECT_TRUE(first_001(read_whole_file(file)).startsWith(QStringLiteral("VKR")));
    } else {
        click(Control::SendToFostra);
        ASSERT_EQ(boxes.seen().size(), 1u);
        EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Błąd wysyłki"));
        EXPECT_EQ(boxes.seen()[0].text, c.box + QStringLiteral("\n\n") + NOT_CONFIRMED);
        EXPECT_EQ(status(), QStringLiteral("Błąd wysyłki."));
    }
    ASSERT_EQ(records_of(mark).size(), 1u);
    // No cover followed the create: the catalogue's record has none.
    EXPECT_TRUE(fostra.requests(QStringLiteral("records.cover")).empty());
    const QByteArray stored = records_of(mark).at(0).marc;

    // An unchanged round trip and a send: asked by the digest of what went, found, and refused as
    // held, never created again.
    ASSERT_NO_FATAL_FAILURE(save_in_editor(false));
    fostra.clear_requests();
    click(Control::SendToFostra);
    EXPECT_EQ(records_of(mark).size(), 1u);
    EXPECT_EQ(fostra.records().size(), 1u);
    const auto searches = fostra.requests(QStringLiteral("records.search"));
    ASSERT_FALSE(searches.empty());
    EXPECT_EQ(searches[0].query_value(QStringLiteral("hash")), md5(stored));
    ASSERT_EQ(boxes.seen().size(), c.registration ? 3u : 2u);
    EXPECT_TRUE(
        boxes.seen().back().text.startsWith(QStringLiteral("HTTP 409\n\nRekord o tym hashu już istnieje.")))
        << boxes.seen().back().text.toStdString();
}

const GatewayCase GATEWAY_CASES[] = {
    {"a_send_answered_502_by_a_page", false, [] { return FakeFostraService::html_page(502); },
     QStringLiteral("HTTP 502\n\n") + PAGE},
    {"a_send_answered_504_by_a_page", false, [] { return FakeFostraService::html_page(504); },
     QStringLiteral("HTTP 504\n\n") + PAGE},
    {"a_send_answered_504_with_JSON", false,
     [] { return FakeResponse::json(R"({"ok":false,"error":"Gateway Timeout"})", 504); },
     QStringLiteral("HTTP 504\n\n") + GATEWAY},
    {"a_send_answered_200_by_a_page_with_an_XML_prolog", false,
     [] { return FakeResponse::text("<?xml version=\"1.0\"?>\n<!DOCTYPE html><html/>", 200, "text/html"); },
     QStringLiteral("HTTP 200\n\n") + PAGE},
    {"a_registration_answered_502_by_a_page", true, [] { return FakeFostraService::html_page(502); },
     QStringLiteral("Nie potwierdzono zapisu nowego hash w bazie (HTTP 502): ") + PAGE},
    {"a_registration_answered_504_by_a_page", true, [] { return FakeFostraService::html_page(504); },
     QStringLiteral("Nie potwierdzono zapisu nowego hash w bazie (HTTP 504): ") + PAGE},
    {"a_registration_answered_504_with_JSON", true,
     [] { return FakeResponse::json(R"({"ok":false,"error":"Gateway Timeout"})", 504); },
     QStringLiteral("Nie potwierdzono zapisu nowego hash w bazie (HTTP 504): ") + GATEWAY},
};

INSTANTIATE_TEST_SUITE_P(CreateOutcomes, AGatewaysAnswer, ::testing::ValuesIn(GATEWAY_CASES),
                         [](const ::testing::TestParamInfo<GatewayCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- A save whose question by digest gets no answer --------------------------------------------

struct QuestionCase {
    const char* name;
    std::function<FakeResponse()> answer;
};

const QString DIGEST_NOT_KNOWN = QStringLiteral(
    "Nie zarejestrowano rekordu w Katalogu Fostry: nie udało się sprawdzić, czy Katalog już go ma. Plik "
    "zapisano bez nowego 001, a następny zapis zapyta o rekord ponownie.");

void PrintTo(const QuestionCase& c, std::ostream* os) { *os << c.name; }

class AFailedQuestion : public CreateOutcomes, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(AFailedQuestion, RegistersNothingAndTheNextSaveAsksAgain) {
    const QuestionCase& c = GetParam();
    const QString mark = QString::fromUtf8(c.name);
    const QString bn_id = QStringLiteral("b0000008880010");
    const QByteArray loaded = book(mark, bn_id);
    start();
    ASSERT_NO_FATAL_FAILURE(search(bn_id));
    ASSERT_NO_FATAL_FAILURE(save_in_editor(false));
    fostra.clear_requests();
    fostra.fail_next(QStringLiteral("records.search"), c.answer());
    MessageBoxCatcher boxes;
    const QString first = path(QStringLiteral("pierwszy.mrc"));
    save_to(first);
    // Not known, so nothing registered: the box says so, and the file keeps its 001.
    ASSERT_EQ(boxes.seen().size(), 2u);
    EXPECT_EQ(boxes.seen()[0].title, QStringLiteral("Fostra"));
    EXPECT_EQ(boxes.seen()[0].text, DIGEST_NOT_KNOWN);
    EXPECT_EQ(boxes.seen()[1].text, QStringLiteral("Zapisano plik:\n") + first);
    EXPECT_EQ(fostra.requests(QStringLiteral("records.search")).size(), 1u);
    EXPECT_TRUE(fostra.requests(QStringLiteral("records.create")).empty());
    EXPECT_EQ(first_001(read_whole_file(first)), bn_id);
    EXPECT_TRUE(records_of(mark).empty());

    // The next save asks again, and registers the book once, with a new 001.
    fostra.clear_requests();
    const QString second = path(QStringLiteral("drugi.mrc"));
    save_to(second);
    const auto searches = fostra.requests(QStringLiteral("records.search"));
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].query_value(QStringLiteral("hash")), md5(loaded));
    EXPECT_TRUE(first_001(read_whole_file(second)).startsWith(QStringLiteral("VKR")));
    EXPECT_EQ(records_of(mark).size(), 1u);
    // A send after it: the registered record, refused as held.
    click(Control::SendToFostra);
    EXPECT_EQ(records_of(mark).size(), 1u);
    EXPECT_EQ(fostra.records().size(), 1u);
}

const QuestionCase QUESTION_CASES[] = {
    {"refused_by_the_catalogue", [] { return FakeFostraService::refusal(500, "awaria"); }},
    {"answered_by_a_page", [] { return FakeFostraService::html_page(200); }},
    {"answered_504_by_a_gateway", [] { return FakeResponse::text("", 504); }},
    {"whose_answer_is_lost", [] { return FakeFostraService::dropped(); }},
};

INSTANTIATE_TEST_SUITE_P(CreateOutcomes, AFailedQuestion, ::testing::ValuesIn(QUESTION_CASES),
                         [](const ::testing::TestParamInfo<QuestionCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- The moderation window's closes ------------------------------------------------------------

// A close asked for during the access check of a moderation road ends it there, as a send's does:
// no box over the closing window, no list opened, no status change sent, and the window closes;
// also when the check finds the rights gone.
TEST_F(CreateOutcomes, ACloseDuringAModerationChecksEndsTheRoadQuietly) {
    const struct {
        const char* what;
        Control control;
        bool rights_gone;
    } CASES[] = {
        {"an approve", Control::ApproveRecord, false},
        {"a reject whose check finds the rights gone", Control::RejectRecord, true},
        {"the review list", Control::RecordReview, false},
        {"the review list whose check finds the rights gone", Control::RecordReview, true},
    };
    const QByteArray bytes =
        record_bytes({MarcField::control("001", "b0000006660010"), df("245", {sub('a', "Szkic")}, '0', '0')});
    const qint64 id =
        fostra.add_record({.title = "Szkic", .status = "review", .hash = md5(bytes), .marc = bytes});
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.what);
        open_window_as(QStringLiteral("mod"), QStringLiteral("k2"));
        window->_load_review_choice(ReviewRecordChoice{
            .id = id, .idek = "b0000006660010", .title = "Szkic", .status = "raw", .marc_bytes = bytes});
        ASSERT_TRUE(button(c.control)->isEnabled());
        QWindow* handle = window->windowHandle();
        fostra.set_handler(QStringLiteral("auth.verify"), [&, handle](const RecordedRequest& request) {
            QMetaObject::invokeMethod(
                qApp,
                [handle] {
                    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                        handle);
                },
                Qt::QueuedConnection);
            return c.rights_gone ? FakeFostraService::refusal(401, "Nieprawidłowy login/apikey.")
                                 : fostra.answer(request);
        });
        fostra.clear_requests();
        MessageBoxCatcher boxes;
        boxes.answer_questions(true);
        WindowCatcher<RecordVerificationDialog> lists([](RecordVerificationDialog* d) { d->close(); });
        click(c.control);
        EXPECT_EQ(fostra.requests(QStringLiteral("auth.verify")).size(), 1u);
        EXPECT_TRUE(boxes.seen().empty());
        EXPECT_EQ(lists.count(), 0);
        EXPECT_TRUE(fostra.requests(QStringLiteral("records.status")).empty());
        EXPECT_TRUE(fostra.requests(QStringLiteral("records.search")).empty());
        EXPECT_FALSE(window->isVisible());
        fostra.set_handler(QStringLiteral("auth.verify"), {});
        window.reset();
    }
    EXPECT_EQ(fostra.record(id)->status, QStringLiteral("review"));
}

}  // namespace
