// Lines, shapes and paths. Shapes drawn while a path bracket is open go into the path instead of
// onto the surface, as Windows does.
#include "gdi_private.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

using namespace rkgdi;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Box {
  int l, t, r, b;
};

// Rectangles are taken with their corners in either order.
Box normalise(int l, int t, int r, int b) {
  return Box{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

bool drawablePen(const Pen* p) { return p && p->style != PS_NULL; }

// Strokes a polyline with the DC's pen: thin pens leave out the last point, wide pens have
// round caps and joins.
void strokePoints(const Target& t, const Pen* pen, const std::vector<PointF>& pts, bool closed) {
  if (!drawablePen(pen) || pts.empty()) return;
  uint32_t px = pixelOf(pen->color);
  size_t n = pts.size();
  size_t segs = closed ? n : n - 1;
  for (size_t i = 0; i < segs; ++i) {
    PointF a = pts[i], b = pts[(i + 1) % n];
    if (pen->width > 1)
      wideLine(t, a.x, a.y, b.x, b.y, pen->width, px);
    else
      thinLine(t, int(std::lround(a.x)), int(std::lround(a.y)), int(std::lround(b.x)), int(std::lround(b.y)), px,
               false);
  }
  if (n == 1 && pen->width > 1) wideLine(t, pts[0].x, pts[0].y, pts[0].x, pts[0].y, pen->width, px);
}

bool pathOpen(DC* dc) { return dc->st.path.state == Path::Open; }

void pathLineTo(DC* dc, double x, double y) {
  Path& p = dc->st.path;
  if (!p.figureOpen) {
    p.figures.push_back(Figure{{PointF{double(dc->st.cur.x), double(dc->st.cur.y)}}, false});
    p.figureOpen = true;
  }
  p.figures.back().pts.push_back(PointF{x, y});
}

void pathAddClosed(DC* dc, std::vector<PointF> pts) {
  dc->st.path.figures.push_back(Figure{std::move(pts), true});
  dc->st.path.figureOpen = false;
}

double centreX(const Box& bx) { return (double(bx.l) + bx.r) / 2.0; }
double centreY(const Box& bx) { return (double(bx.t) + bx.b) / 2.0; }
int64_t widthOf(const Box& bx) { return int64_t(bx.r) - bx.l; }
int64_t heightOf(const Box& bx) { return int64_t(bx.b) - bx.t; }

// Points around an ellipse through pixel corners, counter-clockwise from angle a0 by sweep.
std::vector<PointF> ellipsePoints(const Box& bx, double a0, double sweep) {
  double cx = centreX(bx), cy = centreY(bx);
  double rx = widthOf(bx) / 2.0, ry = heightOf(bx) / 2.0;
  int n = int(std::clamp((rx + ry) * std::fabs(sweep) / 2, 8.0, 720.0));
  std::vector<PointF> v;
  for (int i = 0; i <= n; ++i) {
    double a = a0 + sweep * i / n;
    v.push_back(PointF{cx + rx * std::cos(a), cy - ry * std::sin(a)});
  }
  return v;
}

// Ellipses, rounded corners, arcs and pies less than 3 pixels wide or high are drawn as their box.
bool thinEllipse(const Box& bx) { return widthOf(bx) <= 2 || heightOf(bx) <= 2; }

double radialAngle(const Box& bx, double x, double y) {
  double cx = centreX(bx), cy = centreY(bx);
  return std::atan2(-(y - cy), x - cx);
}

// Counter-clockwise sweep from the start radial to the end radial; equal radials: full turn.
double sweepOf(double a0, double a1) {
  double s = std::fmod(a1 - a0 + 4 * kPi, 2 * kPi);
  return s < 1e-12 ? 2 * kPi : s;
}

}  // namespace

namespace {

// A rectangle's pixels: the outline inside the box, the fill within it. A box of one pixel draws
// nothing.
void drawBox(const Target& t, const Box& bx, const Pen* pen, const Brush* br) {
  if (bx.r <= bx.l || bx.b <= bx.t || (widthOf(bx) == 1 && heightOf(bx) == 1)) return;
  // Only the rows inside the clip are walked.
  int64_t vt = t.visTop(), vb = t.visBottom();
  auto rows = [&](int64_t from, int64_t to, int64_t l, int64_t r, uint32_t px) {
    for (int64_t y = std::max(from, vt), e = std::min(to, vb); y < e; ++y) span(t, y, l, r, px);
  };
  if (!drawablePen(pen)) {
    // Without an outline the filled area is one pixel smaller on the right and bottom.
    if (br && !br->hollow) rows(bx.t, int64_t(bx.b) - 1, bx.l, int64_t(bx.r) - 1, pixelOf(br->color));
    return;
  }
  if (br && !br->hollow)
    rows(int64_t(bx.t) + 1, int64_t(bx.b) - 1, int64_t(bx.l) + 1, int64_t(bx.r) - 1, pixelOf(br->color));
  uint32_t pp = pixelOf(pen->color);
  span(t, bx.t, bx.l, bx.r, pp);
  span(t, int64_t(bx.b) - 1, bx.l, bx.r, pp);
  rows(int64_t(bx.t) + 1, int64_t(bx.b) - 1, bx.l, int64_t(bx.l) + 1, pp);
  rows(int64_t(bx.t) + 1, int64_t(bx.b) - 1, int64_t(bx.r) - 1, bx.r, pp);
}

}  // namespace

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  DC* dc = lookupDC(hdc);
  if (!dc) return FALSE;
  if (lppt) *lppt = dc->st.cur;
  dc->st.cur = POINT{x, y};
  if (pathOpen(dc)) dc->st.path.figureOpen = false;
  return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  DC* dc = lookupDC(hdc);
  if (!dc) return FALSE;
  if (pathOpen(dc)) {
    pathLineTo(dc, x, y);
  } else {
    Target t;
    if (targetOf(dc, t))
      strokePoints(t, dc->st.pen, {PointF{double(dc->st.cur.x), double(dc->st.cur.y)}, PointF{double(x), double(y)}},
                   false);
  }
  dc->st.cur = POINT{x, y};
  return TRUE;
}

