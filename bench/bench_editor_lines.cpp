// What the 385 box costs with many lines: the editor opened on a record of 2,000 385 fields that
// all print alike (every other one with indicators "3 "), the box shown on its tab.
// - One step of the user's, timed: select all and Delete, Ctrl+Z, Ctrl+Shift+Z, a key typed at the
//   end, a paste of the whole text; each the median of RUNS fresh windows.
// - 2,000 keystrokes, a key typed at the end of one line after another (every fifth a Backspace):
//   the median and the slowest key, and how much the process grew over them (resident memory).
//
//   bench_editor_lines [RUNS]    medians of RUNS windows (default 9)
//
// Run it in a Release build on the offscreen platform (scripts/bench does).
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "ui/editor/editor_context.h"
#include "ui/editor/marc_editor.h"

using namespace orb;

namespace {

constexpr int LINES = 2000;
constexpr int KEYSTROKES = 2000;
constexpr int DEFAULT_RUNS = 9;

MarcRecord record_of_lines() {
    MarcRecord record;
    record.append_field(MarcField::control(QStringLiteral("001"), QStringLiteral("VKR1")));
    record.append_field(MarcField::data_field(QStringLiteral("245"), QLatin1Char('1'), QLatin1Char('0'),
                                              {{QLatin1Char('a'), QStringLiteral("Koty")}}));
    for (int i = 0; i < LINES; ++i) {
        record.append_field(MarcField::data_field(QStringLiteral("385"), QLatin1Char(i % 2 ? '3' : ' '),
                                                  QLatin1Char(' '),
                                                  {{QLatin1Char('a'), QStringLiteral("Dorośli")},
                                                   {QLatin1Char('m'), QStringLiteral("grupa wiekowa")}}));
    }
    return record;
}

double ms(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

// The process's resident memory in MiB, from /proc (0 where there is none).
double resident_mib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// The editor over the record, the 385 box's tab shown and the box given the focus.
struct Window {
    editor::MarcEditorDialog dialog;
    QPlainTextEdit* box = nullptr;

    explicit Window(const MarcRecord& record)
        : dialog(nullptr, [&] {
              editor::MarcEditorArgs args;
              args.record = record;
              return args;
          }()) {
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog)) std::fprintf(stderr, "window not exposed\n");
        box = dialog.context().widgets.get<QPlainTextEdit>(QStringLiteral("_extra_text:385"));
        auto* notebook = dialog.context().widgets.get<QTabWidget>(QStringLiteral("notebook"));
        for (int i = 0; notebook && box && i < notebook->count(); ++i) {
            if (notebook->widget(i)->isAncestorOf(box)) notebook->setCurrentIndex(i);
        }
        box->setFocus();
        QCoreApplication::processEvents();
    }

    void cursor_to_end_of_line(int line) {
        QTextCursor cursor(box->document()->findBlockByNumber(line));
        cursor.movePosition(QTextCursor::EndOfBlock);
        box->setTextCursor(cursor);
    }
};

using Timings = std::map<std::string, std::vector<double>>;

void steps(const MarcRecord& record, Timings& timings) {
    Window w(record);
    QPlainTextEdit* box = w.box;
    const QString whole = box->toPlainText();
    auto step = [&](const char* name, const std::function<void()>& keys) {
        QElapsedTimer timer;
        timer.start();
        keys();
        timings[name].push_back(ms(timer));
    };
    step("select all, Delete", [&] {
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
    });
    step("Ctrl+Z", [&] { QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier); });
    step("Ctrl+Shift+Z", [&] { QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); });
    step("Ctrl+Z again", [&] { QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier); });
    step("a key at the end", [&] {
        QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_X);
    });
    step("the whole text pasted from another program", [&] {
        QApplication::clipboard()->setText(whole);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    });
}

void keystrokes(const MarcRecord& record) {
    Window w(record);
    // One key first, so that what every first edit allocates once is not counted as growth.
    w.cursor_to_end_of_line(0);
    QTest::keyClick(w.box, Qt::Key_X);
    QCoreApplication::processEvents();
    const double before = resident_mib();
    std::vector<double> keys;
    keys.reserve(KEYSTROKES);
    for (int i = 0; i < KEYSTROKES; ++i) {
        w.cursor_to_end_of_line((i * 7) % LINES);
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(w.box, i % 5 == 4 ? Qt::Key_Backspace : Qt::Key_Y);
        keys.push_back(ms(timer));
    }
    QCoreApplication::processEvents();
    const double after = resident_mib();
    std::printf("%d keystrokes: median %.3f ms, slowest %.3f ms; resident %.1f -> %.1f MiB (+%.1f MiB)\n",
                KEYSTROKES, orb::bench::median(keys), *std::max_element(keys.begin(), keys.end()), before,
                after, after - before);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : DEFAULT_RUNS;
    const MarcRecord record = record_of_lines();
    Timings timings;
    for (int i = 0; i < runs; ++i) steps(record, timings);
    std::printf("%d lines of 385, median of %d windows              ms\n", LINES, runs);
    for (const auto& [name, values] : timings)
        std::printf("%-48s %9.2f\n", name.c_str(), orb::bench::median(values));
    keystrokes(record);
    return 0;
}
