#pragma once

#include <QObject>
#include <string_view>

#include "StoredValue.h"
#include "StreamingError.h"

namespace kestrava {

// A stored property that the component cannot take: unknown, read-only or of another kind.
class PropertyError : public StreamingError {
 public:
  using StreamingError::StreamingError;
};

// Gives a component one stored property by name:
// - a Q_PROPERTY of exactly that name takes the value (exactly, so that Width never means Qt's
//   read-only width) (integer, bool, text, enumeration key, picture bytes
//   for a QImage, bytes for a QByteArray);
// - otherwise, without regard to case: a signal of that name is an event: the value names the
// handler, a slot or Q_INVOKABLE method
//   of root with the signal's parameters, connected directly;
// - a widget without such a Q_PROPERTY takes Left, Top, Width, Height as its geometry,
//   ClientWidth and ClientHeight as its fixed size, Caption as its window title, Hint as its
//   tool-tip, Font.Name and Font.Height (negative: character height in pixels) as its font.
// Throws PropertyError otherwise.
void ApplyProperty(QObject& target, QObject* root, std::string_view name, const StoredValue& value);

}  // namespace kestrava
