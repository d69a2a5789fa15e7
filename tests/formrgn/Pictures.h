#pragma once

#include <QImage>
#include <initializer_list>

// Small pictures drawn as text, one string per row:
// '.' the transparent magenta RGB(255, 0, 255), 'n' the near-magenta RGB(254, 6, 254),
// '#' parchment.
QImage PictureFromRows(std::initializer_list<const char*> rows,
                       QImage::Format format = QImage::Format_RGB32);
