#pragma once

#include <QString>
#include <QStringList>

namespace kestrava {

// The face the window's stored description names for every control. It is a Windows font;
// elsewhere one of the stand-ins takes its place.
QString DescriptionFontFamily();

// Japanese gothic faces of other systems that stand in for it, best first.
QStringList JapaneseStandInFamilies();

// For drawing without the window: the first installed stand-in, else one loaded from a known
// font file, else empty (Qt's fallback font, which may lack the captions' glyphs).
QString JapaneseFamily();

}  // namespace kestrava
