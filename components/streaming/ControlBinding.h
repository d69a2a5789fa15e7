#pragma once

#include <QMetaType>
#include <QVariant>
#include <cstdint>
#include <string_view>
#include <vector>

#include "StoredValue.h"

class QObject;
struct QMetaObject;

namespace kestrava {

// What the reader needs of controls (components that are widgets), kept behind this interface
// so that streaming itself needs Qt Core only. A reader without one steps over nothing: it
// refuses every control class, and reads non-visual components alone.
class ControlBinding {
 public:
  virtual ~ControlBinding() = default;

  // A new control of a class whose constructor takes its owner as a widget, owned by owner
  // (a top-level window when owner is null). Throws StreamingError for an owner that is not a
  // widget.
  virtual QObject* CreateControl(const QMetaObject& meta, QObject* owner) const = 0;

  // Stored bytes as a property of a type only this binding knows (a picture); an invalid
  // QVariant if type is none of those. Throws PropertyError for bytes it cannot decode.
  virtual QVariant ConvertBytes(const QObject& target, std::string_view name, QMetaType type,
                                const std::vector<std::uint8_t>& bytes) const = 0;

  // The stored properties every control has without a Q_PROPERTY (geometry, caption, font,
  // hint); false if target is no control or name is none of them. Throws PropertyError for a
  // value of the wrong kind.
  virtual bool ApplyControlProperty(QObject& target, std::string_view name,
                                    const StoredValue& value) const = 0;
};

}  // namespace kestrava
