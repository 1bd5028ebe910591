#include "tools/line_graphics.h"

#include <algorithm>
#include <cstdlib>

namespace fontgen {
namespace {

// Lines run through the cell centre, which lies between pixels: every stroke
// is an even number of pixels thick, or one of a pair mirrored about the
// centre, so mirrored glyphs and neighbouring cells line up exactly.
constexpr int kCentreX = kGlyphWidth / 2;
constexpr int kCentreY = kGlyphHeight / 2;

struct Strokes {
  int line;    // single line
  int twin;    // each line of a double line
  int gap;     // between the two lines of a double line
  int heavy;   // heavy line
  int bar;     // each bar of the equals-like bars
  int ring;    // circle outline
};
constexpr Strokes kRegularStrokes{2, 2, 4, 6, 3, 2};
constexpr Strokes kBoldStrokes{4, 3, 4, 8, 4, 3};

enum Arm : unsigned { kUp = 1, kDown = 2, kLeft = 4, kRight = 8 };

// Curved shapes are sampled 16 x 16 times per pixel; sample coordinates are in
// 1/32 pixel, so pixel x spans [32x, 32x + 32) and samples sit at odd values.
constexpr int kSub = 16;
constexpr long long kUnit = 2 * kSub;

class Canvas {
 public:
  Canvas(Weight weight, Glyph& glyph)
      : s(weight == Weight::Bold ? kBoldStrokes : kRegularStrokes), glyph_(glyph) {
    glyph_.fill(0);
  }

  const Strokes s;

  // Half-open rectangle [x0, x1) x [y0, y1), clipped to the cell.
  void fill(int x0, int y0, int x1, int y1) {
    for (int y = std::max(y0, 0); y < std::min(y1, kGlyphHeight); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, kGlyphWidth); ++x) glyph_[y * kGlyphWidth + x] = 255;
  }

  // Anti-aliased area of every sample point for which inside(X, Y) holds.
  template <typename Inside>
  void sample(Inside inside) {
    for (int y = 0; y < kGlyphHeight; ++y)
      for (int x = 0; x < kGlyphWidth; ++x) {
        int hits = 0;
        for (int j = 0; j < kSub; ++j)
          for (int i = 0; i < kSub; ++i) hits += inside(kUnit * x + 2 * i + 1, kUnit * y + 2 * j + 1) ? 1 : 0;
        const auto value = static_cast<uint8_t>((hits * 255 + kSub * kSub / 2) / (kSub * kSub));
        uint8_t& pixel = glyph_[y * kGlyphWidth + x];
        pixel = std::max(pixel, value);
      }
  }

  void shade() {
    for (int y = 0; y < kGlyphHeight; ++y)
      for (int x = 0; x < kGlyphWidth; ++x)
        if ((x + y) % 2 == 0) glyph_[y * kGlyphWidth + x] = 255;
  }

  // Single lines from the centre to the named edges; each arm also covers the
  // centre square so that corners are closed.
  void arms(unsigned which, int thickness) {
    const int h = thickness / 2;
    if (which & kLeft) fill(0, kCentreY - h, kCentreX + h, kCentreY + h);
    if (which & kRight) fill(kCentreX - h, kCentreY - h, kGlyphWidth, kCentreY + h);
    if (which & kUp) fill(kCentreX - h, 0, kCentreX + h, kCentreY + h);
    if (which & kDown) fill(kCentreX - h, kCentreY - h, kCentreX + h, kGlyphHeight);
  }

  // Bands of a double line: top and bottom rows, left and right columns.
  int top0() const { return kCentreY - s.gap / 2 - s.twin; }
  int top1() const { return kCentreY - s.gap / 2; }
  int bottom0() const { return kCentreY + s.gap / 2; }
  int bottom1() const { return kCentreY + s.gap / 2 + s.twin; }
  int left0() const { return kCentreX - s.gap / 2 - s.twin; }
  int left1() const { return kCentreX - s.gap / 2; }
  int right0() const { return kCentreX + s.gap / 2; }
  int right1() const { return kCentreX + s.gap / 2 + s.twin; }

