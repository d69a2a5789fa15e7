#pragma once

#include <QString>
#include <functional>
#include <string_view>

namespace kestrava {

class StreamReader;
class StreamWriter;

// What a component sees of a description being read or written when it declares its custom
// stored properties.
class Filer {
 public:
  virtual ~Filer() = default;

  virtual bool IsReading() const = 0;
  // Where a file name given in the description is found; meaningful while writing.
  virtual QString ResolvePath(const QString& fileName) const = 0;

  // A property the component stores itself. The reader callback is called with the stream
  // positioned at the value code, and must leave it after the value; the writer callback writes
  // the value after the property's name. hasData false means the property is not written.
  virtual void DefineProperty(std::string_view name, std::function<void(StreamReader&)> reader,
                              std::function<void(StreamWriter&)> writer, bool hasData) = 0;
};

// Implemented by a component that stores properties of its own beside its Q_PROPERTYs.
class CustomStoredProperties {
 public:
  virtual ~CustomStoredProperties() = default;
  virtual void DefineProperties(Filer& filer) = 0;
};

}  // namespace kestrava
