/*
 * Checks the TIFF decoder on files built in memory. Decoded pixels are compared with values
 * computed from the sample formula and, where given, with referenceTiff's reading of the same
 * file. spec fills a TiffSpec whose rows are packed from that formula, and writeTiff turns it into
 * a file. oneStripTiff and shortStripTiff assemble minimal little-endian files by hand when a test
 * chooses a strip's contents or size. decode runs RKTIFFDecoder through decodeWith and yields a
 * DecodedImage with an ok flag, size, type code and pixels; the tests cover photometric
 * interpretations, depths, codecs, separate planes, header fields, refused files, cut or corrupted
 * files, and the allocations and listener calls of a decode.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "AllocationCount.h"
#include "DecodedImage.h"
#include "ImageFileWriters.h"
#include "RKParam.h"
#include "RKTIFFDecoder.h"

using namespace RKSDK;
using namespace testimg;

namespace {

// TIFF tag values, spelled out here so that the tests need no library header.
enum { MINISWHITE = 0, MINISBLACK = 1, RGB = 2, PALETTE = 3, SEPARATED = 5, YCBCR = 6, CIELAB = 8 };
// Compression codes for TiffSpec and oneStripTiff; the codec test below expects each of its
// lossless codes to decode.
enum { NONE = 1, GROUP4 = 4, LZW = 5, JPEG = 7, DEFLATE = 8, THUNDERSCAN = 32809, PIXARLOG = 32909 };
enum { LERC = 34887, LZMA = 34925, ZSTD = 50000, WEBP = 50001 };

// Deterministic sample values in 0 to 2^bits - 1. For x = 5, y = 3 the three 8-bit channels are
// 58, 128 and 198, so channels and neighbours differ.
int sample(int x, int y, int c, int bits) { return (x * 5 + y * 11 + c * 70) % (1 << bits); }

// compression defaults to NONE; the other TiffSpec fields keep their defaults unless a test sets
// them.
TiffSpec spec(int width, int height, int samples, int bits, int photometric, int compression = NONE) {
  TiffSpec s;
  s.width = width;
  s.height = height;
  s.samples = samples;
  s.bits = bits;
  s.photometric = photometric;
  s.compression = compression;
  s.rows = packRows(
      width, height, samples, bits, [&](int x, int y, int c) { return sample(x, y, c, bits); }, false);
  return s;
}

DecodedImage decode(const Bytes& file) { return decodeWith<RKTIFFDecoder>(file); }

// Little-endian, low byte first; only the low 16 bits of v are written.
void put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}
// Low half first, so 0x12345678 becomes 78 56 34 12.
void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// A little-endian file of one strip of the given bytes, whatever its rows need.
Bytes oneStripTiff(uint32_t width, uint32_t height, uint16_t samples, uint16_t bits, uint16_t compression,
                   uint16_t photometric, const Bytes& strip) {
  // Each entry pairs a standard TIFF tag with its field type, 3 for SHORT and 4 for LONG. The tags
  // are width, height, bits per sample, compression, photometric interpretation, strip offsets,
  // samples per pixel, rows per strip and strip byte counts, in ascending tag order.
  const uint16_t tags[][2] = {{256, 4}, {257, 4}, {258, 3}, {259, 3}, {262, 3}, {273, 4}, {277, 3}, {278, 4}, {279, 4}};
  const uint32_t values[] = {
      width, height, bits, compression, photometric, 0, samples, height, static_cast<uint32_t>(strip.size())};
  const uint16_t count = sizeof values / sizeof values[0];
  // "II" marks little-endian byte order, 42 is the TIFF magic number, and the directory starts at
  // offset 8.
  Bytes b = {'I', 'I', 42, 0};
  put32(b, 8);
  put16(b, count);
  // 8 header bytes, a 2-byte entry count, 12 bytes per entry and a 4-byte next-directory offset:
  // with 9 entries the strip starts at 122.
  const uint32_t data = 8 + 2 + 12 * count + 4;
  for (int i = 0; i < count; ++i) {
    put16(b, tags[i][0]);
    put16(b, tags[i][1]);
    put32(b, 1);
    // StripOffsets points at the bytes appended after the directory.
    const uint32_t v = tags[i][0] == 273 ? data : values[i];
    // A SHORT value fills the first two bytes of the 4-byte value field; the other two are zero.
    if (tags[i][1] == 3) {
      put16(b, v);
      put16(b, 0);
    } else {
      put32(b, v);
    }
  }
  // A next-directory offset of 0 ends the chain of directories.
  put32(b, 0);
  b.insert(b.end(), strip.begin(), strip.end());
  return b;
}

// A file of one uncompressed strip of 8-bit samples that holds stripBytes bytes.
Bytes shortStripTiff(uint32_t width, uint32_t height, uint16_t samples, uint32_t stripBytes) {
  Bytes strip(stripBytes);
  // Byte i holds i mod 256, so the values wrap at 256.
  for (uint32_t i = 0; i < stripBytes; ++i) strip[i] = static_cast<unsigned char>(i);
  return oneStripTiff(width, height, samples, 8, NONE, MINISWHITE, strip);
}

}  // namespace

TEST(TiffDecoderPixels, BilevelFilesFollowTheirPhotometricInterpretation) {
  for (int photometric : {MINISWHITE, MINISBLACK}) {
    // 10 by 3 one-bit pixels come out as 30 RGB pixels, 90 bytes.
    DecodedImage image = decode(writeTiff(spec(10, 3, 1, 1, photometric)));
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image.type, 1003u);
    EXPECT_EQ(image.pixels.size(), 90u);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 10; ++x) {
        bool set = sample(x, y, 0, 1) == 1;
        // A set bit is white under MINISBLACK and black under MINISWHITE.
        int v = set == (photometric == MINISBLACK) ? 255 : 0;
        ASSERT_EQ(image.at(x, y, 3), (std::vector<int>{v, v, v})) << x << "," << y;
      }
  }
}

TEST(TiffDecoderPixels, GreyFilesOfSeveralBitsAreGreyLevels) {
  for (int bits : {4, 8})
    for (int photometric : {MINISWHITE, MINISBLACK}) {
      SCOPED_TRACE(std::to_string(bits) + " bits, photometric " + std::to_string(photometric));
      Bytes file = writeTiff(spec(9, 4, 1, bits, photometric, LZW));
      DecodedImage image = decode(file);
      ASSERT_TRUE(image.ok);
      EXPECT_EQ(image.pixels, referenceTiff(file));
      // For 4 bits, sample(1,0,0,4) is 5, and 5*255/15 gives 85, so MINISWHITE expects 170. For 8
      // bits the level is the sample itself.
      int level = sample(1, 0, 0, bits) * 255 / ((1 << bits) - 1);
      EXPECT_EQ(image.at(1, 0, 1)[0], photometric == MINISBLACK ? level : 255 - level);
    }
  // One sample under an RGB interpretation has no palette: black.
  DecodedImage odd = decode(writeTiff(spec(4, 2, 1, 8, RGB)));
  ASSERT_TRUE(odd.ok);
  // 4 by 2 pixels at 3 bytes each, all zero.
  EXPECT_EQ(odd.pixels, Bytes(24, 0));
}

TEST(TiffDecoderPixels, PaletteFilesTakeTheHighByteOfTheColourMap) {
  for (int bits : {4, 8}) {
    TiffSpec s = spec(7, 3, 1, bits, PALETTE);
    for (int i = 0; i < (1 << bits); ++i) {
      // Entries are 16-bit. Red i*257 has high byte i, green 32896 gives 128 for index 2 only, and
      // blue 65535 gives 255.
      s.red.push_back(static_cast<uint16_t>(i * 257));
      s.green.push_back(i == 2 ? 32896 : 0);
      s.blue.push_back(65535);
    }
    DecodedImage image = decode(writeTiff(s));
    ASSERT_TRUE(image.ok);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x) {
        int i = sample(x, y, 0, bits);
        ASSERT_EQ(image.at(x, y, 3), (std::vector<int>{i, i == 2 ? 128 : 0, 255})) << x << "," << y;
      }
  }
}

TEST(TiffDecoderPixels, GreyAndPaletteFilesOfEveryDepthFromOneToEightBits) {
  // Width 11 leaves the last byte of each row part filled at every depth but 8.
  const int width = 11, height = 3;
  for (int bits = 1; bits <= 8; ++bits)
    for (int photometric : {MINISBLACK, MINISWHITE, PALETTE}) {
      SCOPED_TRACE(std::to_string(bits) + " bits, photometric " + std::to_string(photometric));
      const int top = (1 << bits) - 1;
      TiffSpec s = spec(width, height, 1, bits, photometric);
      for (int i = 0; i <= top; ++i) {
        s.red.push_back(static_cast<uint16_t>(i * 257));
        s.green.push_back(static_cast<uint16_t>((255 - i) * 257));
        s.blue.push_back(static_cast<uint16_t>(i * 37 % 256 * 257));
      }
      // Only palette files keep the colour map; grey files are written without one.
      if (photometric != PALETTE) s.red.clear(), s.green.clear(), s.blue.clear();
      DecodedImage image = decode(writeTiff(s));
      ASSERT_TRUE(image.ok);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const int v = sample(x, y, 0, bits);
          std::vector<int> expected;
          if (photometric == PALETTE) {
            // Each map entry is its 8-bit value times 257, so its high byte is that value again.
            expected = {v, 255 - v, v * 37 % 256};
          } else {
            // Levels are rounded to nearest. At 3 bits, sample 2 gives 255*2/7, about 72.9, so 73;
            // MINISWHITE uses 7 - 2 = 5 instead, giving 182.
            const int level = static_cast<int>(std::lround(255.0 * (photometric == MINISBLACK ? v : top - v) / top));
            expected = {level, level, level};
          }
          ASSERT_EQ(image.at(x, y, 3), expected) << x << "," << y;
        }
    }
}

TEST(TiffDecoderFailure, NoReadableRowIsRefusedAndACutFileKeepsItsFirstRows) {
  // The only strip lies past the end of the file.
  TiffSpec planes = spec(6, 4, 3, 8, RGB);
  planes.planar = true;
  // A grey, an RGB, a four-sample CMYK and a separate-plane RGB picture; each decodes before its
  // strips are moved.
  for (const TiffSpec& s : {spec(6, 4, 1, 8, MINISBLACK), spec(6, 4, 3, 8, RGB), spec(6, 4, 4, 8, SEPARATED), planes}) {
    Bytes file = writeTiff(s);
    ASSERT_TRUE(decode(file).ok);
    Bytes lost = file;
    // The planar file has one strip per sample, and all of them are moved 4096 bytes past the end;
    // the others have a single strip.
    for (int strip = 0; strip < (s.planar ? s.samples : 1); ++strip)
      lost = withStripOffset(lost, strip, static_cast<uint32_t>(file.size() + 4096));
    EXPECT_FALSE(decode(lost).ok) << s.samples;
  }
  // A cut in the last strip: the rows before it are the file's, the rest stay black.
  for (const TiffSpec& whole : {spec(6, 4, 3, 8, RGB), spec(6, 4, 4, 8, SEPARATED)}) {
    TiffSpec s = whole;
    // One row per strip, so strip 3 holds the last of the 4 rows.
    s.rowsPerStrip = 1;
    Bytes file = writeTiff(s);
    // Moving that strip to 2 bytes before the end leaves only 2 of its bytes in the file.
    DecodedImage image = decode(withStripOffset(file, 3, static_cast<uint32_t>(file.size() - 2)));
    ASSERT_TRUE(image.ok) << s.samples;
    // Bytes of one output row: 18 for RGB and 24 for CMYK, since the CMYK samples are kept at 4
    // bytes per pixel.
    const size_t line = s.rows.size() / 4;
    ASSERT_EQ(image.pixels.size(), s.rows.size());
    EXPECT_TRUE(std::equal(s.rows.begin(), s.rows.begin() + 3 * line, image.pixels.begin()));
    // The cut row is all zero.
    EXPECT_EQ(Bytes(image.pixels.begin() + 3 * line, image.pixels.end()), Bytes(line, 0));
  }
}

TEST(TiffDecoderFailure, RowsThatCannotBeReadCostTheirPixelsNotTheScanline) {
  // Scanlines of 32000 and 8192 samples a pixel (1000 and 512 MB) of which the file holds 16
  // bytes: no row can be read, and the decode asks for no more than the picture's own pixels.
  struct Case {
    uint32_t width, height;
    uint16_t samples;
  } cases[] = {{32768, 128, 32000}, {65535, 64, 8192}};
  for (const Case& c : cases) {
    const Bytes file = shortStripTiff(c.width, c.height, c.samples, 16);
    // The RGB output size, 32768 by 128 by 3 or 12,582,912 bytes, is the bound no single
    // allocation during the decode may pass.
    const size_t picture = size_t(c.width) * c.height * 3;
    AllocationCount allocations(picture);
    EXPECT_FALSE(decode(file).ok) << c.samples;
    EXPECT_LE(allocations.largest(), picture) << c.samples;
  }
  // A strip holding its first row: that row decodes, the others come out as index 0 (white).
  const Bytes file = shortStripTiff(300, 40, 20, 300 * 20);
  DecodedImage image = decode(file);
  ASSERT_TRUE(image.ok);
  for (int x = 0; x < 300; ++x) {
    // Pixel x shows its first sample, strip byte 20x, which holds 20x mod 256. For x = 13 that is
    // 4, shown as 251.
    const int v = 255 - (x * 20) % 256;  // white is zero
    ASSERT_EQ(image.at(x, 0, 3), (std::vector<int>{v, v, v})) << x;
  }
  // The first 900 bytes are the first output row; the 39 rows after it are white.
  EXPECT_EQ(Bytes(image.pixels.begin() + 900, image.pixels.end()), Bytes(900 * 39, 255));
}

TEST(TiffDecoderFailure, PixelsARowLeavesUnwrittenDoNotDependOnTheHeap) {
  // 4-bit ThunderScan rows of one raw pixel and a run to the end of the row: libtiff counts the
  // run's pixels but writes none of them, and reports the row read.
  const int width = 20, height = 3;
  Bytes strip;
  for (int y = 0; y < height; ++y) {
    strip.push_back(static_cast<unsigned char>(0xC0 | (9 + y)));  // raw pixel
    strip.push_back(static_cast<unsigned char>(width - 1));       // run
  }
  const Bytes file = oneStripTiff(width, height, 1, 4, THUNDERSCAN, MINISBLACK, strip);
  DecodedImage pictures[2];
  for (int fill : {0x00, 0xFF}) {
    // Each decode runs under an AllocationCount given fill 0x00 or 0xFF; fill & 1 stores the
    // results at index 0 and 1.
    AllocationCount heap(SIZE_MAX, fill);
    pictures[fill & 1] = decode(file);
  }
  ASSERT_TRUE(pictures[0].ok);
  ASSERT_TRUE(pictures[1].ok);
  // The two decodes must give identical pixels whatever the fill.
  EXPECT_EQ(pictures[0].pixels, pictures[1].pixels);
  for (int y = 0; y < height; ++y) {
    // A 4-bit value scales by 17, which is 255/15: row 0 holds 9 and gives 153.
    const int v = (9 + y) * 17;
    EXPECT_EQ(pictures[1].at(0, y, 3), (std::vector<int>{v, v, v})) << y;
  }
}

TEST(TiffDecoderPixels, RgbStripsInEveryCompressionAndRgbaWithoutAlpha) {
  // Every lossless codec of the libtiff the programs are built with: one left out of the build
  // makes its file fail here.
  const struct {
    int compression;
    const char* name;
  } codecs[] = {{NONE, "none"}, {LZW, "LZW"},   {DEFLATE, "Deflate"},    {LZMA, "LZMA"},
                {ZSTD, "ZSTD"}, {LERC, "LERC"}, {WEBP, "WebP lossless"}, {PIXARLOG, "PixarLog"}};
  for (const auto& codec : codecs) {
    // 23 by 9 pixels at 2 rows per strip: four strips of 2 rows and a last one of 1.
    TiffSpec s = spec(23, 9, 3, 8, RGB, codec.compression);
    s.rowsPerStrip = 2;
    Bytes file = writeTiff(s);
    DecodedImage image = decode(file);
    EXPECT_TRUE(image.ok) << codec.name << " compression: is its codec missing from libtiff?";
    // A codec missing from the build is reported once, and its remaining checks are skipped.
    if (!image.ok) continue;
    EXPECT_EQ(image.pixels, s.rows) << codec.name;
    EXPECT_EQ(image.pixels, referenceTiff(file)) << codec.name;
  }
  TiffSpec rgba = spec(23, 9, 4, 8, RGB);
  // The fourth sample is declared extra, and the output keeps three bytes a pixel under type code
  // 1003.
  rgba.extraSamples = 1;
  DecodedImage image = decode(writeTiff(rgba));
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(image.type, 1003u);
  EXPECT_EQ(image.at(5, 3, 3), (std::vector<int>{sample(5, 3, 0, 8), sample(5, 3, 1, 8), sample(5, 3, 2, 8)}));
  // The last pixel, so a wrong row or pixel stride would show at the end.
  EXPECT_EQ(image.at(22, 8, 3), (std::vector<int>{sample(22, 8, 0, 8), sample(22, 8, 1, 8), sample(22, 8, 2, 8)}));
}

TEST(TiffDecoderPixels, CmykFilesKeepTheirSamples) {
  TiffSpec s = spec(6, 5, 4, 8, SEPARATED);
  Bytes file = writeTiff(s);
  RKTIFFDecoder decoder;
  ASSERT_EQ(decoder.openMemory(file.data(), static_cast<int>(file.size())), 1);
  EXPECT_EQ(decoder.getComponentCount(), 4);
  // readRaw counts three bytes per pixel, 90, while the decode keeps all four samples.
  EXPECT_EQ(decoder.readRaw(nullptr), 6 * 5 * 3);  // counted as three bytes a pixel
  RKParam info;
  ASSERT_EQ(decoder.getInfo(&info), 1);
  // getInfo reports type 1003 although the decoded image carries 1027.
  EXPECT_EQ(info.getInt("IMAGE_ImageType"), 1003);
  EXPECT_EQ(info.getInt("IMAGE_Width"), 6);
  EXPECT_EQ(info.getInt("TIFF_NumComponents"), 4);
  DecodedImage image = decode(file);
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(image.type, 1027u);
  // Four bytes per pixel, in file order.
  EXPECT_EQ(image.pixels, s.rows);

  // An extra (alpha) sample is dropped from every pixel, in one plane or in separate ones.
  for (bool planar : {false, true}) {
    // The separate-plane file is written with LZW, the single-plane one uncompressed.
    TiffSpec wide = spec(6, 5, 5, 8, SEPARATED, planar ? LZW : NONE);
    wide.extraSamples = 1;
    wide.planar = planar;
    image = decode(writeTiff(wide));
    ASSERT_TRUE(image.ok) << planar;
    EXPECT_EQ(image.type, 1027u);
    // 6 by 5 pixels at 4 bytes each: the fifth sample is gone.
    ASSERT_EQ(image.pixels.size(), 6u * 5 * 4);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x)
        ASSERT_EQ(image.at(x, y, 4),
                  (std::vector<int>{sample(x, y, 0, 8), sample(x, y, 1, 8), sample(x, y, 2, 8), sample(x, y, 3, 8)}))
            << planar << " " << x << "," << y;
  }
}

TEST(TiffDecoderPixels, TwoBitGreyAndPaletteFiles) {
  for (int photometric : {MINISWHITE, MINISBLACK}) {
    Bytes file = writeTiff(spec(9, 3, 1, 2, photometric));
    DecodedImage image = decode(file);
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image.pixels, referenceTiff(file));
    for (int x = 0; x < 9; ++x) {
      // Two bits give levels 0, 85, 170 and 255, each step 255/3.
      int level = sample(x, 2, 0, 2) * 85;
      EXPECT_EQ(image.at(x, 2, 1)[0], photometric == MINISBLACK ? level : 255 - level) << x;
    }
  }
  TiffSpec s = spec(9, 3, 1, 2, PALETTE);
  s.red = {0, 65535, 0, 32896};
  s.green = {0, 0, 65535, 32896};
  // 16-bit map entries: 65535 gives 255 and 32896 gives 128.
  s.blue = {65535, 0, 0, 32896};
  DecodedImage image = decode(writeTiff(s));
  ASSERT_TRUE(image.ok);
  const std::vector<int> colours[4] = {{0, 0, 255}, {255, 0, 0}, {0, 255, 0}, {128, 128, 128}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 9; ++x) ASSERT_EQ(image.at(x, y, 3), colours[sample(x, y, 0, 2)]) << x << "," << y;
}

TEST(TiffDecoderPixels, SeparatePlanesAndGreyWithAlpha) {
  // Red, green, blue (and alpha) planes of their own.
  for (int samples : {3, 4}) {
    // 7 rows at 3 per strip give strips of 3, 3 and 1 rows in each plane.
    TiffSpec s = spec(11, 7, samples, 8, RGB, LZW);
    // With 4 samples the fourth is extra and must be dropped.
    s.extraSamples = samples - 3;
    s.planar = true;
    s.rowsPerStrip = 3;
    DecodedImage image = decode(writeTiff(s));
    ASSERT_TRUE(image.ok) << samples;
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 11; ++x)
        ASSERT_EQ(image.at(x, y, 3), (std::vector<int>{sample(x, y, 0, 8), sample(x, y, 1, 8), sample(x, y, 2, 8)}))
            << samples << " " << x << "," << y;
  }
  // Grey with alpha, in one plane or two: the grey level of each pixel, the alpha dropped.
  for (bool planar : {false, true}) {
    // Two samples, grey then extra; each output pixel repeats the grey sample three times.
    TiffSpec s = spec(5, 4, 2, 8, MINISBLACK);
    s.extraSamples = 1;
    s.planar = planar;
    DecodedImage image = decode(writeTiff(s));
    ASSERT_TRUE(image.ok) << planar;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        int v = sample(x, y, 0, 8);
        ASSERT_EQ(image.at(x, y, 3), (std::vector<int>{v, v, v})) << planar << " " << x << "," << y;
      }
  }
}

TEST(TiffDecoderPixels, JpegCompressedYCbCrComesOutAsRgb) {
  // A smooth picture, so that the lossy compression stays close to it.
  TiffSpec s;
  s.width = 40;
  s.height = 24;
  s.samples = 3;
  s.photometric = YCBCR;
  s.compression = JPEG;
  s.rowsPerStrip = 16;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      for (int c = 0; c < 3; ++c)
        s.rows.push_back(static_cast<unsigned char>(c == 0 ? 40 + x * 4 : c == 1 ? 200 - y * 5 : 120));
  Bytes file = writeTiff(s);
  DecodedImage image = decode(file);
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(image.type, 1003u);
  ASSERT_EQ(image.pixels.size(), s.rows.size());
  // Each output byte must lie within 12 of the source and, below, within 3 of referenceTiff's
  // reading.
  for (size_t i = 0; i < s.rows.size(); ++i) ASSERT_NEAR(image.pixels[i], s.rows[i], 12) << i;
  const Bytes reference = referenceTiff(file);
  ASSERT_EQ(reference.size(), image.pixels.size());
  for (size_t i = 0; i < reference.size(); ++i) ASSERT_NEAR(image.pixels[i], reference[i], 3) << i;
}

TEST(TiffDecoderHeader, DensityFromTheResolutionUnit) {
  struct Case {
    int unit;
    float resolution;
    int density;
  } cases[] = {{2, 72.9f, 72}, {3, 28.3f, 2800}, {1, 300.0f, 0}};
  for (const Case& c : cases) {
    TiffSpec s = spec(4, 4, 3, 8, RGB);
    s.unit = c.unit;
    s.xResolution = c.resolution;
    s.yResolution = c.resolution * 2;
    Bytes file = writeTiff(s);
    RKTIFFDecoder decoder;
    ASSERT_EQ(decoder.openMemory(file.data(), static_cast<int>(file.size())), 1);
    EXPECT_EQ(decoder.getXDensity(), c.density) << c.unit;
    RKParam info;
    ASSERT_EQ(decoder.getInfo(&info), 1);
    EXPECT_EQ(info.getInt("TIFF_XDensity"), c.density);
    DecodedImage image = decode(file);
    EXPECT_EQ(image.densityX, static_cast<unsigned int>(c.density));
    EXPECT_EQ(image.densityY, static_cast<unsigned int>(c.unit == 2 ? 145 : c.unit == 3 ? 5600 : 0));
  }
}

TEST(TiffDecoderHeader, WideSamplesTilesAndForeignBytesAreRefused) {
  RKTIFFDecoder decoder;
  EXPECT_EQ(decoder.readRaw(nullptr), 0);  // before any open
  // 16-bit samples are refused in both RGB and grey.
  Bytes deep = writeTiff(spec(4, 4, 3, 16, RGB));
  EXPECT_EQ(decoder.openMemory(deep.data(), static_cast<int>(deep.size())), 0);
  Bytes deepGrey = writeTiff(spec(4, 4, 1, 16, MINISBLACK));
  EXPECT_EQ(decoder.openMemory(deepGrey.data(), static_cast<int>(deepGrey.size())), 0);
  TiffSpec tiled = spec(32, 32, 3, 8, RGB);
  tiled.tiled = true;
  Bytes tiles = writeTiff(tiled);
  ASSERT_EQ(readableTiles(tiles), 4);  // a good file, only in tiles
  EXPECT_EQ(decoder.openMemory(tiles.data(), static_cast<int>(tiles.size())), 0);
  // Colour models without a conversion here.
  Bytes lab = writeTiff(spec(4, 4, 3, 8, CIELAB));
  EXPECT_EQ(decoder.openMemory(lab.data(), static_cast<int>(lab.size())), 0);
  // Two 4-bit grey samples per pixel are refused as well.
  Bytes deepPlanes = writeTiff(spec(4, 4, 2, 4, MINISBLACK));
  EXPECT_EQ(decoder.openMemory(deepPlanes.data(), static_cast<int>(deepPlanes.size())), 0);
  // Starts with the little-endian TIFF signature; sizeof includes the terminating zero.
  const char text[] = "II*\0 and then nothing of use";
  EXPECT_EQ(decoder.openMemory(text, sizeof text), 0);
  EXPECT_EQ(decoder.openMemory(text, 0), 0);
  // After a run of refused opens no image is kept.
  EXPECT_EQ(decoder.getImage(), nullptr);
}

TEST(TiffDecoderHeader, OrientationsDecodeAsStoredAndSampleFormatsAndInkSetsWithoutAReadingAreRefused) {
  // The orientation asks the viewer to turn or mirror the picture: the rows come as stored.
  for (int samples : {1, 3})
    for (int orientation = 1; orientation <= 8; ++orientation) {
      TiffSpec s = spec(5, 3, samples, 8, samples == 1 ? MINISBLACK : RGB);
      s.orientation = orientation;
      Bytes expected;
      // Grey samples are tripled and RGB samples kept, in stored row order whatever the
      // orientation.
      for (unsigned char v : s.rows) expected.insert(expected.end(), samples == 1 ? 3 : 1, v);
      DecodedImage image = decode(writeTiff(s));
      ASSERT_TRUE(image.ok) << samples << " samples, orientation " << orientation;
      EXPECT_EQ(image.pixels, expected) << samples << " samples, orientation " << orientation;
    }
  // Each case gives photometric, samples, sample format, ink set and whether it decodes. Sample
  // format 1 (unsigned) decodes, while 2 and 3 (signed and floating point) are refused. Ink set 1
  // decodes as four samples; ink set 2 is refused.
  struct Case {
    int photometric, samples, sampleFormat, inkSet;
    bool decodes;
  } cases[] = {
      {RGB, 3, 1, 0, true},  {MINISBLACK, 1, 2, 0, false}, {RGB, 3, 2, 0, false},
      {RGB, 3, 3, 0, false}, {SEPARATED, 4, 0, 1, true},   {SEPARATED, 4, 0, 2, false},
  };
  for (const Case& c : cases) {
    TiffSpec s = spec(5, 3, c.samples, 8, c.photometric);
    s.sampleFormat = c.sampleFormat;
    s.inkSet = c.inkSet;
    DecodedImage image = decode(writeTiff(s));
    EXPECT_EQ(image.ok, c.decodes) << c.photometric << " " << c.sampleFormat << " " << c.inkSet;
    if (image.ok) {
      // A file that decodes keeps its samples as written.
      EXPECT_EQ(image.pixels, s.rows);
    }
  }
}

TEST(TiffDecoderHeader, WithoutAPhotometricInterpretationOnlyWhatTheOtherTagsSettleDecodes) {
  // One-bit fax coding: white is zero. With the tag, the tag rules.
  for (int photometric : {-1, int(MINISBLACK)}) {
    // -1 leaves the photometric tag out. Group 4 coding then decodes with white as zero, so set
    // bits come out black.
    DecodedImage image = decode(writeTiff(spec(19, 5, 1, 1, photometric, GROUP4)));
    ASSERT_TRUE(image.ok) << photometric;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 19; ++x) {
        const int v = (sample(x, y, 0, 1) == 1) == (photometric == MINISBLACK) ? 255 : 0;
        ASSERT_EQ(image.at(x, y, 3), (std::vector<int>{v, v, v})) << photometric << " " << x << "," << y;
      }
  }
  // Four samples and the CMYK ink set: inks, not red, green and blue.
  TiffSpec inks = spec(6, 4, 4, 8, -1);
  // Four samples, no photometric tag and ink set 1 decode as CMYK samples under type code 1027.
  inks.inkSet = 1;
  DecodedImage image = decode(writeTiff(inks));
  ASSERT_TRUE(image.ok);
  EXPECT_EQ(image.type, 1027u);
  EXPECT_EQ(image.pixels, inks.rows);
  // One sample and a colour map: palette indexes.
  TiffSpec mapped = spec(7, 3, 1, 4, -1);
  for (int i = 0; i < 16; ++i) {
    mapped.red.push_back(static_cast<uint16_t>(i * 4096));
    mapped.green.push_back(65535);
    mapped.blue.push_back(0);
  }
  image = decode(writeTiff(mapped));
  ASSERT_TRUE(image.ok);
  // Red entry i*4096 has high byte 16i. Index sample(3,2,0,4) is 5, giving red 80.
  EXPECT_EQ(image.at(3, 2, 3), (std::vector<int>{sample(3, 2, 0, 4) * 16, 255, 0}));
  // Grey either way up, RGB or another colour model, other inks: refused.
  TiffSpec otherInks = inks;
  otherInks.inkSet = 2;
  // Refused without the tag: uncompressed 1-bit, LZW 8-bit grey, three or four samples without an
  // ink set, and ink set 2.
  for (const TiffSpec& s :
       {spec(8, 2, 1, 1, -1), spec(8, 2, 1, 8, -1, LZW), spec(8, 2, 3, 8, -1), spec(8, 2, 4, 8, -1), otherInks})
    EXPECT_FALSE(decode(writeTiff(s)).ok) << s.samples << " samples, " << s.bits << " bits";
}

TEST(TiffDecoderFailure, EveryCutAndEveryFlippedByteEndsCleanly) {
  for (int compression : {NONE, LZW}) {
    // 9 by 6 pixels of 4 bits at 2 rows per strip, giving three strips, both uncompressed and with
    // LZW.
    TiffSpec s = spec(9, 6, 1, 4, PALETTE, compression);
    s.rowsPerStrip = 2;
    s.red.assign(16, 0xFFFF);
    s.green.assign(16, 0);
    s.blue.assign(16, 0x8000);
    Bytes file = writeTiff(s);
    // Every prefix of the file is tried, and at every byte three flips: the lowest bit, the
    // highest bit and all bits.
    for (size_t n = 0; n < file.size(); ++n) {
      DecodedImage image = decode(Bytes(file.begin(), file.begin() + n));
      if (image.ok) {
        // A cut file that still decodes must give 3 bytes per pixel of its reported size.
        EXPECT_EQ(image.pixels.size(), size_t(image.width) * image.height * 3);
      }
      for (unsigned char mask : {0x01, 0x80, 0xFF}) {
        Bytes flipped = file;
        flipped[n] ^= mask;
        image = decode(flipped);
        if (image.ok) {
          // A flipped byte may change the pixel type, so the size is checked against that type's
          // bytes per pixel.
          EXPECT_EQ(image.pixels.size(), size_t(image.width) * image.height * RKImage::bytesPerPixel(image.type));
        }
      }
    }
  }
}

TEST(TiffDecoderFrame, StreamOffsetProgressAndCache) {
  // Records only the row index of each call; the count is ignored.
  struct Recorder : IRKCoderListener {
    std::vector<int> rows;
    int finished = 0;
    void rowDecoded(int row, int) override { rows.push_back(row); }
    void decodeFinished() override { ++finished; }
  } listener;
  // The file starts 5 bytes into the stream; offsets in it count from there.
  TiffSpec s = spec(8, 3, 3, 8, RGB, LZW);
  Bytes file = writeTiff(s);
  Bytes bytes = {'J', 'U', 'N', 'K', '!'};
  bytes.insert(bytes.end(), file.begin(), file.end());
  RKBufferStream* stream = new RKBufferStream(bytes.data(), static_cast<int>(bytes.size()));
  stream->addRef();
  stream->setMode(0);
  // seek(5, 0) must succeed, leaving the stream at the file's first byte.
  ASSERT_EQ(stream->seek(5, 0), 1);
  RKTIFFDecoder decoder;
  EXPECT_NE(std::strstr(decoder.getClassName(), ".RKTIFFDecoder"), nullptr);
  decoder.setListener(&listener);
  ASSERT_EQ(decoder.openStream(stream), 1);
  // The stream is released right after the open; the pixels checked below are already held by the
  // decoder.
  stream->release();
  RKBuffer* pixels = decoder.getBuffer();
  ASSERT_NE(pixels, nullptr);
  // 8 by 3 pixels at 3 bytes each: 72.
  ASSERT_EQ(pixels->getSize(), 8 * 3 * 3);
  EXPECT_EQ(0, std::memcmp(pixels->getData(0), s.rows.data(), s.rows.size()));
  // One call per row, in order, and one finish.
  EXPECT_EQ(listener.rows, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(listener.finished, 1);
  RKBuffer* copy = new RKBuffer();
  copy->addRef();
  EXPECT_EQ(decoder.decodeTo(copy), 1);  // the cache; the decode closed the file
  EXPECT_EQ(copy->getSize(), pixels->getSize());
  copy->release();
  // The buffer from getBuffer is released here, like the other objects the test receives.
  pixels->release();
}
