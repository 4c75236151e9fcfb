// GDI's ellipse: its rows, and the walk round its outline that arcs and pies take their part of.
#include "gdi_private.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace rkgdi {

namespace {

// First x in [lo, hi] where pred holds, pred being false up to some x and true from there;
// hi + 1 when it never holds.
template <class Pred>
int64_t firstTrue(int64_t lo, int64_t hi, Pred pred) {
  while (lo <= hi) {
    int64_t mid = lo + (hi - lo) / 2;
    if (pred(mid))
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return lo;
}

// GDI's ellipse inscribed in a box, as a midpoint walk round one quarter in doubled coordinates
// about the centre: A = width - 1 and B = height - 1 are twice the semi-axes between the outer
// pixel centres, so X runs over the numbers of A's parity and Y over those of B's. The walk starts
// at (A, B mod 2) and takes one row at a time while the curve is steep (B²X > A²(Y + 1)), moving
// in when the midpoint towards the inner pixel lies outside F(X, Y) + B², F = B²X² + A²Y² - A²B²;
// then one column at a time, moving up when the midpoint above lies within F + A². The row below
// the top is always left to the second part, and a walk that runs out of columns in the first part
// leaves the rows above it empty. A row of the ellipse runs between the walk's outermost points on
// it. The walk is not run step by step: each row's result follows from the tests of the steps that
// lead to it, found by bisection, so a row costs the same whatever the size of the ellipse.
// N is __int128 where the products fit and long double beyond.
template <class N>
class EllipseWalk {
 public:
  EllipseWalk(int64_t a, int64_t b) : A(a), B(b), xmin(a % 2), y0(b % 2), a2(N(a) * N(a)), b2(N(b) * N(b)) {
    a2b2 = a2 * b2;
    // The steep part ends at the first row where the walk would not go on by rows.
    int64_t k = firstTrue(0, (B - y0) / 2, [&](int64_t i) { return !steep(y0 + 2 * i); });
    ys = y0 + 2 * k;
    xs = steepX(ys);
  }

  // Half the run of row Y (doubled), or -1 when the row is empty.
  int64_t halfRun(int64_t Y) const {
    if (Y <= ys) {
      int64_t X = steepX(Y);
      return X >= xmin ? X : -1;
    }
    if (xs < xmin) return -1;
    // The widest column of the second part whose step reaches row Y.
    int64_t last = (xs - 2 - xmin) / 2;
    if (last < 0) return -1;
    N base = a2 * N(Y - 1) * N(Y - 1) - a2b2 + a2;
    int64_t k = firstTrue(0, last, [&](int64_t i) {
      N X(xmin + 2 * i);
      return b2 * X * X + base > 0;
    });
    return k > 0 ? xmin + 2 * (k - 1) : -1;
  }

 private:
  // The widest column on row Y whose inner midpoint lies outside, when nothing held the walk to one
  // column a row (xmin - 2 when none).
  int64_t fit(int64_t Y) const {
    if (Y == y0) return A;
    N base = a2 * N(Y) * N(Y) - a2b2 + b2;
    int64_t k = firstTrue(0, (A - xmin) / 2, [&](int64_t i) {
      N d(xmin + 2 * i - 1);
      return !(b2 * d * d + base < 0);
    });
    return xmin + 2 * (k - 1);
  }
  // The column the first part reaches on row Y: at most one column in from the row below.
  int64_t steepX(int64_t Y) const { return Y == y0 ? A : std::max(fit(Y), fit(Y - 2) - 2); }
  bool steep(int64_t Y) const {
    int64_t X = steepX(Y);
    return X >= xmin && b2 * N(X) > a2 * N(Y + 1) && Y + 2 < B;
  }

  int64_t A, B, xmin, y0;
  N a2, b2, a2b2;
  int64_t ys = 0, xs = 0;  // the last row of the first part and its column
};

template <class N>
RowShape walkRows(int64_t l, int64_t t, int64_t r, int64_t b) {
  int64_t a = r - l - 1, bb = b - t - 1;
  auto walk = std::make_shared<EllipseWalk<N>>(a, bb);
  RowShape s;
  s.top = t;
  s.bottom = b;
  s.row = [l, t, a, bb, walk](int64_t y, int64_t* rl, int64_t* rr) {
    int64_t h = walk->halfRun(std::llabs(2 * (y - t) - bb));
    if (h < 0) return;
    *rl = l + (a - h) / 2;
    *rr = l + (a + h) / 2 + 1;
  };
  return s;
}

// A direction from the centre, y up, on a turn round it: the angle runs from 0 at (1, 0) counter-
// clockwise, and a direction with turn set lies a full turn further (2 pi for (1, 0)).
struct Dir {
  int64_t x, y;
  bool turn;
};

Dir direction(int64_t x, int64_t y, bool turn = false) {
  if (x == 0 && y == 0) x = 1;  // no direction: angle 0
  return Dir{x, y, turn};
}

// 0 for angles in [0, pi), 1 for [pi, 2 pi).
int halfOf(const Dir& d) { return d.y < 0 || (d.y == 0 && d.x < 0) ? 1 : 0; }

// The sign of angle(a) - angle(b).
int compareAngles(const Dir& a, const Dir& b) {
  if (a.turn != b.turn) return a.turn ? 1 : -1;
  int ha = halfOf(a), hb = halfOf(b);
  if (ha != hb) return ha < hb ? -1 : 1;
  __int128 cross = __int128(a.x) * b.y - __int128(a.y) * b.x;
  return cross > 0 ? -1 : (cross < 0 ? 1 : 0);
}

}  // namespace

RowShape ellipseRows(int64_t l, int64_t t, int64_t r, int64_t b) {
  if (r - l <= (int64_t(1) << 31) && b - t <= (int64_t(1) << 31)) return walkRows<__int128>(l, t, r, b);
  return walkRows<long double>(l, t, r, b);
}

// The walk: the outline pixels of the ellipse's four quarters in turn, each quarter starting on the
// middle row or column it shares with the one before. A quarter's pixels take their direction from
// the quarter's own corner of the middle (the middle pixel itself for odd sizes), so that every
// quarter is a mirror image of the first; a pixel on a middle row or column of odd length belongs
// to both quarters beside it, and is met once where the two quarters meet. The walk runs
// counter-clockwise:
//   quarter 0, upper right: rows from the middle up, each right to left;
//   quarter 1, upper left: rows from the top down, each right to left;
//   quarter 2, lower left: rows from the middle down, each left to right;
//   quarter 3, lower right: rows from the bottom up, each left to right.
// Directions grow along it from 0 at the start to 2 pi at the end, where an odd height brings the
// walk back to its first pixel.
EllipseArc::EllipseArc(int64_t l, int64_t t, int64_t r, int64_t b) : t_(t), b_(b) {
  rows_ = ellipseRows(l, t, r, b);
  xL_ = l + (r - l - 1) / 2;
  xR_ = l + (r - l) / 2;
  yT_ = t + (b - t - 1) / 2;
  yB_ = t + (b - t) / 2;
  // The rows holding pixels form a band round the middle row.
  top_ = firstTrue(t, yT_, [&](int64_t y) { return !rowAt(y).empty(); });
  bottom_ = t + b - 1 - top_;
  // A walk that meets a single pixel (the middle of a box one pixel wide and of odd height) comes
  // back to where it started at once: it holds no part at all.
  Span middle = rowAt(yT_);
  empty_ = top_ == bottom_ && middle.r - middle.l == 1;
  end_ = rowEnd(3, rowCount(3) - 1, true);
  lowerLeft_ = runOf(2, yB_).l;
}

EllipseArc::Span EllipseArc::rowAt(int64_t y) const {
  Span s{0, 0};
  if (y >= t_ && y < b_) rows_.row(y, &s.l, &s.r);
  return s;
}

void EllipseArc::sides(int64_t y, Span* left, Span* right) const {
  // As drawRows: the outline is the pixels with a 4-neighbour outside the ellipse.
  Span c = rowAt(y), p = rowAt(y - 1), n = rowAt(y + 1);
  int64_t il = 1, ir = 0;
  if (!p.empty() && !n.empty()) {
    il = std::max({c.l + 1, p.l, n.l});
    ir = std::min({c.r - 1, p.r, n.r});
  }
  if (il < ir) {
    *left = Span{c.l, std::min(il, xL_ + 1)};
    *right = Span{std::max(ir, xR_), c.r};
  } else {
    *left = Span{c.l, std::min(c.r, xL_ + 1)};
    *right = Span{std::max(c.l, xR_), c.r};
  }
}

int64_t EllipseArc::rowCount(int q) const { return q < 2 ? yT_ - top_ + 1 : bottom_ - yB_ + 1; }

int64_t EllipseArc::rowY(int q, int64_t i) const {
  switch (q) {
    case 0:
      return yT_ - i;
    case 1:
      return top_ + i;
    case 2:
      return yB_ + i;
    default:
      return bottom_ - i;
  }
}

EllipseArc::Span EllipseArc::runOf(int q, int64_t y) const {
  Span left, right;
  sides(y, &left, &right);
  return q == 0 || q == 3 ? right : left;
}

EllipseArc::Pos EllipseArc::at(int q, int64_t y, const Span& run, int64_t j) const {
  return Pos{q, q < 2 ? run.r - 1 - j : run.l + j, y};
}

EllipseArc::Pos EllipseArc::rowEnd(int q, int64_t i, bool last) const {
  int64_t y = rowY(q, i);
  Span run = runOf(q, y);
  return at(q, y, run, last ? run.r - run.l - 1 : 0);
}

bool EllipseArc::past(const Pos& p, const Bound& bound) const {
  int64_t qx = p.x >= xR_ ? p.x - xR_ : p.x - xL_;
  int64_t qy = p.y <= yT_ ? yT_ - p.y : yB_ - p.y;
  Dir d = direction(qx, qy, p.q == 3 && qy == 0);
  if (qx == 0 && qy == 0) {
    // A pixel on both a middle row and a middle column (boxes at most 2 pixels wide or high) has
    // no direction of its own: the upper right quarter takes it as lying up, the left ones as
    // lying left, the lower right one as lying down.
    const int64_t dx[4] = {0, -1, -1, 0}, dy[4] = {1, 0, 0, -1};
    d = Dir{dx[p.q], dy[p.q], false};
  }
  int c = compareAngles(d, Dir{bound.x, bound.y, bound.turn});
  return bound.incl ? c >= 0 : c > 0;
}

bool EllipseArc::firstPast(const Bound& bound, Pos* out) const {
  for (int q = 0; q < 4; ++q) {
    int64_t n = rowCount(q);
    if (!past(rowEnd(q, n - 1, true), bound)) continue;
    int64_t i = firstTrue(0, n - 1, [&](int64_t k) { return past(rowEnd(q, k, true), bound); });
    int64_t y = rowY(q, i);
    Span run = runOf(q, y);
    int64_t j = firstTrue(0, run.r - run.l - 1, [&](int64_t k) { return past(at(q, y, run, k), bound); });
    *out = at(q, y, run, j);
    return true;
  }
  return false;
}

bool EllipseArc::before(const Pos& p, Pos* out) const {
  int64_t i = p.q == 0 ? yT_ - p.y : p.q == 1 ? p.y - top_ : p.q == 2 ? p.y - yB_ : bottom_ - p.y;
  Span run = runOf(p.q, p.y);
  int64_t j = p.q < 2 ? run.r - 1 - p.x : p.x - run.l;
  if (j > 0) {
    *out = at(p.q, p.y, run, j - 1);
    return true;
  }
  if (i > 0) {
    *out = rowEnd(p.q, i - 1, true);
    return true;
  }
  if (p.q == 0) return false;
  *out = rowEnd(p.q - 1, rowCount(p.q - 1) - 1, true);
  return true;
}

bool EllipseArc::joinCopy(const Pos& p) const {
  // Where two quarters meet on a middle row or column of odd length, the walk meets the pixel
  // there once, as the last of the first quarter.
  bool oddW = xL_ == xR_, oddH = yT_ == yB_;
  if (p.q == 1) return oddW && p.y == top_ && p.x == xL_;
  if (p.q == 2) return oddH && p.y == yB_ && p.x == lowerLeft_;
  if (p.q == 3) return oddW && p.y == bottom_ && p.x == xR_;
  return false;
}

EllipseArc::Pos EllipseArc::canonical(const Pos& p) const {
  if (joinCopy(p)) return Pos{p.q - 1, p.x, p.y};
  // A walk that wraps round meets its first pixel at the start, not again at the end.
  if (wrapped_ && p.q == 3 && yT_ == yB_ && p == end_) return Pos{0, p.x, p.y};
  return p;
}

bool EllipseArc::inRange(const Pos& p) const {
  bool a = past(p, from_), b = past(p, to_);
  return wrapped_ ? a || !b : a && !b;
}

void EllipseArc::setRadials(int64_t x3, int64_t y3, int64_t x4, int64_t y4) {
  // The radials' directions from the centre pixel. A radial bounds the walk at the first pixel
  // whose direction lies past it: in the upper half a pixel on the radial lies past it, elsewhere
  // not; an end radial along the middle row to the right lies at the end of the walk.
  auto bound = [&](int64_t x, int64_t y, bool end) {
    Dir d = direction(x - xR_, yB_ - y);
    if (end && d.y == 0 && d.x > 0) d.turn = true;
    bool upper = !d.turn && (halfOf(d) == 0 || (d.y == 0 && d.x < 0));
    return Bound{d.x, d.y, d.turn, upper};
  };
  from_ = bound(x3, y3, false);
  to_ = bound(x4, y4, true);
  // The part runs from the first pixel past from_ up to the last before to_; when to_ comes first
  // or nothing lies between, it wraps round the whole walk.
  wrapped_ = true;
  Pos start;
  if (!firstPast(from_, &start)) {
    // Only where the walk's end has no direction of its own can nothing lie past the start.
    empty_ = true;
    return;
  }
  int c = compareAngles(Dir{from_.x, from_.y, from_.turn}, Dir{to_.x, to_.y, to_.turn});
  if ((c < 0 || (c == 0 && from_.incl && !to_.incl)) && !past(start, to_)) wrapped_ = false;
  Pos stop, end;
  if (!firstPast(to_, &stop) || !before(stop, &end)) end = end_;
  first_ = canonical(start);
  last_ = canonical(end);
  // An arc leaves out the pixel it ends on, as a line does.
  dropped_ = last_;
}

template <class F>
bool EllipseArc::anyPlace(int64_t x, int64_t y, F f) const {
  bool right = x >= xR_, left = x <= xL_, upper = y <= yT_, lower = y >= yB_;
  const bool in[4] = {right && upper, left && upper, left && lower, right && lower};
  for (int q = 0; q < 4; ++q) {
    if (!in[q]) continue;
    Pos p{q, x, y};
    if (joinCopy(p)) continue;
    if (f(canonical(p))) return true;
  }
  return false;
}

bool EllipseArc::onCurve(int64_t x, int64_t y) const {
  return !empty_ && anyPlace(x, y, [&](const Pos& p) { return inRange(p); });
}

bool EllipseArc::onArc(int64_t x, int64_t y) const {
  return !empty_ && anyPlace(x, y, [&](const Pos& p) { return inRange(p) && !(p == dropped_); });
}

void EllipseArc::stepsDown(int64_t y, std::vector<Segment>* out) const {
  // The walk's steps between row y and row y + 1 that belong to the curve. A step belongs to it
  // when both its pixels do, unless it leaves the last pixel (a curve round the whole walk).
  auto step = [&](const Pos& a, const Pos& b) {
    Pos ca = canonical(a), cb = canonical(b);
    if (inRange(ca) && inRange(cb) && !(ca == last_)) out->push_back(Segment{a.x, a.y, b.x, b.y});
  };
  if (empty_ || y < top_ || y >= bottom_) return;
  Span l0, r0, l1, r1;
  sides(y, &l0, &r0);
  sides(y + 1, &l1, &r1);
  if (y < yT_) {
    step(Pos{0, r1.l, y + 1}, Pos{0, r0.r - 1, y});  // upper right, going up
    step(Pos{1, l0.l, y}, Pos{1, l1.r - 1, y + 1});  // upper left, going down
  } else if (y == yT_ && yT_ < yB_) {
    step(Pos{1, l0.l, y}, Pos{2, l1.l, y + 1});          // from the upper left quarter to the lower
    step(Pos{3, r1.r - 1, y + 1}, Pos{0, r0.r - 1, y});  // round from the end to the start
  }
  if (y >= yB_) {
    step(Pos{2, l0.r - 1, y}, Pos{2, l1.l, y + 1});  // lower left, going down
    step(Pos{3, r1.r - 1, y + 1}, Pos{3, r0.l, y});  // lower right, going up
  }
}

POINT EllipseArc::centre() const { return POINT{LONG(xR_), LONG(yB_)}; }
POINT EllipseArc::first() const { return POINT{LONG(first_.x), LONG(first_.y)}; }
POINT EllipseArc::last() const { return POINT{LONG(last_.x), LONG(last_.y)}; }

}  // namespace rkgdi
