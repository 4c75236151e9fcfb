// The pixels GDI lights for fills, lines, ellipses, arcs, pies and Bezier paths drawn with 1-pixel
// pens, as the image drawing back-end draws them: pixel centres at integer coordinates, fills by
// the top-left rule, lines by the diamond rule with the last pixel left out, arcs and pies along
// the ellipse's outline. Checked against the stand-in on Linux and against Wine's GDI in the
// Windows suite, so that both are held to the same pictures.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kPenColour = RGB(0, 0, 0), kBrushColour = RGB(255, 0, 0);

// Draws on a white bitmap compatible with the screen, with a black pen (or none) and a red brush
// (or none), and returns its rows: '.' white, 'P' pen, 'B' brush, '?' anything else.
std::string picture(int w, int h, bool pen, bool brush, const std::function<void(HDC)>& draw) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ oldBmp = SelectObject(dc, bmp);
  RECT all{0, 0, w, h};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HPEN p = CreatePen(pen ? PS_SOLID : PS_NULL, 1, kPenColour);
  HBRUSH b = brush ? CreateSolidBrush(kBrushColour) : static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  HGDIOBJ oldPen = SelectObject(dc, p), oldBrush = SelectObject(dc, b);
  draw(dc);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(p);
  if (brush) DeleteObject(b);
  std::vector<unsigned char> bits(size_t(w) * h * 4);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  EXPECT_EQ(GetDIBits(dc, bmp, 0, h, bits.data(), &bi, DIB_RGB_COLORS), h);
  SelectObject(dc, oldBmp);
  DeleteObject(bmp);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  std::string rows = "\n";
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned char* q = &bits[(size_t(y) * w + x) * 4];
      COLORREF c = RGB(q[2], q[1], q[0]);
      rows += c == RGB(255, 255, 255) ? '.' : c == kPenColour ? 'P' : c == kBrushColour ? 'B' : '?';
    }
    rows += '\n';
  }
  return rows;
}

std::string rowsOf(std::initializer_list<const char*> rows) {
  std::string s = "\n";
  for (const char* r : rows) s += std::string(r) + "\n";
  return s;
}

const POINT kTriangle[] = {{1, 1}, {10, 3}, {4, 8}};

}  // namespace

