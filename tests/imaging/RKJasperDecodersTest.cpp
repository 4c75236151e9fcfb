// PNM, PGX and Sun raster decoders through their public operations.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DecodedImage.h"
#include "RasterFileWriters.h"
#include "RKBufferStream.h"
#include "RKPGXDecoder.h"
#include "RKPNMDecoder.h"
#include "RKRASDecoder.h"
#include "TempFolder.h"
#if __has_include("RKParam.h")
#include "RKParam.h"
// Defined only when RKParam.h can be included; the getInfo test at the end of the file is compiled
// only then.
#define RK_HAVE_PARAM 1
#endif

using namespace RKSDK;

namespace {

using Bytes = std::vector<unsigned char>;

// Builds a string holding one byte per listed value, so that binary pixel data, zero bytes
// included, can be appended to a text header.
std::string str(std::initializer_list<int> values) { return byteString(values); }

// Passes the explicit size rather than relying on a terminator, so zero bytes inside the file
// count. Returns the decoder's result, which every test below expects to be 1 on success and 0 on
// refusal.
int open(RKJasperDecoder& decoder, const std::string& file) {
  return decoder.openMemory(file.data(), static_cast<int>(file.size()));
}

Bytes pixelsOf(RKBuffer* b) { return bytesOf(b); }

// Keeps every rowDecoded call as a (row, count) pair in call order and counts decodeFinished
// calls. The tests compare the whole sequence, so both the order and the number of calls are
// checked.
struct Recorder : IRKCoderListener {
  std::vector<std::pair<int, int>> rows;
  int finished = 0;
  void rowDecoded(int row, int count) override { rows.emplace_back(row, count); }
  void decodeFinished() override { ++finished; }
};

// A stream that announces more bytes than it delivers.
class ShortStream : public IRKIOStream {
 public:
  // announced is what available() reports, independent of how many bytes m_data really holds.
  explicit ShortStream(std::string data, int announced) : m_data(std::move(data)), m_announced(announced) {}
  int available() override { return m_announced; }
  // Keeps no read position: each call copies from the start of m_data, at most its size, so a
  // request beyond the held bytes comes back short of what available() promised.
  int read(void* buffer, int count) override {
    int n = count < static_cast<int>(m_data.size()) ? count : static_cast<int>(m_data.size());
    std::copy(m_data.begin(), m_data.begin() + n, static_cast<char*>(buffer));
    return n;
  }

 private:
  std::string m_data;
  int m_announced;
};

// An 11-byte binary header for width 2, height 1 and maximum 255, then 6 sample bytes for one red
// pixel and one blue pixel: 17 bytes in all.
const std::string kRedBlue = "P6\n2 1\n255\n" + str({255, 0, 0, 0, 0, 255});

}  // namespace

TEST(RKPNMDecoder, PixmapsGiveRedGreenBlue) {
  RKPNMDecoder decoder;
  // The class name must contain both the base name and the decoder's own name as dotted parts.
  EXPECT_NE(std::string(decoder.getClassName()).find(".RKCoder"), std::string::npos);
  EXPECT_NE(std::string(decoder.getClassName()).find(".RKPNMDecoder"), std::string::npos);
  ASSERT_EQ(open(decoder, kRedBlue), 1);
  EXPECT_EQ(decoder.getWidth(), 2);
  EXPECT_EQ(decoder.getHeight(), 1);
  DecodedImage img = imageOf(decoder);
  // Binary pixmap samples are kept in file order, red first, under type code 1003.
  EXPECT_EQ(img.type, 1003u);
  EXPECT_EQ(img.width, 2);
  EXPECT_EQ(img.height, 1);
  EXPECT_EQ(img.pixels, (Bytes{0xFF, 0, 0, 0, 0, 0xFF}));

  // The plain form with comments gives the same pixels.
  ASSERT_EQ(open(decoder, "P3 # c\n2 1\n# m\n255\n255 0 0 0 0 255\n"), 1);
  // Comment lines starting with '#' after the magic number and between header fields leave the
  // result unchanged.
  EXPECT_EQ(imageOf(decoder).pixels, (Bytes{0xFF, 0, 0, 0, 0, 0xFF}));
}

