#pragma once
// The two failure kinds that carry a message for the user (in Polish). Handlers of user actions catch
// UserError at the window's edge and show what(); nothing else catches and forgets.
// Kept free of Qt so that the Windows side of the platform layer compiles without it; QString
// conveniences appear where QtCore is in use.
#include <stdexcept>
#include <string>

#ifdef QT_CORE_LIB
#include <QString>
#endif

namespace orb {

class UserError : public std::runtime_error {
public:
    explicit UserError(const std::string& message) : std::runtime_error(message) {}
#ifdef QT_CORE_LIB
    explicit UserError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
#endif
};

// Invalid argument: a cleaner's message, empty credentials, a value a record cannot hold.
class InputError : public UserError {
public:
    using UserError::UserError;
};

// A failed remote call or file operation.
class ServiceError : public UserError {
public:
    using UserError::UserError;
};

}  // namespace orb