BOOL WINAPI PolylineTo(HDC hdc, const POINT* apt, DWORD cpt) {
  DC* dc = lookupDC(hdc);
  if (!dc || (!apt && cpt)) return FALSE;
  for (DWORD i = 0; i < cpt; ++i) LineTo(hdc, apt[i].x, apt[i].y);
  return TRUE;
}

namespace {

// Bezier curves are flattened as GDI flattens them, into whole points: the control points in
// sixteenths of a pixel, halved de Casteljau on them (midpoints rounded up, halves below zero
// towards it) until a piece is flat or eight halvings deep, the end of each piece rounded to the
// nearest point.
struct Fixed {
  int64_t x, y;
};

constexpr int kBezierShift = 4;
constexpr int64_t kBezierPixel = int64_t(1) << kBezierShift;

int64_t toPixels(int64_t v) { return (v + kBezierPixel / 2) >> kBezierShift; }

Fixed halfway(const Fixed& a, const Fixed& b) { return Fixed{(a.x + b.x + 1) / 2, (a.y + b.y + 1) / 2}; }

// A piece is flat when, along the axis its chord runs most along, both control points lie between
// its ends (a control point level with the start counts only when the chord runs forwards), and
// across it they lie within a pixel of the chord, its slope taken as a whole number of sixteenths
// of a pixel per pixel.
bool flatPiece(const Fixed p[4]) {
  bool shallow = std::llabs(p[3].y - p[0].y) <= std::llabs(p[3].x - p[0].x);
  auto along = [&](const Fixed& q) { return shallow ? q.x : q.y; };
  auto across = [&](const Fixed& q) { return shallow ? q.y : q.x; };
  for (int i = 1; i <= 2; ++i) {
    if (along(p[i]) < along(p[0]) ? along(p[i]) < along(p[3]) : along(p[i]) > along(p[3])) return false;
  }
  int64_t run = toPixels(along(p[3]) - along(p[0]));
  if (run == 0) return true;
  int64_t slope = (across(p[3]) - across(p[0])) / run;
  for (int i = 1; i <= 2; ++i) {
    __int128 off = __int128(across(p[i]) - across(p[0])) - __int128(slope) * toPixels(along(p[i]) - along(p[0]));
    if (off > kBezierPixel || off < -kBezierPixel) return false;
  }
  return true;
}

void flattenPiece(const Fixed p[4], int depth, std::vector<PointF>* out) {
  if (depth >= 8 || flatPiece(p)) {
    out->push_back(PointF{double(toPixels(p[3].x)), double(toPixels(p[3].y))});
    return;
  }
  Fixed m01 = halfway(p[0], p[1]), m12 = halfway(p[1], p[2]), m23 = halfway(p[2], p[3]);
  Fixed a = halfway(m01, m12), b = halfway(m12, m23), c = halfway(a, b);
  const Fixed first[4] = {p[0], m01, a, c}, second[4] = {c, b, m23, p[3]};
  flattenPiece(first, depth + 1, out);
  flattenPiece(second, depth + 1, out);
}

// The flattened curve of apt[0 .. cpt) (three points a segment) starting at start, without start.
std::vector<PointF> bezierPoints(POINT start, const POINT* apt, DWORD cpt) {
  std::vector<PointF> pts;
  auto fixed = [](const POINT& q) { return Fixed{int64_t(q.x) * kBezierPixel, int64_t(q.y) * kBezierPixel}; };
  POINT p0 = start;
  for (DWORD i = 0; i + 2 < cpt; i += 3) {
    const Fixed piece[4] = {fixed(p0), fixed(apt[i]), fixed(apt[i + 1]), fixed(apt[i + 2])};
    flattenPiece(piece, 0, &pts);
    p0 = apt[i + 2];
  }
  return pts;
}

// Strokes a flattened curve as a polyline: its last point is left out, as a line's is.
void strokeCurve(DC* dc, const std::vector<PointF>& pts) {
  Target t;
  if (targetOf(dc, t)) strokePoints(t, dc->st.pen, pts, false);
}

}  // namespace

