/*
 * Writes each description as a file in one temporary folder, which the first call adds to the Qt
 * search path under the description prefix, so a lookup through that prefix finds it by its class
 * name.
 */
#include "TestDescriptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

#include "Resources.h"

namespace kestrava {

void AddTestDescription(const std::string& className, std::span<const std::uint8_t> stream) {
  static QTemporaryDir folder;
  static const bool searched =
      (QDir::addSearchPath(QString::fromLatin1(kDescriptionSearchPrefix), folder.path()), true);
  (void)searched;
  QFile file(QDir(folder.path()).filePath(QString::fromStdString(className)));
  // NewOnly makes a second description under the same name throw instead of overwriting the first,
  // and a short write throws as well.
  if (!folder.isValid() || !file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
      file.write(reinterpret_cast<const char*>(stream.data()), qint64(stream.size())) !=
          qint64(stream.size())) {
    throw std::runtime_error("cannot add the test description " + className);
  }
}

}  // namespace kestrava
