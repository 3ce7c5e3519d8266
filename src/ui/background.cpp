#include "ui/background.h"

#include "platform/errors.h"

namespace orb {

QString background_failure_message(std::exception_ptr failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const UserError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Nieoczekiwany błąd w zadaniu w tle.");
}

}  // namespace orb
