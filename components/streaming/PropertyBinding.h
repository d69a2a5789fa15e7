#pragma once

#include <QObject>
#include <string_view>

#include "StoredValue.h"
#include "StreamingError.h"

namespace kestrava {

class ControlBinding;

// A stored property that the component cannot take: unknown, read-only or of another kind.
class PropertyError : public StreamingError {
 public:
  using StreamingError::StreamingError;
};

// Gives a component one stored property by name:
// - a Q_PROPERTY of exactly that name takes the value (exactly, so that Width never means Qt's
//   read-only width): integer, bool, text, enumeration key, bytes for a QByteArray, and what
//   controls converts (pictures);
// - otherwise, without regard to case: a signal of that name is an event: the value names the
//   handler, a slot or Q_INVOKABLE method of root with the signal's parameters, connected
//   directly;
// - otherwise controls' own properties of a control (geometry, caption, font, hint).
// Throws PropertyError otherwise.
void ApplyProperty(QObject& target, QObject* root, std::string_view name, const StoredValue& value,
                   const ControlBinding* controls = nullptr);

// Throws PropertyError naming target's class, its name and the property.
[[noreturn]] void RefuseProperty(const QObject& target, std::string_view name,
                                 const std::string& why);

// "an integer", "a text", ...: the kind of a stored value, for messages.
const char* KindName(const StoredValue& value);

}  // namespace kestrava
