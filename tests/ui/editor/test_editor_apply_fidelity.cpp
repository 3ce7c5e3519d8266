// What a cataloguer must never lose: every real record opened in the editor and rebuilt without an
// edit keeps every field the forms do not manage, byte for byte and in order (but for the safe
// completions), keeps its leader, 001, 003, 006, 007 and the 020 fields after the first, and writes
// bytes that read back to the same record, that two other MARC 21 implementations read the same way,
// and that a second rebuild, or a rebuild after reopening the result, gives again.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeZone>

#include "marc/iso2709.h"
#include "support/marc_peers.h"
#include "ui/editor/editor_apply.h"
#include "ui/editor/editor_form.h"
#include "ui/editor/marc_editor.h"
#include "ui/editor/test_editor_apply_support.h"
#include "ui/editor/test_editor_load_support.h"
#include "ui/ui_test_support.h"

using namespace orb;
using namespace orb::editor;
using orb::editor::testing::iso2709_files;
using orb::editor::testing::POLISH_FILE;
using orb::editor::testing::records_of;
using orb::testing::from_perl_dump;
using orb::testing::PERL_DUMP;
using orb::testing::PerlRecord;
using orb::testing::require_program;
using orb::testing::run_peer;
using orb::testing::write_file;

namespace {

// The peers read every rebuilt record at once: more time than for a handful.
constexpr int PEER_TIMEOUT_MS = 120000;

QDateTime fixed_now() { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), QTimeZone::utc()); }

// The context of an editor opened on the record, as its constructor leaves it, with a fixed clock
// so that two rebuilds can be compared byte for byte.
std::unique_ptr<EditorContext> opened(const MarcRecord& record) {
    auto ctx = std::make_unique<EditorContext>();
    ctx->thinker = MarcThinker(ctx->policy, fixed_now);
    ctx->rec = record;
    init_form(*ctx, {});
    _load_from_record(*ctx);
    register_load_handlers(*ctx);
    register_apply_handlers(*ctx);
    return ctx;
}

QList<MarcField> unmanaged(const MarcRecord& record) {
    QList<MarcField> out;
    for (const MarcField& field : record.fields()) {
        if (!is_form_managed_tag(field.tag())) out.append(field);
    }
    return out;
}

QString leader_as_held(const MarcRecord& r) { return r.leader().mid(5, 7) + r.leader().mid(17); }

std::string dump(const QList<MarcField>& fields) {
    QStringList lines;
    for (const MarcField& f : fields) lines.append(_junk_row_text(f));
    return lines.join('\n').toStdString();
}

struct Opened {
    std::string where;
    QByteArray bytes;
    MarcRecord rebuilt;
};

// The checks for one record; the bytes of its rebuild, or nothing when they could not be written.
std::optional<Opened> check_record(const MarcRecord& original, const std::string& where) {
    SCOPED_TRACE(where);
    auto ctx = opened(original);
    const MarcRecord before = ctx->rec;
    // What the fields outside the forms must become: the same fields, completed and sorted.
    MarcRecord completed = before;
    ctx->thinker.apply_safe_completions(completed);
    _sort_record_fields_numeric(completed);

    _apply_to_record(*ctx);
    const MarcRecord rebuilt = ctx->rec;
    EXPECT_EQ(rebuilt.leader(), before.leader());
    EXPECT_EQ(unmanaged(rebuilt), unmanaged(completed)) << "rebuilt:\n"
                                                        << dump(unmanaged(rebuilt)) << "\nexpected:\n"
                                                        << dump(unmanaged(completed));
    for (const char* tag : {"001", "003", "006", "007"})
        EXPECT_EQ(rebuilt.fields_of(tag), before.fields_of(tag)) << tag;
    EXPECT_EQ(rebuilt.fields_of("020").mid(1), completed.fields_of("020").mid(1));

    QByteArray bytes;
    try {
        bytes = iso2709::write(rebuilt);
    } catch (const InputError& error) {
        ADD_FAILURE() << "the rebuilt record cannot be written: " << error.what();
        return std::nullopt;
    }
    const MarcRecord read_back = iso2709::read_first(bytes);
    EXPECT_EQ(leader_as_held(read_back), leader_as_held(rebuilt));
    EXPECT_EQ(read_back.fields(), rebuilt.fields());

    _apply_to_record(*ctx);
    EXPECT_EQ(iso2709::write(ctx->rec), bytes) << "a second rebuild changed the record:\n"
                                               << dump(ctx->rec.fields()) << "\nfirst:\n"
                                               << dump(rebuilt.fields());

    auto reopened = opened(read_back);
    _apply_to_record(*reopened);
    EXPECT_EQ(iso2709::write(reopened->rec), bytes) << "reopened and rebuilt:\n"
                                                    << dump(reopened->rec.fields()) << "\nfirst:\n"
                                                    << dump(rebuilt.fields());
    return Opened{where, bytes, rebuilt};
}

