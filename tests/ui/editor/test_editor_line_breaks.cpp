// Line breaks from outside the editor, through the real window: whatever line break another program
// writes (VT, FF, NEL, CR, CR LF, U+2028, U+2029) between two words, every road by which a text
// comes in saves what a paste of the same text into the same control saves, and a paste saves what
// typing the words with Enter between them saves: a line in the note and 385 boxes, a line break
// in the description, one blank in an entry.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "fakes/fake_authority_lookup_service.h"
#include "fakes/fake_gemini_service.h"
#include "services/test_config_store_env.h"
#include "support/record_builders.h"
#include "ui/background.h"
#include "ui/editor/editor_outside_text_support.h"

using namespace orb;
using namespace orb::editor;
using orb::editor::testing::click;
using orb::editor::testing::descriptor_lookup;
using orb::editor::testing::drop_into;
using orb::editor::testing::gemini_answer;
using orb::editor::testing::on_clipboard;
using orb::editor::testing::paste_into;
using orb::editor::testing::required_fields;
using orb::editor::testing::Step;
using orb::editor::testing::then;
using orb::editor::testing::type_into;
using orb::fakes::FakeAuthorityLookupService;
using orb::fakes::FakeGeminiService;
using orb::testing::MessageBoxCatcher;
using orb::testing::sub;

namespace {

struct Break {
    const char* name;
    QString text;
};

const std::vector<Break>& breaks() {
    static const std::vector<Break> all = {
        {"VT", QString(QChar(0x0B))},
        {"FF", QString(QChar(0x0C))},
        {"NEL", QString(QChar(0x85))},
        {"CR", QStringLiteral("\r")},
        {"CRLF", QStringLiteral("\r\n")},
        {"LineSeparator", QString(QChar(0x2028))},
        {"ParagraphSeparator", QString(QChar(0x2029))},
    };
    return all;
}

// A road by which a text reaches a control, and what it is held against: a paste of the same text
// into the same control, or (for a paste) the words typed with Enter between them.
struct Road {
    const char* name;
    const char* tag;
    char code;
    // The two words with the break between them, as the road brings them.
    std::function<QString(const QString& line_break)> text;
    std::function<Step(const QString& text)> bring;
    std::function<Step(const QString& text)> reference;
};

void PrintTo(const Road& road, std::ostream* os) { *os << road.name; }

QString words(const QString& line_break) {
    return QStringLiteral("Koty") + line_break + QStringLiteral("Nakład");
}
QString lines_385(const QString& line_break) {
    return QStringLiteral("$a Dzieci") + line_break + QStringLiteral("$a Młodzież");
}
const std::vector<Road>& roads() {
    auto pasted = [](const char* name) {
        return [name](const QString& text) { return paste_into(name, text); };
    };
    // A paste held against the two words typed on two lines.
    auto typed_on_lines = [](const char* name, QString (*make)(const QString&)) {
        return [name, make](const QString&) { return type_into(name, make(QStringLiteral("\n"))); };
    };
    auto then_add_650 = [](std::function<Step(const QString&)> fill) {
        return [fill](const QString& text) { return then({fill(text), click("_650_add")}); };
    };
    static const std::vector<Road> all = {
        {"WklejenieDoUwag500", "500", 'a', words, pasted("_note_500_text"),
         typed_on_lines("_note_500_text", words)},
        {"WklejenieDo385", "385", 'a', lines_385, pasted("_extra_text:385"),
         typed_on_lines("_extra_text:385", lines_385)},
        {"WklejenieDoOpisu520", "520", 'a', words, pasted("desc_text"), typed_on_lines("desc_text", words)},
        {"WklejenieDoPola250", "250", 'a', words, pasted("ed250_a"),
         [](const QString&) { return type_into("ed250_a", QStringLiteral("Koty Nakład")); }},
        {"UpuszczenieNaPole250", "250", 'a', words,
         [](const QString& text) { return drop_into("ed250_a", text); }, pasted("ed250_a")},
        {"KopiujZSchowkaDo520", "520", 'a', words,
         [](const QString& text) {
             return then({on_clipboard(text), click("_copy_clipboard_to_520")});
         },
         pasted("desc_text")},
        {"KopiujZSchowkaDo970a", "970", 'a', words,
         [](const QString& text) {
             return then({on_clipboard(text), click("_copy_clipboard_to_970")});
         },
         pasted("_local_970_a_text")},
        {"KopiujZSchowkaDo970b", "970", 'b', words,
         [](const QString& text) {
             return then({on_clipboard(text), click("_copy_clipboard_to_970b")});
         },
         pasted("_local_970_b_text")},
        {"WyszukajDeskryptor650", "650", 'a', words, then_add_650([](const QString&) {
             return then({type_into("_650_a_var", QStringLiteral("Psy")), descriptor_lookup(false)});
         }),
         then_add_650(pasted("_650_a_var"))},
        {"WstawBezposrednio650", "650", 'a', words,
         [](const QString&) {
             return then({type_into("_650_a_var", QStringLiteral("Psy")), descriptor_lookup(true)});
         },
         then_add_650(pasted("_650_a_var"))},
    };
    return all;
}

using Case = std::tuple<Road, Break>;

class ALineBreakFromOutside : public orb_test::ConfigEnv, public ::testing::WithParamInterface<Case> {
  protected:
    void SetUp() override {
        ConfigEnv::SetUp();
        const auto& [road, line_break] = GetParam();
        text = road.text(line_break.text);
        lookup.add(QStringLiteral("subject"), QStringLiteral("Psy"),
                   FakeAuthorityLookupService::item(QStringLiteral("k650"),
                                                    {{QStringLiteral("150"), {sub('a', text)}}}));
    }

