/*
 * Decodes a binary component description into a tree of QObjects. An object is stored as class
 * name, object name, properties up to an empty name, then children up to an empty class name.
 * ReadComponent and ReadRootComponent read the header first, settle which root object to fill, and
 * let ReadRootBody walk the rest. One StreamReader holds the position throughout, so a method must
 * consume exactly its own part, skipped parts included.
 */
#include "ComponentReader.h"

#include <functional>
#include <string>
#include <vector>

#include "Filer.h"
#include "NameMatch.h"
#include "PropertyBinding.h"
#include "Resources.h"
#include "StreamReader.h"
#include "StreamingError.h"
#include "ValueCodes.h"

namespace kestrava {
namespace {

// Deeper nesting than any window has; the limit keeps a hostile stream from exhausting the stack.
constexpr int kMaxDepth = 64;

struct CustomProperty {
  std::string name;
  std::function<void(StreamReader&)> reader;
};

// Collects the reading callbacks a component offers; they run later, when ReadProperties meets
// their names in the stream. The writing callback and the has-data flag have no use here.
class ReadingFiler : public Filer {
 public:
  bool IsReading() const override { return true; }
  QString ResolvePath(const QString& fileName) const override { return fileName; }
  void DefineProperty(std::string_view name, std::function<void(StreamReader&)> reader,
                      std::function<void(StreamWriter&)>, bool) override {
    properties.push_back({std::string(name), std::move(reader)});
  }
  std::vector<CustomProperty> properties;
};

class ComponentReader {
 public:
  ComponentReader(std::span<const std::uint8_t> stream, const ReadOptions& options)
      : FIn(stream),
        FRegistry(options.registry ? *options.registry : ComponentRegistry::Global()),
        FSkipUnregistered(options.skipUnregisteredClasses),
        FControls(options.controls) {}

  // Reads the signature and the root's class name; returns that name.
  std::string ReadHeader() {
    const auto signature = FIn.ReadBytes(value_code::kSignature.size(), "signature");
    if (!std::equal(signature.begin(), signature.end(), value_code::kSignature.begin())) {
      FIn.Fail("bad signature, not a TPF0 stream", 0);
    }
    // Kept before the name is read, so a wrong or unknown root class is reported where its name
    // starts.
    FRootClassOffset = FIn.Position();
    return FIn.ReadName("class name");
  }
  std::size_t RootClassOffset() const { return FRootClassOffset; }

  void ReadRootBody(QObject& root, bool knownClass) {
    FRoot = &root;
    root.setObjectName(QString::fromStdString(FIn.ReadName("object name")));
    if (knownClass) {
      ReadProperties(root);
    } else {
      SkipProperties();
    }
    ReadChildren(root, 1);
    if (!FIn.AtEnd()) FIn.Fail("bytes after the end of the root object", FIn.Position());
  }

  [[noreturn]] void Fail(const std::string& what, std::size_t offset) const {
    throw DescriptionError(what, offset);
  }

  const ComponentRegistry& Registry() const { return FRegistry; }
  const ControlBinding* Controls() const { return FControls; }
  bool SkipUnregistered() const { return FSkipUnregistered; }

 private:
  void ReadProperties(QObject& target) {
    ReadingFiler filer;
    if (auto* custom = dynamic_cast<CustomStoredProperties*>(&target))
      custom->DefineProperties(filer);
    for (;;) {
      const std::size_t at = FIn.Position();
      const std::string name = FIn.ReadName("property name");
      if (name.empty()) return;
      const auto custom =
          std::find_if(filer.properties.begin(), filer.properties.end(),
                       [&](const CustomProperty& p) { return SameName(p.name, name); });
      // A custom reader takes precedence over the general path and has to consume its whole value
      // itself, since the loop goes straight on to the next name.
      if (custom != filer.properties.end()) {
        custom->reader(FIn);
        continue;
      }
      const StoredValue value = FIn.ReadValue();
      try {
        ApplyProperty(target, FRoot, name, value, FControls);
      } catch (const PropertyError& e) {
        // The property error is raised again as a DescriptionError pointing at the start of the
        // property's name.
        Fail(e.what(), at);
      }
    }
  }

