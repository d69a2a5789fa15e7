/*
 * Builds the window description that the form tests run on and stores it under a root class name.
 * The map bytes are first written to a temporary file, because the resource child names a file and
 * the writer is given that directory as its base. The skin, buttons, faction rows and timer are
 * then put together as a tree of objects whose places and colours come from shared tables, and the
 * tree is written to a stream. The other functions make the small fixture map, convert bytes and
 * read a skin pixel back as a raster colour.
 */
#include "FormFixture.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <set>
#include <stdexcept>
#include <string>

#include "Bmp.h"
#include "DescriptionWriter.h"
#include "FactionControls.h"
#include "Form1Factory.h"
#include "Legend.h"
#include "StoredLayout.h"
#include "TestDescriptions.h"
#include "WindowGeometry.h"

namespace kestrava::window_test {
namespace {

PropertyDescription Prop(std::string name, StoredValue value) {
  return PropertyDescription{std::move(name), std::move(value), 0};
}

// The format is named explicitly because a buffer, unlike a file, has no extension to tell it
// from.
std::vector<std::uint8_t> PngOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return {bytes.begin(), bytes.end()};
}

// The object starts without children; a caller that needs them appends to the result.
ObjectDescription Object(std::string name, std::string className,
                         std::vector<PropertyDescription> properties) {
  return ObjectDescription{std::move(name), std::move(className), 0, std::move(properties), {}};
}

// Width and height are taken as such: QRect::right() is left + width - 1, so a size worked out
// from the edges would be one short.
std::vector<PropertyDescription> Box(const QRect& r) {
  return {Prop("Left", r.left()), Prop("Top", r.top()), Prop("Width", r.width()),
          Prop("Height", r.height())};
}

// The handler is stored as an Identifier and not as a string, as for the form's other events. The
// picture is 70 x 16 whatever the size of `place`.
ObjectDescription PictureButton(std::string name, const QRect& place, std::string handler) {
  QImage picture(70, 16, QImage::Format_RGB32);
  picture.fill(Qt::darkYellow);
  auto properties = Box(place);
  properties.push_back(Prop("Picture", PngOf(picture)));
  properties.push_back(Prop("OnClick", Identifier{std::move(handler)}));
  return Object(std::move(name), "TImage", std::move(properties));
}

}  // namespace

// Land fills x 2 to 57 and y 2 to 37, which leaves a sea border two pixels wide on each side.
Raster FixtureMap() {
  Raster map(60, 40, kSea);
  for (int y = 2; y < 38; ++y) {
    for (int x = 2; x < 58; ++x) map.SetPixel(x, y, kOpenLand);
  }
  for (const int number : {1, 5, 14, 19}) {
    const Rgb colour = kFactions[number - 1].colour;
    // Each faction gets a strip of six pixels. Factions 1 and 5 both start at x = 17, since both
    // leave 1 when divided by 4, in rows 7 and 11; faction 14 starts at (29, 20) and faction 19 at
    // (41, 25).
    for (int i = 0; i < 6; ++i) map.SetPixel(5 + 12 * (number % 4) + i, 6 + number, colour);
  }
  // Set after the strips: (30, 20) lies in faction 14's, so that faction starts with five pixels.
  map.SetPixel(30, 20, kWanderer);
  return map;
}

