/*
 * Turns the text of an object description into a tree of objects and properties by recursive
 * descent with one token of lookahead. Advance reads the next token into kind_, token_ and
 * integer_; the Parse functions look at it, copy what they need and then advance, because the next
 * token overwrites it. Files named as values are read during parsing and their paths are collected
 * for the result. A syntax or read error leaves through Fail as an exception carrying source name
 * and line, so no partial tree is returned.
 */
#include "DescriptionText.h"

#include <QDir>
#include <QFile>
#include <cctype>
#include <limits>

#include "NameMatch.h"

namespace kestrava {
namespace {

// An Integer's value is in integer_, with token_ empty; the other kinds keep their text in token_,
// a String without its quotes.
enum class Token { Name, Integer, String, Punct, End };

class DescriptionParser {
 public:
  // Reads the first token, so construction itself can throw on a bad start. The parser keeps a
  // view of the text, which must outlive it.
  DescriptionParser(std::string_view text, const std::string& sourceName, QString baseDirectory)
      : text_(text), source_(sourceName), base_(std::move(baseDirectory)) {
    Advance();
  }

  // An object ends at its own 'end', so anything but End after the root is an error, including a
  // second root object.
  ParsedDescription Parse() {
    ParsedDescription parsed;
    parsed.root = ParseObject();
    if (kind_ != Token::End) Fail("text after the root object's end");
    parsed.filesRead = filesRead_;
    return parsed;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    // Names the line where the current token starts, so callers must fail before advancing past
    // the token at fault.
    throw DescriptionSyntaxError(source_ + ":" + std::to_string(tokenLine_) + ": " + what);
  }

  // Matches names alone, so the quoted text 'end' does not close an object.
  bool IsKeyword(std::string_view word) const {
    return kind_ == Token::Name && SameName(token_, word);
  }
  bool IsPunct(char c) const { return kind_ == Token::Punct && token_[0] == c; }

  void Expect(char c, const std::string& context) {
    if (!IsPunct(c)) Fail(std::string("expected '") + c + "' " + context);
    Advance();
  }

  std::string ExpectName(const char* what) {
    if (kind_ != Token::Name) Fail(std::string("expected ") + what);
    std::string name = token_;
    Advance();
    return name;
  }

  // Expects 'object' as the current token and stops just after the matching 'end'. Children and
  // properties may be mixed; each list keeps its order in the text. Nesting recurses once per
  // level.
  ObjectDescription ParseObject() {
    if (!IsKeyword("object")) Fail("expected 'object'");
    ObjectDescription object;
    object.line = tokenLine_;
    Advance();
    object.name = ExpectName("the object's name");
    Expect(':', "between the object's name and its class");
    object.className = ExpectName("the object's class");
    for (;;) {
      // Tested before properties, so neither 'end' nor 'object' can serve as a property name.
      if (IsKeyword("end")) {
        Advance();
        return object;
      }
      if (IsKeyword("object")) {
        object.children.push_back(ParseObject());
        continue;
      }
      if (kind_ == Token::End) Fail("object " + object.name + " has no 'end'");
      PropertyDescription property;
      property.line = tokenLine_;
      property.name = ExpectName("a property name, 'object' or 'end'");
      Expect('=', "after property " + property.name);
      property.value = ParseValue();
      object.properties.push_back(std::move(property));
    }
  }

  StoredValue ParseValue() {
    if (kind_ == Token::Integer) {
      const std::int32_t v = integer_;
      Advance();
      return v;
    }
    if (kind_ == Token::String) {
      std::string s = token_;
      Advance();
      return s;
    }
    if (IsKeyword("True") || IsKeyword("False")) {
      const bool v = IsKeyword("True");
      Advance();
      return v;
    }
    if (IsKeyword("RGB")) {
      Advance();
      Expect('(', "after RGB");
      std::int32_t packed = 0;
      for (int i = 0; i < 3; ++i) {
        if (i > 0) Expect(',', "between the parts of RGB");
        if (kind_ != Token::Integer || integer_ < 0 || integer_ > 255) {
          Fail("RGB takes three integers from 0 to 255");
        }
        // Red goes into the lowest byte: RGB(1, 2, 3) gives 1 + 2 * 256 + 3 * 65536 = 197121.
        packed |= integer_ << (8 * i);
        Advance();
      }
      Expect(')', "after RGB's blue");
      return packed;
    }
    if (IsKeyword("file")) {
      Advance();
      if (kind_ != Token::String) Fail("expected a file name in quotes after 'file'");
      // Read while the file name is still the current token, so that a read error reports its
      // line.
      std::vector<std::uint8_t> bytes = ReadNamedFile(token_);
      Advance();
      return bytes;
    }
    // Refusing 'end' and 'object' here means a property with its value left out fails at once
    // instead of swallowing the word that follows.
    if (kind_ == Token::Name && !IsKeyword("end") && !IsKeyword("object")) {
      return Identifier{ExpectName("a value")};
    }
    Fail("expected a value");
  }

