// Text from outside the editor, through the real window and its save: a title copied from a web
// page, with soft hyphens, a zero-width space and a tab the cataloguer cannot see, saves on every
// road what the same road saves given the text the entry shows; a tab is one blank in an entry and
// in a box but where a 385 line's indicators stand, so every 385 line reads as it always did; what
// shapes the text (no-break spaces, the joiners, the direction marks) stays; a heading correction
// leaves no blank at the end of its value and the heading's other values as they were.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "fakes/fake_authority_lookup_service.h"
#include "fakes/fake_authority_service.h"
#include "fakes/fake_gemini_service.h"
#include "marc/marc_editor_shared.h"
#include "services/test_config_store_env.h"
#include "support/record_builders.h"
#include "ui/background.h"
#include "ui/editor/editor_outside_text_support.h"
#include "ui/lookup/heading_verify_dialog.h"

using namespace orb;
using namespace orb::editor;
using orb::editor::testing::click;
using orb::editor::testing::descriptor_lookup;
using orb::editor::testing::gemini_answer;
using orb::editor::testing::on_clipboard;
using orb::editor::testing::paste_into;
using orb::editor::testing::required_fields;
using orb::editor::testing::shown_widget;
using orb::editor::testing::Step;
using orb::editor::testing::then;
using orb::editor::testing::type_into;
using orb::fakes::FakeAuthorityLookupService;
using orb::fakes::FakeAuthorityService;
using orb::fakes::FakeGeminiService;
using orb::testing::df;
using orb::testing::MessageBoxCatcher;
using orb::testing::SeenBox;
using orb::testing::sub;
using orb::testing::wait_until;

namespace {

// A title as a publisher's page writes it, and as the entry shows it.
const QString WEB_TITLE = QStringLiteral("opo\u00ADwia\u00ADdania\u200B z\tilustracjami");
const QString SEEN_TITLE = QStringLiteral("opowiadania z ilustracjami");

// The services a road may ask, each the editor's own for one window. The lookups and the
// verifications ask the National Library at one address: the road says which fake serves it.
struct Services {
    FakeGeminiService gemini;
    FakeAuthorityService authorities;
    FakeAuthorityLookupService lookup;
    bool lookup_asked = false;
};

// The fields the roads share: a 590 for the clean-up tab, a 650 with its authority number for a
// correction.
QList<MarcField> base_fields() {
    QList<MarcField> fields = required_fields();
    fields.append(df("590", {sub('a', "Uwaga lokalna.")}));
    fields.append(df("650", {sub('a', "Psy"), sub('1', "a3"), sub('2', "DBN")}, ' ', '7'));
    return fields;
}

// The one verification window open now, once its check has ended; "Zastosuj poprawki" in it.
Step apply_corrections(const char* tag) {
    return [=](MarcEditorDialog& dialog) {
        click(("_open_" + std::string(tag) + "_verify").c_str())(dialog);
        HeadingVerifyDialog* window = nullptr;
        ASSERT_TRUE(wait_until([&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* w = qobject_cast<HeadingVerifyDialog*>(widget);
                if (w && w->isVisible()) window = w;
            }
            return window && window->check_ended();
        }));
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("apply_button")), Qt::LeftButton);
    };
}