TEST(GdiPixels, FillsCoverThePixelCentresInsideByTheTopLeftRule) {
  // Without a pen: centres on a left edge belong to the fill, those on a right edge or the top
  // vertex do not.
  std::string bare = rowsOf({
      "............",
      "............",
      "..BBBB......",
      "..BBBBBBBB..",
      "...BBBBBB...",
      "...BBBBB....",
      "....BBB.....",
      "....BB......",
      "............",
  });
  EXPECT_EQ(picture(12, 9, false, true, [](HDC dc) { Polygon(dc, kTriangle, 3); }), bare);
  // A path of the same lines fills the same pixels.
  EXPECT_EQ(picture(12, 9, false, true,
                    [](HDC dc) {
                      BeginPath(dc);
                      MoveToEx(dc, 1, 1, nullptr);
                      LineTo(dc, 10, 3);
                      LineTo(dc, 4, 8);
                      CloseFigure(dc);
                      EndPath(dc);
                      FillPath(dc);
                    }),
            bare);
  // A closed Bezier path: the curve is flattened into whole points before the fill, and a pen
  // outlines the same points.
  auto bezier = [](HDC dc) {
    BeginPath(dc);
    MoveToEx(dc, 1, 9, nullptr);
    const POINT curve[] = {{3, 0}, {12, 0}, {14, 9}};
    PolyBezierTo(dc, curve, 3);
    CloseFigure(dc);
    EndPath(dc);
  };
  EXPECT_EQ(picture(16, 11, false, true,
                    [&](HDC dc) {
                      bezier(dc);
                      FillPath(dc);
                    }),
            rowsOf({
                "................",
                "................",
                "................",
                "......BBBB......",
                "....BBBBBBB.....",
                "....BBBBBBBB....",
                "...BBBBBBBBBB...",
                "...BBBBBBBBBB...",
                "..BBBBBBBBBBBB..",
                "................",
                "................",
            }));
  EXPECT_EQ(picture(16, 11, true, true,
                    [&](HDC dc) {
                      bezier(dc);
                      StrokeAndFillPath(dc);
                    }),
            rowsOf({
                "................",
                "................",
                ".......PP.......",
                ".....PPBBPP.....",
                "....PBBBBBBP....",
                "...PBBBBBBBBP...",
                "...PBBBBBBBBP...",
                "..PBBBBBBBBBBP..",
                "..PBBBBBBBBBBP..",
                ".PPPPPPPPPPPPPP.",
                "................",
            }));
  // The outline runs through the vertices and covers the fill's edge pixels on every side.
  std::string outlined = rowsOf({
      "............",
      ".PPP........",
      ".PBBPPPP....",
      "..PBBBBBPPP.",
      "..PBBBBBBP..",
      "...PBBBPP...",
      "...PBBP.....",
      "....PP......",
      "....P.......",
  });
  EXPECT_EQ(picture(12, 9, true, true, [](HDC dc) { Polygon(dc, kTriangle, 3); }), outlined);
  // Two squares overlapping in one figure that runs the same way round: the overlap is inside
  // under WINDING only.
  POINT twice[] = {{1, 1}, {7, 1}, {7, 7}, {1, 7}, {1, 1}, {4, 4}, {10, 4}, {10, 9}, {4, 9}, {4, 4}};
  for (int mode : {ALTERNATE, WINDING}) {
    std::string got = picture(12, 10, false, true, [&](HDC dc) {
      SetPolyFillMode(dc, mode);
      Polygon(dc, twice, 10);
    });
    std::string overlap = mode == WINDING ? "BBB" : "...";
    EXPECT_EQ(got, rowsOf({
                       "............",
                       ".BBBBBB.....",
                       ".BBBBBB.....",
                       ".BBBBBB.....",
                       (".BBB" + overlap + "BBB..").c_str(),
                       (".BBB" + overlap + "BBB..").c_str(),
                       (".BBB" + overlap + "BBB..").c_str(),
                       "....BBBBBB..",
                       "....BBBBBB..",
                       "............",
                   }))
        << mode;
  }
}

TEST(GdiPixels, LinesLightOnePixelAStepAndTakeTheUpperOrLeftPixelOnATie) {
  // A shallow and a steep line, each half-way between two pixels at every other step, drawn in
  // both directions; a diagonal; a row and a column. No line lights its end point.
  std::string got = picture(16, 12, true, false, [](HDC dc) {
    struct Line {
      int x0, y0, x1, y1;
    };
    const Line lines[] = {{0, 0, 6, 3},  {15, 3, 9, 0},   {0, 5, 3, 11}, {7, 11, 4, 5},
                          {9, 5, 13, 9}, {15, 11, 9, 11}, {15, 5, 15, 9}};
    for (const Line& l : lines) {
      MoveToEx(dc, l.x0, l.y0, nullptr);
      LineTo(dc, l.x1, l.y1);
    }
  });
  EXPECT_EQ(got, rowsOf({
                     "PP........P.....",
                     "..PP.......PP...",
                     "....PP.......PP.",
                     "...............P",
                     "................",
                     "P........P.....P",
                     "P...P.....P....P",
                     ".P...P.....P...P",
                     ".P...P......P..P",
                     "..P...P.........",
                     "..P...P.........",
                     ".......P..PPPPPP",
                 }));
}