BOOL WINAPI PolyBezier(HDC hdc, const POINT* apt, DWORD cpt) {
  DC* dc = lookupDC(hdc);
  if (!dc || !apt || cpt < 1 || (cpt - 1) % 3 != 0) return FALSE;
  std::vector<PointF> pts{PointF{double(apt[0].x), double(apt[0].y)}};
  std::vector<PointF> curve = bezierPoints(apt[0], apt + 1, cpt - 1);
  pts.insert(pts.end(), curve.begin(), curve.end());
  if (pathOpen(dc)) {
    dc->st.path.figures.push_back(Figure{pts, false});
    dc->st.path.figureOpen = false;
    return TRUE;
  }
  strokeCurve(dc, pts);
  return TRUE;
}

BOOL WINAPI PolyBezierTo(HDC hdc, const POINT* apt, DWORD cpt) {
  DC* dc = lookupDC(hdc);
  if (!dc || !apt || cpt % 3 != 0) return FALSE;
  if (cpt == 0) return TRUE;
  PointF start{double(dc->st.cur.x), double(dc->st.cur.y)};
  std::vector<PointF> curve = bezierPoints(dc->st.cur, apt, cpt);
  if (pathOpen(dc)) {
    // The curve goes on from the current position within the figure being built.
    for (const PointF& p : curve) pathLineTo(dc, p.x, p.y);
  } else {
    curve.insert(curve.begin(), start);
    strokeCurve(dc, curve);
  }
  dc->st.cur = apt[cpt - 1];
  return TRUE;
}

BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt) {
  DC* dc = lookupDC(hdc);
  if (!dc || !lppt) return FALSE;
  *lppt = dc->st.cur;
  return TRUE;
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  DC* dc = lookupDC(hdc);
  if (!dc) return FALSE;
  Box bx = normalise(left, top, right, bottom);
  if (pathOpen(dc)) {
    pathAddClosed(dc, {PointF{double(bx.l), double(bx.t)}, PointF{double(bx.r - 1), double(bx.t)},
                       PointF{double(bx.r - 1), double(bx.b - 1)}, PointF{double(bx.l), double(bx.b - 1)}});
    return TRUE;
  }
  Target t;
  if (targetOf(dc, t)) drawBox(t, bx, dc->st.pen, dc->st.brush);
  return TRUE;
}

BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  DC* dc = lookupDC(hdc);
  if (!dc) return FALSE;
  Box bx = normalise(left, top, right, bottom);
  int64_t ew = std::min<int64_t>(std::llabs(width), widthOf(bx)),
          eh = std::min<int64_t>(std::llabs(height), heightOf(bx));
  if (pathOpen(dc)) {
    if (ew <= 1 || eh <= 1) return Rectangle(hdc, bx.l, bx.t, bx.r, bx.b);
    double rx = ew / 2.0, ry = eh / 2.0;
    std::vector<PointF> pts;
    auto corner = [&](double cx, double cy, double a0) {
      for (int i = 0; i <= 16; ++i) {
        double a = a0 + kPi / 2 * i / 16;
        pts.push_back(PointF{cx + rx * std::cos(a), cy - ry * std::sin(a)});
      }
    };
    corner(bx.r - rx, bx.t + ry, 0);
    corner(bx.l + rx, bx.t + ry, kPi / 2);
    corner(bx.l + rx, bx.b - ry, kPi);
    corner(bx.r - rx, bx.b - ry, 3 * kPi / 2);
    pathAddClosed(dc, std::move(pts));
    return TRUE;
  }
  Target t;
  if (!targetOf(dc, t) || bx.r <= bx.l || bx.b <= bx.t) return TRUE;
  if (ew <= 2 || eh <= 2) {
    drawBox(t, bx, dc->st.pen, dc->st.brush);
    return TRUE;
  }
  // The rows of the ew x eh ellipse, its halves moved apart to the corners and its middle row
  // repeated down the straight sides.
  RowShape corner = ellipseRows(0, 0, ew, eh);
  int64_t dx = widthOf(bx) - ew, dy = heightOf(bx) - eh, upper = (eh - 1) / 2, lower = eh / 2;
  int64_t x0 = bx.l, y0 = bx.t;
  RowShape rows;
  rows.top = bx.t;
  rows.bottom = bx.b;
  rows.row = [=](int64_t y, int64_t* l, int64_t* r) {
    int64_t ry = y - y0;
    int64_t ey = ry <= upper ? ry : ry >= lower + dy ? ry - dy : upper;
    int64_t el = 0, er = 0;
    corner.row(ey, &el, &er);
    if (el >= er) return;
    *l = x0 + el;
    *r = x0 + er + dx;
  };
  drawRows(t, rows, dc->st.pen, dc->st.brush);
  return TRUE;
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  DC* dc = lookupDC(hdc);
  if (!dc) return FALSE;
  Box bx = normalise(left, top, right, bottom);
  if (pathOpen(dc)) {
    std::vector<PointF> pts = ellipsePoints(bx, 0, 2 * kPi);
    pts.pop_back();
    pathAddClosed(dc, std::move(pts));
    return TRUE;
  }
  Target t;
  if (!targetOf(dc, t) || bx.r <= bx.l || bx.b <= bx.t) return TRUE;
  if (thinEllipse(bx)) {
    drawBox(t, bx, dc->st.pen, dc->st.brush);
    return TRUE;
  }
  drawRows(t, ellipseRows(bx.l, bx.t, bx.r, bx.b), dc->st.pen, dc->st.brush);
  return TRUE;
}