// On "Czyszczenie": the first field listed chosen with a click.
Step choose_first_cleanup_row() {
    return [](MarcEditorDialog& dialog) {
        auto* list = shown_widget<QListWidget>(dialog, QStringLiteral("_junk_list"));
        ASSERT_TRUE(list);
        ASSERT_GT(list->count(), 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    };
}

// A road by which a text from outside reaches a value; it may set up the services it asks.
struct Road {
    const char* name;
    std::function<Step(Services&, const QString& text)> bring;
};

void PrintTo(const Road& road, std::ostream* os) { *os << road.name; }

std::function<Step(Services&, const QString&)> pasted(const char* name, const char* add = nullptr) {
    return [=](Services&, const QString& text) {
        return add ? then({paste_into(name, text), click(add)}) : paste_into(name, text);
    };
}

const std::vector<Road>& roads() {
    static const std::vector<Road> all = {
        {"Tytul245a", pasted("title_var")},
        {"Wydanie250", pasted("ed250_a")},
        {"Wydawca260b", pasted("publisher_var")},
        {"Wariant246", pasted("_246_a_var", "_246_add")},
        {"Haslo650a", pasted("_650_a_var", "_650_add")},
        {"Seria800t",
         [](Services&, const QString& text) {
             return then({type_into("_series_form_vars:800:a", QStringLiteral("Lis, Adam")),
                          paste_into("_series_form_vars:800:t", text), click("_series_add:800")});
         }},
        {"Wiersz385",
         [](Services&, const QString& text) { return paste_into("_extra_text:385", "$a " + text); }},
        {"Uwagi500", pasted("_note_500_text")},
        {"Opis520", pasted("desc_text")},
        {"Lokalne970a", pasted("_local_970_a_text")},
        {"PodpolaCzyszczenia",
         [](Services&, const QString& text) {
             return then({choose_first_cleanup_row(), paste_into("_junk_body_var", "$a " + text),
                          click("_junk_save_edit")});
         }},
        {"KopiujZSchowka520",
         [](Services&, const QString& text) {
             return then({on_clipboard(text), click("_copy_clipboard_to_520")});
         }},
        {"OdpowiedzGemini",
         [](Services& services, const QString& text) {
             services.gemini.set_default(FakeGeminiService::text_reply(text));
             return gemini_answer();
         }},
        {"Deskryptor650",
         [](Services& services, const QString& text) {
             services.lookup_asked = true;
             services.lookup.add(QStringLiteral("subject"), QStringLiteral("Koty"),
                                 FakeAuthorityLookupService::item(
                                     QStringLiteral("k650"), {{QStringLiteral("150"), {sub('a', text)}}}));
             return then({type_into("_650_a_var", QStringLiteral("Koty")), descriptor_lookup(false),
                          click("_650_add")});
         }},
        {"Poprawka650",
         [](Services& services, const QString& text) {
             services.authorities.add_authority(QStringLiteral("a3"), QStringLiteral("150"),
                                                {sub('a', text)});
             return apply_corrections("650");
         }},
    };
    return all;
}

// The editor with every service a road may ask, Gemini configured and a photograph to read.
class OutsideText : public orb_test::ConfigEnv {
  protected:
    void SetUp() override {
        ConfigEnv::SetUp();
        Config config = Config::object();
        config["gemini"] = {{"api_key", FakeGeminiService::KEY}, {"model", ""}, {"daily_limit", 50}};
        config["paths"] = {{"logs_dir", (root / "logs").string()}};
        orb_test::write_bytes(pd_config, config.dump());
        photo = QString::fromStdString((root / "okladka.png").string());
        fakes::write_test_png(photo, 200, 100);
    }
    void TearDown() override {
        background_pool()->waitForDone();
        QCoreApplication::processEvents();
        ConfigEnv::TearDown();
    }

    MarcEditorArgs args(const Services& services, const QList<MarcField>& fields) const {
        MarcEditorArgs a;
        a.record = orb::testing::record_of(fields);
        a.services.endpoints.bn_base_url =
            services.lookup_asked ? services.lookup.base_url() : services.authorities.authority_base_url();
        a.services.endpoints.dbn_base_url = services.authorities.suggest_base_url();
        a.services.description.endpoints.gemini_base_url = services.gemini.base_url();
        a.services.description.choose_photo = [photo = photo](QWidget*, const QString&, const QString&) {
            return photo;
        };
        a.services.description.gemini_sleep = [](double) {};
        return a;
    }

    // The record saved after the road's steps, the fields every save stamps (005) left out; nothing
    // when the save did not close the window. The message boxes shown go to `boxes`.
    std::optional<QList<MarcField>> saved(const std::function<Step(Services&)>& road,
                                          const QList<MarcField>& fields,
                                          std::vector<SeenBox>* boxes = nullptr) {
        Services services;
        const Step steps = road(services);
        MessageBoxCatcher catcher;
        MarcEditorDialog dialog(nullptr, args(services, fields));
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        steps(dialog);
        click("_on_save")(dialog);
        if (boxes) {
            *boxes = catcher.seen();
        } else {
            for (const SeenBox& box : catcher.seen())
                ADD_FAILURE() << "box " << box.title.toStdString() << ": " << box.text.toStdString();
        }
        background_pool()->waitForDone();
        if (!dialog.result()) return std::nullopt;
        QList<MarcField> out;
        for (const MarcField& f : dialog.result()->record.fields()) {
            if (f.tag() != QLatin1String("005")) out.append(f);
        }
        return out;
    }

    QString photo;
};

class ATitleFromAWebPage : public OutsideText, public ::testing::WithParamInterface<Road> {};

bool holds(const QList<MarcField>& fields, const QString& text) {
    for (const MarcField& f : fields) {
        for (const SubfieldPair& p : f.subfields()) {
            if (p.value.contains(text)) return true;
        }
    }
    return false;
}

}  // namespace

