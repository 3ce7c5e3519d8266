/*
 * Checks EditorForm's table of named variables: each name appears once, chosen variables start at
 * their initial values, and an unknown name throws. It also checks that a NewRecordPolicy sets the
 * 008 source, that series and managed-tag tables hold only what they list, and that lines loaded
 * for a tag stand for the fields the load wrote only while the whole text reads exactly as loaded.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "ui/editor/editor_form.h"

namespace orb::editor {
namespace {

TEST(EditorForm, EveryVariableHasOneNameAndItsInitialValue) {
    EditorForm form;
    const QStringList names = form.var_names();
    // A set the same size as the list means no name occurs twice.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());
    struct Case {
        const char* name;
        const char* initial;
    };
    const Case cases[] = {
        {"ind041_1_var", "0"},        {"_710_4_var", "pbl"},        {"subtitle_sep_245_var", ":"},
        {"_008_date1", "||||"},       {"_008_place", "xx "},        {"_008_nature", "    "},
        {"_008_source", "c"},         {"_380_kind_var", "Książka"}, {"_386_country_var", "Literatura polska"},
        {"_ind_defaults:800:1", "1"}, {"_ind_defaults:810:1", "0"}, {"_series_form_vars:830:l", ""},
        {"_extra_text:385", ""},      {"time388_2_var", "DBN"},     {"_045_sf_var", "b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(form.value(QString::fromUtf8(c.name)), QString::fromUtf8(c.initial)) << c.name;
    // Asking for a name outside the table throws instead of creating a variable.
    EXPECT_THROW(form.var(u"no_such_var"), std::logic_error);
}

TEST(EditorForm, SeriesSourceAndManagedTagsFollowTheirTables) {
    NewRecordPolicy policy;
    // The policy's value replaces the source's usual initial "c".
    policy.cataloging_source_008_39 = QStringLiteral("d");
    EditorForm form(policy);
    EXPECT_EQ(form.value(u"_008_source"), QStringLiteral("d"));
    EXPECT_EQ(form.series_var(QStringLiteral("800"), QLatin1Char('v')).get(), QString());
    EXPECT_FALSE(form.has_var(u"_series_form_vars:811:b"));
    EXPECT_TRUE(is_form_managed_tag(QStringLiteral("980")));
    EXPECT_FALSE(is_form_managed_tag(QStringLiteral("999")));
    EXPECT_FALSE(is_form_managed_tag(QStringLiteral("LDR")));
}

// A text held as lines stands for the fields the load wrote while the whole text reads as the
// load wrote it, however it came back to that; any other text stands for what its lines say.
TEST(EditorForm, TheLoadedFieldsStandWhileTheWholeTextReadsAsLoaded) {
    EditorForm form;
    const QString tag = QStringLiteral("385");
    // Before any load, no text stands for loaded fields.
    EXPECT_FALSE(form.fields_as_loaded(tag, QString()));
    const QString loaded = QStringLiteral("23 $a Dorośli\n## $a Seniorzy");
    // The fields differ from what the text's lines say (spaces around "Dorośli", an empty $m).
    // Equality below therefore shows the stored fields are returned, not fields parsed from the
    // lines.
    const QList<MarcField> fields{MarcField::data_field(tag, QLatin1Char('2'), QLatin1Char('3'),
                                                        {{QLatin1Char('a'), QStringLiteral(" Dorośli ")}}),
                                  MarcField::data_field(tag, QLatin1Char(' '), QLatin1Char(' '),
                                                        {{QLatin1Char('a'), QStringLiteral("Seniorzy")},
                                                         {QLatin1Char('m'), QString()}})};
    form.set_loaded_lines(tag, loaded, fields);
    EXPECT_EQ(form.value(u"_extra_text:385"), loaded);
    EXPECT_EQ(form.fields_as_loaded(tag, form.extra_text(tag).get()), fields);
    for (const QString& other :
         {loaded + QStringLiteral("\n"), QStringLiteral("## $a Seniorzy\n23 $a Dorośli"), QString()}) {
        form.extra_text(tag).set(other);
        EXPECT_FALSE(form.fields_as_loaded(tag, form.extra_text(tag).get())) << other.toStdString();
    }
    // Setting the loaded text back makes the loaded fields stand again.
    form.extra_text(tag).set(loaded);
    EXPECT_EQ(form.fields_as_loaded(tag, form.extra_text(tag).get()), fields);
}

}  // namespace
}  // namespace orb::editor
