#pragma once

#include <QImage>
#include <QString>

// A generated stand-in for the skin: 870 x 580, a parchment scroll on magenta with one to
// three runs per row and a few near-magenta pixels on its outline.
QImage GeneratedSkin();