TEST(RKPNMDecoder, GreyMapsAndBitmapsHoldOneByteAPixel) {
  RKPNMDecoder decoder;
  ASSERT_EQ(open(decoder, "P5 3 2 255\n" + str({1, 2, 3, 4, 5, 6})), 1);
  DecodedImage grey = imageOf(decoder);
  EXPECT_EQ(grey.type, 1011u);
  EXPECT_EQ(grey.pixels, (Bytes{1, 2, 3, 4, 5, 6}));
  // readRaw counts and copies what the pixels hold: one byte each.
  EXPECT_EQ(decoder.readRaw(nullptr), 6);
  // Three by two pixels at one byte each gives 6, both as the size reported for a null target and
  // as the count copied.
  Bytes raw(6);
  EXPECT_EQ(decoder.readRaw(raw.data()), 6);
  EXPECT_EQ(raw, grey.pixels);

  // Header fields and samples separated by spaces alone, with no final newline, are accepted.
  ASSERT_EQ(open(decoder, "P2 3 2 255 1 2 3 4 5 6"), 1);
  EXPECT_EQ(imageOf(decoder).pixels, grey.pixels);

  // Bitmaps: 1 for white, 0 for black (the file stores 1 for black).
  ASSERT_EQ(open(decoder, "P1\n3 2\n1 0 1\n0 1 1\n"), 1);
  DecodedImage bits = imageOf(decoder);
  EXPECT_EQ(bits.type, 1028u);
  // File rows 1 0 1 and 0 1 1 become 0 1 0 and 1 0 0 after the inversion.
  EXPECT_EQ(bits.pixels, (Bytes{0, 1, 0, 1, 0, 0}));
  EXPECT_EQ(decoder.readRaw(nullptr), 6);
  // Packed rows start on a byte boundary. Read from the most significant end, 0xA0 gives bits 1 0
  // 1 and 0x60 gives 0 1 1, the same picture as the plain bitmap above.
  ASSERT_EQ(open(decoder, "P4 3 2\n" + str({0xA0, 0x60})), 1);
  EXPECT_EQ(imageOf(decoder).type, 1028u);
  EXPECT_EQ(imageOf(decoder).pixels, bits.pixels);

  // The pixel type follows the last decode.
  ASSERT_EQ(open(decoder, kRedBlue), 1);
  // After a bitmap the RGB type code returns, and readRaw again counts three bytes per pixel: 2
  // pixels give 6.
  EXPECT_EQ(imageOf(decoder).type, 1003u);
  EXPECT_EQ(decoder.readRaw(nullptr), 6);
}

TEST(RKPNMDecoder, SamplesOfOtherDepthsAreScaledToEightBits) {
  RKPNMDecoder decoder;
  ASSERT_EQ(open(decoder, "P2 4 1 15 0 5 10 15\n"), 1);
  // Maximum 15: each sample is scaled by 255/15, so 5 gives 85 and 10 gives 170.
  EXPECT_EQ(imageOf(decoder).pixels, (Bytes{0, 85, 170, 255}));
  ASSERT_EQ(open(decoder, "P5 3 1 65535\n" + str({0xFF, 0xFF, 0x80, 0x00, 0x00, 0xFF})), 1);
  // Maximum 65535 takes two bytes per sample, most significant first. 0x8000 scales to 127.5 and
  // 0x00FF to about 0.99, which come out as 128 and 1, so the result is rounded.
  EXPECT_EQ(imageOf(decoder).pixels, (Bytes{255, 128, 1}));
  ASSERT_EQ(open(decoder, "P3 1 1 1023 1023 0 512\n"), 1);
  // Maximum 1023: 512 times 255/1023 is about 127.6, giving 128.
  EXPECT_EQ(imageOf(decoder).pixels, (Bytes{255, 0, 128}));
  ASSERT_EQ(open(decoder, "P2 2 1 1 0 1\n"), 1);
  // Maximum 1: the two levels map to 0 and 255.
  EXPECT_EQ(imageOf(decoder).pixels, (Bytes{0, 255}));
}

