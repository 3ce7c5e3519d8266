#include "marc/iso2709.h"

#include "platform/errors.h"

namespace orb::iso2709 {

namespace {

constexpr int DIRECTORY_ENTRY = 12;

[[noreturn]] void fail_read() {
    throw InputError(QStringLiteral("Nie udało się sparsować rekordu MARC21 (%1 nic nie odczytał).")
                         .arg(QString::fromUtf8(READER_NAME)));
}

// Decimal number of `width` ASCII digits at `pos`, or -1.
int digits_at(const char* p, int width) {
    int v = 0;
    for (int i = 0; i < width; ++i) {
        char c = p[i];
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

QString decode(const char* p, qsizetype n) { return QString::fromUtf8(p, n); }  // invalid -> U+FFFD

QChar ascii_or_blank(char c) {
    auto u = static_cast<unsigned char>(c);
    return u < 0x80 ? QChar(u) : QLatin1Char(' ');
}

MarcField read_data_field(const QString& tag, const char* p, qsizetype n) {
    // Indicators are the bytes before the first delimiter (two of them in MARC 21).
    qsizetype first_delim = 0;
    while (first_delim < n && p[first_delim] != SUBFIELD_DELIMITER) ++first_delim;
    QChar ind1 = first_delim > 0 ? ascii_or_blank(p[0]) : QLatin1Char(' ');
    QChar ind2 = first_delim > 1 ? ascii_or_blank(p[1]) : QLatin1Char(' ');

    QList<SubfieldPair> pairs;
    qsizetype i = first_delim;
    while (i < n) {
        qsizetype start = i + 1;  // after the delimiter
        qsizetype end = start;
        while (end < n && p[end] != SUBFIELD_DELIMITER) ++end;
        if (end > start) {
            QString chunk = decode(p + start, end - start);
            // One character of code; a surrogate pair stays whole as far as QChar allows.
            pairs.append({chunk.at(0), chunk.mid(1)});
        }
        i = end;
    }
    return MarcField::data_field(tag, ind1, ind2, std::move(pairs));
}

}  // namespace

MarcRecord read_first(const QByteArray& bytes) {
    const qsizetype size = bytes.size();
    const char* d = bytes.constData();
    if (size < MarcRecord::LEADER_LENGTH + 2) fail_read();

    const int length = digits_at(d, 5);
    const int base = digits_at(d + 12, 5);
    if (length < MarcRecord::LEADER_LENGTH + 2 || length > size) fail_read();
    if (base < MarcRecord::LEADER_LENGTH + 1 || base > length - 1) fail_read();
    if (d[length - 1] != RECORD_TERMINATOR) fail_read();
    if (d[base - 1] != FIELD_TERMINATOR) fail_read();
    const int dir_len = base - 1 - MarcRecord::LEADER_LENGTH;
    if (dir_len % DIRECTORY_ENTRY != 0) fail_read();

    MarcRecord record;
    record.set_leader(QString::fromLatin1(d, MarcRecord::LEADER_LENGTH));

    QList<MarcField> fields;
    fields.reserve(dir_len / DIRECTORY_ENTRY);
    const int data_end = length - 1;  // the record terminator is no field's data
    for (int e = MarcRecord::LEADER_LENGTH; e < base - 1; e += DIRECTORY_ENTRY) {
        const char* entry = d + e;
        const int flen = digits_at(entry + 3, 4);
        const int fstart = digits_at(entry + 7, 5);
        if (flen < 0 || fstart < 0) fail_read();
        const qint64 from = static_cast<qint64>(base) + fstart;
        const qint64 to = from + flen;
        if (to > data_end) fail_read();
        for (int k = 0; k < 3; ++k) {
            if (static_cast<unsigned char>(entry[k]) >= 0x80 || entry[k] < 0x20) fail_read();
        }
        const QString tag = QString::fromLatin1(entry, 3);
        const char* fp = d + from;
        qsizetype fn = flen;
        if (fn > 0 && fp[fn - 1] == FIELD_TERMINATOR) --fn;
        if (MarcField::is_control_tag(tag)) {
            fields.append(MarcField::control(tag, decode(fp, fn)));
        } else {
            fields.append(read_data_field(tag, fp, fn));
        }
    }
    record.set_fields(std::move(fields));
    return record;
}

namespace {

[[noreturn]] void refuse(const QString& message) { throw InputError(message); }

void check_text(const QString& tag, const QString& text) {
    for (QChar c : text) {
        ushort u = c.unicode();
        if (u == 0x1D || u == 0x1E || u == 0x1F) {
            refuse(QStringLiteral("Pole %1 zawiera znak sterujący zastrzeżony dla formatu ISO 2709 "
                                  "(0x1D, 0x1E lub 0x1F); rekordu nie zapisano.")
                       .arg(tag));
        }
    }
}

bool is_plain_ascii(QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; }

void put_digits(char* p, int width, qint64 value) {
    for (int i = width - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

}  // namespace

QByteArray write(const MarcRecord& record) {
    const QString& leader = record.leader();
    if (leader.size() != MarcRecord::LEADER_LENGTH ||
        !std::all_of(leader.begin(), leader.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        refuse(QStringLiteral("Nagłówek rekordu (LDR) musi mieć dokładnie 24 znaki ASCII; rekordu nie zapisano."));
    }

    QByteArray directory;
    QByteArray data;
    directory.reserve(record.field_count() * DIRECTORY_ENTRY);
    for (const MarcField& f : record.fields()) {
        const QString& tag = f.tag();
        if (tag.size() != 3 || !std::all_of(tag.begin(), tag.end(), is_plain_ascii)) {
            refuse(QStringLiteral("Etykieta pola „%1” nie jest trzyznakowa; rekordu nie zapisano.").arg(tag));
        }
        QByteArray fb;
        if (f.is_control()) {
            check_text(tag, f.data());
            fb = f.data().toUtf8();
        } else {
            for (QChar ind : {f.indicator1(), f.indicator2()}) {
                if (!is_plain_ascii(ind)) {
                    refuse(QStringLiteral("Wskaźnik pola %1 musi być jednym znakiem ASCII; rekordu nie zapisano.")
                               .arg(tag));
                }
            }
            fb.append(static_cast<char>(f.indicator1().unicode()));
            fb.append(static_cast<char>(f.indicator2().unicode()));
            for (const SubfieldPair& p : f.subfields()) {
                const QString code(p.code);
                check_text(tag, code);
                check_text(tag, p.value);
                if (p.code.isNull() || p.code.unicode() == 0) {
                    refuse(QStringLiteral("Pole %1 ma podpole bez kodu; rekordu nie zapisano.").arg(tag));
                }
                fb.append(SUBFIELD_DELIMITER);
                fb.append(code.toUtf8());
                fb.append(p.value.toUtf8());
            }
        }
        fb.append(FIELD_TERMINATOR);
        if (fb.size() > MAX_FIELD_BYTES) {
            refuse(QStringLiteral("Pole %1 ma %2 bajtów, a format ISO 2709 dopuszcza najwyżej %3; "
                                  "rekordu nie zapisano.")
                       .arg(tag)
                       .arg(fb.size())
                       .arg(MAX_FIELD_BYTES));
        }
        if (data.size() > MAX_RECORD_BYTES) {
            refuse(QStringLiteral("Rekord ma ponad %1 bajtów, a tyle najwyżej dopuszcza format ISO 2709; "
                                  "rekordu nie zapisano.")
                       .arg(MAX_RECORD_BYTES));
        }
        char entry[DIRECTORY_ENTRY];
        const QByteArray tag_bytes = tag.toLatin1();
        std::copy(tag_bytes.begin(), tag_bytes.end(), entry);
        put_digits(entry + 3, 4, fb.size());
        put_digits(entry + 7, 5, data.size());
        directory.append(entry, DIRECTORY_ENTRY);
        data.append(fb);
    }

    const qint64 base = MarcRecord::LEADER_LENGTH + directory.size() + 1;
    const qint64 length = base + data.size() + 1;
    if (length > MAX_RECORD_BYTES) {
        refuse(QStringLiteral("Rekord ma %1 bajtów, a format ISO 2709 dopuszcza najwyżej %2; rekordu nie zapisano.")
                   .arg(length)
                   .arg(MAX_RECORD_BYTES));
    }

    QByteArray out = leader.toLatin1();
    put_digits(out.data(), 5, length);
    put_digits(out.data() + 12, 5, base);
    out.reserve(static_cast<qsizetype>(length));
    out.append(directory);
    out.append(FIELD_TERMINATOR);
    out.append(data);
    out.append(RECORD_TERMINATOR);
    return out;
}

}  // namespace orb::iso2709
