#pragma once

// A GIF read back by giflib's decoder, not the writer's code, and its frames laid over each
// other as a viewer shows them: for the tests of both programs' animations.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "Colour.h"
#include "Legend.h"
#include "Raster.h"

namespace kestrava {

struct DecodedGif {
  std::vector<Raster> frames;  // the picture after each frame, laid over the ones before
  std::vector<int> frameWidths;
  int loopExtensions = 0;
};

inline DecodedGif DecodeGif(const std::string& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) throw std::runtime_error(path + ": " + GifErrorString(error));
  DecodedGif decoded;
  if (DGifSlurp(gif) != GIF_OK) {
    DGifCloseFile(gif, &error);
    throw std::runtime_error(path + ": cannot be decoded");
  }
  Raster canvas(gif->SWidth, gif->SHeight);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& d = image.ImageDesc;
    const ColorMapObject* colours = d.ColorMap ? d.ColorMap : gif->SColorMap;
    GraphicsControlBlock control{};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, i, &control);
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        const int index = image.RasterBits[y * d.Width + x];
        if (index == control.TransparentColor) continue;
        const GifColorType c = colours->Colors[index];
        canvas.SetPixel(d.Left + x, d.Top + y, Rgb{c.Red, c.Green, c.Blue});
      }
    }
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0)
        ++decoded.loopExtensions;
    }
    decoded.frames.push_back(canvas);
    decoded.frameWidths.push_back(d.Width);
  }
  DGifCloseFile(gif, &error);
  return decoded;
}

// The raster a picture scaled by `scale` shows, each square one colour; an empty raster if a
// square is not.
inline Raster Unscaled(const Raster& picture, int scale) {
  Raster map(picture.Width() / scale, picture.Height() / scale);
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const Rgb c = picture.Pixel(x, y);
      if (x % scale == 0 && y % scale == 0) {
        map.SetPixel(x / scale, y / scale, c);
      } else if (c != map.Pixel(x / scale, y / scale)) {
        return {};
      }
    }
  }
  return map;
}

// `map` with some of its open land repainted in `colours` further colours, each an inert one.
inline Raster ManyColours(Raster map, int colours) {
  int made = 0;
  for (int y = 0; y < map.Height() && made < colours; ++y) {
    for (int x = 0; x < map.Width() && made < colours; ++x) {
      if (map.Pixel(x, y) != kOpenLand) continue;
      map.SetPixel(x, y,
                   Rgb{1, static_cast<std::uint8_t>(made / 256), static_cast<std::uint8_t>(made)});
      ++made;
    }
  }
  return map;
}

// How many colours a map holds.
inline int ColoursIn(const Raster& map) {
  std::vector<std::uint32_t> colours;
  for (int y = 0; y < map.Height(); ++y)
    for (int x = 0; x < map.Width(); ++x) colours.push_back(Packed(map.Pixel(x, y)));
  std::sort(colours.begin(), colours.end());
  return static_cast<int>(std::unique(colours.begin(), colours.end()) - colours.begin());
}

}  // namespace kestrava
