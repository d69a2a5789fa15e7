// Bytes from a file shown in a message: nothing a terminal or an error box would act on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Files.h"
#include "VisibleText.h"

namespace kestrava {
namespace {

// The table pairs raw bytes with the text expected on screen: CR, NUL, tab and LF take short
// escapes, the other unprintable bytes \x and two hex digits. A backslash and a double quote are
// escaped too. The case with a NUL gives its length, 3, since a plain literal would end at the
// NUL.
TEST(VisibleText, EscapesEveryByteButPrintableAscii) {
  struct Case {
    std::string bytes;
    std::string shown;
  };
  const std::vector<Case> cases{
      {"plain text 0-9 ~", "plain text 0-9 ~"},
      {"1\r", "1\\r"},
      {std::string("a\0b", 3), "a\\0b"},
      {"\x1b[31mred", "\\x1b[31mred"},
      {"\xff\xfe", "\\xff\\xfe"},
      {"\xe3\x82\xb1", "\\xe3\\x82\\xb1"},
      {"tab\tline\n", "tab\\tline\\n"},
      {"back\\slash \"quote\"", "back\\\\slash \\\"quote\\\""},
      {"\x7f\x01", "\\x7f\\x01"},
  };
  for (const Case& c : cases) EXPECT_EQ(VisibleText(c.bytes), c.shown) << c.shown;
  // The quotes come on top of the escaping: two bytes become five characters.
  EXPECT_EQ(Quoted("1\r"), "\"1\\r\"");
}

class LineReaderTest : public ::testing::Test {
 protected:
  // The running test's name goes into the path, so tests of this fixture don't write over one
  // another's file.
  void SetUp() override {
    path_ = (std::filesystem::temp_directory_path() /
             ("kestrava-lines-" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
                .string();
  }
  void TearDown() override { std::filesystem::remove(path_); }
  // The temporary stream closes at the end of the statement, so the text is on disk before a
  // reader opens it. Binary mode keeps LF from being translated.
  void Write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  // An IoError from the reader passes through to the caller, and the lines read so far are lost.
  std::vector<std::string> ReadAll(std::size_t maxLine) {
    LineReader reader(path_, maxLine);
    std::vector<std::string> lines;
    for (std::string line; reader.Next(line);) lines.push_back(line);
    return lines;
  }
  std::string path_;
};

TEST_F(LineReaderTest, GivesEveryLineAcrossItsReadsWithOrWithoutAFinalLf) {
  // Lines that straddle the reader's pieces of 64 KiB.
  const std::string longLine(70000, 'y');
  // The long line starts at offset 3 and runs past 65536, where the second piece begins.
  Write("a\n\n" + longLine + "\nlast");
  EXPECT_EQ(ReadAll(100000), (std::vector<std::string>{"a", "", longLine, "last"}));
  Write("one\n");
  EXPECT_EQ(ReadAll(10), std::vector<std::string>{"one"});
  Write("");
  LineReader empty(path_, 10);
  std::string line;
  EXPECT_FALSE(empty.Next(line));
  EXPECT_TRUE(empty.Empty());
}

TEST_F(LineReaderTest, RefusesALongLineNamingIt) {
  // The first tail has no LF and is longer than three pieces; the second is one byte over the
  // limit, with a good line after it.
  for (const std::string& tail : {std::string(200000, 'z'), std::string(11, 'z') + "\nok\n"}) {
    Write("fine\n" + tail);
    try {
      ReadAll(10);
      // Records the failure without leaving the loop, so the other tail is still tried.
      ADD_FAILURE() << "read a line longer than 10 bytes";
    } catch (const IoError& e) {
      EXPECT_EQ(std::string(e.what()), path_ +
                                           " line 2: longer than 10 bytes, not a line this "
                                           "file can hold");
    }
  }
}

}  // namespace
}  // namespace kestrava