BOOL WINAPI Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  DC* dc = lookupDC(hdc);
  if (!dc) return FALSE;
  Box bx = normalise(x1, y1, x2, y2);
  if (pathOpen(dc)) {
    double a0 = radialAngle(bx, x3, y3), sweep = sweepOf(a0, radialAngle(bx, x4, y4));
    dc->st.path.figures.push_back(Figure{ellipsePoints(bx, a0, sweep), false});
    dc->st.path.figureOpen = false;
    return TRUE;
  }
  Target t;
  if (!targetOf(dc, t) || bx.r <= bx.l || bx.b <= bx.t || !drawablePen(dc->st.pen)) return TRUE;
  EllipseArc arc(bx.l, bx.t, bx.r, bx.b);
  arc.setRadials(x3, y3, x4, y4);
  PixelTest keep = [&](int64_t x, int64_t y) { return arc.onArc(x, y); };
  drawRows(t, arc.rows(), dc->st.pen, nullptr, &keep);
  return TRUE;
}

BOOL WINAPI Pie(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2) {
  DC* dc = lookupDC(hdc);
  if (!dc) return FALSE;
  Box bx = normalise(left, top, right, bottom);
  if (pathOpen(dc)) {
    double a0 = radialAngle(bx, xr1, yr1), sweep = sweepOf(a0, radialAngle(bx, xr2, yr2));
    std::vector<PointF> pts = ellipsePoints(bx, a0, sweep);
    pts.push_back(PointF{centreX(bx), centreY(bx)});
    pathAddClosed(dc, std::move(pts));
    return TRUE;
  }
  Target t;
  if (!targetOf(dc, t) || bx.r <= bx.l || bx.b <= bx.t) return TRUE;
  // The polygon of the arc's pixels, its last one included, and the centre pixel: filled, then
  // outlined through the same points.
  EllipseArc arc(bx.l, bx.t, bx.r, bx.b);
  arc.setRadials(xr1, yr1, xr2, yr2);
  if (arc.empty()) return TRUE;
  POINT first = arc.first(), last = arc.last(), centre = arc.centre();
  const Brush* br = dc->st.brush;
  if (br && !br->hollow) {
    std::vector<Segment> edges{Segment{last.x, last.y, centre.x, centre.y},
                               Segment{centre.x, centre.y, first.x, first.y}};
    for (int64_t y = std::max<int64_t>(bx.t, t.visTop()), e = std::min<int64_t>(bx.b, t.visBottom()); y < e; ++y)
      arc.stepsDown(y, &edges);
    fillSegments(t, edges, ALTERNATE, pixelOf(br->color));
  }
  if (drawablePen(dc->st.pen)) {
    PixelTest keep = [&](int64_t x, int64_t y) { return arc.onCurve(x, y); };
    drawRows(t, arc.rows(), dc->st.pen, nullptr, &keep);
    uint32_t px = pixelOf(dc->st.pen->color);
    thinLine(t, last.x, last.y, centre.x, centre.y, px, false);
    thinLine(t, centre.x, centre.y, first.x, first.y, px, false);
  }
  return TRUE;
}

BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt) {
  DC* dc = lookupDC(hdc);
  if (!dc || !apt || cpt < 2) return FALSE;
  std::vector<PointF> pts;
  for (int i = 0; i < cpt; ++i) pts.push_back(PointF{double(apt[i].x), double(apt[i].y)});
  if (pathOpen(dc)) {
    pathAddClosed(dc, std::move(pts));
    return TRUE;
  }
  Target t;
  if (!targetOf(dc, t)) return TRUE;
  const Brush* br = dc->st.brush;
  if (br && !br->hollow) fillFigures(t, {Figure{pts, true}}, dc->st.fillMode, pixelOf(br->color));
  strokePoints(t, dc->st.pen, pts, true);
  return TRUE;
}

