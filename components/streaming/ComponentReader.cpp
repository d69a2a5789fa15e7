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
      : in_(stream),
        registry_(options.registry ? *options.registry : ComponentRegistry::Global()),
        skipUnregistered_(options.skipUnregisteredClasses) {}

  // Reads the signature and the root's class name; returns that name.
  std::string ReadHeader() {
    const auto signature = in_.ReadBytes(value_code::kSignature.size(), "signature");
    if (!std::equal(signature.begin(), signature.end(), value_code::kSignature.begin())) {
      in_.Fail("bad signature, not a TPF0 stream", 0);
    }
    rootClassOffset_ = in_.Position();
    return in_.ReadName("class name");
  }
  std::size_t RootClassOffset() const { return rootClassOffset_; }

  void ReadRootBody(QObject& root, bool knownClass) {
    root_ = &root;
    root.setObjectName(QString::fromStdString(in_.ReadName("object name")));
    if (knownClass) {
      ReadProperties(root);
    } else {
      SkipProperties();
    }
    ReadChildren(root, 1);
    if (!in_.AtEnd()) in_.Fail("bytes after the end of the root object", in_.Position());
  }

  [[noreturn]] void Fail(const std::string& what, std::size_t offset) const {
    throw DescriptionError(what, offset);
  }

  const ComponentRegistry& Registry() const { return registry_; }
  bool SkipUnregistered() const { return skipUnregistered_; }

 private:
  void ReadProperties(QObject& target) {
    ReadingFiler filer;
    if (auto* custom = dynamic_cast<CustomStoredProperties*>(&target))
      custom->DefineProperties(filer);
    for (;;) {
      const std::size_t at = in_.Position();
      const std::string name = in_.ReadName("property name");
      if (name.empty()) return;
      const auto custom =
          std::find_if(filer.properties.begin(), filer.properties.end(),
                       [&](const CustomProperty& p) { return SameName(p.name, name); });
      if (custom != filer.properties.end()) {
        custom->reader(in_);
        continue;
      }
      const StoredValue value = in_.ReadValue();
      try {
        ApplyProperty(target, root_, name, value);
      } catch (const PropertyError& e) {
        Fail(e.what(), at);
      }
    }
  }

  void SkipProperties() {
    while (!in_.ReadName("property name").empty()) in_.SkipValue();
  }

  void ReadChildren(QObject& parent, int depth) {
    for (;;) {
      const std::size_t at = in_.Position();
      const std::string className = in_.ReadName("class name");
      if (className.empty()) return;
      if (depth >= kMaxDepth) Fail("components nested too deeply", at);
      const QMetaObject* meta = registry_.Find(className);
      if (!meta && !skipUnregistered_) Fail("unknown class " + className, at);
      if (!meta) {
        SkipObjectBody(depth);
        continue;
      }
      QObject* child = nullptr;
      try {
        child = ComponentRegistry::Create(*meta, &parent);
      } catch (const StreamingError& e) {
        Fail(e.what(), at);
      }
      child->setObjectName(QString::fromStdString(in_.ReadName("object name")));
      ReadProperties(*child);
      ReadChildren(*child, depth + 1);
    }
  }

  void SkipObjectBody(int depth) {
    in_.ReadName("object name");
    SkipProperties();
    for (;;) {
      const std::size_t at = in_.Position();
      if (in_.ReadName("class name").empty()) return;
      if (depth + 1 >= kMaxDepth) Fail("components nested too deeply", at);
      SkipObjectBody(depth + 1);
    }
  }

  StreamReader in_;
  const ComponentRegistry& registry_;
  bool skipUnregistered_;
  QObject* root_ = nullptr;
  std::size_t rootClassOffset_ = 0;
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
  std::unique_ptr<QObject> root;
  if (meta) {
    try {
      root.reset(ComponentRegistry::Create(*meta, nullptr));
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
  const QString name = StoredClassName(root);
  ReadComponent(LoadResource(kRawDataResource, name.toStdString()), root, options);
}

}  // namespace kestrava
