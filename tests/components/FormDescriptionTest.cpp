// The window's own description, checked against the faction table it must agree with, and the
// map the programs take from it.
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <map>
#include <span>

#include "BuiltInMap.h"
#include "DescriptionText.h"
#include "EmbeddedMap.h"
#include "FactionControls.h"
#include "Legend.h"
#include "Resources.h"

namespace kestrava {
namespace {

class FormDescriptionTest : public testing::Test {
 protected:
  // Parses the text once for the whole suite; the tests share the result and must leave it
  // unchanged.
  static void SetUpTestSuite() {
    QFile file(KESTRAVA_ASSETS "/Unit1.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    parsed_ = new ParsedDescription(ParseDescription(
        std::string_view(text.constData(), text.size()), "Unit1.txt", KESTRAVA_ASSETS));
  }
  static void TearDownTestSuite() { delete parsed_; }

  // Looks through the root's direct children alone, matching case exactly. A missing name throws,
  // which fails the test with the name in the message. The reference points into parsed_ and is
  // good until the suite is torn down.
  static const ObjectDescription& Control(const std::string& name) {
    for (const ObjectDescription& child : parsed_->root.children) {
      if (child.name == name) return child;
    }
    throw std::logic_error("no control " + name);
  }
  static StoredValue Property(const std::string& control, const std::string& name) {
    for (const PropertyDescription& p : Control(control).properties) {
      if (p.name == name) return p.value;
    }
    throw std::logic_error(control + " has no " + name);
  }

  static ParsedDescription* parsed_;
};

ParsedDescription* FormDescriptionTest::parsed_ = nullptr;

TEST_F(FormDescriptionTest, FactionPanelFollowsTheFactionTable) {
  for (const Faction& f : kFactions) {
    SCOPED_TRACE(f.number);
    // Rows are 24 apart from 40 down: faction 1 at 40, faction 2 at 64, faction 3 at 88. The
    // control table is indexed by number minus one, so its rows must stay in the order of the
    // faction numbers.
    const std::int32_t top = 40 + 24 * (f.number - 1);
    const std::string box(kFactionControls[f.number - 1].censusBox);
    const std::string check(kFactionControls[f.number - 1].checkBox);
    EXPECT_EQ(Control(box).className, "TEdit");
    EXPECT_EQ(Property(box, "Top"), StoredValue(top));
    EXPECT_EQ(Property(box, "Left"), StoredValue(std::int32_t{772}));
    EXPECT_EQ(Property(box, "Color"), StoredValue(std::int32_t(Packed(f.colour))));
    EXPECT_EQ(Property(box, "ReadOnly"), StoredValue(true));
    EXPECT_EQ(Control(check).className, "TCheckBox");
    EXPECT_EQ(Property(check, "Top"), StoredValue(top));
    EXPECT_EQ(Property(check, "Left"), StoredValue(std::int32_t{676}));
    EXPECT_EQ(Property(check, "Caption"), StoredValue(std::string(f.caption)));
    // RGB(230, 214, 165) with red in the low byte: 230 + 214 * 256 + 165 * 65536 = 10868454.
    EXPECT_EQ(Property(check, "Color"), StoredValue(std::int32_t{10868454}));
  }
}

TEST_F(FormDescriptionTest, TabOrderRunsThroughTheCensusBoxesThenTheCheckBoxes) {
  // The first five boxes are not in the order of their numbers: Edit2 has 0, Edit1 has 2 and Edit4
  // has 4. Edit6 to Edit20 then take 5 to 19, and the check boxes 20 to 40.
  const char* const boxes[] = {"Edit2", "Edit3", "Edit1", "Edit5", "Edit4"};
  std::int32_t order = 0;
  // The counter moves on even when an expectation fails, so one wrong box does not make the later
  // ones fail.
  for (const char* box : boxes) EXPECT_EQ(Property(box, "TabOrder"), StoredValue(order++)) << box;
  for (int n = 6; n <= 20; ++n) {
    EXPECT_EQ(Property("Edit" + std::to_string(n), "TabOrder"), StoredValue(order++));
  }
  for (int n = 1; n <= 21; ++n) {
    EXPECT_EQ(Property("CheckBox" + std::to_string(n), "TabOrder"), StoredValue(order++));
  }
  // 47 direct children in all, so adding or removing a control on the form means changing this
  // sum.
  EXPECT_EQ(parsed_->root.children.size(), 1u + 3u + 20u + 21u + 2u);
}

TEST(EmbeddedFormTest, MapBytesAreTheMapAsset) {
  QFile map(KESTRAVA_ASSETS "/Map.bmp");
  ASSERT_TRUE(map.open(QIODevice::ReadOnly));
  const QByteArray expected = map.readAll();
  const auto bytes = EmbeddedMapBytes();
  EXPECT_EQ(bytes.size(), expected.size());
  // Compared inside EXPECT_TRUE, so a mismatch does not print both files.
  EXPECT_TRUE(bytes == expected);
}

// The simulator builds the map in without the description; both programs play the same world.
TEST(EmbeddedFormTest, SimulatorsBuiltInMapIsTheWindowsMap) {
  const std::span<const std::uint8_t> simulators = simcli::BuiltInMapBytes();
  const QByteArray windows = EmbeddedMapBytes();
  // Has to stop the test on a mismatch: std::equal takes its length from the first range and would
  // read past the end of a shorter second one.
  ASSERT_EQ(simulators.size(), static_cast<std::size_t>(windows.size()));
  EXPECT_TRUE(std::equal(simulators.begin(), simulators.end(), AsBytes(windows).begin()));
}

}  // namespace
}  // namespace kestrava
