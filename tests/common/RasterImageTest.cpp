// Rasters and QImages: the same pixels both ways, read back through Qt's own pixel access
// so that a swapped channel or a lost row padding cannot cancel out in a round trip.
#include <gtest/gtest.h>

#include <QColor>

#include "RasterImage.h"

namespace kestrava {
namespace {

// Every byte value in every channel, with neighbouring pixels and rows all different.
Raster Gradient(int width, int height) {
  Raster raster(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      raster.SetPixel(x, y,
                      Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x * 7 + y * 85),
                          static_cast<std::uint8_t>(255 - x - y)});
    }
  }
  return raster;
}

void ExpectSamePixels(const QImage& image, const Raster& raster) {
  ASSERT_EQ(image.size(), QSize(raster.Width(), raster.Height()));
  for (int y = 0; y < raster.Height(); ++y) {
    for (int x = 0; x < raster.Width(); ++x) {
      const Rgb c = raster.Pixel(x, y);
      ASSERT_EQ(image.pixelColor(x, y), QColor(c.r, c.g, c.b)) << x << "," << y;
    }
  }
}

// Widths whose rows of three bytes a QImage pads to four, and ones it does not.
const QSize kSizes[] = {{1, 1}, {1, 5}, {3, 2}, {4, 4}, {5, 3}, {256, 3}, {257, 2}};

TEST(RasterImage, EveryPixelCrossesBothWays) {
  for (const QSize size : kSizes) {
    SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
    const Raster raster = Gradient(size.width(), size.height());
    ExpectSamePixels(ImageView(raster), raster);
    ExpectSamePixels(ImageOf(raster), raster);
    EXPECT_EQ(RasterOf(ImageOf(raster)), raster);

    QImage drawn(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
      for (int x = 0; x < size.width(); ++x) {
        const Rgb c = raster.Pixel(x, y);
        drawn.setPixel(x, y, qRgb(c.r, c.g, c.b));
      }
    }
    EXPECT_EQ(RasterOf(drawn), raster);
  }
}

TEST(RasterImage, OpaquePicturesOfAnyFormatGiveTheSameRaster) {
  const Raster raster = Gradient(257, 3);
  const QImage picture = ImageOf(raster);
  for (const QImage::Format format :
       {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied,
        QImage::Format_RGB888, QImage::Format_RGBX8888, QImage::Format_RGBA64}) {
    EXPECT_EQ(RasterOf(picture.convertToFormat(format)), raster) << format;
  }
}

// Painted onto a bigger picture, inside it and hanging over each edge: the raster's pixels
// where it lies, the picture's own everywhere else, in the copy loop's formats and another.
TEST(RasterImage, PaintOpaquePutsEveryPixelWhereItLies) {
  const QRgb backdrop = qRgb(1, 2, 3);
  for (const QImage::Format format :
       {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888}) {
    for (const QSize size : kSizes) {
      for (const QPoint origin : {QPoint(2, 1), QPoint(-3, -1), QPoint(8, 5)}) {
        SCOPED_TRACE(testing::Message() << format << ": " << size.width() << " x " << size.height()
                                        << " at " << origin.x() << "," << origin.y());
        const Raster raster = Gradient(size.width(), size.height());
        QImage picture(10, 6, format);
        picture.fill(backdrop);
        PaintOpaque(picture, origin, raster);
        ASSERT_EQ(picture.format(), format);
        for (int y = 0; y < picture.height(); ++y) {
          for (int x = 0; x < picture.width(); ++x) {
            const QPoint at = QPoint(x, y) - origin;
            const bool covered =
                at.x() >= 0 && at.y() >= 0 && at.x() < raster.Width() && at.y() < raster.Height();
            const Rgb c = covered ? raster.Pixel(at.x(), at.y()) : Rgb{1, 2, 3};
            ASSERT_EQ(picture.pixel(x, y), qRgb(c.r, c.g, c.b)) << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(RasterImage, AViewSharesTheRastersBytesAndNeverWritesThem) {
  const Raster raster = Gradient(5, 3);
  QImage view = ImageView(raster);
  EXPECT_EQ(view.constBits(), raster.Row(0));
  view.setPixel(0, 0, qRgb(1, 2, 3));
  EXPECT_EQ(raster, Gradient(5, 3));

  QImage copy;
  {
    const Raster gone = Gradient(5, 3);
    copy = ImageOf(gone);
    EXPECT_NE(copy.constBits(), gone.Row(0));
  }
  ExpectSamePixels(copy, raster);
}

TEST(RasterImage, NothingCrossesAsNothing) {
  for (const QSize size : {QSize(0, 0), QSize(4, 0), QSize(0, 4)}) {
    EXPECT_TRUE(ImageView(Raster(size.width(), size.height())).isNull()) << size.width();
    EXPECT_TRUE(ImageOf(Raster(size.width(), size.height())).isNull()) << size.width();
  }
  EXPECT_TRUE(RasterOf(QImage()).Empty());
}

}  // namespace
}  // namespace kestrava
