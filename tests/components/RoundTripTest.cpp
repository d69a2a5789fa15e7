// A whole description, from its text through the stream to a built component tree.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "ComponentReader.h"
#include "DescriptionText.h"
#include "DescriptionWriter.h"
#include "Fixtures.h"
#include "ResData.h"
#include "WidgetBinding.h"

namespace kestrava {
namespace {

// Covers a doubled quote, dotted names, text beyond ASCII, RGB and files taken in as values. The
// handler image2click is in lower case on purpose: it must still find the slot Image2Click. A
// closing bracket directly followed by a double quote would end the raw string, so the text must
// not contain that pair.
constexpr const char* kDescription = R"(// a window in small
object Form1: TFixtureForm
  Left = 377
  Top = 113
  ClientWidth = 300
  ClientHeight = 200
  Caption = 'Kestrava ''mini'''
  Font.Name = 'Sans'
  Font.Height = -12
  OnCreate = FormCreate
  object Skin: TFixtureControl
    Left = 0
    Top = 0
    Width = 300
    Height = 200
    Picture = file 'tiny.bmp'
    OnMouseDown = FormRgn1MouseDown
  end
  object Box: TFixtureControl
    Left = 76
    Top = 40
    Width = 89
    Height = 17
    Caption = 'ケルダン'
    Checked = True
    Color = RGB(230, 214, 165)
    TabOrder = 20
    Hint = '開始'
    OnClick = image2click
  end
  object Timer1: TFixtureTimer
    Interval = 1
    Enabled = False
    Pace = Fast
    Blob = file 'tiny.bmp'
    OnTimer = Image2Click
  end
  object ResData1: TResData
    FileName = 'map.bin'
  end
end
)";

class RoundTripTest : public testing::Test {
 protected:
  // The order matters: both files must exist before the text is compiled. Parsing reads tiny.bmp
  // for the file values, and writing the stream stores map.bin as the data of ResData1.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QImage tiny(3, 2, QImage::Format_RGB888);
    tiny.fill(QColor(10, 20, 30));
    // One odd pixel in the bottom right corner shows up a picture that is flipped, and the uneven
    // fill one with its channels swapped.
    tiny.setPixelColor(2, 1, QColor(255, 0, 255));
    ASSERT_TRUE(tiny.save(dir_.filePath("tiny.bmp"), "BMP"));
    QFile map(dir_.filePath("map.bin"));
    ASSERT_TRUE(map.open(QIODevice::WriteOnly));
    map.write(QByteArray(5000, 'm'));
    // Flushes the 5000 bytes to disk before the writer reads the file.
    map.close();

    const auto parsed = ParseDescription(kDescription, "mini.txt", dir_.path());
    // The writer needs to know TResData alone, as that class adds its file's bytes to the stream;
    // the other classes are written from their descriptions.
    ComponentRegistry storing;
    storing.Register<TResData>();
    stream_ = WriteDescription(parsed.root, {&storing, dir_.path()}).stream;

    // TFixtureForm is left out because the tests hand the reader a form that already exists.
    registry_.Register<TFixtureControl>();
    registry_.Register<TFixtureTimer>();
    registry_.Register<TResData>();
  }

  QTemporaryDir dir_;
  std::vector<std::uint8_t> stream_;
  ComponentRegistry registry_;
};

