#pragma once

#include "ControlBinding.h"

namespace kestrava {

// Controls as Qt widgets: created as children of the form widget that owns them, pictures
// decoded into QImage, and the stored properties every control has: Left, Top, Width, Height as
// its geometry, ClientWidth and ClientHeight as its fixed size, Caption as its window title,
// Hint as its tool-tip, Font.Name and Font.Height (negative: character height in pixels) as its
// font.
class WidgetBinding : public ControlBinding {
 public:
  QObject* CreateControl(const QMetaObject& meta, QObject* owner) const override;
  QVariant ConvertBytes(const QObject& target, std::string_view name, QMetaType type,
                        const std::vector<std::uint8_t>& bytes) const override;
  bool ApplyControlProperty(QObject& target, std::string_view name,
                            const StoredValue& value) const override;
};

// The binding the window's reader uses.
const ControlBinding& Widgets();

}  // namespace kestrava