    // The values of the road's subfield saved after the steps.
    QStringList saved(const Step& steps) {
        const Road& road = std::get<0>(GetParam());
        MessageBoxCatcher boxes;
        MarcEditorArgs args;
        args.record = orb::testing::record_of(required_fields());
        args.services.endpoints.bn_base_url = lookup.base_url();
        MarcEditorDialog dialog(nullptr, args);
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        steps(dialog);
        click("_on_save")(dialog);
        for (const orb::testing::SeenBox& box : boxes.seen())
            ADD_FAILURE() << "box " << box.title.toStdString() << ": " << box.text.toStdString();
        QStringList values;
        if (!dialog.result()) {
            ADD_FAILURE() << "not saved";
            return values;
        }
        for (const MarcField& f : dialog.result()->record.fields()) {
            if (f.tag() == QLatin1String(road.tag)) values += f.values(QLatin1Char(road.code));
        }
        return values;
    }

    FakeAuthorityLookupService lookup;
    QString text;
};

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

}  // namespace

// The road saves what the paste saves (a paste: what typing saves), and the two words stay apart.
TEST_P(ALineBreakFromOutside, SavesWhatAPasteIntoTheSameControlSaves) {
    const Road& road = std::get<0>(GetParam());
    const QStringList got = saved(road.bring(text));
    const QStringList reference = saved(road.reference(text));
    EXPECT_EQ(got, reference);
    const QString all = got.join(QLatin1Char('|'));
    EXPECT_FALSE(all.contains(QStringLiteral("KotyNakład")) || all.contains(QStringLiteral("DzieciMłodzież")))
        << all.toStdString();
}

INSTANTIATE_TEST_SUITE_P(EditorLineBreaks, ALineBreakFromOutside,
                         ::testing::Combine(::testing::ValuesIn(roads()), ::testing::ValuesIn(breaks())),
                         case_name);

namespace {

// The Gemini answer, reflowed by the service: every line break joins its two lines with a blank,
// a paragraph separator parts two paragraphs with an empty line.
class AGeminiLineBreak : public orb_test::ConfigEnv, public ::testing::WithParamInterface<Break> {
  protected:
    void SetUp() override {
        ConfigEnv::SetUp();
        Config config = Config::object();
        config["gemini"] = {{"api_key", FakeGeminiService::KEY}, {"model", ""}, {"daily_limit", 5}};
        config["paths"] = {{"logs_dir", (root / "logs").string()}};
        orb_test::write_bytes(pd_config, config.dump());
        photo = QString::fromStdString((root / "okladka.png").string());
        fakes::write_test_png(photo, 200, 100);
        gemini.set_default(FakeGeminiService::text_reply(words(GetParam().text)));
    }
    void TearDown() override {
        background_pool()->waitForDone();
        QCoreApplication::processEvents();
        ConfigEnv::TearDown();
    }

    FakeGeminiService gemini;
    QString photo;
};

}  // namespace

TEST_P(AGeminiLineBreak, PartsTheWordsOfTheDescription) {
    MessageBoxCatcher boxes;
    MarcEditorArgs args;
    args.record = orb::testing::record_of(required_fields());
    args.services.description.endpoints.gemini_base_url = gemini.base_url();
    args.services.description.choose_photo = [photo = photo](QWidget*, const QString&, const QString&) {
        return photo;
    };
    args.services.description.gemini_sleep = [](double) {};
    MarcEditorDialog dialog(nullptr, args);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    gemini_answer()(dialog);
    click("_on_save")(dialog);
    for (const orb::testing::SeenBox& box : boxes.seen())
        ADD_FAILURE() << "box " << box.title.toStdString() << ": " << box.text.toStdString();
    ASSERT_TRUE(dialog.result().has_value());
    const QString expected = GetParam().text == QString(QChar(0x2029)) ? QStringLiteral("Koty\n\nNakład")
                                                                       : QStringLiteral("Koty Nakład");
    EXPECT_EQ(dialog.result()->record.first_field(QStringLiteral("520"))->first_value('a'), expected);
}

INSTANTIATE_TEST_SUITE_P(EditorLineBreaks, AGeminiLineBreak, ::testing::ValuesIn(breaks()),
                         [](const ::testing::TestParamInfo<Break>& info) {
                             return std::string(info.param.name);
                         });