TEST_F(RoundTripTest, BuildsTheTreeWithItsProperties) {
  TFixtureForm form;
  // False makes the reading strict: a class missing from the registry is an error. Widgets() is
  // what allows controls to be made.
  ReadComponent(stream_, form, {&registry_, false, &Widgets()});

  EXPECT_EQ(form.objectName(), "Form1");
  EXPECT_EQ(form.windowTitle(), "Kestrava 'mini'");
  EXPECT_EQ(form.pos(), QPoint(377, 113));
  // The client size becomes both the minimum and the maximum, which fixes the window's size.
  EXPECT_EQ(form.minimumSize(), QSize(300, 200));
  EXPECT_EQ(form.maximumSize(), QSize(300, 200));
  EXPECT_EQ(form.font().family(), "Sans");
  // The stored height of -12 comes out as a size of 12 pixels.
  EXPECT_EQ(form.font().pixelSize(), 12);

  // Stacking order is the order of the description, bottom first.
  const auto controls = form.findChildren<TFixtureControl*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(controls.size(), 2);
  EXPECT_EQ(controls[0]->objectName(), "Skin");
  EXPECT_EQ(controls[1]->objectName(), "Box");
  // Qt draws later siblings above earlier ones, so Skin must be the very first child to lie
  // beneath Box.
  EXPECT_EQ(form.children().indexOf(controls[0]), 0);

  const TFixtureControl& skin = *controls[0];
  EXPECT_EQ(skin.geometry(), QRect(0, 0, 300, 200));
  ASSERT_EQ(skin.Picture.size(), QSize(3, 2));
  EXPECT_EQ(skin.Picture.pixelColor(2, 1), QColor(255, 0, 255));
  EXPECT_EQ(skin.Picture.pixelColor(0, 0), QColor(10, 20, 30));

  const TFixtureControl& box = *controls[1];
  EXPECT_EQ(box.geometry(), QRect(76, 40, 89, 17));
  EXPECT_EQ(box.Caption, "ケルダン");
  EXPECT_TRUE(box.Checked);
  EXPECT_EQ(box.Color, 10868454u);
  EXPECT_EQ(box.TabOrder, 20);
  // Hint has no property of its own in the fixture; it arrives as the widget's tool tip.
  EXPECT_EQ(box.toolTip(), "開始");

  const auto* timer = form.findChild<TFixtureTimer*>("Timer1");
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->Interval, 1);
  EXPECT_FALSE(timer->Enabled);
  EXPECT_EQ(timer->Pace, TFixtureTimer::Fast);
  QFile tiny(dir_.filePath("tiny.bmp"));
  ASSERT_TRUE(tiny.open(QIODevice::ReadOnly));
  // Blob keeps the file's bytes as they are, while Picture, from the same file, was decoded into
  // an image.
  EXPECT_EQ(timer->Blob, tiny.readAll());

  const auto* data = form.findChild<TResData*>("ResData1");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->FileName(), "map.bin");
  EXPECT_EQ(data->Size(), 5000);
  // Position counts from the first byte of the stream, signature included, so it can be added to
  // the stream's beginning as it is.
  EXPECT_EQ(
      std::string(stream_.begin() + data->Position(), stream_.begin() + data->Position() + 5000),
      std::string(5000, 'm'));
}

TEST_F(RoundTripTest, BindsEventsToTheFormsHandlers) {
  TFixtureForm form;
  ReadComponent(stream_, form, {&registry_, false, &Widgets()});
  auto* skin = form.findChild<TFixtureControl*>("Skin");
  auto* box = form.findChild<TFixtureControl*>("Box");
  auto* timer = form.findChild<TFixtureTimer*>("Timer1");

  // Reading connects OnCreate but does not emit it; that is left to whoever reads the form.
  EXPECT_EQ(form.created, 0);
  emit form.OnCreate();
  EXPECT_EQ(form.created, 1);

  // Box and Timer1 name the same slot, in different case, so the two signals add up to two clicks.
  emit box->OnClick();
  emit timer->OnTimer();
  EXPECT_EQ(form.clicks, 2);

  // The pressed button and the set of held buttons differ, so arguments passed in the wrong order
  // would be noticed.
  emit skin->OnMouseDown(Qt::LeftButton, Qt::LeftButton | Qt::RightButton, 31, 34);
  EXPECT_EQ(form.mouseDown,
            (std::vector<int>{int(Qt::LeftButton), int(Qt::LeftButton | Qt::RightButton), 31, 34}));
}

