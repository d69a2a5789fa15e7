#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>

#include "Description.h"
#include "StreamingError.h"

namespace kestrava {

// The readable form of a window description, one object per component:
//
//   object Form1: TForm1              // class after the colon; children nest inside
//     ClientWidth = 870               // integer, decimal or $hex ($FF00FF)
//     Caption = 'It''s Kestrava'      // text in single quotes, '' for a quote, UTF-8
//     AutoSize = True                 // True or False
//     OnCreate = FormCreate           // identifier: an event handler or an enumeration key
//     Color = RGB(230, 214, 165)      // colour packed as blue * 65536 + green * 256 + red
//     Picture = file 'Skin.bmp'       // the bytes of a file, relative to the base folder
//     object Timer1: TTimer
//     end
//   end
//
// Property names may be dotted (Font.Name); "object" and "end" are no identifier values.
// Comments run from // to the end of the line.
class DescriptionSyntaxError : public StreamingError {
 public:
  using StreamingError::StreamingError;
};

struct ParsedDescription {
  ObjectDescription root;
  QStringList filesRead;  // the files named with file '...'
};

// Throws DescriptionSyntaxError as "source:line: what" for text that is not a description or a
// file that cannot be read.
ParsedDescription ParseDescription(std::string_view text, const std::string& sourceName,
                                   const QString& baseDirectory);

}  // namespace kestrava