TEST(RKPGXDecoder, GreySpreadToRedGreenBlue) {
  RKPGXDecoder decoder;
  EXPECT_NE(std::string(decoder.getClassName()).find(".RKPGXDecoder"), std::string::npos);
  // After the byte order and sign come depth, width and height. Each grey byte is repeated into
  // three bytes, so readRaw reports 4 pixels times 3, which is 12.
  ASSERT_EQ(open(decoder, "PG ML + 8 2 2\n" + str({10, 20, 30, 40})), 1);
  DecodedImage img = imageOf(decoder);
  EXPECT_EQ(img.type, 1003u);
  EXPECT_EQ(img.width, 2);
  EXPECT_EQ(img.height, 2);
  EXPECT_EQ(img.pixels, (Bytes{10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40}));
  EXPECT_EQ(decoder.readRaw(nullptr), 12);
}

TEST(RKPGXDecoder, BothByteOrdersSignedAndDeepSamples) {
  RKPGXDecoder decoder;
  ASSERT_EQ(open(decoder, "PG LM 16 2 1\n" + str({0xFF, 0xFF, 0x00, 0x80})), 1);
  // LM stores the low byte first: FF FF and 00 80 are 0xFFFF and 0x8000, which scale to 255 and
  // 128.
  EXPECT_EQ(imageOf(decoder).pixels, (Bytes{255, 255, 255, 128, 128, 128}));
  ASSERT_EQ(open(decoder, "PG ML 16 2 1\n" + str({0xFF, 0xFF, 0x80, 0x00})), 1);
  // ML stores the high byte first, so the same two values are written FF FF and 80 00.
  EXPECT_EQ(imageOf(decoder).pixels, (Bytes{255, 255, 255, 128, 128, 128}));
  // Signed samples are offset into the unsigned range: -128 black, 0 mid grey, 127 white.
  ASSERT_EQ(open(decoder, "PG ML -8 3 1\n" + str({0x80, 0x00, 0x7F})), 1);
  EXPECT_EQ(imageOf(decoder).pixels, (Bytes{0, 0, 0, 128, 128, 128, 255, 255, 255}));
}

TEST(RKRASDecoder, PixelsAreStoredBlueGreenRedAsLabelled) {
  RKRASDecoder decoder;
  EXPECT_NE(std::string(decoder.getClassName()).find(".RKRASDecoder"), std::string::npos);
  // 24 bits: the file holds blue, green, red; rows of 3 bytes are padded to 4.
  ASSERT_EQ(open(decoder, rasFile(1, 2, 24, str({0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0}))), 1);
  DecodedImage img = imageOf(decoder);
  EXPECT_EQ(img.type, 1005u);
  EXPECT_EQ(img.width, 1);
  EXPECT_EQ(img.height, 2);
  // The bytes come out in file order, blue first, under type code 1005, with the pad bytes gone.
  EXPECT_EQ(img.pixels, (Bytes{0x10, 0x20, 0x30, 0x40, 0x50, 0x60}));

  // 32 bits: a pad byte, then blue, green, red.
  ASSERT_EQ(open(decoder, rasFile(2, 1, 32, str({0, 1, 2, 3, 0, 4, 5, 6}), 0)), 1);
  // Each 4-byte pixel loses its leading pad byte, leaving 6 bytes for two pixels.
  EXPECT_EQ(imageOf(decoder).pixels, (Bytes{1, 2, 3, 4, 5, 6}));

  // Grey (indexed) and compressed files are refused.
  EXPECT_EQ(open(decoder, rasFile(2, 1, 8, str({1, 2}))), 0);
  // With 2 as rasFile's last argument this is the compressed case, refused like the 8-bit one.
  EXPECT_EQ(open(decoder, rasFile(1, 1, 24, str({0x80, 0, 5}), 2)), 0);
  // After a refused open no image is kept.
  EXPECT_EQ(decoder.getImage(), nullptr);
}

