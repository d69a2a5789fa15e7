/*
 * Creates Qt widgets from their class metadata and applies stored values to them.
 * ApplyControlProperty hands each value to one function that matches the property by name: a name
 * it knows is set or refused, and an unknown name, or a target that is no widget, gives false so
 * the caller can tell that nothing was applied. Widgets hands out one shared const binding.
 */
#include "WidgetBinding.h"

#include <QFont>
#include <QImage>
#include <QWidget>

#include "NameMatch.h"
#include "PropertyBinding.h"
#include "StreamingError.h"

namespace kestrava {
namespace {

bool SetWidgetProperty(QWidget& widget, std::string_view name, const StoredValue& value) {
  const auto* number = std::get_if<std::int32_t>(&value);
  const auto* text = std::get_if<std::string>(&value);
  // The lines after a call dereference the checked pointer, so they rely on RefuseProperty not
  // returning.
  const auto needs = [&](bool ok, const char* kind) {
    if (!ok)
      RefuseProperty(widget, name, std::string("needs ") + kind + ", not " + KindName(value));
  };
  const auto is = [&](std::string_view n) { return SameName(name, n); };
  if (is("Left") || is("Top") || is("Width") || is("Height") || is("ClientWidth") ||
      is("ClientHeight") || is("Font.Height")) {
    needs(number != nullptr, "an integer");
    const int v = *number;
    if (v < 0 && !is("Left") && !is("Top") && !is("Font.Height")) {
      RefuseProperty(widget, name, "cannot be negative");
    }
    // Each coordinate is set with the other read back from the widget, so Left and Top may come in
    // either order.
    if (is("Left")) widget.move(v, widget.y());
    if (is("Top")) widget.move(widget.x(), v);
    if (is("Width")) widget.resize(v, widget.height());
    if (is("Height")) widget.resize(widget.width(), v);
    // A fixed width sets both the minimum and the maximum, so a later Width cannot resize the
    // widget away from it.
    if (is("ClientWidth")) widget.setFixedWidth(v);
    if (is("ClientHeight")) widget.setFixedHeight(v);
    if (is("Font.Height")) {
      if (v == 0) RefuseProperty(widget, name, "cannot be 0");
      QFont font = widget.font();
      // A negative height is the character height without internal leading, i.e. pixels.
      if (v < 0)
        font.setPixelSize(-v);
      else
        font.setPixelSize(v);
      widget.setFont(font);
    }
    return true;
  }
  if (is("Caption") || is("Hint") || is("Font.Name")) {
    needs(text != nullptr, "a text");
    const QString s = QString::fromStdString(*text);
    if (is("Caption")) widget.setWindowTitle(s);
    if (is("Hint")) widget.setToolTip(s);
    if (is("Font.Name")) {
      // Named first; families the widget already falls back on stay behind it.
      QFont font = widget.font();
      // Removing the name before prepending keeps it from being listed twice: with families A, B,
      // naming B gives B, A.
      QStringList families = font.families();
      families.removeAll(s);
      families.prepend(s);
      font.setFamilies(families);
      widget.setFont(font);
    }
    return true;
  }
  return false;
}

}  // namespace

QObject* WidgetBinding::CreateControl(const QMetaObject& meta, QObject* owner) const {
  // No owner at all makes a top-level window.
  QWidget* form = qobject_cast<QWidget*>(owner);
  if (owner && !form) {
    throw StreamingError(std::string(meta.className()) +
                         " is a control and needs a form to own it");
  }
  // Qt finds the constructor through the metadata, so the class needs an invokable one taking a
  // QWidget*; without it the result is null.
  return meta.newInstance(Q_ARG(QWidget*, form));
}

QVariant WidgetBinding::ConvertBytes(const QObject& target, std::string_view name, QMetaType type,
                                     const std::vector<std::uint8_t>& bytes) const {
  if (type.id() != QMetaType::QImage) return {};
  QImage picture;
  // Empty bytes skip decoding and give a null image, not an error.
  if (!bytes.empty() && !picture.loadFromData(bytes.data(), int(bytes.size()))) {
    RefuseProperty(target, name, "holds a picture that cannot be decoded");
  }
  return picture;
}

bool WidgetBinding::ApplyControlProperty(QObject& target, std::string_view name,
                                         const StoredValue& value) const {
  auto* widget = qobject_cast<QWidget*>(&target);
  return widget && SetWidgetProperty(*widget, name, value);
}

const ControlBinding& Widgets() {
  static const WidgetBinding binding;
  return binding;
}

}  // namespace kestrava
