/*
 * Finds the description of a class by name and gives access to its bytes. LoadDescription gets the
 * path through DescriptionPath, which turns a failed FindDescription into an exception, then
 * prefers the view from EmbeddedBytes and reads the file only when there is none. Nothing is
 * cached, so each lookup lists the folders again.
 */
#include "Resources.h"

#include <QDir>
#include <QFile>
#include <QResource>

#include "NameMatch.h"
#include "StreamingError.h"

namespace kestrava {

QString FindDescription(const QString& className) {
  const std::string wanted = className.toStdString();
  QStringList folders = QDir::searchPaths(QString::fromLatin1(kDescriptionSearchPrefix));
  // Put first so that an embedded description wins over one of the same name in a search folder.
  folders.prepend(QString::fromLatin1(kEmbeddedDescriptions));
  for (const QString& folder : folders) {
    const QDir dir(folder);
    for (const QString& entry : dir.entryList(QDir::Files)) {
      // The whole file name is compared, so a file with an extension does not match the bare class
      // name.
      if (SameName(entry.toStdString(), wanted)) return dir.filePath(entry);
    }
  }
  return {};
}

QString DescriptionPath(const QString& className) {
  QString path = FindDescription(className);
  if (path.isEmpty()) {
    throw StreamingError("the program holds no stored description of " + className.toStdString());
  }
  return path;
}

QByteArray EmbeddedBytes(const QString& path) {
  // Compressed resources are refused because their raw bytes are not the description itself;
  // callers then go through QFile, which unpacks them.
  const QResource resource(path);
  if (!resource.isValid() || !resource.data() ||
      resource.compressionAlgorithm() != QResource::NoCompression) {
    return {};
  }
  return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                 static_cast<qsizetype>(resource.size()));
}

QByteArray LoadDescription(const QString& className) {
  const QString path = DescriptionPath(className);
  if (QByteArray embedded = EmbeddedBytes(path); !embedded.isNull()) return embedded;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw StreamingError("cannot read " + path.toStdString() + ": " +
                         file.errorString().toStdString());
  }
  return file.readAll();
}

}  // namespace kestrava