TEST(RKJasperDecoders, EachRefusesTheOthersFormats) {
  // One-pixel files that the matching decoders accept; each must be refused by the other two
  // decoders.
  const std::string pgx = "PG ML 8 1 1\n" + str({7});
  const std::string ras = rasFile(1, 1, 24, str({1, 2, 3, 0}));
  RKPNMDecoder pnm;
  RKPGXDecoder pgxDecoder;
  RKRASDecoder rasDecoder;
  EXPECT_EQ(open(pnm, pgx), 0);
  EXPECT_EQ(open(pnm, ras), 0);
  EXPECT_EQ(open(pgxDecoder, kRedBlue), 0);
  EXPECT_EQ(open(pgxDecoder, ras), 0);
  EXPECT_EQ(open(rasDecoder, kRedBlue), 0);
  EXPECT_EQ(open(rasDecoder, pgx), 0);
  // PPM files are not grey, so the PGX decoder cannot take them even where the library could.
  EXPECT_EQ(open(pgxDecoder, "P5 1 1 255\n" + str({7})), 0);
}

TEST(RKJasperDecoders, OpenOperations) {
  RKPNMDecoder decoder;
  // A null pointer, or a length of zero or less, is refused.
  EXPECT_EQ(decoder.openMemory(nullptr, 4), 0);
  EXPECT_EQ(decoder.openMemory(kRedBlue.data(), -1), 0);
  EXPECT_EQ(decoder.openMemory(kRedBlue.data(), 0), 0);
  EXPECT_EQ(decoder.openBuffer(nullptr), 0);
  EXPECT_EQ(decoder.openStream(nullptr), 0);

  RKBuffer* buffer = new RKBuffer(kRedBlue.data(), static_cast<int>(kRedBlue.size()));
  buffer->addRef();
  EXPECT_EQ(decoder.openBuffer(buffer), 1);
  // setSource with a buffer opens it just as openBuffer does.
  EXPECT_EQ(decoder.setSource(buffer), 1);
  RKBufferStream* stream = new RKBufferStream(buffer);
  stream->addRef();
  EXPECT_EQ(decoder.openStream(stream), 1);
  EXPECT_EQ(decoder.openStream(stream), 0);  // at its end now: available() is -1
  // The failed second open left no decoded pixels behind.
  EXPECT_EQ(decoder.getBuffer(), nullptr);
  stream->release();

  // A file-contents image.
  RKImage* contents = new RKImage(RK_PIXEL_FILE, buffer, 0, 0, 0, 0, 0);
  contents->addRef();
  EXPECT_EQ(decoder.openContents(contents), 1);
  EXPECT_EQ(imageOf(decoder).pixels, (Bytes{0xFF, 0, 0, 0, 0, 0xFF}));
  contents->release();
  buffer->release();

  // A stream that delivers fewer bytes than it announced.
  ShortStream* shortStream = new ShortStream(kRedBlue.substr(0, 10), static_cast<int>(kRedBlue.size()));
  shortStream->addRef();
  EXPECT_EQ(decoder.openStream(shortStream), 0);
  shortStream->release();

  // Files.
  rktest::TempFolder dir("rkjas");
  ASSERT_FALSE(dir.path().empty());
  const std::string path = dir / "a.ppm";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(kRedBlue.data(), 1, kRedBlue.size(), f);
  std::fclose(f);
  // A file on disk decodes to the same pixels as the memory copy; a name with no file behind it
  // returns 0.
  EXPECT_EQ(decoder.openFile(RKString(rktest::windowsName(path).c_str())), 1);
  EXPECT_EQ(imageOf(decoder).pixels, (Bytes{0xFF, 0, 0, 0, 0, 0xFF}));
  EXPECT_EQ(decoder.openFile(RKString(rktest::windowsName(dir / "missing.ppm").c_str())), 0);
}

