#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <span>

#include "ComponentRegistry.h"

namespace kestrava {

class ControlBinding;

struct ReadOptions {
  // The classes the description may name; the global registry when null.
  const ComponentRegistry* registry = nullptr;
  // Strict by default: an object of a class not in the registry is refused. When set, such an
  // object is stepped over together with everything it holds, so a reader that knows only
  // TResData can still find the embedded data of a window whose controls it cannot create.
  bool skipUnregisteredClasses = false;
  // How controls are made and bound; without it, a control class in the description is refused.
  const ControlBinding* controls = nullptr;
};

// Stands in for a root object whose class the reader was not given; keeps the stored class name,
// which is the name of the resource its components' data lies in.
class StandInRoot : public QObject {
  Q_OBJECT
 public:
  explicit StandInRoot(QString storedClassName) : FStoredClassName(std::move(storedClassName)) {}
  const QString& StoredClassName() const { return FStoredClassName; }

 private:
  QString FStoredClassName;
};

// Reads a whole stored description into root: the stream's root object must be of root's class;
// root takes the stored name and properties, and every stored component is created as its child
// (controls as child widgets, in stacking order), with properties and events bound by name.
// Throws DescriptionError for a stream that is corrupt or names what root's classes do not have.
void ReadComponent(std::span<const std::uint8_t> stream, QObject& root,
                   const ReadOptions& options = {});

// As ReadComponent, creating the root from the registry (or a StandInRoot when unregistered
// classes are skipped).
std::unique_ptr<QObject> ReadRootComponent(std::span<const std::uint8_t> stream,
                                           const ReadOptions& options = {});

// Reads root from the stored description named after its class among the program's embedded
// descriptions (Resources.h), as a window builds itself.
void ReadComponentResource(QObject& root, const ReadOptions& options = {});

// The class name under which root's description is stored.
QString StoredClassName(const QObject& root);

}  // namespace kestrava