TEST_F(RoundTripTest, ReaderKnowingOnlyTheDataComponentFindsTheSameData) {
  TFixtureForm form;
  ReadComponent(stream_, form, {&registry_, false, &Widgets()});
  const auto* full = form.findChild<TResData*>("ResData1");

  ComponentRegistry dataOnly;
  dataOnly.Register<TResData>();
  const auto standIn = ReadRootComponent(stream_, {&dataOnly, true});
  EXPECT_EQ(StoredClassName(*standIn), "TFixtureForm");
  EXPECT_EQ(standIn->objectName(), "Form1");
  // Of the form's four children, Skin, Box and Timer1 are skipped and ResData1 is left.
  ASSERT_EQ(standIn->children().size(), 1);
  const auto* data = standIn->findChild<TResData*>("ResData1");
  ASSERT_NE(data, nullptr);
  // Skipped objects still count towards the offset, so both readers must arrive at the same place
  // in the stream.
  EXPECT_EQ(data->Position(), full->Position());
  EXPECT_EQ(data->Size(), full->Size());

  // Strict reading refuses the controls it was not given.
  EXPECT_THROW(ReadRootComponent(stream_, {&dataOnly}), DescriptionError);
}

// The message is a part of the expected error text. The name becomes part of the test's name, so
// it must be unique and made of letters and digits.
struct SyntaxCase {
  const char* name;
  const char* text;
  const char* message;
};

const SyntaxCase kSyntaxCases[] = {
    {"NoEnd", "object F: TF\n  A = 1\n", "mini.txt:3: object F has no 'end'"},
    {"NoColon", "object F TF\nend\n", "mini.txt:1: expected ':'"},
    {"NoValue", "object F: TF\n  A =\nend\n", "mini.txt:3: expected a value"},
    {"OpenText", "object F: TF\n  A = 'abc\nend\n", "mini.txt:2: text not closed"},
    {"RgbOutOfRange", "object F: TF\n  Color = RGB(1, 256, 3)\nend\n", "mini.txt:2: RGB takes"},
    {"IntegerOutOfRange", "object F: TF\n  A = 2147483648\nend\n",
     "mini.txt:2: integer out of range"},
    {"MissingFile", "object F: TF\n\n  Picture = file 'none.bmp'\nend\n",
     "mini.txt:3: cannot read"},
    {"TextAfterEnd", "object F: TF\nend\nobject G: TG\nend\n", "mini.txt:3: text after"},
    {"StrayCharacter", "object F: TF\n  A = 1;\nend\n", "mini.txt:2: unexpected character ';'"},
};

class DescriptionSyntaxTest : public testing::TestWithParam<SyntaxCase> {};

TEST_P(DescriptionSyntaxTest, NamesTheLine) {
  try {
    // File names resolve against the temporary folder, so MissingFile relies on there being no
    // none.bmp in it.
    ParseDescription(GetParam().text, "mini.txt", QDir::tempPath());
    FAIL() << "accepted";
  } catch (const DescriptionSyntaxError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Refused, DescriptionSyntaxTest, testing::ValuesIn(kSyntaxCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(DescriptionValueTest, EncodesEachKindOfValue) {
  const auto parsed = ParseDescription(
      "object F: TF\n A = -12\n B = $FF00FF\n C = $FFFFFFFF\n D = true\n E = clBtnFace\n"
      " F = RGB(255, 0, 255)\nend",
      "v.txt", QDir::tempPath());
  const auto& p = parsed.root.properties;
  // Must stop the test on a mismatch, as the lines below index the list.
  ASSERT_EQ(p.size(), 6u);
  EXPECT_EQ(p[0].value, StoredValue(std::int32_t{-12}));
  // $FF00FF is 255 * 65536 + 255 = 16711935, the same number as RGB(255, 0, 255) further down.
  EXPECT_EQ(p[1].value, StoredValue(std::int32_t{16711935}));
  // Hexadecimal may use all 32 bits and wraps to a negative number, whereas a decimal above
  // 2147483647 is refused.
  EXPECT_EQ(p[2].value, StoredValue(std::int32_t{-1}));
  EXPECT_EQ(p[3].value, StoredValue(true));
  // The colour's name is stored as an identifier, not turned into a number.
  EXPECT_EQ(p[4].value, StoredValue(Identifier{"clBtnFace"}));
  EXPECT_EQ(p[5].value, StoredValue(std::int32_t{16711935}));
}

}  // namespace
}  // namespace kestrava
