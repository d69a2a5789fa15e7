#include "PropertyBinding.h"

#include <QFont>
#include <QImage>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QWidget>

#include "NameMatch.h"

namespace kestrava {
namespace {

std::string Describe(const QObject& target, std::string_view name) {
  return std::string(target.metaObject()->className()) + " " + target.objectName().toStdString() +
         ": property " + std::string(name);
}

[[noreturn]] void Refuse(const QObject& target, std::string_view name, const std::string& why) {
  throw PropertyError(Describe(target, name) + " " + why);
}

bool IsNumeric(int typeId) {
  switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
      return true;
    default:
      return false;
  }
}

// The stored value as the property's type, or an invalid QVariant if the kinds do not match.
QVariant Convert(const QObject& target, const QMetaProperty& property, const StoredValue& value) {
  const int typeId = property.metaType().id();
  if (const auto* i = std::get_if<std::int32_t>(&value)) {
    if (property.isEnumType()) {
      // Only a value the enumeration names: any other would be no value of its type at all.
      const QMetaEnum e = property.enumerator();
      const bool named = e.isFlag() ? e.keysToValue(e.valueToKeys(*i)) == *i && *i >= 0
                                    : e.valueToKey(*i) != nullptr;
      return named ? QVariant(*i) : QVariant();
    }
    if (!IsNumeric(typeId)) return {};
    // Packed colours and other unsigned values may be stored with the sign bit set.
    if (typeId == QMetaType::UInt) return QVariant(static_cast<uint>(*i));
    QVariant v(*i);
    return v.convert(property.metaType()) ? v : QVariant();
  }
  if (const auto* b = std::get_if<bool>(&value)) {
    return typeId == QMetaType::Bool ? QVariant(*b) : QVariant();
  }
  if (const auto* text = std::get_if<std::string>(&value)) {
    return typeId == QMetaType::QString ? QVariant(QString::fromStdString(*text)) : QVariant();
  }
  if (const auto* ident = std::get_if<Identifier>(&value)) {
    if (!property.isEnumType()) return {};
    const QMetaEnum e = property.enumerator();
    bool ok = false;
    const int key = e.isFlag() ? e.keysToValue(ident->name.c_str(), &ok)
                               : e.keyToValue(ident->name.c_str(), &ok);
    return ok ? QVariant(key) : QVariant();
  }
  const auto& bytes = std::get<std::vector<std::uint8_t>>(value);
  if (typeId == QMetaType::QByteArray) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
  }
  if (typeId == QMetaType::QImage) {
    QImage picture;
    if (!bytes.empty() && !picture.loadFromData(bytes.data(), int(bytes.size()))) {
      Refuse(target, property.name(), "holds a picture that cannot be decoded");
    }
    return picture;
  }
  return {};
}

const char* KindName(const StoredValue& value) {
  static constexpr const char* names[] = {"an integer", "a boolean", "a text", "an identifier",
                                          "binary data"};
  return names[value.index()];
}

bool SetQProperty(QObject& target, std::string_view name, const StoredValue& value) {
  const QMetaObject* meta = target.metaObject();
  for (int i = 0; i < meta->propertyCount(); ++i) {
    const QMetaProperty property = meta->property(i);
    if (property.name() != name) continue;
    if (!property.isWritable()) Refuse(target, name, "is read-only");
    const QVariant converted = Convert(target, property, value);
    if (!converted.isValid()) {
      Refuse(target, name,
             std::string("of type ") + property.typeName() + " cannot take " + KindName(value));
    }
    if (!property.write(&target, converted)) Refuse(target, name, "refused the value");
    return true;
  }
  return false;
}

bool BindEvent(QObject& target, QObject* root, std::string_view name, const StoredValue& value) {
  const QMetaObject* meta = target.metaObject();
  for (int i = 0; i < meta->methodCount(); ++i) {
    const QMetaMethod signal = meta->method(i);
    if (signal.methodType() != QMetaMethod::Signal || !SameName(signal.name().toStdString(), name))
      continue;
    const auto* handler = std::get_if<Identifier>(&value);
    if (!handler) Refuse(target, name, "is an event and needs a handler name");
    if (!root) Refuse(target, name, "is an event, but there is no form to hold its handler");
    const QMetaObject* rootMeta = root->metaObject();
    for (int j = 0; j < rootMeta->methodCount(); ++j) {
      const QMetaMethod slot = rootMeta->method(j);
      if (slot.methodType() == QMetaMethod::Signal ||
          !SameName(slot.name().toStdString(), handler->name) ||
          slot.parameterTypes() != signal.parameterTypes()) {
        continue;
      }
      if (!QObject::connect(&target, signal, root, slot, Qt::DirectConnection)) {
        Refuse(target, name, "cannot be connected to " + handler->name);
      }
      return true;
    }
    Refuse(target, name,
           "names handler " + handler->name + ", which " + rootMeta->className() +
               " does not have with the parameters of " + signal.methodSignature().toStdString());
  }
  return false;
}

bool SetWidgetProperty(QWidget& widget, std::string_view name, const StoredValue& value) {
  const auto* number = std::get_if<std::int32_t>(&value);
  const auto* text = std::get_if<std::string>(&value);
  const auto needs = [&](bool ok, const char* kind) {
    if (!ok) Refuse(widget, name, std::string("needs ") + kind + ", not " + KindName(value));
  };
  const auto is = [&](std::string_view n) { return SameName(name, n); };
  if (is("Left") || is("Top") || is("Width") || is("Height") || is("ClientWidth") ||
      is("ClientHeight") || is("Font.Height")) {
    needs(number != nullptr, "an integer");
    const int v = *number;
    if (v < 0 && !is("Left") && !is("Top") && !is("Font.Height")) {
      Refuse(widget, name, "cannot be negative");
    }
    if (is("Left")) widget.move(v, widget.y());
    if (is("Top")) widget.move(widget.x(), v);
    if (is("Width")) widget.resize(v, widget.height());
    if (is("Height")) widget.resize(widget.width(), v);
    if (is("ClientWidth")) widget.setFixedWidth(v);
    if (is("ClientHeight")) widget.setFixedHeight(v);
    if (is("Font.Height")) {
      if (v == 0) Refuse(widget, name, "cannot be 0");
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

void ApplyProperty(QObject& target, QObject* root, std::string_view name,
                   const StoredValue& value) {
  if (SetQProperty(target, name, value)) return;
  if (BindEvent(target, root, name, value)) return;
  if (auto* widget = qobject_cast<QWidget*>(&target);
      widget && SetWidgetProperty(*widget, name, value)) {
    return;
  }
  Refuse(target, name, "is unknown");
}

}  // namespace kestrava
