/*
 * Encodes a hand-written description as the stream ComponentReader.cpp reads. WriteDescription
 * puts down the signature, and DescriptionEncoder then writes the objects depth first: names,
 * given properties, the component's own properties, children. For a registered class a temporary
 * instance is built, given the described properties and asked what else it stores.
 */
#include "DescriptionWriter.h"

#include <memory>

#include "Filer.h"
#include "NameMatch.h"
#include "PropertyBinding.h"
#include "StreamWriter.h"
#include "StreamingError.h"
#include "ValueCodes.h"

namespace kestrava {
namespace {

class WritingFiler : public Filer {
 public:
  explicit WritingFiler(StreamWriter& out) : FOut(out) {}
  bool IsReading() const override { return false; }
  QString ResolvePath(const QString& fileName) const override { return FOut.ResolvePath(fileName); }
  void DefineProperty(std::string_view name, std::function<void(StreamReader&)>,
                      std::function<void(StreamWriter&)> writer, bool hasData) override {
    properties.push_back({std::string(name), std::move(writer), hasData});
  }

  struct Defined {
    std::string name;
    std::function<void(StreamWriter&)> writer;
    bool hasData;
  };
  std::vector<Defined> properties;

 private:
  StreamWriter& FOut;
};

std::string Where(const ObjectDescription& object, int line) {
  return "object " + object.name + " (" + object.className + ", line " + std::to_string(line) + ")";
}

class DescriptionEncoder {
 public:
  explicit DescriptionEncoder(const WriteOptions& options) : FOut(options.baseDirectory) {
    // Used when no registry is given: it finds no class, so no instance is made and the given
    // properties are written without being tried on one.
    static const ComponentRegistry none;
    FRegistry = options.registry ? options.registry : &none;
  }

  void WriteObject(const ObjectDescription& object) {
    // An empty class name would end the list of children for the reader.
    if (object.className.empty())
      throw StreamingError(Where(object, object.line) + ": no class name");
    FOut.WriteName(object.className);
    FOut.WriteName(object.name);
    for (const PropertyDescription& p : object.properties) {
      if (p.name.empty()) throw StreamingError(Where(object, p.line) + ": empty property name");
      FOut.WriteName(p.name);
      FOut.WriteValue(p.value);
    }
    WriteCustomProperties(object);
    // Closes the property list; the one after the children closes theirs, so an object without
    // children ends in two of these bytes.
    FOut.WriteByte(value_code::kNull);
    for (const ObjectDescription& child : object.children) WriteObject(child);
    FOut.WriteByte(value_code::kNull);
  }

  WrittenDescription Finish() { return {FOut.TakeBytes(), FOut.FilesAskedFor()}; }
  StreamWriter& Out() { return FOut; }

 private:
  void WriteCustomProperties(const ObjectDescription& object) {
    const QMetaObject* meta = FRegistry->Find(object.className);
    if (!meta) return;
    std::unique_ptr<QObject> instance;
    try {
      // Without a ControlBinding, Create refuses widget classes, so a control in the description
      // must not be in this registry.
      instance.reset(ComponentRegistry::Create(*meta, nullptr, nullptr));
    } catch (const StreamingError& e) {
      throw StreamingError(Where(object, object.line) + ": " + e.what());
    }
    // Applied before DefineProperties, because what the component stores, and whether it has data,
    // may depend on these values.
    for (const PropertyDescription& p : object.properties) {
      try {
        ApplyProperty(*instance, nullptr, p.name, p.value);
      } catch (const PropertyError& e) {
        throw StreamingError(Where(object, p.line) + ": " + e.what());
      }
    }
    auto* custom = dynamic_cast<CustomStoredProperties*>(instance.get());
    if (!custom) return;
    WritingFiler filer(FOut);
    custom->DefineProperties(filer);
    for (const auto& defined : filer.properties) {
      for (const PropertyDescription& p : object.properties) {
        // The reader would hand a given value of this name to the component's own callback. The
        // clash is an error even when hasData is false.
        if (SameName(p.name, defined.name)) {
          throw StreamingError(Where(object, p.line) + ": " + p.name +
                               " is written by the component itself and cannot be given");
        }
      }
      if (!defined.hasData) continue;
      FOut.WriteName(defined.name);
      try {
        defined.writer(FOut);
      } catch (const StreamingError& e) {
        throw StreamingError(Where(object, object.line) + ": " + e.what());
      }
    }
  }

  StreamWriter FOut;
  const ComponentRegistry* FRegistry;
};

}  // namespace

WrittenDescription WriteDescription(const ObjectDescription& root, const WriteOptions& options) {
  DescriptionEncoder encoder(options);
  // The signature goes out as bare characters, with no length before it.
  for (char c : value_code::kSignature) encoder.Out().WriteByte(static_cast<std::uint8_t>(c));
  encoder.WriteObject(root);
  return encoder.Finish();
}

}  // namespace kestrava
