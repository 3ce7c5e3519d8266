// How long one step of the 385 box takes with many lines: 2,000 lines that all print alike
// (their fields told apart by indicators alone) beside 2,000 distinct lines. Each step is one key
// of the user's in the real box bound to the editor's form: select all and Delete, Ctrl+Z,
// Ctrl+Shift+Z, a key typed at the end, a paste of the whole text from another program and one of
// the editor's own copy. A step with look-alikes should cost at most a few times the same step
// with distinct lines.
//
//   bench_editor_lines [RUNS]    medians of RUNS rounds (default 9)
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTest>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "ui/editor/editor_form.h"
#include "ui/editor/text_var.h"

using namespace orb;
using namespace orb::editor;

namespace {

constexpr int LINES = 2000;
constexpr int DEFAULT_RUNS = 9;

QList<HeldLine> lines_of(bool alike) {
    QList<HeldLine> lines;
    for (int i = 0; i < LINES; ++i) {
        const QString value = alike ? QStringLiteral("Dorośli") : QStringLiteral("Dorośli %1").arg(i);
        const QChar ind = QLatin1Char(i % 2 ? '3' : ' ');
        lines.append({QStringLiteral("$a ") + value,
                      LineOrigin{{{QLatin1Char('a'), value}}, std::pair{ind, QChar(QLatin1Char(' '))}}});
    }
    return lines;
}

double ms(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

using Timings = std::map<std::string, std::vector<double>>;

// One round on a fresh form and box: every step timed once, in the order a user would take them.
void round(bool alike, Timings& timings) {
    EditorForm form;
    EditorTextBox box;
    bind(form.extra_text(QStringLiteral("385")), &box);
    form.set_held_lines(QStringLiteral("385"), lines_of(alike));
    box.show();
    const QString whole = box.toPlainText();
    auto step = [&](const char* name, const std::function<void()>& keys) {
        QElapsedTimer timer;
        timer.start();
        keys();
        timings[name].push_back(ms(timer));
    };
    step("select all, Delete", [&] {
        QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&box, Qt::Key_Delete);
    });
    step("Ctrl+Z", [&] { QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier); });
    step("Ctrl+Shift+Z", [&] { QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); });
    step("Ctrl+Z again", [&] { QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier); });
    step("a key at the end", [&] {
        QTest::keyClick(&box, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(&box, Qt::Key_X);
    });
    step("the whole text pasted from another program", [&] {
        QApplication::clipboard()->setText(whole);
        QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    });
    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    step("the editor's own copy pasted over all", [&] {
        QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    });
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : DEFAULT_RUNS;
    Timings alike, distinct;
    for (int i = 0; i < runs; ++i) {
        round(true, alike);
        round(false, distinct);
    }
    std::printf("%d lines, median of %d rounds         alike ms  distinct ms  ratio\n", LINES, runs);
    for (const auto& [name, values] : alike) {
        const double a = orb::bench::median(values);
        const double d = orb::bench::median(distinct[name]);
        std::printf("%-44s %9.2f %12.2f %6.2f\n", name.c_str(), a, d, d > 0 ? a / d : 0.0);
    }
    return 0;
}
