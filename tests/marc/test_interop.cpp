// Our ISO 2709 bytes against two independent MARC 21 implementations: yaz-marcdump (YAZ, Debian
// package yaz) and MARC::Record (Perl, Debian package libmarc-record-perl). Both must be installed;
// a missing one fails the test with the package to install.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "marc/iso2709.h"
#include "marc/marc_rules.h"
#include "support/marc_peers.h"
#include "support/record_builders.h"

using namespace orb;
using namespace orb::testing;

namespace {

// The records handed to the peers: Polish letters in every position, empty values, a data field
// without subfields, repeated codes, a record of many fields and one with a field at the 9999-byte
// limit counted in bytes of UTF-8. (No control field without data: yaz-marcdump misreads one.)
QList<MarcRecord> sample_records() {
    // Records are returned in this order, and the Interop tests compare peers' results index by
    // index against it.
    QList<MarcRecord> out;

    MarcRecord polish;
    // The length and base address in the leader are zeros. iso2709::write fills them in, and SetUp
    // takes them from the written bytes.
    polish.set_leader("00000nam a2200000 i 4500");
    polish.append_field(MarcField::control("001", "b0000006543210"));
    polish.append_field(MarcField::control("005", "20240102030405.0"));
    polish.append_field(MarcField::control("008", "240102s2024    pl a          000 1 pol d"));
    polish.append_field(df("040", {{'a', "WA N"}, {'b', "pol"}, {'c', "WA N"}, {'e', "rda"}}));
    polish.append_field(
        df("100", {{'a', "Żółkiewski, Stanisław"}, {'d', "(1547-1620)."}, {'e', "Autor"}}, '1'));
    polish.append_field(
        df("245", {{'a', "Zażółć gęślą jaźń :"}, {'b', "ŻÓŁW ĄĘĆŃŚŹ ąęćńśź /"}, {'c', "Łucja Ćwik."}}, '1',
           '0'));
    // A data field whose two subfields both have empty values.
    polish.append_field(df("246", {{'a', ""}, {'b', ""}}, '3'));
    // A data field with no subfields. MARC::Record drops it and warns, so the Perl test expects
    // one warning for tag 500 in record 1.
    polish.append_field(df("500"));
    polish.append_field(
        df("650", {{'a', "Koty"}, {'x', "Zachowanie"}, {'x', "Ćwiczenia"}, {'2', "DBN"}}, ' ', '7'));
    polish.append_field(df("655", {{'a', "Powieść"}, {'2', "DBN"}}, ' ', '7'));
    out.append(polish);

    MarcRecord many;
    many.set_leader("00000cam a2200000 i 4500");
    many.append_field(MarcField::control("001", "VKR1700000000"));
    // 400 data fields alternating 500 and 700. $e is "Tł." when i is a multiple of 5 and empty
    // otherwise, and ind1 is '1' every third field.
    for (int i = 0; i < 400; ++i) {
        many.append_field(df(i % 2 ? "700" : "500",
                             {{'a', QString("Uwaga nr %1: źdźbło").arg(i)}, {'e', i % 5 ? "" : "Tł."}},
                             i % 3 == 0 ? '1' : ' '));
    }
    out.append(many);

    MarcRecord long_field;
    long_field.set_leader("00000nam a2200000 i 4500");
    // 4997 copies of U+0105 are 9994 bytes of UTF-8. With 2 indicators, delimiter, code and
    // terminator that makes 9999 bytes, and the 'x' field below reaches the same total in ASCII.
    long_field.append_field(df("520", {{'a', QString(4997, QChar(0x105))}}));
    long_field.append_field(df("520", {{'a', QString(9994, 'x')}}));
    out.append(long_field);
    return out;
}

// Records in MARCXML (the MARC 21 slim schema).
QList<MarcRecord> from_marcxml(const QByteArray& xml) {
    // Fields gather in a list and are attached only at the record's end tag, so each record gets
    // them in document order.
    QList<MarcRecord> out;
    QXmlStreamReader x(xml);
    MarcRecord* r = nullptr;
    QList<MarcField> fields;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            const auto a = x.attributes();
            if (x.name() == u"record") {
                out.append(MarcRecord());
                // r points at the record just appended; leader elements outside any record are
                // ignored.
                r = &out.last();
                fields.clear();
            } else if (x.name() == u"leader" && r) {
                r->set_leader(x.readElementText());
            } else if (x.name() == u"controlfield") {
                const QString tag = a.value("tag").toString();
                fields.append(MarcField::control(tag, x.readElementText()));
            } else if (x.name() == u"datafield") {
                // A data field starts with no subfields and takes the first character of each
                // indicator attribute.
                fields.append(df(a.value("tag").toString().toLatin1(), {}, a.value("ind1").at(0),
                                 a.value("ind2").at(0)));
            } else if (x.name() == u"subfield" && !fields.isEmpty()) {
                const QChar code = a.value("code").at(0);
                fields.last().append_subfield(code, x.readElementText());
            }
        } else if (x.isEndElement() && x.name() == u"record" && r) {
            r->set_fields(fields);
        }
    }
    // An XML error is a non-fatal failure, and whatever was read up to it is still returned.
    EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    return out;
}

