#pragma once
// The two failure kinds that carry a message for the user (in Polish). Handlers of user actions catch
// UserError at the window's edge and show what(); nothing else catches and forgets.
//
// The message is held as UTF-8 text, so the Windows side of the platform layer uses the class
// without Qt. The class is one and the same in every file: its two QString conveniences are only
// declared in it, and defined below where QtCore is in use (the only places that can call them).
#include <stdexcept>
#include <string>

class QString;

namespace orb {

class UserError : public std::runtime_error {
  public:
    explicit UserError(const std::string& message) : std::runtime_error(message) {}
    inline explicit UserError(const QString& message);
    // The message as text.
    inline QString message() const;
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

#ifdef QT_CORE_LIB
#include <QString>

namespace orb {

inline UserError::UserError(const QString& message) : std::runtime_error(message.toStdString()) {}

inline QString UserError::message() const { return QString::fromUtf8(what()); }

}  // namespace orb
#endif