TEST(RKJasperDecoders, AFailedOpenLeavesNothingDecoded) {
  RKPNMDecoder decoder;
  EXPECT_EQ(decoder.getBuffer(), nullptr);
  // Before any open, readRaw reports -1 and no buffer exists.
  EXPECT_EQ(decoder.readRaw(nullptr), -1);
  ASSERT_EQ(open(decoder, kRedBlue), 1);
  // The pixel data holds 3 of the 6 bytes needed. This failure must also discard the image from
  // the successful open before it.
  EXPECT_EQ(open(decoder, "P6\n2 1\n255\n" + str({1, 2, 3})), 0);
  EXPECT_EQ(decoder.getBuffer(), nullptr);
  EXPECT_EQ(decoder.getImage(), nullptr);
  EXPECT_EQ(decoder.readRaw(nullptr), -1);
  RKImage* target = new RKImage();
  target->addRef();
  // With nothing decoded, decodeTo refuses even a valid target.
  EXPECT_EQ(decoder.decodeTo(target), 0);
  target->release();
}

TEST(RKJasperDecoders, DecodeToImagesAndBuffers) {
  RKRASDecoder decoder;
  RKImage* image = new RKImage();
  image->addRef();
  EXPECT_EQ(decoder.decodeTo(image), 0);
  // One row of 6 bytes, already even in length, so no pad byte is involved.
  ASSERT_EQ(open(decoder, rasFile(2, 1, 24, str({1, 2, 3, 4, 5, 6}))), 1);
  EXPECT_EQ(decoder.decodeTo(nullptr), 0);
  // Decoding into an image sets its pixel type, size and buffer from the decode.
  ASSERT_EQ(decoder.decodeTo(image), 1);
  EXPECT_EQ(image->getPixelType(), 1005u);
  EXPECT_EQ(image->getWidth(), 2);
  EXPECT_EQ(image->getHeight(), 1);
  EXPECT_EQ(pixelsOf(image->getBuffer()), (Bytes{1, 2, 3, 4, 5, 6}));
  image->release();

  RKBuffer* target = new RKBuffer();
  target->addRef();
  // A plain buffer receives just the pixel bytes.
  ASSERT_EQ(decoder.decodeTo(target), 1);
  EXPECT_EQ(Bytes(target->getData(0), target->getData(0) + target->getSize()), (Bytes{1, 2, 3, 4, 5, 6}));
  target->release();

  RKImageGroup* group = new RKImageGroup();
  group->addRef();
  // An image group is not a target this decoder fills.
  EXPECT_EQ(decoder.decodeTo(group), 0);
  group->release();
}

TEST(RKJasperDecoders, ListenersHearTheProgress) {
  Recorder rgb;
  RKPNMDecoder pnm;
  pnm.setListener(&rgb);
  ASSERT_EQ(open(pnm, "P6 1 2 255\n" + str({1, 2, 3, 4, 5, 6})), 1);
  // A binary colour pixmap gets one call per sample, 0 to 5, each with the total of 6 samples of
  // the 1-by-2 picture.
  EXPECT_EQ(rgb.rows, (std::vector<std::pair<int, int>>{{0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}}));
  EXPECT_EQ(rgb.finished, 1);

  Recorder grey;
  pnm.setListener(&grey);
  ASSERT_EQ(open(pnm, "P5 1 2 255\n" + str({1, 2})), 1);
  // A grey map is reported as a single call of 100 out of 100.
  EXPECT_EQ(grey.rows, (std::vector<std::pair<int, int>>{{100, 100}}));
  EXPECT_EQ(grey.finished, 1);

  Recorder rows;
  RKPGXDecoder pgx;
  pgx.setListener(&rows);
  ASSERT_EQ(open(pgx, "PG ML 8 1 3\n" + str({1, 2, 3})), 1);
  // PGX reports one call per row with the height as the count: 3 rows for a 1-by-3 picture.
  EXPECT_EQ(rows.rows, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}}));
  EXPECT_EQ(rows.finished, 1);

  Recorder failed;
  pgx.setListener(&failed);
  EXPECT_EQ(open(pgx, "PG ML 8 1 3\n" + str({1, 2})), 0);
  // With two of three data bytes the open fails and decodeFinished is never called.
  EXPECT_EQ(failed.finished, 0);
}

