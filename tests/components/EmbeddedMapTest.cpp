// The headless path: the map bytes from the embedded description, with no widget class known.
#include <gtest/gtest.h>

#include <QFile>
#include <QResource>

#include "ComponentReader.h"
#include "EmbeddedMap.h"
#include "ResData.h"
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
  EXPECT_EQ(bytes, expected);
}

TEST(EmbeddedMapTest, EmbedsTheCompiledStreamAsTForm1) {
  // Inside the program, not a loose file, and found by the class name the reader asks for.
  EXPECT_TRUE(FindDescription("TForm1").startsWith(kEmbeddedDescriptions));
  const QByteArray compiled = FileContents(KESTRAVA_TEST_STREAM);
  EXPECT_EQ(LoadDescription("TForm1"), compiled);
  EXPECT_TRUE(compiled.startsWith("TPF0"));
}

// Start-up reads a few pages of the program, not megabytes of copies: both the description and
// the map within it are the resource's own bytes.
TEST(EmbeddedMapTest, ReadsTheResourceInPlace) {
  const QResource resource(FindDescription("TForm1"));
  ASSERT_TRUE(resource.isValid());
  const auto* begin = reinterpret_cast<const char*>(resource.data());
  const auto* end = begin + resource.size();
  EXPECT_EQ(LoadDescription("TForm1").constData(), begin);
  const QByteArray map = EmbeddedMapBytes();
  EXPECT_GT(map.constData(), begin);
  EXPECT_LE(map.constData() + map.size(), end);
}

// The program's own bytes are read-only: a stream written to copies them first.
TEST(EmbeddedMapTest, WritingToTheStreamLeavesTheProgramsBytesAlone) {
  ComponentRegistry dataOnly;
  dataOnly.Register<TResData>();
  const QByteArray description = LoadDescription("TForm1");
  const auto form =
      ReadRootComponent(AsBytes(description), {&dataOnly, /*skipUnregisteredClasses=*/true});
  const auto* data = form->findChild<TResData*>("ResData1", Qt::FindDirectChildrenOnly);
  ASSERT_NE(data, nullptr);
  const auto stream = data->GetStream();
  ASSERT_TRUE(stream->write("changed") == 7);
  EXPECT_TRUE(stream->data().startsWith("changed"));
  EXPECT_EQ(EmbeddedMapBytes(), FileContents(KESTRAVA_TEST_DATA "/map.bmp"));
}

}  // namespace
}  // namespace kestrava