// What the road saves with the page's title is what it saves with the title the entry shows.
TEST_P(ATitleFromAWebPage, SavesWhatTheSameRoadSavesWithTheTitleAsItShows) {
    const Road& road = GetParam();
    const auto with = [&road](const QString& text) {
        return [&road, text](Services& services) { return road.bring(services, text); };
    };
    const std::optional<QList<MarcField>> seen = saved(with(SEEN_TITLE), base_fields());
    const std::optional<QList<MarcField>> web = saved(with(WEB_TITLE), base_fields());
    ASSERT_TRUE(seen && web);
    EXPECT_TRUE(holds(*seen, SEEN_TITLE)) << "the road did not bring the title:\n"
                                          << orb::editor::testing::described(*seen);
    EXPECT_TRUE(*web == *seen) << "saved:\n"
                               << orb::editor::testing::described(*web) << "as it shows:\n"
                               << orb::editor::testing::described(*seen);
}

INSTANTIATE_TEST_SUITE_P(EditorOutsideText, ATitleFromAWebPage, ::testing::ValuesIn(roads()),
                         [](const ::testing::TestParamInfo<Road>& info) {
                             return std::string(info.param.name);
                         });

namespace {

// The keys of the text typed into the control where its cursor stands, the Tab key for a tab.
void type_with_tabs(QWidget* control, const QString& text) {
    for (QChar c : text) {
        if (c == QLatin1Char('\t'))
            QTest::keyClick(control, Qt::Key_Tab);
        else
            orb::testing::type_text(control, QString(c));
    }
}

Step typed_with_tabs(const char* name, const QString& text) {
    return [=](MarcEditorDialog& dialog) {
        auto* box = shown_widget<QPlainTextEdit>(dialog, QString::fromLatin1(name));
        ASSERT_TRUE(box);
        QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        type_with_tabs(box, text);
    };
}

// The values of the tag's fields saved, in order.
QList<MarcField> of_tag(const QList<MarcField>& fields, const char* tag) {
    QList<MarcField> out;
    for (const MarcField& f : fields) {
        if (f.tag() == QLatin1String(tag)) out.append(f);
    }
    return out;
}

}  // namespace

