// Access levels and moderation: the access check with its greeting and pop-up, the controls each
// level sees, the guards, the review list and the status changes of the review record. The access
// check and the status changes block the window while they run, as the cataloguer waits for them.
#include "ui/moderation.h"

#include <QGroupBox>
#include <QPushButton>

#include "platform/errors.h"
#include "services/api/fostra_client.h"
#include "ui/app.h"
#include "ui/message_boxes.h"
#include "ui/record_verification.h"

namespace orb {

namespace {

// The status line of a verified user, by level.
struct LevelGreeting {
    int level;
    const char* role;
};
// Only levels 1 to 3 have an entry, so a verified user of any other level gets the no-access
// status line and no greeting.
const LevelGreeting LEVEL_GREETINGS[] = {{1, "administratora"}, {2, "moderatora"}, {3, "bibliotekarza"}};

// Added to every status line and box that is not a greeting, because without a verified level the
// send controls are hidden.
const char* const READ_MODE_TAIL = "Tryb odczytu aktywny, zapis do Fostra zablokowany.";

}  // namespace

// Both values come from the "fostra" section of the configuration, trimmed, so blanks around them
// in the file never reach the service.
FostraAuth App::_read_fostra_auth() const {
    return FostraAuth{QString::fromStdString(config_text(cfg_, "fostra", "api_login")).trimmed(),
                      QString::fromStdString(config_text(cfg_, "fostra", "api_key")).trimmed()};
}

// Reads the state left by the last _refresh_fostra_access and asks the service nothing; callers
// refresh first when the answer must be current.
bool App::_can_send_to_fostra() const { return level_may_send(fostra_access_verified_, fostra_user_lvl_); }

bool App::_can_moderate_fostra() const {
    return level_may_moderate(fostra_access_verified_, fostra_user_lvl_);
}

// Every access field is cleared before the check, so a check that throws leaves the window in read
// mode rather than with the previous user's rights. The check itself is given
// ACCESS_CHECK_TIMEOUT_MS and blocks until it returns.
void App::_refresh_fostra_access(bool show_feedback, bool show_popup) {
    fostra_access_verified_ = false;
    fostra_user_lvl_.reset();
    fostra_user_full_name_.clear();
    fostra_user_email_.clear();
    fostra_connection_error_ = false;
    fostra_access_message_.clear();

    const FostraAuth auth = _read_fostra_auth();
    const FostraAccessCheck check =
        verify_fostra_access(auth, endpoints_.fostra_api_url, ACCESS_CHECK_TIMEOUT_MS);
    fostra_access_verified_ = check.verified;
    fostra_user_lvl_ = check.user_lvl;
    fostra_user_full_name_ = check.full_name.trimmed();
    fostra_user_email_ = check.email.trimmed();
    fostra_connection_error_ = check.is_connection_error;
    fostra_access_message_ = check.message;

    // Visibility is set even when no feedback is asked for, so the quiet re-checks before a send
    // or a status change still hide the controls a lost level no longer allows.
    const bool moderate = _can_moderate_fostra();
    control_button(Control::RecordReview)->setVisible(moderate);
    review_box_->setVisible(moderate);
    control_button(Control::SendToFostra)->setVisible(_can_send_to_fostra());

    if (!show_feedback) return;
    const QString read_mode = QString::fromUtf8(READ_MODE_TAIL);
    if (fostra_access_verified_ && fostra_user_lvl_) {
        for (const LevelGreeting& g : LEVEL_GREETINGS) {
            if (g.level != *fostra_user_lvl_) continue;
            // Fallback order: full name, then email, then a generic address; a level-2 user with
            // neither gets "Dzień dobry użytkowniku. Fostra API: dostęp moderatora (lvl 2).".
            QString name = fostra_user_full_name_;
            if (name.isEmpty()) name = fostra_user_email_;
            if (name.isEmpty()) name = QStringLiteral("użytkowniku");
            set_status(QStringLiteral("Dzień dobry %1. Fostra API: dostęp %2 (lvl %3).")
                           .arg(name, QString::fromUtf8(g.role))
                           .arg(g.level));
            return;
        }
    }
    // A connection error is told apart from a plain refusal, and only here is the box an error
    // rather than a warning.
    if (fostra_connection_error_) {
        const QString details = fostra_access_message_.isEmpty() ? QStringLiteral("Brak połączenia z API.")
                                                                 : fostra_access_message_;
        set_status(QStringLiteral("Błąd komunikacji z Fostra API: %1 %2").arg(details, read_mode));
        if (show_popup) {
            show_error(this, QStringLiteral("Błąd komunikacji z Fostra API"),
                       QStringLiteral("%1\n\n%2").arg(details, read_mode));
        }
        return;
    }
    // Reached when the check answered but gave no verified level from 1 to 3; the service's own
    // message is preferred to the generic one.
    const QString details =
        fostra_access_message_.isEmpty() ? QStringLiteral("Brak dostępu zapisu.") : fostra_access_message_;
    set_status(
        QStringLiteral("Fostra API: %1 (wymagany zweryfikowany użytkownik). %2").arg(details, read_mode));
    if (show_popup) {
        show_warning(this, QStringLiteral("Fostra API - ograniczenia"),
                     QStringLiteral("%1\n\nWymagany  zweryfikowany użytkownik.\n%2").arg(details, read_mode));
    }
}

// Does no check of its own; it only tells why the cached state forbids sending, blaming the
// connection when the last check could not reach the API.
bool App::_assert_fostra_send_allowed() {
    if (_can_send_to_fostra()) return true;
    show_warning(this, QStringLiteral("Fostra API"),
                 fostra_connection_error_
                     ? QStringLiteral(
                           "Brak połączenia z API Fostra. Dla bezpieczeństwa zapis do API jest zablokowany.")
                     : QStringLiteral("Brak zweryfikowanych uprawnień. Zapis do API jest zablokowany."));
    return false;
}

// Same as the send guard, for levels 1 and 2.
bool App::_assert_fostra_moderation_allowed() {
    if (_can_moderate_fostra()) return true;
    show_warning(
        this, QStringLiteral("Fostra API"),
        fostra_connection_error_
            ? QStringLiteral("Brak połączenia z API Fostra. Zatwierdzanie/odrzucanie jest zablokowane.")
            : QStringLiteral("Brak uprawnień moderatora (wymagane uprawnienia administratora)."));
    return false;
}

void App::on_open_record_verification() {
    // A road: a close asked for during the access check, or a search answer that arrives while the
    // list is open, waits for its end.
    _run_road([this] {
        // The window was closed during the check: nothing more is shown or opened over it.
        if (!_blocking_step([this] { _refresh_fostra_access(false); })) return;
        // Access is re-checked on every opening, so a level lost since start-up is caught before
        // the list is shown.
        if (!_can_moderate_fostra()) {
            if (fostra_connection_error_) {
                show_warning(this, QStringLiteral("Fostra API"),
                             QStringLiteral("Brak połączenia z API Fostra."));
            } else {
                show_warning(
                    this, QStringLiteral("Brak uprawnień"),
                    QStringLiteral("Sekcja dostępna wyłącznie dla administratora lub moderatora (lvl 1-2)."));
            }
            return;
        }
        // The dialog lives only in this block: the choice is copied out and the dialog is gone
        // before the chosen record is loaded into the window.
        std::optional<ReviewRecordChoice> choice;
        {
            RecordVerificationDialog dialog(this, _read_fostra_auth(), endpoints_.fostra_api_url);
            dialog.exec();
            choice = dialog.result();
        }
        // A list closed without a choice leaves the window's record untouched.
        if (choice) _load_review_choice(*choice);
    });
}

// Parsing comes first: when the bytes are not MARC, the error is shown and none of the window's
// state changes, so the previous review record stays.
void App::_load_review_choice(const ReviewRecordChoice& choice) {
    ParsedRecord parsed;
    try {
        parsed = parse_first_record(choice.marc_bytes);
    } catch (const UserError& e) {
        show_error(this, QStringLiteral("Błąd MARC"), e.message());
        return;
    }
    record_came_since_search_start_ = true;
    current_fostra_record_id_ = choice.id;
    current_fostra_record_status_ = choice.status.trimmed();
    // Approve and reject are wanted only for a real catalogue id; a choice with id 0 loads the
    // record but offers no status change.
    _set_control_wanted(Control::ApproveRecord, choice.id > 0);
    _set_control_wanted(Control::RejectRecord, choice.id > 0);
    _load_cover_for_selected_record(CandidateMeta{{QStringLiteral("source"), QStringLiteral("Fostra")},
                                                  {QStringLiteral("cover_url"), choice.cover_url},
                                                  {QStringLiteral("bn_id"), choice.idek.trimmed()},
                                                  {QStringLiteral("isbn"), choice.isbn.trimmed()}});
    // The chosen record goes through the same path as a search answer, so the preview and editor
    // treat it alike; "Fostra/RAW" names its source.
    _on_search_done(choice.isbn.trimmed(), choice.idek.trimmed(), choice.marc_bytes, parsed,
                    QStringLiteral("Fostra/RAW"));
}

// What differs between the three status changes.
struct App::StatusChange {
    // The confirmation shown before the call.
    QString question;
    // The service call: account, API address, record id and timeout, in that order.
    FostraStatusResult (*call)(const FostraAuth&, const QString&, qint64, int);
    QString success_status;
    // For example "Rekord ID 42: zatwierdzono." when approving record 42 and the service's answer
    // carries no message.
    QString success_fallback;  // the box's text when the service gives no message
    QString refusal_title;
};

// A draft is promoted to review rather than approved; every other status, including an empty one,
// is approved. The status text is compared exactly, after the trim done when the record was
// loaded.
void App::on_approve_record() {
    const qint64 id = current_fostra_record_id_.value_or(0);
    const QString number = QString::number(id);
    if (current_fostra_record_status_ == QLatin1String("draft")) {
        const QString label = QStringLiteral("Przekazano do weryfikacji");
        _change_review_status(
            {QStringLiteral("Rekord ID %1 jest szkicem (draft).\nCzy przekazać go do weryfikacji "
                            "(review)?")
                 .arg(number),
             &promote_fostra_record, QStringLiteral("%1 rekord ID %2.").arg(label, number),
             QStringLiteral("Rekord ID %1: %2.").arg(number, label.toLower()),
             QStringLiteral("Błąd zatwierdzenia")});
        return;
    }
    const QString label = QStringLiteral("Zatwierdzono");
    _change_review_status({QStringLiteral("Czy zatwierdzić rekord ID %1?").arg(number),
                           &approve_fostra_record, QStringLiteral("%1 rekord ID %2.").arg(label, number),
                           QStringLiteral("Rekord ID %1: %2.").arg(number, label.toLower()),
                           QStringLiteral("Błąd zatwierdzenia")});
}

// Rejection is offered the same way whatever the record's status.
void App::on_reject_record() {
    const QString number = QString::number(current_fostra_record_id_.value_or(0));
    _change_review_status({QStringLiteral("Czy odrzucić rekord ID %1?").arg(number), &reject_fostra_record,
                           QStringLiteral("Odrzucono rekord ID %1.").arg(number),
                           QStringLiteral("Rekord ID %1 został odrzucony.").arg(number),
                           QStringLiteral("Błąd odrzucenia")});
}

// Order: re-check access, check the level, check that a record is loaded, ask for confirmation,
// make the call, report. The id is read only after the re-check, and a missing record is reported
// before any question is asked.
void App::_change_review_status(const StatusChange& change) {
    // A road: a close asked for while the access check or the status change blocks the window is
    // carried out once the call has returned and its box is answered.
    _run_road([this, &change] {
        // The window was closed during the check: nothing more is asked.
        if (!_blocking_step([this] { _refresh_fostra_access(false); })) return;
        if (!_assert_fostra_moderation_allowed()) return;
        const qint64 id = current_fostra_record_id_.value_or(0);
        if (id == 0) {
            show_info(this, QStringLiteral("Brak rekordu"),
                      QStringLiteral("Najpierw załaduj rekord przez 'Weryfikacja rekordów'."));
            return;
        }
        if (!show_message_box(this, MessageKind::Question, QStringLiteral("Potwierdzenie"), change.question))
            return;

        FostraStatusResult result;
        try {
            // Its box is shown whatever happens meanwhile; a close waits for the road's end.
            _blocking_step([&] {
                result =
                    change.call(_read_fostra_auth(), endpoints_.fostra_api_url, id, STATUS_CHANGE_TIMEOUT_MS);
            });
        } catch (const UserError& e) {
            show_error(this, QStringLiteral("Błąd"), e.message());
            return;
        }
        if (!result.ok) {
            // An answer that confirms nothing (a web server's page, also one sent with 200, or a
            // gateway's): its status and one sentence, never the page; the review record stays.
            QString text =
                result.message.isEmpty() ? QStringLiteral("HTTP %1").arg(result.status_code) : result.message;
            if (result.unconfirmed)
                text = QStringLiteral("HTTP %1\n\n%2").arg(result.status_code).arg(result.message);
            show_error(this, change.refusal_title, text);
            return;
        }
        // On success the review record is forgotten, so approve and reject are hidden and
        // _send_record no longer takes it as a draft to replace.
        _forget_review_record();
        set_status(change.success_status);
        show_info(this, QStringLiteral("Sukces"),
                  result.message.isEmpty() ? change.success_fallback : result.message);
    });
}

// Clears the id and status together: _send_record replaces a record only when both an id above 0
// and a raw or draft status are present.
void App::_forget_review_record() {
    current_fostra_record_id_.reset();
    current_fostra_record_status_.clear();
    _set_control_wanted(Control::ApproveRecord, false);
    _set_control_wanted(Control::RejectRecord, false);
}

}  // namespace orb
