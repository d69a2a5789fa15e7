// Corrupt or unexpected streams are refused with what is wrong and where, and never read past
// their end.
#include <gtest/gtest.h>

#include <functional>

#include "ComponentReader.h"
#include "Fixtures.h"
#include "ResData.h"
#include "StreamBuilder.h"
#include "StreamingError.h"
#include "WidgetBinding.h"

namespace kestrava {
namespace {

// One stream to refuse. The defaults suit most rows: strict reading, with controls allowed. The
// message is a part of the expected text; the offset is checked apart from it.
struct Refusal {
  const char* name;
  std::function<void(StreamBuilder&)> build;  // writes the stream, marking the expected offset
  const char* message;
  bool skipUnregistered = false;
  bool controls = true;  // whether the reader is given the widget binding
};

// The offset the error must name: where build() stood when it called Mark.
std::size_t marked = 0;
// Call it in build() just before writing the bytes at fault; a later call replaces an earlier one.
void Mark(const StreamBuilder& b) { marked = b.Size(); }

// Leaves the form's property list open, so a row must call End before it adds a child. The next
// byte is at offset 22: 4 for the signature, 13 for the class name and 5 for the name, each with
// its length byte.
StreamBuilder& Form(StreamBuilder& b) { return b.Signature().Object("TFixtureForm", "Form"); }

// Where the mark goes depends on the fault. An unknown class is reported at the start of its name,
// a property that cannot be set at the start of the property's name, an unknown value code at the
// code itself. Where a row closes its objects, as in UnknownProperty, the three Ends finish the
// control's properties, its children and the form's children, so the marked item is the one thing
// wrong.
const Refusal kRefusals[] = {
    {"Empty", [](StreamBuilder& b) { Mark(b); }, "truncated signature"},
    {"BadSignature",
     [](StreamBuilder& b) {
       Mark(b);
       b.Raw("TPF1").Object("TFixtureForm", "F").End().End();
     },
     "bad signature"},
    {"SignatureOnly",
     [](StreamBuilder& b) {
       b.Signature();
       Mark(b);
     },
     "truncated class name"},
    {"TruncatedClassName",
     [](StreamBuilder& b) {
       // The length promises 12 bytes and 4 follow. A text cut short is reported at its first
       // byte, here 5, not at its length byte.
       b.Signature().Byte(12);
       Mark(b);
       b.Raw("TFix");
     },
     "truncated class name"},
    {"UnknownRootClass",
     [](StreamBuilder& b) {
       b.Signature();
       Mark(b);
       b.Object("TNoSuchForm", "F").End().End();
     },
     "unknown class TNoSuchForm"},
    {"UnknownChildClass",
     [](StreamBuilder& b) {
       Form(b).End();
       Mark(b);
       b.Object("TNoSuchControl", "C").End().End().End();
     },
     "unknown class TNoSuchControl"},
    {"FormWithoutControlBinding",
     [](StreamBuilder& b) {
       // The class is registered, but the row turns the widget binding off, so the reader must
       // refuse to make a widget.
       b.Signature();
       Mark(b);
       b.Object("TFixtureForm", "F").End().End();
     },
     "TFixtureForm is a control, and this reader makes no controls", false, false},
    {"ControlWithoutBinding",
     [](StreamBuilder& b) {
       b.Signature().Object("TUnregisteredForm", "F").End();
       Mark(b);
       b.Object("TFixtureControl", "C").End().End().End();
     },
     "TFixtureControl is a control, and this reader makes no controls", true, false},
    {"UnknownProperty",
     [](StreamBuilder& b) {
       Form(b).End().Object("TFixtureControl", "C");
       Mark(b);
       b.Property("Colour", 5).End().End().End();
     },
     "property Colour is unknown"},
    {"WrongKindOfValue",
     [](StreamBuilder& b) {
       Form(b).End().Object("TFixtureControl", "C");
       Mark(b);
       b.Property("Checked", 1).End().End().End();
     },
     "cannot take an integer"},
    {"ReadOnlyProperty",
     [](StreamBuilder& b) {
       Form(b).End().Object("TFixtureControl", "C");
       Mark(b);
       b.Property("ReadOnlyCount", 1).End().End().End();
     },
     "is read-only"},
    {"UnknownValueCode",
     [](StreamBuilder& b) {
       Form(b).Name("Caption");
       Mark(b);
       b.Byte(77).End().End();
     },
     "unknown value code 77"},
    {"TruncatedPropertyName",
     [](StreamBuilder& b) {
       Form(b).Byte(7);
       Mark(b);
       b.Raw("Capt");
     },
     "truncated property name"},
    {"TruncatedInteger",
     [](StreamBuilder& b) {
       // The value code is whole, so the mark stands after it, where two of the integer's four
       // bytes follow.
       Form(b).End().Object("TFixtureControl", "C").Name("TabOrder").Byte(value_code::kInt32);
       Mark(b);
       b.Raw("\x01\x02");
     },
     "truncated integer"},
    {"TruncatedString",
     [](StreamBuilder& b) {
       Form(b)
           .End()
           .Object("TFixtureControl", "C")
           .Name("Caption")
           .Byte(value_code::kString)
           .Byte(9);
       Mark(b);
       b.Raw("abc");
     },
     "truncated string"},
    {"NegativeBinaryLength",
     [](StreamBuilder& b) {
       // Binary values have a signed 32-bit length, and a bad one is reported at the length
       // itself.
       Form(b).End().Object("TFixtureControl", "C").Name("Picture").Byte(value_code::kBinary);
       Mark(b);
       b.Int32(-1).End().End().End();
     },
     "negative length -1"},
    {"BinaryPastEnd",
     [](StreamBuilder& b) {
       Form(b).End().Object("TFixtureControl", "C").Name("Picture").Byte(value_code::kBinary);
       Mark(b);
       b.Int32(100).Raw("abc");
     },
     "reaches past the end"},
    {"NegativeDataLength",
     [](StreamBuilder& b) {
       // TResData words its errors about Data differently from those for other binary values, so
       // the same faults are tried on it again.
       Form(b).End().Object("TResData", "D").Name("Data").Byte(value_code::kBinary);
       Mark(b);
       b.Int32(-5).End().End().End();
     },
     "negative Data length -5"},
    {"DataPastEnd",
     [](StreamBuilder& b) {
       Form(b).End().Object("TResData", "D").Name("Data").Byte(value_code::kBinary);
       Mark(b);
       // One byte short: the length says 9 and 8 follow.
       b.Int32(9).Raw("12345678");
     },
     "Data length 9 reaches past the end"},
    {"TruncatedDataLength",
     [](StreamBuilder& b) {
       Form(b).End().Object("TResData", "D").Name("Data").Byte(value_code::kBinary);
       Mark(b);
       b.Raw("\x01");
     },
     "truncated Data length"},
    {"UndecodablePicture",
     [](StreamBuilder& b) {
       Form(b).End().Object("TFixtureControl", "C");
       Mark(b);
       // The value itself is well formed; it fails when decoded as an image, so the property is
       // named and not the value's bytes.
       b.Property("Picture", std::vector<std::uint8_t>{1, 2, 3}).End().End().End();
     },
     "picture that cannot be decoded"},
    {"MissingHandler",
     [](StreamBuilder& b) {
       Form(b).End().Object("TFixtureControl", "C");
       Mark(b);
       b.Property("OnClick", Identifier{"Image9Click"}).End().End().End();
     },
     "names handler Image9Click"},
    {"HandlerWithOtherParameters",
     [](StreamBuilder& b) {
       Form(b).End().Object("TFixtureControl", "C");
       Mark(b);
       // The slot exists but takes no parameters, while the signal has four. Qt's own connect
       // would accept that; the reader does not.
       b.Property("OnMouseDown", Identifier{"Image2Click"}).End().End().End();
     },
     "names handler Image2Click"},
    {"EventGivenText",
     [](StreamBuilder& b) {
       Form(b).End().Object("TFixtureControl", "C");
       Mark(b);
       // The handler's name is right but stored as text, and an event accepts an identifier alone.
       b.Property("OnClick", std::string("Image2Click")).End().End().End();
     },
     "needs a handler name"},
    {"UnknownEnumKey",
     [](StreamBuilder& b) {
       Form(b).End().Object("TFixtureTimer", "T");
       Mark(b);
       b.Property("Pace", Identifier{"Warp"}).End().End().End();
     },
     "cannot take an identifier"},
    {"IntegerNotInEnumeration",
     [](StreamBuilder& b) {
       Form(b).End().Object("TFixtureTimer", "T");
       Mark(b);
       // Slow is 0 and Fast is 1, so the number matches neither.
       b.Property("Pace", 17924).End().End().End();
     },
     "cannot take an integer"},
    {"NegativeWidth",
     [](StreamBuilder& b) {
       Form(b).End().Object("TFixtureControl", "C");
       Mark(b);
       b.Property("Width", -3).End().End().End();
     },
     "property Width cannot be negative"},
    {"ControlOwnedByComponent",
     [](StreamBuilder& b) {
       // The single End closes the timer's properties, which places the control in the timer's
       // child list. A timer is no widget and cannot own it.
       Form(b).End().Object("TFixtureTimer", "T").End();
       Mark(b);
       b.Object("TFixtureControl", "C").End().End().End().End();
     },
     "needs a form to own it"},
    {"BytesAfterRoot",
     [](StreamBuilder& b) {
       Form(b).End().End();
       Mark(b);
       b.Raw("x");
     },
     "bytes after the end"},
    {"MissingChildListEnd",
     [](StreamBuilder& b) {
       // The property list is closed but the child list is not, so the reader looks for another
       // class name and meets the end.
       Form(b).End();
       Mark(b);
     },
     "truncated class name"},
    {"TooDeep",
     [](StreamBuilder& b) {
       Form(b).End();
       // Each timer closes its properties but not its children, so the next one lies inside it.
       // With the form as level 1, 64 levels pass and the 64th timer, at level 65, is refused. The
       // objects are never closed, so the depth must be noticed before the end of the stream.
       for (int i = 0; i < 64; ++i) {
         if (i == 63) Mark(b);
         b.Object("TFixtureTimer", "T").End();
       }
     },
     "nested too deeply"},
    {"SkippedObjectStillChecked",
     [](StreamBuilder& b) {
       // Skipping an object still means reading through its values, so a bad code inside it is
       // found.
       Form(b).End().Object("TNotRegistered", "X").Name("Whatever");
       Mark(b);
       b.Byte(99);
     },
     "unknown value code 99", true},
};

class StreamRefusalTest : public testing::TestWithParam<Refusal> {};

TEST_P(StreamRefusalTest, NamesTheFaultAndItsOffset) {
  ComponentRegistry registry;
  // The form is registered here because ReadRootComponent makes the root itself from its class
  // name.
  registry.Register<TFixtureForm>();
  registry.Register<TFixtureControl>();
  registry.Register<TFixtureTimer>();
  registry.Register<TResData>();
  StreamBuilder builder;
  // Zero is a real offset, expected by Empty and BadSignature, so an impossible one stands for a
  // row that forgot to call Mark.
  marked = std::size_t(-1);
  GetParam().build(builder);
  ASSERT_NE(marked, std::size_t(-1));
  // An exact-size copy, so reading one byte too far is caught by the address sanitizer.
  const std::vector<std::uint8_t> bytes = builder.Bytes();
  const auto exact = std::make_unique<std::uint8_t[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), exact.get());
  try {
    ReadRootComponent({exact.get(), bytes.size()}, {&registry, GetParam().skipUnregistered,
                                                    GetParam().controls ? &Widgets() : nullptr});
    FAIL() << "accepted";
  } catch (const DescriptionError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    // The offset is checked both as a number and in the message, so the two cannot drift apart.
    EXPECT_EQ(e.Offset(), marked) << e.what();
    EXPECT_NE(std::string(e.what()).find("at offset " + std::to_string(marked)), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Corrupt, StreamRefusalTest, testing::ValuesIn(kRefusals),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(StreamReaderTest, ReadsExistingRootOnlyOfItsOwnClass) {
  TFixtureForm form;
  StreamBuilder b;
  // With an existing root there is nothing to create: the stored class name is compared with the
  // form's own, and a mismatch is reported at that name, right after the 4 bytes of the signature.
  b.Signature().Object("TOtherForm", "Form").End().End();
  try {
    ReadComponent(b.Bytes(), form);
    FAIL() << "accepted";
  } catch (const DescriptionError& e) {
    EXPECT_EQ(e.Offset(), 4u);
    EXPECT_NE(std::string(e.what()).find("holds a TOtherForm, not a TFixtureForm"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace kestrava
