// TResData stores a file as Data when the description is written, notes where the bytes lie
// when it is read, and copies them out of the embedded description on demand.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ComponentReader.h"
#include "DescriptionWriter.h"
#include "ResData.h"
#include "Resources.h"
#include "StreamingError.h"
#include "TestDescriptions.h"

namespace kestrava {
namespace {

// A form of the stand-in class named formClass holding ResData1 with the given FileName.
ObjectDescription FormWithData(const std::string& formClass, const std::string& fileName) {
  ObjectDescription data{"ResData1", "TResData", 2, {{"FileName", fileName, 3}}, {}};
  ObjectDescription timer{"Timer1", "TTimer", 5, {{"Interval", 1, 6}}, {}};
  return {"Form1", formClass, 1, {{"ClientWidth", 870, 1}}, {timer, data}};
}

std::vector<std::uint8_t> Compile(const ObjectDescription& form, const QString& baseDirectory) {
  ComponentRegistry storing;
  storing.Register<TResData>();
  return WriteDescription(form, {&storing, baseDirectory}).stream;
}

// Embeds the stream as the description named after the form class, as the build does; the bytes
// are kept for the rest of the run.
std::span<const std::uint8_t> Embed(const std::string& formClass,
                                    std::vector<std::uint8_t> stream) {
  static std::vector<std::vector<std::uint8_t>> kept;
  kept.push_back(std::move(stream));
  AddTestDescription(formClass, kept.back());
  return kept.back();
}

// Reads the form the way a program without its controls does.
std::unique_ptr<QObject> ReadForm(std::span<const std::uint8_t> stream) {
  ComponentRegistry dataOnly;
  dataOnly.Register<TResData>();
  return ReadRootComponent(stream, {&dataOnly, true});
}

QByteArray FileBytes() {
  QByteArray bytes;
  for (int i = 0; i < 1000; ++i) bytes += char(i * 7);
  return bytes;
}

class ResDataTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QFile file(dir_.filePath("Map.bmp"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(FileBytes());
  }
  // Compiles a form of class formClass holding ResData1 named fileName, embeds it and reads it.
  const TResData& EmbedAndRead(const std::string& formClass, const std::string& fileName) {
    stream_ = Embed(formClass, Compile(FormWithData(formClass, fileName), dir_.path()));
    form_ = ReadForm(stream_);
    const auto* data = form_->findChild<TResData*>("ResData1");
    if (!data) throw std::logic_error("ResData1 not read");
    return *data;
  }

  QTemporaryDir dir_;
  std::span<const std::uint8_t> stream_;
  std::unique_ptr<QObject> form_;
};

// The stored property's head: name length 4, "Data", value code 10.
const std::string kDataEntry{4, 'D', 'a', 't', 'a', 10};

TEST_F(ResDataTest, RecordsTheOffsetOfTheFirstByteAfterTheLength) {
  const TResData& data = EmbedAndRead("TDataFormA", "Map.bmp");
  const auto stream = stream_;

  // The property as stored: its head, then the length; the data follow it.
  const std::string text(stream.begin(), stream.end());
  ASSERT_EQ(text.substr(0, 4), "TPF0");
  const auto entry = text.find(kDataEntry);
  ASSERT_NE(entry, std::string::npos);
  const std::size_t lengthAt = entry + 6;
  const std::int32_t stored = stream[lengthAt] | stream[lengthAt + 1] << 8 |
                              stream[lengthAt + 2] << 16 | stream[lengthAt + 3] << 24;
  EXPECT_EQ(stored, FileBytes().size());
  EXPECT_EQ(data.Position(), std::int32_t(lengthAt + 4));
  EXPECT_EQ(data.Size(), FileBytes().size());
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(stream.data()) + data.Position(), data.Size()),
            FileBytes());
}

TEST_F(ResDataTest, EachStreamIsNewAndIndependent) {
  const TResData& data = EmbedAndRead("TDataFormB", "Map.bmp");
  auto first = data.GetStream();
  auto second = data.GetStream();
  ASSERT_NE(first.get(), second.get());
  EXPECT_EQ(first->pos(), 0);
  EXPECT_EQ(first->data(), FileBytes());
  EXPECT_EQ(second->data(), first->data());

  first->write("changed");
  first.reset();
  EXPECT_EQ(second->readAll(), FileBytes());
}

// Only an existing file is stored: a missing one, an empty name (which resolves to the base
// folder) and a folder all leave the Data entry out, and the description reads back empty.
TEST_F(ResDataTest, NameThatIsNoFileStoresNoDataAndReadsBackEmpty) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir("Maps"));
  const struct {
    const char* formClass;
    const char* fileName;
  } cases[] = {
      {"TNoDataMissing", "NoSuchMap.bmp"},
      {"TNoDataEmpty", ""},
      {"TNoDataFolder", "Maps"},
      {"TNoDataBaseFolder", "."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formClass);
    const TResData& data = EmbedAndRead(c.formClass, c.fileName);
    const std::string text(stream_.begin(), stream_.end());
    EXPECT_EQ(text.find(kDataEntry.substr(0, 5)), std::string::npos);
    EXPECT_EQ(data.FileName(), c.fileName);
    EXPECT_EQ(data.Size(), 0);
    EXPECT_EQ(data.Position(), 0);
    EXPECT_EQ(data.GetStream()->size(), 0);
  }
}

TEST_F(ResDataTest, DataNameMatchesWithoutRegardToCase) {
  auto stream = Compile(FormWithData("TDataFormD", "Map.bmp"), dir_.path());
  const std::string text(stream.begin(), stream.end());
  const auto entry = text.find(kDataEntry);
  ASSERT_NE(entry, std::string::npos);
  stream[entry + 1] = 'd';
  stream[entry + 3] = 'T';
  EXPECT_EQ(ReadForm(stream)->findChild<TResData*>("ResData1")->Size(), FileBytes().size());
}

TEST(ResDataOwnerTest, GetStreamNeedsAnOwnerAndItsDescription) {
  TResData alone;
  alone.setObjectName("ResData1");
  try {
    alone.GetStream();
    FAIL() << "no error";
  } catch (const StreamingError& e) {
    EXPECT_NE(std::string(e.what()).find("ResData1 has no owner"), std::string::npos) << e.what();
  }

  StandInRoot owner("TFormNeverEmbedded");
  auto* data = new TResData(&owner);
  try {
    data->GetStream();
    FAIL() << "no error";
  } catch (const StreamingError& e) {
    EXPECT_NE(std::string(e.what()).find("no stored description of TFormNeverEmbedded"),
              std::string::npos)
        << e.what();
  }
}

TEST(DescriptionLookupTest, FoundByClassNameWithoutRegardToCase) {
  const std::vector<std::uint8_t> bytes = {'T', 'P', 'F', '0', 1, 2, 3};
  AddTestDescription("TCASEFORM", bytes);
  for (const char* name : {"TCaseForm", "tcaseform", "TCASEFORM"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(FindDescription(name).isEmpty());
    EXPECT_EQ(LoadDescription(name), QByteArray("TPF0\x01\x02\x03"));
  }
  EXPECT_TRUE(FindDescription("TCaseForm2").isEmpty());
  EXPECT_TRUE(FindDescription("TCaseFor").isEmpty());
  try {
    LoadDescription("TCaseForm2");
    FAIL() << "no error";
  } catch (const StreamingError& e) {
    EXPECT_NE(std::string(e.what()).find("no stored description of TCaseForm2"), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace kestrava
