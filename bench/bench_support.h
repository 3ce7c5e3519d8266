#pragma once
// What the editor benchmarks share: the record they time and the median of their runs.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace orb::bench {

// The largest record of the Polish National Library file of the test records, as bytes.
inline QByteArray largest_polish_record() {
    const QString path = qEnvironmentVariable("ORB_TESTDATA_DIR", QStringLiteral(ORB_TESTDATA_DIR)) +
                         "/marc/marc4j-polish-extract/pride-and-prejudice-polish-records.mrc";
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        std::exit(2);
    }
    const QByteArray all = file.readAll();
    QByteArray largest;
    for (qsizetype pos = 0; pos + 5 <= all.size();) {
        const int length = all.mid(pos, 5).toInt();
        if (length <= 0 || pos + length > all.size()) break;
        if (length > largest.size()) largest = all.mid(pos, length);
        pos += length;
    }
    return largest;
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace orb::bench