  void doubleHorizontal(int x0, int x1) {
    fill(x0, top0(), x1, top1());
    fill(x0, bottom0(), x1, bottom1());
  }
  void doubleVertical(int y0, int y1) {
    fill(left0(), y0, left1(), y1);
    fill(right0(), y0, right1(), y1);
  }

  void mirrorX() {
    for (int y = 0; y < kGlyphHeight; ++y)
      std::reverse(glyph_.begin() + y * kGlyphWidth, glyph_.begin() + (y + 1) * kGlyphWidth);
  }
  void mirrorY() {
    for (int y = 0; y < kGlyphHeight / 2; ++y)
      std::swap_ranges(glyph_.begin() + y * kGlyphWidth, glyph_.begin() + (y + 1) * kGlyphWidth,
                       glyph_.begin() + (kGlyphHeight - 1 - y) * kGlyphWidth);
  }

 private:
  Glyph& glyph_;
};

// ╔: the outer line turns at the outer bands, the inner one at the inner bands.
void doubleCorner(Canvas& c) {
  c.fill(c.left0(), c.top0(), kGlyphWidth, c.top1());
  c.fill(c.left0(), c.top0(), c.left1(), kGlyphHeight);
  c.fill(c.right0(), c.bottom0(), kGlyphWidth, c.bottom1());
  c.fill(c.right0(), c.bottom0(), c.right1(), kGlyphHeight);
}

// ╠: the left line runs through; the branch opens the right line.
void doubleTeeRight(Canvas& c) {
  c.fill(c.left0(), 0, c.left1(), kGlyphHeight);
  c.fill(c.right0(), 0, c.right1(), c.top1());
  c.fill(c.right0(), c.bottom0(), c.right1(), kGlyphHeight);
  c.fill(c.right0(), c.top0(), kGlyphWidth, c.top1());
  c.fill(c.right0(), c.bottom0(), kGlyphWidth, c.bottom1());
}

// ╦: the top line runs through; the branch opens the bottom line.
void doubleTeeDown(Canvas& c) {
  c.fill(0, c.top0(), kGlyphWidth, c.top1());
  c.fill(0, c.bottom0(), c.left1(), c.bottom1());
  c.fill(c.right0(), c.bottom0(), kGlyphWidth, c.bottom1());
  c.fill(c.left0(), c.bottom0(), c.left1(), kGlyphHeight);
  c.fill(c.right0(), c.bottom0(), c.right1(), kGlyphHeight);
}

// ◀, 10 pixels wide and 16 high, centred.
void triangleLeft(Canvas& c) {
  constexpr long long apex = 3 * kUnit, base = 13 * kUnit, half = 8 * kUnit, mid = kCentreY * kUnit;
  c.sample([](long long x, long long y) {
    return x >= apex && x <= base && std::llabs(y - mid) * (base - apex) <= (x - apex) * half;
  });
}

// ○ about the cell centre.
void ring(Canvas& c) {
  constexpr long long outer = 7 * kUnit;
  const long long inner = outer - c.s.ring * kUnit;
  c.sample([inner](long long x, long long y) {
    const long long dx = x - kCentreX * kUnit, dy = y - kCentreY * kUnit, d = dx * dx + dy * dy;
    return d <= outer * outer && d >= inner * inner;
  });
}

// Left end of a title line: the double rule runs into a half-ellipse as high
// as the cell, which rounds off the inverse title cell that follows.
void titleEnd(Canvas& c) {
  c.doubleHorizontal(0, 12);
  constexpr long long a = 8 * kUnit, b = kCentreY * kUnit, cx = kGlyphWidth * kUnit, cy = kCentreY * kUnit;
  c.sample([](long long x, long long y) {
    return (x - cx) * (x - cx) * b * b + (y - cy) * (y - cy) * a * a <= a * a * b * b;
  });
}

using Draw = void (*)(Canvas&);
struct LineGraphic {
  int code;
  Draw draw;
  bool mirrorX, mirrorY;
};

// Each shape matches the character that copying the screen turns it into
// (given after the shape).
constexpr LineGraphic kLineGraphics[] = {
    {18, titleEnd, false, false},                                                      // title start
    {19, titleEnd, true, false},                                                       // title end
    {127, [](Canvas& c) { c.shade(); }, false, false},                                 // ▒ #
    {128, [](Canvas& c) { c.fill(4, kCentreY - 4, 12, kCentreY + 4); }, false, false}, // ■ *
    {129, [](Canvas& c) { c.fill(0, 0, kGlyphWidth, kGlyphHeight); }, false, false},   // █ #
    {130, triangleLeft, false, false},                                                 // ◀ <
    {131, [](Canvas& c) {                                                              // = =
       c.fill(0, kCentreY - 3 - c.s.bar, kGlyphWidth, kCentreY - 3);
       c.fill(0, kCentreY + 3, kGlyphWidth, kCentreY + 3 + c.s.bar);
     }, false, false},
    {132, triangleLeft, true, false},                                                  // ▶ >
    {133, ring, false, false},                                                         // ○ O
    {134, [](Canvas& c) { c.arms(kRight | kDown, c.s.line); }, false, false},          // ┌ +
    {135, [](Canvas& c) { c.arms(kLeft | kDown, c.s.line); }, false, false},           // ┐ +
    {136, [](Canvas& c) { c.arms(kRight | kUp, c.s.line); }, false, false},            // └ +
    {137, [](Canvas& c) { c.arms(kLeft | kUp, c.s.line); }, false, false},             // ┘ +
    {138, [](Canvas& c) { c.arms(kUp | kDown, c.s.line); }, false, false},             // │ |
    {139, [](Canvas& c) { c.doubleVertical(0, kGlyphHeight); }, false, false},         // ║ |
    {140, [](Canvas& c) { c.arms(kLeft | kRight, c.s.line); }, false, false},          // ─ -
    {141, [](Canvas& c) { c.doubleHorizontal(0, kGlyphWidth); }, false, false},        // ═ -
    {142, [](Canvas& c) { c.arms(kUp | kDown | kRight, c.s.line); }, false, false},    // ├ +
    {143, [](Canvas& c) { c.arms(kUp | kDown | kLeft, c.s.line); }, false, false},     // ┤ +
    {144, [](Canvas& c) { c.arms(kLeft | kRight | kDown, c.s.line); }, false, false},  // ┬ +
    {145, [](Canvas& c) { c.arms(kLeft | kRight | kUp, c.s.line); }, false, false},    // ┴ +
    {146, [](Canvas& c) { c.arms(kUp | kDown | kLeft | kRight, c.s.line); }, false, false},  // ┼ +
    {147, doubleCorner, false, false},                                                 // ╔ +
    {148, doubleCorner, true, false},                                                  // ╗ +
    {149, doubleCorner, false, true},                                                  // ╚ +
    {150, doubleCorner, true, true},                                                   // ╝ +
    {151, doubleTeeRight, false, false},                                               // ╠ +
    {152, doubleTeeRight, true, false},                                                // ╣ +
    {153, doubleTeeDown, false, false},                                                // ╦ +
    {154, [](Canvas& c) { c.arms(kLeft | kRight, c.s.heavy); }, false, false},         // ━ -
    {155, [](Canvas& c) {                                                              // ╌ -
       for (int x = 1; x < kGlyphWidth; x += 8) c.fill(x, kCentreY - c.s.line / 2, x + 6, kCentreY + c.s.line / 2);
     }, false, false},
    {156, [](Canvas& c) { c.arms(kLeft | kRight, c.s.line); }, false, false},          // ─ (rule)
    {157, [](Canvas& c) {                                                              // ╎ |
       for (int y = 2; y < kGlyphHeight; y += 16) c.fill(kCentreX - c.s.line / 2, y, kCentreX + c.s.line / 2, y + 12);
     }, false, false},
    {158, doubleTeeDown, false, true},                                                 // ╩ +
    {159, [](Canvas& c) { c.doubleHorizontal(0, kGlyphWidth); }, false, false},        // ═ = (title filler)
};

}  // namespace

bool drawLineGraphic(int code, Weight weight, Glyph& glyph) {
  for (const LineGraphic& graphic : kLineGraphics) {
    if (graphic.code != code) continue;
    Canvas canvas(weight, glyph);
    graphic.draw(canvas);
    if (graphic.mirrorX) canvas.mirrorX();
    if (graphic.mirrorY) canvas.mirrorY();
    return true;
  }
  return false;
}

}  // namespace fontgen