  void SkipProperties() {
    while (!FIn.ReadName("property name").empty()) FIn.SkipValue();
  }

  void ReadChildren(QObject& parent, int depth) {
    for (;;) {
      const std::size_t at = FIn.Position();
      const std::string className = FIn.ReadName("class name");
      if (className.empty()) return;
      // The root's children have depth 1, so 63 levels below the root pass and the 64th fails. The
      // end marker is tested first, so an empty list at depth 64 is accepted.
      if (depth >= kMaxDepth) Fail("components nested too deeply", at);
      const QMetaObject* meta = FRegistry.Find(className);
      if (!meta && !FSkipUnregistered) Fail("unknown class " + className, at);
      if (!meta) {
        // Drops the whole subtree, registered classes inside it included.
        SkipObjectBody(depth);
        continue;
      }
      QObject* child = nullptr;
      try {
        // The parent owns the child from here on, so an exception further down leaves no orphan.
        child = ComponentRegistry::Create(*meta, &parent, FControls);
      } catch (const StreamingError& e) {
        Fail(e.what(), at);
      }
      child->setObjectName(QString::fromStdString(FIn.ReadName("object name")));
      ReadProperties(*child);
      ReadChildren(*child, depth + 1);
    }
  }

  // Entered with the class name already consumed; depth is that of the skipped object, so the
  // nesting limit is the same as in ReadChildren.
  void SkipObjectBody(int depth) {
    FIn.ReadName("object name");
    SkipProperties();
    for (;;) {
      const std::size_t at = FIn.Position();
      if (FIn.ReadName("class name").empty()) return;
      if (depth + 1 >= kMaxDepth) Fail("components nested too deeply", at);
      SkipObjectBody(depth + 1);
    }
  }

  StreamReader FIn;
  const ComponentRegistry& FRegistry;
  bool FSkipUnregistered;
  const ControlBinding* FControls;
  QObject* FRoot = nullptr;
  std::size_t FRootClassOffset = 0;
};

}  // namespace

QString StoredClassName(const QObject& root) {
  if (const auto* standIn = qobject_cast<const StandInRoot*>(&root))
    return standIn->StoredClassName();
  return QString::fromLatin1(root.metaObject()->className());
}

void ReadComponent(std::span<const std::uint8_t> stream, QObject& root,
                   const ReadOptions& options) {
  ComponentReader reader(stream, options);
  const std::string className = reader.ReadHeader();
  // Checked before root is touched. An error after this point leaves in root whatever was read up
  // to there.
  if (!SameName(className, StoredClassName(root).toStdString())) {
    reader.Fail(
        "description holds a " + className + ", not a " + StoredClassName(root).toStdString(),
        reader.RootClassOffset());
  }
  reader.ReadRootBody(root, qobject_cast<StandInRoot*>(&root) == nullptr);
}

std::unique_ptr<QObject> ReadRootComponent(std::span<const std::uint8_t> stream,
                                           const ReadOptions& options) {
  ComponentReader reader(stream, options);
  const std::string className = reader.ReadHeader();
  const QMetaObject* meta = reader.Registry().Find(className);
  // Owns the tree while it is being read, so an exception frees what was built.
  std::unique_ptr<QObject> root;
  if (meta) {
    try {
      root.reset(ComponentRegistry::Create(*meta, nullptr, reader.Controls()));
    } catch (const StreamingError& e) {
      reader.Fail(e.what(), reader.RootClassOffset());
    }
  } else if (reader.SkipUnregistered()) {
    root = std::make_unique<StandInRoot>(QString::fromStdString(className));
  } else {
    reader.Fail("unknown class " + className, reader.RootClassOffset());
  }
  reader.ReadRootBody(*root, meta != nullptr);
  return root;
}

void ReadComponentResource(QObject& root, const ReadOptions& options) {
  ReadComponent(AsBytes(LoadDescription(StoredClassName(root))), root, options);
}

}  // namespace kestrava
