#pragma once

#include <QColor>
#include <QImage>
#include <array>

namespace kestrava::assetgen {

inline constexpr int kButtonWidth = 70;
inline constexpr int kButtonHeight = 16;
// The window shows the left 57 columns; the drawing ends before this column.
inline constexpr int kButtonDrawnWidth = 50;

struct ButtonPicture {
  const char* file;
  const char* word;  // UTF-8
  QRgb gem;
};

inline const std::array<ButtonPicture, 3> kButtonPictures{{
    {"Start.bmp", "開始", qRgb(38, 170, 84)},
    {"Stop.bmp", "停止", qRgb(200, 36, 40)},
    {"Exit.bmp", "終了", qRgb(46, 92, 208)},
}};

// A gem and the word on a small raised plate; columns from kButtonDrawnWidth on are plain
// parchment.
QImage DrawButton(const ButtonPicture& button);

}  // namespace kestrava::assetgen