// Writes the records as a MARCXML collection in the slim namespace, the form yaz-marcdump reads
// with "-i marcxml".
QByteArray to_marcxml(const QList<MarcRecord>& records) {
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.writeStartDocument();
    w.writeStartElement("collection");
    // Declared as the default namespace on collection, so every child element is in the slim
    // namespace without a prefix.
    w.writeDefaultNamespace("http://www.loc.gov/MARC21/slim");
    for (const MarcRecord& r : records) {
        w.writeStartElement("record");
        w.writeTextElement("leader", r.leader());
        for (const MarcField& f : r.fields()) {
            if (f.is_control()) {
                w.writeStartElement("controlfield");
                w.writeAttribute("tag", f.tag());
                w.writeCharacters(f.data());
                w.writeEndElement();
                continue;
            }
            w.writeStartElement("datafield");
            w.writeAttribute("tag", f.tag());
            // Each indicator is written as a one-character string attribute.
            w.writeAttribute("ind1", QString(f.indicator1()));
            w.writeAttribute("ind2", QString(f.indicator2()));
            for (const SubfieldPair& p : f.subfields()) {
                w.writeStartElement("subfield");
                w.writeAttribute("code", QString(p.code));
                w.writeCharacters(p.value);
                w.writeEndElement();
            }
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return xml;
}

// SetUp writes every sample record into one file, ours.mrc, and keeps what a correct reader must
// give back for each.
class Interop : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (const MarcRecord& r : sample_records()) {
            const QByteArray bytes = iso2709::write(r);
            MarcRecord expected = r;  // with the computed length and base address
            // The leader is taken from the written bytes, so a comparison also checks the computed
            // length and base address.
            expected.set_leader(QString::fromLatin1(bytes.left(MarcRecord::LEADER_LENGTH)));
            written.append(expected);
            // Records are concatenated with nothing between them, as one ISO 2709 file.
            file_bytes += bytes;
        }
        mrc = dir.filePath("ours.mrc");
        ASSERT_TRUE(write_file(mrc, file_bytes));
    }

    QTemporaryDir dir;
    QList<MarcRecord> written;
    QByteArray file_bytes;
    QString mrc;
};

}  // namespace

TEST_F(Interop, YazReadsOurRecordsAsWritten) {
    // An empty path means the program was not found, and the ASSERT ends the test there.
    const QString yaz = require_program("yaz-marcdump", "yaz");
    ASSERT_FALSE(yaz.isEmpty());

    // yaz converts our ISO 2709 file to MARCXML, UTF-8 in and out, which is parsed back into
    // records for comparison.
    const QList<MarcRecord> seen =
        from_marcxml(run_peer(yaz, {"-f", "utf-8", "-t", "utf-8", "-i", "marc", "-o", "marcxml", mrc}));
    ASSERT_EQ(seen.size(), written.size());
    for (int i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].leader(), written[i].leader()) << "record " << i;
        EXPECT_EQ(seen[i].fields(), written[i].fields()) << "record " << i;
    }

    // Written again by yaz, our records come out byte for byte the same: lengths, base addresses
    // and the directory are what ISO 2709 asks for.
    EXPECT_EQ(run_peer(yaz, {"-f", "utf-8", "-t", "utf-8", "-i", "marc", "-o", "marc", mrc}), file_bytes);
}