TEST(GdiPixels, EllipsesFollowGdisOutlineAndFillTheRowsWithin) {
  // The outline is the ring of pixels of the ellipse with a neighbour outside; without a pen the
  // brush fills the same pixels.
  std::string ring = rowsOf({
      "................",
      ".....PPPPPP.....",
      "...PP......PP...",
      "..P..........P..",
      ".P............P.",
      ".P............P.",
      "P..............P",
      "P..............P",
      "P..............P",
      "P..............P",
      ".P............P.",
      ".P............P.",
      "..P..........P..",
      "...PP......PP...",
      ".....PPPPPP.....",
      "................",
  });
  EXPECT_EQ(picture(16, 16, true, false, [](HDC dc) { Ellipse(dc, 0, 1, 16, 15); }), ring);
  std::string filled = ring;
  for (size_t i = 0; i < filled.size(); ++i)
    if (filled[i] == 'P') filled[i] = 'B';
  for (size_t at = 1; at < filled.size(); at += 17) {  // each row: 16 pixels and a line end
    size_t l = filled.find('B', at), r = filled.rfind('B', at + 15);
    if (l < at + 16) std::fill(filled.begin() + long(l), filled.begin() + long(r), 'B');
  }
  EXPECT_EQ(picture(16, 16, false, true, [](HDC dc) { Ellipse(dc, 0, 1, 16, 15); }), filled);
  // A circle of 14 and a small ellipse of 9 x 8 with both pen and brush.
  std::string circle = rowsOf({
      "................",
      "......PPPP......",
      "....PPBBBBPP....",
      "...PBBBBBBBBP...",
      "..PBBBBBBBBBBP..",
      "..PBBBBBBBBBBP..",
      ".PBBBBBBBBBBBBP.",
      ".PBBBBBBBBBBBBP.",
      ".PBBBBBBBBBBBBP.",
      ".PBBBBBBBBBBBBP.",
      "..PBBBBBBBBBBP..",
      "..PBBBBBBBBBBP..",
      "...PBBBBBBBBP...",
      "....PPBBBBPP....",
      "......PPPP......",
      "................",
  });
  EXPECT_EQ(picture(16, 16, true, true, [](HDC dc) { Ellipse(dc, 1, 1, 15, 15); }), circle);
  std::string small = rowsOf({
      "...........",
      "....PPP....",
      "..PPBBBPP..",
      ".PBBBBBBBP.",
      ".PBBBBBBBP.",
      ".PBBBBBBBP.",
      ".PBBBBBBBP.",
      "..PPBBBPP..",
      "....PPP....",
      "...........",
  });
  EXPECT_EQ(picture(11, 10, true, true, [](HDC dc) { Ellipse(dc, 1, 1, 10, 9); }), small);
}

TEST(GdiPixels, ArcsAndPiesRunAlongTheEllipsesOutline) {
  // From the north-east corner to the south-west one, counter-clockwise over the top. An arc
  // leaves out the pixel it ends on.
  auto arc = [](HDC dc) { Arc(dc, 1, 1, 15, 11, 15, 1, 1, 11); };
  EXPECT_EQ(picture(16, 12, true, false, arc), rowsOf({
                                                   "................",
                                                   ".....PPPPPP.....",
                                                   "...PP......PP...",
                                                   "..P.............",
                                                   ".P..............",
                                                   ".P..............",
                                                   ".P..............",
                                                   ".P..............",
                                                   "................",
                                                   "................",
                                                   "................",
                                                   "................",
                                               }));

  // A pie of the upper right quarter: the polygon of its arc's pixels and the centre pixel,
  // filled by the top-left rule and outlined through the same points.
  auto pie = [](HDC dc) { Pie(dc, 1, 1, 14, 12, 14, 6, 7, 1); };
  EXPECT_EQ(picture(15, 8, true, true, pie), rowsOf({
                                                 "...............",
                                                 "........PP.....",
                                                 "........PBPP...",
                                                 "........PBBBP..",
                                                 ".......PBBBBP..",
                                                 ".......PBBBBBP.",
                                                 ".......PPPPPPP.",
                                                 "...............",
                                             }));
  EXPECT_EQ(picture(15, 8, false, true, pie), rowsOf({
                                                  "...............",
                                                  "........B......",
                                                  "........BBB....",
                                                  "........BBBB...",
                                                  "........BBBB...",
                                                  "........BBBBB..",
                                                  "...............",
                                                  "...............",
                                              }));
}