BOOL WINAPI PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz) {
  DC* dc = lookupDC(hdc);
  if (!dc || !apt || !asz || csz < 1) return FALSE;
  std::vector<Figure> figures;
  const POINT* p = apt;
  for (int i = 0; i < csz; ++i) {
    if (asz[i] < 2) return FALSE;
    Figure f{{}, true};
    for (int k = 0; k < asz[i]; ++k, ++p) f.pts.push_back(PointF{double(p->x), double(p->y)});
    figures.push_back(std::move(f));
  }
  if (pathOpen(dc)) {
    for (Figure& f : figures) pathAddClosed(dc, std::move(f.pts));
    return TRUE;
  }
  Target t;
  if (!targetOf(dc, t)) return TRUE;
  // All polygons are filled together, so that one inside another is a hole under ALTERNATE.
  const Brush* br = dc->st.brush;
  if (br && !br->hollow) fillFigures(t, figures, dc->st.fillMode, pixelOf(br->color));
  for (const Figure& f : figures) strokePoints(t, dc->st.pen, f.pts, true);
  return TRUE;
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  DC* dc = lookupDC(hdc);
  Target t;
  if (!dc || !targetOf(dc, t)) return CLR_INVALID;
  int sx = x + t.ox, sy = y + t.oy;
  if (!t.open(sx, sy)) return CLR_INVALID;
  plot(t, x, y, pixelOf(color));
  return color & 0xFFFFFF;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  DC* dc = lookupDC(hdc);
  Target t;
  if (!dc || !targetOf(dc, t)) return CLR_INVALID;
  int sx = x + t.ox, sy = y + t.oy;
  if (sx < t.cl || sy < t.ct || sx >= t.cr || sy >= t.cb) return CLR_INVALID;
  const uint8_t* p = t.bits + size_t(sy) * size_t(t.stride) + size_t(sx) * 4;
  return RGB(p[2], p[1], p[0]);
}

// Paths.

BOOL WINAPI BeginPath(HDC hdc) {
  DC* dc = lookupDC(hdc);
  if (!dc) return FALSE;
  dc->st.path = Path{};
  dc->st.path.state = Path::Open;
  return TRUE;
}

BOOL WINAPI EndPath(HDC hdc) {
  DC* dc = lookupDC(hdc);
  if (!dc || dc->st.path.state != Path::Open) return FALSE;
  dc->st.path.state = Path::Closed;
  dc->st.path.figureOpen = false;
  return TRUE;
}

namespace {

// Stroke and/or fill the closed path with the DC's pen and brush, then discard it.
BOOL renderPath(HDC hdc, bool fill, bool stroke) {
  DC* dc = lookupDC(hdc);
  if (!dc || dc->st.path.state != Path::Closed) return FALSE;
  Path path = std::move(dc->st.path);
  dc->st.path = Path{};
  Target t;
  if (!targetOf(dc, t)) return TRUE;
  const Brush* br = dc->st.brush;
  if (fill && br && !br->hollow) fillFigures(t, path.figures, dc->st.fillMode, pixelOf(br->color));
  if (stroke)
    for (const Figure& f : path.figures) strokePoints(t, dc->st.pen, f.pts, f.closed || fill);
  return TRUE;
}

}  // namespace

BOOL WINAPI CloseFigure(HDC hdc) {
  DC* dc = lookupDC(hdc);
  if (!dc || !pathOpen(dc)) return FALSE;
  Path& p = dc->st.path;
  if (!p.figures.empty() && p.figureOpen) {
    p.figures.back().closed = true;
    // A line drawn next starts a new figure at the current position.
    p.figureOpen = false;
  }
  return TRUE;
}

BOOL WINAPI AbortPath(HDC hdc) {
  DC* dc = lookupDC(hdc);
  if (!dc) return FALSE;
  dc->st.path = Path{};
  return TRUE;
}

BOOL WINAPI StrokePath(HDC hdc) { return renderPath(hdc, false, true); }
BOOL WINAPI FillPath(HDC hdc) { return renderPath(hdc, true, false); }
BOOL WINAPI StrokeAndFillPath(HDC hdc) { return renderPath(hdc, true, true); }