// The Tab key typed between two words of a box, or a tab pasted into a box or an entry, is the one
// blank it shows as, in the 385 box's values too.
TEST_F(OutsideText, ATabIsOneBlankInAnEntryAndInABox) {
    struct Case {
        const char* what;
        std::function<Step(Services&)> steps;
        const char* tag;
        MarcField saved;
    };
    const auto plain = [](Step step) { return [step](Services&) { return step; }; };
    const std::vector<Case> cases = {
        {"the Tab key in the 500 box", plain(typed_with_tabs("_note_500_text", "Koty\tdomowe.")), "500",
         df("500", {sub('a', "Koty domowe.")})},
        {"the Tab key in the description", plain(typed_with_tabs("desc_text", "Koty\tdomowe.")), "520",
         df("520", {sub('a', "Koty domowe.")})},
        {"the Tab key in the 970 box", plain(typed_with_tabs("_local_970_a_text", "Koty\tdomowe.")), "970",
         df("970", {sub('a', "Koty domowe.")})},
        {"the Tab key in a 385 value", plain(typed_with_tabs("_extra_text:385", "$a Dzieci\tstarsze")), "385",
         df("385", {sub('a', "Dzieci starsze")})},
        {"a tab pasted into the 250 entry", plain(paste_into("ed250_a", "Wyd.\t2.")), "250",
         df("250", {sub('a', "Wyd. 2.")})},
        {"a tab pasted into the 246 entry and added",
         plain(then({paste_into("_246_a_var", "Koty\tdomowe"), click("_246_add")})), "246",
         df("246", {sub('a', "Koty domowe.")}, '1', '0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QList<MarcField>> got = saved(c.steps, required_fields());
        ASSERT_TRUE(got);
        EXPECT_TRUE(of_tag(*got, c.tag) == QList<MarcField>{c.saved})
            << orb::editor::testing::described(of_tag(*got, c.tag));
    }
}

// A 385 line with a tab where its indicators stand or before its first subfield, typed with the
// Tab key or pasted, reads as the line syntax reads its text with the tab: refused with the same
// message, or saved as the same field.
TEST_F(OutsideText, A385LineWithATabBeforeItsFirstSubfieldReadsAsItsTextWithTheTab) {
    const QStringList lines = {
        QStringLiteral("\t1 $a Dorośli"),  QStringLiteral("1\t $a Dorośli"),
        QStringLiteral("\t\t$a Dorośli"),  QStringLiteral("#1\t$a Dorośli"),
        QStringLiteral("\t $a Dorośli"),   QStringLiteral("1\t$a Dorośli"),
        QStringLiteral("\t#1 $a Dorośli"), QStringLiteral("23\t $a Dorośli"),
    };
    const std::vector<std::pair<const char*, std::function<Step(const QString&)>>> roads = {
        {"typed", [](const QString& line) { return typed_with_tabs("_extra_text:385", line); }},
        {"pasted", [](const QString& line) { return paste_into("_extra_text:385", line); }},
    };
    for (const QString& line : lines) {
        const LineRead<SubfieldLine> read = _parse_subfield_line_with_ind(line);
        for (const auto& [how, bring] : roads) {
            SCOPED_TRACE(std::string(how) + " \"" + line.toStdString() + "\"");
            std::vector<SeenBox> boxes;
            const Step step = bring(line);
            const std::optional<QList<MarcField>> got =
                saved([step](Services&) { return step; }, required_fields(), &boxes);
            if (const LineRefusal* refusal = read.refusal()) {
                EXPECT_FALSE(got) << "saved although its text is refused";
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_TRUE(boxes[0].text.contains(
                    _line_refusal_message(QStringLiteral("Wiersz 1 pola 385"), line, *refusal)))
                    << boxes[0].text.toStdString();
                continue;
            }
            EXPECT_TRUE(boxes.empty());
            ASSERT_TRUE(got);
            EXPECT_TRUE(of_tag(*got, "385") ==
                        QList<MarcField>{MarcField::data_field(QStringLiteral("385"), read->ind1, read->ind2,
                                                               read->pairs)})
                << orb::editor::testing::described(of_tag(*got, "385"));
        }
    }
}

// The no-break spaces, the zero-width joiners and the direction marks shape what is read: a paste
// keeps them in an entry and in a box.
TEST_F(OutsideText, WhatShapesTheTextStays) {
    const QString text =
        QStringLiteral("Tom\u00A01, cz.\u202F2: \u200Eabc\u200F x\u200Cy\u200Dz \u061C\u2764\uFE0F.");
    struct Case {
        const char* name;
        const char* tag;
    };
    for (const Case& c : {Case{"ed250_a", "250"}, Case{"_note_500_text", "500"}, Case{"desc_text", "520"}}) {
        SCOPED_TRACE(c.name);
        const Step step = paste_into(c.name, text);
        const std::optional<QList<MarcField>> got =
            saved([step](Services&) { return step; }, required_fields());
        ASSERT_TRUE(got);
        const QList<MarcField> fields = of_tag(*got, c.tag);
        ASSERT_EQ(fields.size(), 1);
        EXPECT_EQ(fields[0].first_value('a'), text);
    }
}

// A heading correction's value from the service is cleaned as a paste into an entry is, then
// trimmed, then loses its final punctuation where the heading's rule takes it off (650), so nothing
// the cleaning leaves makes a blank at its end; the heading's other values stay as they were.
TEST_F(OutsideText, ACorrectionIsCleanedThenTrimmedAndLeavesNoBlankAtItsEnd) {
    struct Case {
        const char* what;
        const char* tag;
        MarcField heading;
        // The authority record's field the check reads for the heading's $1.
        const char* authority_tag;
        QList<SubfieldPair> authority;
        MarcField saved;
    };
    const auto h650 = [](QList<SubfieldPair> pairs) {
        pairs.append(sub('2', "DBN"));
        return df("650", pairs, ' ', '7');
    };
    const auto h600 = [](QList<SubfieldPair> pairs) {
        pairs.append(sub('2', "DBN"));
        return df("600", pairs, '1', '7');
    };
    const std::vector<Case> cases = {
        {"650: a NEL and a noncharacter before the final period",
         "650",
         h650({sub('a', "Psy"), sub('1', "a3")}),
         "150",
         {sub('a', "Psy domowe\u0085\uFFFE.")},
         h650({sub('a', "Psy domowe"), sub('1', "a3")})},
        {"650: a blank and a soft hyphen before the final period",
         "650",
         h650({sub('a', "Psy"), sub('1', "a3")}),
         "150",
         {sub('a', "Psy domowe \u00AD.")},
         h650({sub('a', "Psy domowe"), sub('1', "a3")})},
        {"650: a zero-width space after the final period: cleaned before the period goes",
         "650",
         h650({sub('a', "Psy"), sub('1', "a3")}),
         "150",
         {sub('a', "Psy domowe.\u200B")},
         h650({sub('a', "Psy domowe"), sub('1', "a3")})},
        {"650: the heading's own loaded soft hyphen stays",
         "650",
         h650({sub('a', "Psy"), sub('x', "ho\u00ADdowla"), sub('1', "a3")}),
         "150",
         {sub('a', "Psy domowe.")},
         h650({sub('a', "Psy domowe"), sub('x', "ho\u00ADdowla"), sub('1', "a3")})},
        {"600: a NEL and a noncharacter at the end of the name",
         "600",
         h600({sub('a', "Lis, A."), sub('1', "p1")}),
         "100",
         {sub('a', "Lis, Adam\u0085\uFFFE"), sub('d', "1950-\u200B")},
         h600({sub('a', "Lis, Adam"), sub('d', "1950-"), sub('1', "p1")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<MarcField> fields = required_fields();
        fields.append(c.heading);
        const std::optional<QList<MarcField>> got = saved(
            [&c](Services& services) {
                const char* id = c.tag == std::string("600") ? "p1" : "a3";
                services.authorities.add_authority(QString::fromLatin1(id),
                                                   QString::fromLatin1(c.authority_tag), c.authority);
                return apply_corrections(c.tag);
            },
            fields);
        ASSERT_TRUE(got);
        const QList<MarcField> headings = of_tag(*got, c.tag);
        EXPECT_TRUE(headings.contains(c.saved)) << orb::editor::testing::described(headings);
    }
}

namespace {

// The title of the web page wrapped as a Windows program copies it, in direction embeddings and
// their pop, with isolates, overrides, invisible operators, U+180E and the annotation characters
// among its letters.
const QString WRAPPED_TITLE = QStringLiteral(
    "\u202A\u202Bopo\u2061wia\u2062da\u2063nia\u2064\u202C z\u180E \u202D\u2066ilu\u2067stra\u2068cja\u2069mi"
    "\u202E\uFFF9\uFFFA\uFFFB\u202C");

}  // namespace

// What a program wraps a copied text in shows nothing: a paste and "Kopiuj z schowka" save the
// title as it shows.
TEST_F(OutsideText, TheDirectionControlsAndAnnotationsOfACopiedTextGo) {
    for (const Road& road : roads()) {
        const std::string name = road.name;
        if (name != "Tytul245a" && name != "KopiujZSchowka520" && name != "Wiersz385") continue;
        SCOPED_TRACE(name);
        const auto with = [&road](const QString& text) {
            return [&road, text](Services& services) { return road.bring(services, text); };
        };
        const std::optional<QList<MarcField>> seen = saved(with(SEEN_TITLE), base_fields());
        const std::optional<QList<MarcField>> wrapped = saved(with(WRAPPED_TITLE), base_fields());
        ASSERT_TRUE(seen && wrapped);
        EXPECT_TRUE(holds(*seen, SEEN_TITLE));
        EXPECT_TRUE(*wrapped == *seen) << "saved:\n"
                                       << orb::editor::testing::described(*wrapped) << "as it shows:\n"
                                       << orb::editor::testing::described(*seen);
    }
}

namespace {

// An 008 other than the loaded one, and one that ends in the blanks an 008 may end in.
const QString PASTED_008 = QStringLiteral("991231s1999    de            000 0 ger d");
const QString PASTED_008_BLANKS = QStringLiteral("991231s1999    de            000 0 ger  ");

}  // namespace

// An 008 copied from a file or a page comes with its line end, or a tab, at either end: Ctrl+V into
// the entry gives the 40 characters, the blanks it ends in included, and the save writes them.
TEST_F(OutsideText, A008PastedWithItsLineEndIsSavedAsPasted) {
    struct Case {
        const char* what;
        QString pasted;
        QString saved;
    };
    const std::vector<Case> cases = {
        {"CR LF at the end", PASTED_008 + "\r\n", PASTED_008},
        {"LF at the end", PASTED_008 + "\n", PASTED_008},
        {"a paragraph separator at the end", PASTED_008 + "\u2029", PASTED_008},
        {"a tab at the end", PASTED_008 + "\t", PASTED_008},
        {"CR LF at the start", "\r\n" + PASTED_008, PASTED_008},
        {"a tab at the start", "\t" + PASTED_008, PASTED_008},
        {"line ends around it", "\n" + PASTED_008 + "\r\n", PASTED_008},
        {"tabs around it", "\t" + PASTED_008 + "\t", PASTED_008},
        {"two blanks before its CR LF", PASTED_008_BLANKS + "\r\n", PASTED_008_BLANKS},
    };
    ASSERT_EQ(PASTED_008.size(), 40);
    ASSERT_EQ(PASTED_008_BLANKS.size(), 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Step step = paste_into("_008_full_var", c.pasted);
        const std::optional<QList<MarcField>> got =
            saved([step](Services&) { return step; }, required_fields());
        ASSERT_TRUE(got);
        const QList<MarcField> fields = of_tag(*got, "008");
        ASSERT_EQ(fields.size(), 1);
        EXPECT_EQ(fields[0].data(), c.saved);
    }
}

// Two paragraphs pasted into a single-line entry are one blank apart, the white space about the
// paragraph break included.
TEST_F(OutsideText, TwoParagraphsPastedIntoAnEntryAreOneBlankApart) {
    const auto pasted = [](const QString& text) {
        return [text](Services&) { return paste_into("title_var", text); };
    };
    const std::optional<QList<MarcField>> one_line =
        saved(pasted(QStringLiteral("Koty i psy")), required_fields());
    ASSERT_TRUE(one_line);
    ASSERT_EQ(of_tag(*one_line, "245").size(), 1);
    EXPECT_TRUE(of_tag(*one_line, "245")[0].first_value('a').startsWith(QStringLiteral("Koty i psy")));
    for (const QString& text : {QStringLiteral("Koty\r\n\r\ni psy"), QStringLiteral("Koty \u2029\ti psy\r\n"),
                                QStringLiteral("Koty\n\ni psy\n\n")}) {
        SCOPED_TRACE(text.toStdString());
        const std::optional<QList<MarcField>> got = saved(pasted(text), required_fields());
        ASSERT_TRUE(got);
        EXPECT_TRUE(of_tag(*got, "245") == of_tag(*one_line, "245"))
            << orb::editor::testing::described(of_tag(*got, "245"));
    }
}

// A 385 line without "$" has no indicators, so it is all value and each tab in it is a blank, typed
// with the Tab key or pasted; a line with "$" reads its tabs as the line syntax always did.
TEST_F(OutsideText, A385LineWithoutADollarReadsItsTabsAsBlanks) {
    struct Case {
        QString line;
        MarcField saved;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("9\t13 lat"), df("385", {sub('a', "9 13 lat")})},
        {QStringLiteral("a\tDzieci"), df("385", {sub('a', "a Dzieci")})},
        {QStringLiteral("\t\tMłodzież"), df("385", {sub('a', "Młodzież")})},
        {QStringLiteral("#1\t$a Dorośli"), df("385", {sub('a', "Dorośli")}, ' ', '1')},
        {QStringLiteral("\t $a Dorośli"), df("385", {sub('a', "Dorośli")})},
    };
    const std::vector<std::pair<const char*, std::function<Step(const QString&)>>> roads = {
        {"typed", [](const QString& line) { return typed_with_tabs("_extra_text:385", line); }},
        {"pasted", [](const QString& line) { return paste_into("_extra_text:385", line); }},
    };
    for (const Case& c : cases) {
        for (const auto& [how, bring] : roads) {
            SCOPED_TRACE(std::string(how) + " \"" + c.line.toStdString() + "\"");
            const Step step = bring(c.line);
            const std::optional<QList<MarcField>> got =
                saved([step](Services&) { return step; }, required_fields());
            ASSERT_TRUE(got);
            EXPECT_TRUE(of_tag(*got, "385") == QList<MarcField>{c.saved})
                << orb::editor::testing::described(of_tag(*got, "385"));
        }
    }
}
