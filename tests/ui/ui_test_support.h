#pragma once
// Helpers for driving real windows under the offscreen platform.
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

#include "marc/iso2709.h"
#include "marc/marc_record.h"
#include "services/service_endpoints.h"
#include "support/record_builders.h"

namespace orb::testing {

// Generous bound for anything the tests wait for: no test depends on how fast the machine is.
inline constexpr int WAIT_MS = 15000;

// Waits (running the event loop) until the predicate holds or WAIT_MS passed.
inline bool wait_until(const std::function<bool()>& predicate, int timeout_ms = WAIT_MS) {
    return QTest::qWaitFor(predicate, timeout_ms);
}

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
};

// Watches for message boxes while it lives: every visible QMessageBox among the top-level widgets
// is recorded and closed. Works while the box runs its own nested event loop, because the timer
// fires in that loop too.
// A question (yes/no box) is answered "Nie" unless answer_questions(true) was called.
class MessageBoxCatcher : public QObject {
  public:
    MessageBoxCatcher() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start();
    }

    const std::vector<SeenBox>& seen() const { return seen_; }
    // Questions from now on are answered "Tak" (true) or "Nie" (false).
    void answer_questions(bool yes) { answer_yes_ = yes; }
    // Stops watching; boxes seen so far stay recorded.
    void stop() { timer_.stop(); }

    bool wait_for(std::size_t count, int timeout_ms = WAIT_MS) {
        return wait_until([&] { return seen_.size() >= count; }, timeout_ms);
    }

  private:
    void poll() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible() || closing_.contains(box)) continue;
            seen_.push_back(SeenBox{box->windowTitle(), box->text(), box->icon(), box->textFormat()});
            closing_.append(box);
            if (box->icon() == QMessageBox::Question) {
                for (QAbstractButton* b : box->buttons()) {
                    const QMessageBox::ButtonRole role = box->buttonRole(b);
                    if ((answer_yes_ && role == QMessageBox::YesRole) ||
                        (!answer_yes_ && role == QMessageBox::NoRole)) {
                        b->click();
                        break;
                    }
                }
                continue;
            }
            box->done(0);
        }
        closing_.removeAll(nullptr);
    }

    QTimer timer_;
    std::vector<SeenBox> seen_;
    QList<QPointer<QMessageBox>> closing_;
    bool answer_yes_ = false;
};

// Watches for top-level windows of type T while it lives: each one that becomes visible is handed
// once to the handler (which may click, type or close it). Works inside the window's own nested
// event loop. Without a handler the window is only counted.
template <typename T>
class WindowCatcher : public QObject {
  public:
    using Handler = std::function<void(T*)>;
    explicit WindowCatcher(Handler handler = {}) : handler_(std::move(handler)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start();
    }
    void set_handler(Handler handler) { handler_ = std::move(handler); }
    int count() const { return count_; }
    bool wait_for(int count, int timeout_ms = WAIT_MS) {
        return wait_until([&] { return count_ >= count; }, timeout_ms);
    }

  private:
    void poll() {
        if (busy_) return;  // a handler running a nested loop of its own
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<T*>(widget);
            if (!window || !window->isVisible() || handled_.contains(window)) continue;
            handled_.append(window);
            ++count_;
            if (handler_) {
                busy_ = true;
                handler_(window);
                busy_ = false;
            }
        }
        handled_.removeAll(nullptr);
    }

    Handler handler_;
    QTimer timer_;
    QList<QPointer<T>> handled_;
    int count_ = 0;
    bool busy_ = false;
};

// Types the text key by key into the widget; letters outside ASCII arrive as the key events a
// keyboard layout would send for them.
inline void type_text(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

template <typename T>
T* find_named(QWidget* root, const char* name) {
    return root->findChild<T*>(QString::fromUtf8(name));
}

// Every address the main window talks to points at a closed loopback port: a test sets the ones its
// fakes serve, and anything else the window asks fails at once instead of reaching the network.
inline ServiceEndpoints no_services() {
    ServiceEndpoints e;
    e.bn_base_url = e.fostra_api_url = e.fostra_base_url = e.release_url =
        QStringLiteral("http://127.0.0.1:9");
    return e;
}

// The whole file, or nothing when it cannot be read.
inline QByteArray read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace orb::testing
