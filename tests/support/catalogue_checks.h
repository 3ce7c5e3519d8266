#pragma once
// What the window tests against the fake catalogue read back from the bytes they see: a record's
// digest as the catalogue keys it, its 001 and its 500 notes; and the window system's own close
// request, for the tests that close the window while a catalogue call runs.
#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QStringList>
#include <QWindow>

#include "marc/marc_rules.h"
#include "platform/errors.h"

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

// The 001 of the first record in the bytes; empty when it has none.
inline QString first_001(const QByteArray& bytes) {
    const MarcRecord record = parse_first_record(bytes).record;
    const MarcField* f = record.first_field(QStringLiteral("001"));
    return f ? f->data() : QString();
}

}  // namespace orb::testing