// Every readable record of the test records, each opened, checked and rebuilt.
struct Rebuilt {
    int records = 0;  // the records read, also those whose rebuild could not be written
    QList<Opened> opened;
};

Rebuilt rebuild_every_record() {
    Rebuilt out;
    for (const QString& file : iso2709_files()) {
        const QList<MarcRecord> list = records_of(file);
        for (int i = 0; i < list.size(); ++i) {
            const std::string where = file.toStdString() + " #" + std::to_string(i);
            if (auto opened_record = check_record(list[i], where)) out.opened.append(*opened_record);
            ++out.records;
        }
    }
    return out;
}

bool is_ascii_alnum(QChar c) { return c.unicode() < 0x80 && c.isLetterOrNumber(); }

// A field as MARC 21 writes it: a tag of three letters or digits, indicators of a letter, a digit or
// a blank, subfield codes of printable ASCII.
bool is_plain_marc21(const MarcField& f) {
    if (f.tag().size() != 3 || !std::all_of(f.tag().begin(), f.tag().end(), is_ascii_alnum)) return false;
    if (f.is_control()) return true;
    for (QChar ind : {f.indicator1(), f.indicator2()}) {
        if (ind != QLatin1Char(' ') && !is_ascii_alnum(ind)) return false;
    }
    return std::all_of(f.subfields().begin(), f.subfields().end(), [](const SubfieldPair& p) {
        return p.code.unicode() > 0x20 && p.code.unicode() < 0x7F;
    });
}

}  // namespace

TEST(EditorRebuildFidelity, EveryReadableRecordSurvivesOpeningAndRebuilding) {
    EXPECT_GT(rebuild_every_record().records, 100);
}