TEST(RKJasperDecoders, MalformedFilesFailCleanly) {
  // Each entry must be refused by all three decoders. The list holds empty input, a bare magic
  // number, a header with no data, zero width, a 70000-by-70000 header over 3 bytes, a maximum of
  // 0, short PGX data, an unknown PGX byte order, a short raster, and a raster of 0x7FFFFFFF on
  // each side.
  const std::string bad[] = {
      "",
      "P6",
      "P6 2 1 255\n",
      "P6 0 1 255\n",
      "P6 70000 70000 255\n" + str({1, 2, 3}),
      "P5 1 1 0\n" + str({1}),
      "PG ML 8 2 2\n" + str({1}),
      "PG XX 8 1 1\n" + str({1}),
      rasFile(2, 2, 24, str({1, 2, 3})),
      rasFile(0x7FFFFFFF, 0x7FFFFFFF, 24, str({1, 2, 3})),
  };
  RKPNMDecoder pnm;
  RKPGXDecoder pgx;
  RKRASDecoder ras;
  for (const std::string& file : bad) {
    EXPECT_EQ(open(pnm, file), 0);
    EXPECT_EQ(open(pgx, file), 0);
    EXPECT_EQ(open(ras, file), 0);
    // Only the PNM decoder's image is checked after each failed open.
    EXPECT_EQ(pnm.getImage(), nullptr);
  }
  // Every truncation of a raw file fails.
  const std::string whole = "P6\n3 2\n255\n" + std::string(18, '\x40');
  // 11 header bytes plus 18 sample bytes for 3 by 2 pixels; every prefix from 0 to 28 bytes must
  // be refused.
  for (size_t n = 0; n < whole.size(); ++n) EXPECT_EQ(open(pnm, whole.substr(0, n)), 0) << n;
}

#ifdef RK_HAVE_PARAM
TEST(RKJasperDecoders, InfoReportsTheFamilysTypes) {
  RKParam params;
  RKPNMDecoder pnm;
  // getInfo returns 0 before any open.
  EXPECT_EQ(pnm.getInfo(&params), 0);
  ASSERT_EQ(open(pnm, "P5 3 2 255\n" + str({1, 2, 3, 4, 5, 6})), 1);
  ASSERT_EQ(pnm.getInfo(&params), 1);
  // The info reports type 1003 for this grey map, not the 1011 its decoded image carries.
  EXPECT_EQ(params.getInt("IMAGE_ImageType"), 1003);
  EXPECT_EQ(params.getInt("IMAGE_Width"), 3);
  EXPECT_EQ(params.getInt("IMAGE_Height"), 2);
  RKRASDecoder ras;
  ASSERT_EQ(open(ras, rasFile(1, 1, 24, str({1, 2, 3, 0}))), 1);
  // The same RKParam is reused; each getInfo sets the keys read after it.
  ASSERT_EQ(ras.getInfo(&params), 1);
  EXPECT_EQ(params.getInt("IMAGE_ImageType"), 1005);
  RKPGXDecoder pgx;
  ASSERT_EQ(open(pgx, "PG ML 8 1 1\n" + str({7})), 1);
  ASSERT_EQ(pgx.getInfo(&params), 1);
  EXPECT_EQ(params.getInt("IMAGE_ImageType"), 1003);
}
#endif
