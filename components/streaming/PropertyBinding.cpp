/*
 * ApplyProperty offers one stored property to up to three takers in turn: the target's own Qt
 * properties, its signals, and the control binding if there is one. SetQProperty and BindEvent
 * return false only when they find no match for the name; once a name matches, a value that does
 * not fit throws through RefuseProperty instead of falling through to the next taker. Convert
 * stands between the stored kinds and Qt's types and answers a mismatch with an invalid QVariant,
 * which SetQProperty turns into the error. Nothing is kept between calls except the connections
 * made for events.
 */
#include "PropertyBinding.h"

#include <QMetaMethod>
#include <QMetaProperty>

#include "ControlBinding.h"
#include "NameMatch.h"

namespace kestrava {
namespace {

// The types an integer may be converted to. Bool and QString are left out because QVariant itself
// would turn 5 into true or into the text "5", and a stored integer must not pass for either.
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
QVariant Convert(const QObject& target, const QMetaProperty& property, const StoredValue& value,
                 const ControlBinding* controls) {
  const int typeId = property.metaType().id();
  if (const auto* i = std::get_if<std::int32_t>(&value)) {
    if (property.isEnumType()) {
      // Only a value the enumeration names: any other would be no value of its type at all.
      const QMetaEnum e = property.enumerator();
      // A flag value passes if turning it into keys and back gives the same number. With keys for
      // 1 and 2, 3 survives the round trip, while 5 comes back as 1 and is refused. keysToValue
      // reports failure as -1, so negative numbers are ruled out separately.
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
    // ok is needed because -1 is both the failure result and a possible key value. Keys are
    // matched with case here, unlike event and handler names.
    bool ok = false;
    const int key = e.isFlag() ? e.keysToValue(ident->name.c_str(), &ok)
                               : e.keyToValue(ident->name.c_str(), &ok);
    return ok ? QVariant(key) : QVariant();
  }
  // The four other kinds have returned by now, so get cannot throw. A kind added to StoredValue
  // needs its own branch above this line.
  const auto& bytes = std::get<std::vector<std::uint8_t>>(value);
  if (typeId == QMetaType::QByteArray) {
    // The array copies the bytes, so the property does not depend on the stored value's lifetime.
    // No bytes give an empty array in a valid QVariant, which is not taken for a mismatch.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
  }
  return controls ? controls->ConvertBytes(target, property.name(), property.metaType(), bytes)
                  : QVariant();
}

bool SetQProperty(QObject& target, std::string_view name, const StoredValue& value,
                  const ControlBinding* controls) {
  const QMetaObject* meta = target.metaObject();
  // The count includes inherited properties, so those of base classes can be set too.
  for (int i = 0; i < meta->propertyCount(); ++i) {
    const QMetaProperty property = meta->property(i);
    if (property.name() != name) continue;
    // Tested before the conversion, so a read-only property is reported as such whatever the kind
    // of the value.
    if (!property.isWritable()) RefuseProperty(target, name, "is read-only");
    const QVariant converted = Convert(target, property, value, controls);
    if (!converted.isValid()) {
      RefuseProperty(
          target, name,
          std::string("of type ") + property.typeName() + " cannot take " + KindName(value));
    }
    if (!property.write(&target, converted)) RefuseProperty(target, name, "refused the value");
    return true;
  }
  return false;
}

// The first signal whose name matches decides: either a handler is connected to it or the call
// throws. Only then is root needed, so a null root does no harm to a description without events.
bool BindEvent(QObject& target, QObject* root, std::string_view name, const StoredValue& value) {
  const QMetaObject* meta = target.metaObject();
  for (int i = 0; i < meta->methodCount(); ++i) {
    const QMetaMethod signal = meta->method(i);
    if (signal.methodType() != QMetaMethod::Signal || !SameName(signal.name().toStdString(), name))
      continue;
    const auto* handler = std::get_if<Identifier>(&value);
    if (!handler) RefuseProperty(target, name, "is an event and needs a handler name");
    if (!root)
      RefuseProperty(target, name, "is an event, but there is no form to hold its handler");
    const QMetaObject* rootMeta = root->metaObject();
    for (int j = 0; j < rootMeta->methodCount(); ++j) {
      const QMetaMethod slot = rootMeta->method(j);
      // Slots and invokable methods both qualify, but the parameter lists must be equal. This is
      // stricter than Qt, which lets a slot take fewer arguments: a signal with (int) does not
      // find a handler with ().
      if (slot.methodType() == QMetaMethod::Signal ||
          !SameName(slot.name().toStdString(), handler->name) ||
          slot.parameterTypes() != signal.parameterTypes()) {
        continue;
      }
      // A direct connection runs the handler in the emitting thread before the emit returns.
      // Connections are not made unique, so applying the same event twice calls the handler twice
      // for one signal.
      if (!QObject::connect(&target, signal, root, slot, Qt::DirectConnection)) {
        RefuseProperty(target, name, "cannot be connected to " + handler->name);
      }
      return true;
    }
    RefuseProperty(target, name,
                   "names handler " + handler->name + ", which " + rootMeta->className() +
                       " does not have with the parameters of " +
                       signal.methodSignature().toStdString());
  }
  return false;
}

}  // namespace

// The reason is appended straight after the property name, so why has to read on from there, as in
// "property Size is unknown".
void RefuseProperty(const QObject& target, std::string_view name, const std::string& why) {
  throw PropertyError(std::string(target.metaObject()->className()) + " " +
                      target.objectName().toStdString() + ": property " + std::string(name) + " " +
                      why);
}

const char* KindName(const StoredValue& value) {
  // Indexed by the variant's alternative, so the order must follow that of StoredValue.
  static constexpr const char* names[] = {"an integer", "a boolean", "a text", "an identifier",
                                          "binary data"};
  return names[value.index()];
}

void ApplyProperty(QObject& target, QObject* root, std::string_view name, const StoredValue& value,
                   const ControlBinding* controls) {
  if (SetQProperty(target, name, value, controls)) return;
  if (BindEvent(target, root, name, value)) return;
  if (controls && controls->ApplyControlProperty(target, name, value)) return;
  RefuseProperty(target, name, "is unknown");
}

}  // namespace kestrava