TEST_F(Interop, MarcRecordPerlReadsOurRecordsAsWritten) {
    const QString perl = require_program("perl", "perl");
    ASSERT_FALSE(perl.isEmpty());
    QProcess probe;
    // "-M" loads the module and "-e 1" does nothing else, so exit code 0 shows the module can be
    // loaded.
    probe.start(perl, {"-MMARC::File::USMARC", "-e", "1"});
    ASSERT_TRUE(probe.waitForFinished(PEER_TIMEOUT_MS));
    ASSERT_EQ(probe.exitCode(), 0)
        << "MARC::Record not found: install the Debian package libmarc-record-perl";

    const QString script = dir.filePath("dump.pl");
    ASSERT_TRUE(write_file(script, PERL_DUMP));
    // The Perl dump script is written into the test's temporary folder and run on our file.
    const QList<PerlRecord> seen = from_perl_dump(run_peer(perl, {script, mrc}));
    ASSERT_EQ(seen.size(), written.size());
    for (int i = 0; i < seen.size(); ++i) {
        // MARC::Record holds no data field without subfields: it leaves such a field out and says so.
        MarcRecord expected = written[i];
        QStringList expected_warnings;
        QList<MarcField> kept;
        for (const MarcField& f : expected.fields()) {
            // Warnings are numbered from 1. For sample record 0, the empty 500 gives "no subfield
            // data found in record 1 for tag 500".
            if (!f.is_control() && f.subfields().isEmpty()) {
                expected_warnings.append(
                    QString("no subfield data found in record %1 for tag %2").arg(i + 1).arg(f.tag()));
            } else {
                kept.append(f);
            }
        }
        expected.set_fields(kept);
        EXPECT_EQ(seen[i].record.leader(), expected.leader()) << "record " << i;
        EXPECT_EQ(seen[i].record.fields(), expected.fields()) << "record " << i;
        EXPECT_EQ(seen[i].warnings, expected_warnings) << "record " << i;
    }
}

TEST_F(Interop, WeReadRecordsWrittenByYaz) {
    const QString yaz = require_program("yaz-marcdump", "yaz");
    ASSERT_FALSE(yaz.isEmpty());
    const QString xml = dir.filePath("records.xml");
    ASSERT_TRUE(write_file(xml, to_marcxml(sample_records())));
    // yaz turns our MARCXML into ISO 2709, so these bytes come from yaz's writer rather than ours.
    const QByteArray theirs =
        run_peer(yaz, {"-f", "utf-8", "-t", "utf-8", "-i", "marcxml", "-o", "marc", xml});

    const QList<MarcRecord> models = sample_records();
    // offset walks through yaz's output one record at a time, using each record's own length.
    qsizetype offset = 0;
    for (int i = 0; i < models.size(); ++i) {
        ASSERT_LT(offset, theirs.size()) << "yaz wrote only " << i << " records";
        // fromRawData wraps the remaining bytes without copying them.
        const QByteArray rest = QByteArray::fromRawData(theirs.constData() + offset, theirs.size() - offset);
        const MarcRecord read = parse_first_record(rest).record;
        // Compares positions 5–11 and 17–23 of the leader. This skips the record length (0–4) and
        // base address (12–16), which yaz computes itself.
        EXPECT_EQ(read.leader().mid(5, 7) + read.leader().mid(17),
                  models[i].leader().mid(5, 7) + models[i].leader().mid(17))
            << "record " << i;
        EXPECT_EQ(read.fields(), models[i].fields()) << "record " << i;
        const QByteArray ours = iso2709::write(read);
        // Writing what we read must give yaz's exact bytes for that record.
        EXPECT_EQ(ours, rest.left(ours.size())) << "record " << i << ": our writer gives other bytes";
        // Advances by the record length in positions 0–4 of the leader.
        offset += read.leader().left(5).toInt();
    }
    // Equal only if every byte yaz wrote belonged to a record that was read.
    EXPECT_EQ(offset, theirs.size());
}