void RegisterFixtureDescription(const char* rootClass, const QByteArray& mapBytes) {
  // Several suites build the same fixture; a description is stored once.
  static std::set<std::string> stored;
  if (!stored.insert(rootClass).second) return;
  RegisterWindowClasses();
  static QTemporaryDir files;  // lives as long as the resources that were written from it
  const QString mapName = QStringLiteral("%1.bmp").arg(QString::fromLatin1(rootClass));
  QFile mapFile(QDir(files.path()).filePath(mapName));
  if (!mapFile.open(QIODevice::WriteOnly) || mapFile.write(mapBytes) != mapBytes.size()) {
    throw std::runtime_error("cannot write the fixture map");
  }
  // Closing flushes the buffered bytes, so the file is complete before the description that refers
  // to it is written.
  mapFile.close();

  QImage skin(kSkinSize, QImage::Format_RGB32);
  skin.fill(QColor(255, 0, 255));
  // Parchment covers x 10 to 859 and y 8 to 571; outside that the fill colour stays as a frame.
  for (int y = 8; y < 572; ++y) {
    for (int x = 10; x < 860; ++x) skin.setPixelColor(x, y, kParchment);
  }

  ObjectDescription root =
      Object("Form1", rootClass,
             {Prop("ClientWidth", kSkinSize.width()), Prop("ClientHeight", kSkinSize.height()),
              Prop("Caption", std::string("Kestrava")), Prop("OnCreate", Identifier{"FormCreate"}),
              Prop("OnActivate", Identifier{"FormActivate"}),
              Prop("OnDestroy", Identifier{"FormDestroy"})});
  root.children.push_back(Object("FormRgn1", "TFormRgn",
                                 {Prop("AutoSize", true), Prop("Picture", PngOf(skin)),
                                  Prop("OnMouseDown", Identifier{"FormRgn1MouseDown"})}));
  root.children.push_back(PictureButton("Image1", kExitButton, "Image1Click"));
  root.children.push_back(PictureButton("Image2", kStartButton, "Image2Click"));
  root.children.push_back(PictureButton("Image3", kStopButton, "Image3Click"));
  for (int k = 0; k < kFactionCount; ++k) {
    const Faction& faction = kFactions[k];
    auto edit = Box(CensusBox(k + 1));
    edit.push_back(Prop("ReadOnly", true));
    edit.push_back(Prop("Color", static_cast<std::int32_t>(Packed(faction.colour))));
    // Census boxes take tab orders from 0 and check boxes from 20, so all the census boxes come
    // first as long as there are at most 20 factions. CheckBox21 closes the order with 40.
    edit.push_back(Prop("TabOrder", k));
    root.children.push_back(
        Object(std::string(kFactionControls[k].censusBox), "TEdit", std::move(edit)));
    auto check = Box(DoubleMoveBox(k + 1));
    check.push_back(Prop("Caption", std::string(faction.caption)));
    check.push_back(Prop("TabOrder", 20 + k));
    root.children.push_back(
        Object(std::string(kFactionControls[k].checkBox), "TCheckBox", std::move(check)));
  }
  auto favour = Box(kFavourBox);
  favour.push_back(Prop("TabOrder", 40));
  root.children.push_back(Object("CheckBox21", "TCheckBox", std::move(favour)));
  // Stored as disabled, so the timer stays idle until started. The interval of 1 ms keeps the
  // tests' waits short.
  root.children.push_back(Object(
      "Timer1", "TTimer",
      {Prop("Interval", 1), Prop("Enabled", false), Prop("OnTimer", Identifier{"Timer1Timer"})}));
  root.children.push_back(
      Object("ResData1", "TResData", {Prop("FileName", mapName.toStdString())}));

  // Only the classes that store custom properties take part in writing.
  static ComponentRegistry writing;
  writing.Register<TResData>();
  WriteOptions options;
  options.registry = &writing;
  options.baseDirectory = files.path();
  AddTestDescription(rootClass, WriteDescription(root, options).stream);
}

// QByteArray copies the data here, so the result may outlive the vector.
QByteArray BytesOf(const std::vector<std::uint8_t>& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads the picture held by the skin control, not the screen, so (x, y) must lie inside that
// picture.
Rgb SkinPixel(TForm1& form, int x, int y) {
  const QColor c = Control<TFormRgn>(form, "FormRgn1")->Picture().pixelColor(x, y);
  return Rgb{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
             static_cast<std::uint8_t>(c.blue())};
}

}  // namespace kestrava::window_test
