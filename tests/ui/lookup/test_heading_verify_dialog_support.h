#pragma once
// Shared pieces of the heading verification window tests: the fake services behind a
// VerifyServices, a service that holds its answer until the test lets it go, and readers of the
// window's rows and buttons.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "fakes/fake_authority_service.h"
#include "fakes/fake_http_server.h"
#include "ui/background.h"
#include "ui/lookup/heading_verify_dialog.h"
#include "ui/ui_test_support.h"

namespace orb::verify_dialog_test {

using fakes::FakeAuthorityService;
using fakes::FakeHttpServer;
using fakes::FakeResponse;
using fakes::RecordedRequest;
using json = nlohmann::ordered_json;
using testing::find_named;
using testing::sub;
using testing::wait_until;

inline MarcField heading(const char* tag, QList<SubfieldPair> subfields) {
    return MarcField::data_field(QString::fromUtf8(tag), QLatin1Char(' '), QLatin1Char('7'),
                                 std::move(subfields));
}

inline QByteArray suggest_body(const json& suggests) {
    return QByteArray::fromStdString(json{{"suggests", suggests}}.dump());
}

// A service on 127.0.0.1 whose every answer waits until release(): the test sees the window while
// the check is held on one heading.
class GatedService {
  public:
    GatedService(const QString& path, FakeResponse answer) {
        server_.route("GET", path, [this, answer](const RecordedRequest&) {
            std::unique_lock lock(mutex_);
            ++arrived_;
            opened_.wait(lock, [this] { return open_; });
            return answer;
        });
    }
    ~GatedService() { release(); }

    QString base_url() const { return server_.base_url(); }
    int arrived() const {
        std::lock_guard lock(mutex_);
        return arrived_;
    }
    std::vector<RecordedRequest> requests() const { return server_.requests(); }
    void release() {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
    int arrived_ = 0;
    FakeHttpServer server_;  // last: stopped before the gate goes away
};

struct Row {
    QString a, khw_id, bn_a, status;
    QString style;       // the style's name
    QString foreground;  // "#rrggbb"
    QString background;  // "#rrggbb", empty for the window's default
};

inline QTreeWidget* table_of(QWidget* dialog) { return find_named<QTreeWidget>(dialog, "table"); }
inline QPushButton* button(QWidget* dialog, const char* name) {
    return find_named<QPushButton>(dialog, name);
}

inline Row row_of(QWidget* dialog, int index) {
    QTreeWidgetItem* item = table_of(dialog)->topLevelItem(index);
    if (!item) return {};
    Row r{item->text(COL_A),
          item->text(COL_KHW_ID),
          item->text(COL_BN_A),
          item->text(COL_STATUS),
          item->data(COL_A, Qt::UserRole).toString(),
          item->foreground(COL_STATUS).color().name(),
          {}};
    const QBrush bg = item->background(COL_STATUS);
    if (bg.style() != Qt::NoBrush) r.background = bg.color().name();
    return r;
}

inline void PrintTo(const Row& r, std::ostream* os) {
    *os << "{" << r.a.toStdString() << " | " << r.khw_id.toStdString() << " | " << r.bn_a.toStdString()
        << " | " << r.status.toStdString() << " | " << r.style.toStdString() << " "
        << r.foreground.toStdString() << " " << r.background.toStdString() << "}";
}

// Selects the row with a real click on it.
inline void click_row(QWidget* dialog, int index) {
    QTreeWidget* table = table_of(dialog);
    QTreeWidgetItem* item = table->topLevelItem(index);
    table->scrollToItem(item);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(item).center());
}

inline QString status_line(QWidget* dialog) { return find_named<QLabel>(dialog, "status_label")->text(); }

// The fake services reached through the application's endpoints, the window's callbacks and
// browser recorded, and every window and check gone before the fakes go.
class VerifyDialogTest : public ::testing::Test {
  protected:
    FakeAuthorityService svc;
    std::vector<std::vector<HeadingCorrection>> applied;
    std::vector<std::vector<HeadingMove>> moved;
    std::vector<QUrl> opened;
    std::vector<QPointer<HeadingVerifyDialog>> dialogs;

    ~VerifyDialogTest() override {
        for (auto& d : dialogs) delete d.data();
        // The checks run on; they must not outlive the services they ask.
        background_pool()->waitForDone();
    }

    VerifyServices services() const {
        ServiceEndpoints endpoints;
        endpoints.bn_base_url = svc.authority_base_url();
        endpoints.dbn_base_url = svc.suggest_base_url();
        return VerifyServices::from(endpoints);
    }

    ApplyCallback record_apply() {
        return [this](const std::vector<HeadingCorrection>& c) { applied.push_back(c); };
    }
    MoveCallback record_move() {
        return [this](const std::vector<HeadingMove>& m) { moved.push_back(m); };
    }

    // A window of the table over the headings, with recording callbacks and browser.
    HeadingVerifyDialog* open(const HeadingVerifyDef& def, const QList<MarcField>& items,
                              std::optional<VerifyServices> with = std::nullopt, QWidget* master = nullptr) {
        auto* d = new HeadingVerifyDialog(def, master, items, with ? *with : services(), record_apply(),
                                          record_move());
        d->set_url_opener([this](const QUrl& url) { opened.push_back(url); });
        dialogs.emplace_back(d);
        return d;
    }

    static bool wait_ended(HeadingVerifyDialog* d) {
        return wait_until([d] { return d->check_ended(); });
    }
};

}  // namespace orb::verify_dialog_test