  std::vector<std::uint8_t> ReadNamedFile(const std::string& fileName) {
    // A relative name is taken from the base directory; an absolute one is used unchanged.
    const QString path = QDir(base_).absoluteFilePath(QString::fromStdString(fileName));
    filesRead_.append(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      Fail("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    }
    const QByteArray bytes = file.readAll();
    // readAll may return what it got before an error, so the error state is checked as well, or a
    // truncated file would pass as whole.
    if (file.error() != QFileDevice::NoError) {
      Fail("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    }
    return {bytes.begin(), bytes.end()};
  }

  // Returns a null character past the end, which is neither a digit nor part of a name, so the
  // scanning loops stop there without a bounds check of their own.
  char Peek(std::size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }

  void SkipSpaceAndComments() {
    for (;;) {
      if (pos_ >= text_.size()) return;
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else if (c == '/' && Peek(1) == '/') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        return;
      }
    }
  }

  static bool IsNameStart(char c) {
    // The cast matters: a byte above 127 can be negative as a char, which is undefined for
    // isalpha.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
  }
  static bool IsNamePart(char c) {
    // The dot makes a name such as Font.Size a single token.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
  }

  void Advance() {
    SkipSpaceAndComments();
    // Taken after the skipping, so it is the line of the token and not that of the blank space
    // before it.
    tokenLine_ = line_;
    token_.clear();
    if (pos_ >= text_.size()) {
      kind_ = Token::End;
      return;
    }
    const char c = text_[pos_];
    if (IsNameStart(c)) {
      while (IsNamePart(Peek())) token_ += text_[pos_++];
      kind_ = Token::Name;
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '$' ||
               (c == '-' &&
                (std::isdigit(static_cast<unsigned char>(Peek(1))) || Peek(1) == '$'))) {
      ReadInteger();
    } else if (c == '\'') {
      ReadString();
    } else if (c == ':' || c == '=' || c == '(' || c == ')' || c == ',') {
      token_ = std::string(1, c);
      ++pos_;
      kind_ = Token::Punct;
    } else {
      Fail(std::string("unexpected character '") + c + "'");
    }
  }

  // Reads an optional minus, an optional $ for hex, then digits. $FFFFFFFF becomes -1 and -$10
  // becomes -16, while decimal 2147483648 is out of range.
  void ReadInteger() {
    const bool negative = Peek() == '-';
    if (negative) ++pos_;
    const bool hex = Peek() == '$';
    if (hex) ++pos_;
    const int base = hex ? 16 : 10;
    std::int64_t v = 0;
    int digits = 0;
    for (;; ++digits, ++pos_) {
      const char d = static_cast<char>(std::tolower(static_cast<unsigned char>(Peek())));
      const int digit =
          d >= '0' && d <= '9' ? d - '0' : (hex && d >= 'a' && d <= 'f' ? d - 'a' + 10 : -1);
      if (digit < 0) break;
      v = v * base + digit;
      // Checked at each digit, so v stays far below the 64-bit limit however long the number is.
      if (v > std::numeric_limits<std::uint32_t>::max()) Fail("integer out of range");
    }
    if (digits == 0) Fail("expected digits");
    // Rejects 12abc and 1.5, which would otherwise split into two tokens.
    if (IsNamePart(Peek()))
      Fail("unexpected character '" + std::string(1, Peek()) + "' in integer");
    if (negative) v = -v;
    // Hex is a bit pattern (a packed colour may set the top bit); decimal must fit as it is.
    if (hex && !negative && v > std::numeric_limits<std::int32_t>::max())
      v -= std::int64_t{1} << 32;
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max()) {
      Fail("integer out of range");
    }
    integer_ = static_cast<std::int32_t>(v);
    kind_ = Token::Integer;
  }

  // A doubled quote stands for one: 'it''s' gives it's, and '' alone gives an empty string. Text
  // cannot run over a line end.
  void ReadString() {
    ++pos_;
    for (;;) {
      if (pos_ >= text_.size() || text_[pos_] == '\n') Fail("text not closed with '");
      if (text_[pos_] == '\'') {
        if (Peek(1) != '\'') break;
        // Steps over the first quote of the pair; the line below then adds the second to the text.
        ++pos_;
      }
      token_ += text_[pos_++];
    }
    ++pos_;
    kind_ = Token::String;
  }

  std::string_view text_;
  std::string source_;
  QString base_;
  QStringList filesRead_;
  std::size_t pos_ = 0;
  int line_ = 1;
  int tokenLine_ = 1;
  Token kind_ = Token::End;
  std::string token_;
  std::int32_t integer_ = 0;
};

}  // namespace

ParsedDescription ParseDescription(std::string_view text, const std::string& sourceName,
                                   const QString& baseDirectory) {
  // The parser lives just for this expression, so its view of text stays valid throughout.
  return DescriptionParser(text, sourceName, baseDirectory).Parse();
}

}  // namespace kestrava
