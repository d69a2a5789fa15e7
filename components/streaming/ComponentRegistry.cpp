/*
 * Keeps the list of component classes and creates instances of them. Register admits a class once
 * its constructors show which owner it takes; Create works that out again and hands widget classes
 * to the ControlBinding, while others are built through Qt's meta-object.
 */
#include "ComponentRegistry.h"

#include <QMetaMethod>

#include "ControlBinding.h"
#include "NameMatch.h"
#include "StreamingError.h"

namespace kestrava {
namespace {

enum class OwnerKind { None, Widget, Object };

OwnerKind OwnerKindOf(const QMetaMethod& constructor) {
  // A constructor with a default owner is also listed by Qt without parameters; that entry is
  // passed over here.
  if (constructor.parameterCount() != 1) return OwnerKind::None;
  const QByteArray type = constructor.parameterTypes().front();
  if (type == "QWidget*") return OwnerKind::Widget;
  if (type == "QObject*") return OwnerKind::Object;
  return OwnerKind::None;
}

// The kind of owner the class's constructor takes, preferring a widget one.
OwnerKind OwnerKindOfClass(const QMetaObject& meta) {
  OwnerKind found = OwnerKind::None;
  for (int i = 0; i < meta.constructorCount(); ++i) {
    const OwnerKind kind = OwnerKindOf(meta.constructor(i));
    if (kind == OwnerKind::Widget) return kind;
    // Remembered, not returned, since a widget constructor may still follow.
    if (kind == OwnerKind::Object) found = kind;
  }
  return found;
}

}  // namespace

ComponentRegistry& ComponentRegistry::Global() {
  static ComponentRegistry registry;
  return registry;
}

void ComponentRegistry::Register(const QMetaObject& meta) {
  if (OwnerKindOfClass(meta) == OwnerKind::None) {
    throw StreamingError(std::string("component class ") + meta.className() +
                         " has no Q_INVOKABLE constructor taking its owner");
  }
  if (const QMetaObject* known = Find(meta.className())) {
    // Registering the same class twice does nothing. Another class whose name matches is refused,
    // because Find could reach only the first.
    if (known == &meta) return;
    throw StreamingError(std::string("two component classes are named ") + meta.className());
  }
  // The pointer is kept, so the meta-object must outlive the registry.
  FClasses.push_back(&meta);
}

const QMetaObject* ComponentRegistry::Find(std::string_view className) const {
  for (const QMetaObject* meta : FClasses) {
    if (SameName(meta->className(), className)) return meta;
  }
  return nullptr;
}

QObject* ComponentRegistry::Create(const QMetaObject& meta, QObject* parent,
                                   const ControlBinding* controls) {
  const OwnerKind kind = OwnerKindOfClass(meta);
  QObject* created = nullptr;
  if (kind == OwnerKind::Widget) {
    if (!controls) {
      throw StreamingError(std::string(meta.className()) +
                           " is a control, and this reader makes no controls");
    }
    created = controls->CreateControl(meta, parent);
  } else if (kind == OwnerKind::Object) {
    created = meta.newInstance(Q_ARG(QObject*, parent));
  }
  // Also reached when newInstance finds no fitting constructor, or when an unregistered class
  // takes no owner.
  if (!created) throw StreamingError(std::string("cannot create a ") + meta.className());
  return created;
}

}  // namespace kestrava