// The bytes of every rebuilt record, read by yaz-marcdump and by Perl's MARC::Record.
TEST(EditorRebuildFidelity, OtherImplementationsReadTheRebuiltRecords) {
    const Rebuilt rebuilt = rebuild_every_record();
    ASSERT_GT(rebuilt.opened.size(), 100);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray all_bytes;
    QByteArray perl_bytes;
    QList<const Opened*> perl_records;
    for (const Opened& o : rebuilt.opened) {
        all_bytes += o.bytes;
        // MARC::Record refuses a whole file at a tag that is not three letters or digits and reads
        // other indicators and codes than MARC 21 allows its own way; some source records carry
        // them and the editor keeps them as it found them (yaz above reads those too).
        const bool tags_ok =
            std::all_of(o.rebuilt.fields().begin(), o.rebuilt.fields().end(), is_plain_marc21);
        if (tags_ok) {
            perl_bytes += o.bytes;
            perl_records.append(&o);
        }
    }
    const QString mrc = dir.filePath("rebuilt.mrc");
    ASSERT_TRUE(write_file(mrc, all_bytes));

    const QString yaz = require_program("yaz-marcdump", "yaz");
    ASSERT_FALSE(yaz.isEmpty());
    // yaz reads each record and writes it again with the same lengths, directory and data; of the
    // leader it rewrites only the fixed structure positions (10-11 and 20-23).
    const QByteArray theirs =
        run_peer(yaz, {"-f", "utf-8", "-t", "utf-8", "-i", "marc", "-o", "marc", mrc}, PEER_TIMEOUT_MS);
    ASSERT_EQ(theirs.size(), all_bytes.size());
    qsizetype offset = 0;
    for (const Opened& o : rebuilt.opened) {
        SCOPED_TRACE(o.where);
        const QByteArray yaz_record = theirs.mid(offset, o.bytes.size());
        offset += o.bytes.size();
        EXPECT_EQ(yaz_record.mid(MarcRecord::LEADER_LENGTH), o.bytes.mid(MarcRecord::LEADER_LENGTH));
        EXPECT_EQ(yaz_record.left(10) + yaz_record.mid(12, 8), o.bytes.left(10) + o.bytes.mid(12, 8));
    }

    const QString perl = require_program("perl", "perl");
    ASSERT_FALSE(perl.isEmpty());
    const QString perl_mrc = dir.filePath("rebuilt_perl.mrc");
    const QString script = dir.filePath("dump.pl");
    ASSERT_TRUE(write_file(perl_mrc, perl_bytes));
    ASSERT_TRUE(write_file(script, PERL_DUMP));
    const QList<PerlRecord> seen = from_perl_dump(run_peer(perl, {script, perl_mrc}, PEER_TIMEOUT_MS));
    ASSERT_EQ(seen.size(), perl_records.size());
    EXPECT_GT(perl_records.size(), rebuilt.opened.size() / 2);
    for (int i = 0; i < seen.size(); ++i) {
        const Opened& o = *perl_records[i];
        SCOPED_TRACE(o.where);
        // MARC::Record holds no data field without subfields; every other field must be as written.
        QList<MarcField> expected;
        for (const MarcField& f : o.rebuilt.fields()) {
            if (f.is_control() || !f.subfields().isEmpty()) expected.append(f);
        }
        EXPECT_EQ(seen[i].record.leader(), QString::fromLatin1(o.bytes.left(MarcRecord::LEADER_LENGTH)));
        EXPECT_EQ(seen[i].record.fields(), expected);
    }
}

// The real window: "Odśwież podgląd" on the Polish records gives what the rebuild gives, and
// "Zapisz (zamknij)" hands back the same record with its bytes once the required rows are there.
TEST(EditorRebuildFidelity, WindowRefreshAndSaveOnThePolishRecords) {
    const QList<MarcRecord> list = records_of(POLISH_FILE);
    ASSERT_FALSE(list.isEmpty());
    for (int i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        MarcEditorArgs args;
        args.record = list[i];
        MarcEditorDialog dialog(nullptr, args);
        dialog.context().thinker = MarcThinker(dialog.context().policy, fixed_now);
        auto model = opened(dialog.rec());
        _apply_to_record(*model);

        auto* refresh = dialog.context().widgets.get<QPushButton>("_apply_and_refresh");
        ASSERT_NE(refresh, nullptr);
        ASSERT_TRUE(refresh->isEnabled());
        refresh->click();
        EXPECT_EQ(dialog.rec(), model->rec);

        const MarcRecord caller = list[i];
        orb::editor::testing::fill_required(dialog.context().form);
        orb::editor::testing::fill_required(model->form);
        _apply_to_record(*model);
        orb::testing::MessageBoxCatcher boxes;
        dialog.context().widgets.get<QPushButton>("_on_save")->click();
        EXPECT_TRUE(boxes.seen().empty());
        ASSERT_TRUE(dialog.result().has_value());
        EXPECT_EQ(dialog.result()->record, model->rec);
        EXPECT_EQ(dialog.result()->bytes, iso2709::write(model->rec));
        EXPECT_EQ(list[i], caller);
    }
}
