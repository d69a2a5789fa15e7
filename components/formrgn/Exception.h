#pragma once

#include <QString>
#include <stdexcept>
#include <string>

namespace kestrava {

// The one exception class the components raise. The message is UTF-8 text meant for the user
// (the top-level handler shows it in an error box); Message() gives it back as a QString.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const char* utf8Message) : std::runtime_error(utf8Message) {}
  explicit Exception(const std::string& utf8Message) : std::runtime_error(utf8Message) {}
  explicit Exception(const QString& message) : std::runtime_error(message.toStdString()) {}

  QString Message() const { return QString::fromUtf8(what()); }
};

}  // namespace kestrava
