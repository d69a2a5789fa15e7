#pragma once

#include <QObject>
#include <string_view>
#include <vector>

namespace kestrava {

class ControlBinding;

// The component classes a description may name, found by class name without regard to case.
// Component classes keep their stored names (TImage, TResData, ...) and so live in the global
// namespace: the stream stores QMetaObject::className() as it stands.
//
// A class needs Q_OBJECT and a Q_INVOKABLE constructor taking its owner, either QWidget* (a
// control, created as a child of the form widget) or QObject* (a non-visual component).
class ComponentRegistry {
 public:
  // The registry a reader uses unless told otherwise.
  static ComponentRegistry& Global();

  // Throws StreamingError if the class has no suitable constructor.
  void Register(const QMetaObject& meta);
  template <class T>
  void Register() {
    Register(T::staticMetaObject);
  }

  const QMetaObject* Find(std::string_view className) const;

  // Creates an instance owned by parent (a control without parent is a top-level window).
  // Controls are made by controls; throws StreamingError for a control without one, or given
  // an owner that is not a widget.
  static QObject* Create(const QMetaObject& meta, QObject* parent, const ControlBinding* controls);

 private:
  std::vector<const QMetaObject*> FClasses;
};

template <class T>
void RegisterComponentClass() {
  ComponentRegistry::Global().Register<T>();
}

}  // namespace kestrava
