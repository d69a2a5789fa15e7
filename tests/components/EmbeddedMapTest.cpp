// The headless path: the map bytes from the embedded description, with no widget class known.
#include <gtest/gtest.h>

#include <QFile>

#include "EmbeddedMap.h"
#include "Resources.h"

namespace kestrava {
namespace {

QByteArray FileContents(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

TEST(EmbeddedMapTest, GivesTheBytesOfTheMapFileTheDescriptionNamed) {
  const auto bytes = EmbeddedMapBytes();
  const QByteArray expected = FileContents(KESTRAVA_TEST_DATA "/map.bmp");
  ASSERT_FALSE(expected.isEmpty());
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
            expected);
}

TEST(EmbeddedMapTest, EmbedsTheCompiledStreamAsTForm1) {
  // Inside the program, not a loose file, and found by the class name the reader asks for.
  EXPECT_TRUE(FindDescription("TForm1").startsWith(kEmbeddedDescriptions));
  const QByteArray compiled = FileContents(KESTRAVA_TEST_STREAM);
  EXPECT_EQ(LoadDescription("TForm1"), compiled);
  EXPECT_TRUE(compiled.startsWith("TPF0"));
}

}  // namespace
}  // namespace kestrava
