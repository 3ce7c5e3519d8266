#pragma once
// What the window tests against the fake catalogue read back from the bytes they see: a record's
// digest as the catalogue keys it, its 001 and its 500 notes; and the window system's own close
// request, for the tests that close the window while a catalogue call runs; and a main window
// fixture that counts a book's catalogue records and hands the record through the editor.
#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWindow>

#include <vector>

#include "main_window_fixture.h"
#include "marc/iso2709.h"
#include "marc/marc_rules.h"
#include "platform/errors.h"
#include "ui/editor/marc_editor.h"
#include "ui/editor/test_editor_apply_support.h"

// The window system's own close request, as the platform plugin hands it on when the window
// manager asks for a window to close. The toolkit declares it in its platform interface, a header
// the tests are not given.
class QWindowSystemInterface {
  public:
    struct SynchronousDelivery {};
    template <typename Delivery>
    static bool handleCloseEvent(QWindow* window);
};

namespace orb::testing {

inline QString md5(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// The 500 $a values of the first record in the bytes; none when they are no MARC record.
inline QStringList notes_of(const QByteArray& bytes) {
    QStringList out;
    try {
        for (const MarcField& f : parse_first_record(bytes).record.fields_of(QStringLiteral("500")))
            out += f.values(QLatin1Char('a'));
    } catch (const UserError&) {
    }
    return out;
}

// The first 500 $a of each record in the bytes, in order (empty for a record without one); none
// when they are no MARC record.
inline QStringList first_notes_of_each(const QByteArray& bytes) {
    QStringList out;
    try {
        for (const iso2709::RecordRead& one : iso2709::read_records(bytes).records) {
            const MarcField* f500 = one.record.first_field(QStringLiteral("500"));
            out += f500 ? f500->values(QLatin1Char('a')).value(0) : QString();
        }
    } catch (const UserError&) {
    }
    return out;
}

// The 001 of the first record in the bytes; empty when it has none.
inline QString first_001(const QByteArray& bytes) {
    const MarcRecord record = parse_first_record(bytes).record;
    const MarcField* f = record.first_field(QStringLiteral("001"));
    return f ? f->data() : QString();
}

// A main window against the fake catalogue whose tests count a book's records by a 500 of its own
// and hand the record through the editor.
class CatalogueWindowFixture : public MainWindowFixture {
  public:
    // The catalogue records of the book.
    std::vector<fakes::FakeFostraRecord> records_of(const QString& mark) const {
        std::vector<fakes::FakeFostraRecord> out;
        for (const fakes::FakeFostraRecord& r : fostra.records()) {
            if (notes_of(r.marc).contains(mark)) out.push_back(r);
        }
        return out;
    }

    // "Edytuj MARC21" over the window's record and "Zapisz (zamknij)" in the editor, with every
    // required row filled first when `fill_required`: a round trip that changes nothing but the
    // 005 it stamps. The window holds the editor's result after.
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
    }

  protected:
    qint64 last_editor_save_ = 0;
};

}  // namespace orb::testing
