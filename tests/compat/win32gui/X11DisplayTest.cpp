// The X11 display under a private Xvfb server: a window with children shows its pixels in an
// X screenshot and reacts to clicks injected through the X server.
#include "TempFolder.h"
#include "WinsysTestSupport.h"
#include "XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Passed to posix_spawn so the helper process starts with this process's environment, including
// the variable that ScopedEnv sets just before the spawn.
extern char** environ;

namespace {

int run(const std::vector<std::string>& args) { return XvfbServer::run(args); }

// Reads four bytes as a big-endian 32-bit value; bytes 00 00 02 80 give 640.
uint32_t be32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A screenshot of the root window through xwd, as 0x00RRGGBB pixels.
struct Shot {
  int width = 0, height = 0;
  std::vector<uint32_t> px;
  // Pixels are stored row by row, so with width 640 at(45, 35) reads px[35 * 640 + 45] =
  // px[22445]; x and y are not range-checked.
  uint32_t at(int x, int y) const { return px[size_t(y) * size_t(width) + size_t(x)]; }
};

// Runs xwd into a fresh temporary folder, reads the whole dump and copies its pixels into shot.
// Returns false if xwd fails, the dump is under 100 bytes, pixels are not 32 bits wide or the
// header claims more pixel data than the file holds.
bool screenshot(Shot* shot) {
  rktest::TempFolder dir("rkwinsys-xwd");
  const std::string path = dir / "root.xwd";
  bool ok = run({"xwd", "-root", "-silent", "-out", path}) == 0;
  std::vector<unsigned char> data;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) data.insert(data.end(), buf, buf + n);
    fclose(f);
  }
  // The header words read below end at byte 79, so 100 bytes covers them before any indexing.
  if (!ok || data.size() < 100) return false;
  // Fixed offsets in the XWD header: header size, width, height, byte order, bits per pixel, bytes
  // per line and colour count.
  uint32_t headerSize = be32(&data[0]), width = be32(&data[16]), height = be32(&data[20]);
  uint32_t byteOrder = be32(&data[28]), bpp = be32(&data[44]), bytesPerLine = be32(&data[48]);
  uint32_t ncolors = be32(&data[76]);
  // Pixel data follows the header and ncolors colour entries of 12 bytes each; a 100-byte header
  // with 256 colours puts it at 3172.
  size_t offset = headerSize + size_t(ncolors) * 12;
  if (bpp != 32 || offset + size_t(bytesPerLine) * height > data.size()) return false;
  shot->width = int(width);
  shot->height = int(height);
  shot->px.resize(size_t(width) * height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      // Rows may be padded, so each row starts bytesPerLine bytes after the previous one rather
      // than width * 4.
      const unsigned char* p = &data[offset + size_t(y) * bytesPerLine + x * 4];
      // A byte order of 0 is the X least-significant-first order, where bytes 00 00 FF 00 give
      // 0x00FF0000.
      uint32_t v =
          byteOrder == 0 ? (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]) : be32(p);
      // The top byte is dropped so pixels compare directly with 0x00RRGGBB constants.
      shot->px[size_t(y) * width + x] = v & 0x00FFFFFFu;
    }
  return true;
}

// Pumps the compat message loop before every check, so queued X events become window messages and
// paints before done() looks for their effect; waits 5 ms between rounds and gives one last check
// after the deadline.
template <class F>
bool pumpUntil(F done, int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    compat_pump();
    if (done()) return true;
    usleep(5000);
  }
  return done();
}

// A function-local map lets the capture-less paintInColour look up each window's colour; a window
// with no entry gets one inserted as 0 and paints black.
std::map<HWND, COLORREF>& colours() {
  static std::map<HWND, COLORREF> m;
  return m;
}

bool paintInColour(HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
  // Reporting the background as erased leaves all painting to WM_PAINT, which fills the whole
  // invalid rectangle.
  if (m == WM_ERASEBKGND) {
    *r = 1;
    return true;
  }
  if (m != WM_PAINT) return false;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  HBRUSH b = CreateSolidBrush(colours()[h]);
  FillRect(dc, &ps.rcPaint, b);
  DeleteObject(b);
  EndPaint(h, &ps);
  *r = 0;
  return true;
}

}  // namespace

// Skips when Xvfb is missing, else starts a 640x480 server at depth 24 and selects the X11
// display. TearDown resets windows while that display is still selected, then goes back to
// headless before stopping the server.
class X11Display : public WinsysTest {
 protected:
  XvfbServer xvfb;

  void SetUp() override {
    WinsysTest::SetUp();
    if (findProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(xvfb.start("640x480x24")) << "Xvfb did not start";
    compat_reset_windows();
    ASSERT_EQ(compat_display_select(COMPAT_DISPLAY_X11), COMPAT_DISPLAY_X11);
    compat_clock_set_virtual(FALSE);
  }

  void TearDown() override {
    compat_reset_windows();
    compat_display_select(COMPAT_DISPLAY_HEADLESS);
    xvfb.stop();
    colours().clear();
    WinsysTest::TearDown();
  }
};

TEST_F(X11Display, WindowWithChildrenShowsItsPixelsAndTakesClicks) {
  classHandler() = paintInColour;
  HWND t = top(40, 30, 200, 120, WS_POPUP);
  HWND green = child(t, 10, 10, 60, 40);
  HWND blue = child(t, 100, 50, 80, 50);
  colours()[t] = RGB(255, 0, 0);
  colours()[green] = RGB(0, 255, 0);
  colours()[blue] = RGB(0, 0, 255);
  ASSERT_NE(compat_x11_window(t), 0u);
  ShowWindow(t, SW_SHOW);
  UpdateWindow(t);
  Shot shot;
  bool shown = pumpUntil(
      [&] {
        // With the popup's client origin at screen (40, 30), green covers screen x 50..109, y
        // 40..79 and blue x 140..219, y 80..129, so (45, 35) is red, (55, 45) green and (145, 85)
        // blue.
        return screenshot(&shot) && shot.at(45, 35) == 0xFF0000u && shot.at(55, 45) == 0x00FF00u &&
               shot.at(145, 85) == 0x0000FFu;
      },
      5000);
  ASSERT_TRUE(shown) << "screen pixels " << std::hex << (shot.px.empty() ? 0 : shot.at(45, 35));
  // The window spans x 40..239 and y 30..149, so (235, 145) lies just inside and (250, 160) just
  // outside.
  EXPECT_EQ(shot.at(235, 145), 0xFF0000u);  // bottom-right corner of the window
  EXPECT_NE(shot.at(250, 160), 0xFF0000u);  // outside it
  // The log is taken and discarded here so the loop below only sees messages that follow the
  // click.
  takeLog();
  ASSERT_EQ(run({"xdotool", "mousemove", "145", "85", "click", "1"}), 0);
  std::vector<Logged> got;
  bool clicked = pumpUntil(
      [&] {
        // Matches are kept in got across rounds, so the down and up may arrive in different pumps.
        for (auto& l : takeRaw())
          if ((l.msg == WM_LBUTTONDOWN || l.msg == WM_LBUTTONUP) && l.hwnd == blue) got.push_back(l);
        return got.size() >= 2;
      },
      5000);
  ASSERT_TRUE(clicked);
  EXPECT_EQ(got[0].msg, UINT(WM_LBUTTONDOWN));
  // The click at screen (145, 85) minus the blue child's screen origin (140, 80) gives client (5,
  // 5).
  EXPECT_EQ(got[0].lp, MAKELPARAM(5, 5));
  EXPECT_EQ(got[1].msg, UINT(WM_LBUTTONUP));
  // A repaint of the green child after a colour change reaches the screen too.
  colours()[green] = RGB(255, 255, 0);
  InvalidateRect(green, nullptr, TRUE);
  bool repainted = pumpUntil([&] { return screenshot(&shot) && shot.at(55, 45) == 0xFFFF00u; }, 5000);
  EXPECT_TRUE(repainted);
  // The caret is drawn over the window (inverted), not into its pixels.
  SetFocus(green);
  ASSERT_TRUE(CreateCaret(green, nullptr, 2, 10));
  SetCaretPos(20, 10);
  ShowCaret(green);
  // A 2x10 caret at client (20, 10) of green sits at screen x 70..71, y 50..59; inverting yellow
  // 0xFFFF00 gives 0x0000FF at (71, 52).
  bool caretSeen = pumpUntil([&] { return screenshot(&shot) && shot.at(71, 52) == 0x0000FFu; }, 5000);
  EXPECT_TRUE(caretSeen);
  // Client (21, 12) of green is that same screen point, yet the window's own pixel stays yellow.
  EXPECT_EQ(compat_get_pixel(green, 21, 12), RGB(255, 255, 0));
  DestroyCaret();
  // Keys typed on the X keyboard reach the focus window, with their character.
  takeLog();
  ASSERT_EQ(run({"xdotool", "key", "a"}), 0);
  std::vector<Logged> keys;
  bool typed = pumpUntil(
      [&] {
        for (auto& l : takeRaw())
          if ((l.msg == WM_KEYDOWN || l.msg == WM_CHAR || l.msg == WM_KEYUP) && l.hwnd == green) keys.push_back(l);
        return keys.size() >= 3;
      },
      5000);
  ASSERT_TRUE(typed);
  EXPECT_EQ(keys[0].msg, UINT(WM_KEYDOWN));
  // The key message carries the virtual-key code, which for letters is the uppercase character,
  // while WM_CHAR carries the typed lowercase 'a'.
  EXPECT_EQ(keys[0].wp, WPARAM('A'));
  EXPECT_EQ(keys[1].msg, UINT(WM_CHAR));
  EXPECT_EQ(keys[1].wp, WPARAM('a'));
  EXPECT_EQ(keys[2].msg, UINT(WM_KEYUP));
}

namespace {
// Writes each byte as two uppercase hex digits, high nibble first, so "A\n" becomes "410A" and
// bytes above 0x7F compare as plain ASCII.
std::string hex(const std::string& s) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}
}  // namespace

// This process owns the CF_TEXT data and keeps pumping messages while a copy of the test binary,
// running only the helper test, pastes it and compares the bytes; the helper's exit status carries
// its result.
TEST_F(X11Display, ClipboardTextReachesAnotherProgram) {
  HWND t = top(10, 10, 50, 50);
  const std::string text = "\xD6\xD0\xCE\xC4 licence";  // GBK
  ASSERT_TRUE(OpenClipboard(t));
  EmptyClipboard();
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  memcpy(GlobalLock(mem), text.c_str(), text.size() + 1);
  GlobalUnlock(mem);
  SetClipboardData(CF_TEXT, mem);
  CloseClipboard();
  // A second program of the stand-in pastes it through the X server while this one serves it.
  pid_t pid;
  {
    // The variable only has to be set while posix_spawn copies environ into the child, so the
    // scope closes right after.
    rktest::ScopedEnv expect("RKWIN_CLIPBOARD_EXPECT", hex(text).c_str());
    // /proc/self/exe re-runs this same test binary, and the filter limits it to the helper test.
    std::string self = "/proc/self/exe", filter = "--gtest_filter=X11ClipboardHelper.PastesWhatAnotherProgramCopied";
    // posix_spawn takes mutable char pointers, so argv points into the strings' buffers and ends
    // with a null pointer.
    char* argv[] = {&self[0], &filter[0], nullptr};
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ), 0);
  }
  int status = -1;
  // Polls with WNOHANG; the pump between polls is what lets this process answer the helper's paste
  // request.
  bool ended = pumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10000);
  // On timeout the helper is killed and reaped so it does not outlive the test.
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(ended);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Runs only inside the test above, as the other program.
TEST(X11ClipboardHelper, PastesWhatAnotherProgramCopied) {
  const char* expect = getenv("RKWIN_CLIPBOARD_EXPECT");
  // In an ordinary run of the suite the variable is absent and the helper skips.
  if (!expect) GTEST_SKIP() << "the other program of X11Display.ClipboardTextReachesAnotherProgram";
  ASSERT_EQ(compat_display_select(COMPAT_DISPLAY_X11), COMPAT_DISPLAY_X11);
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "ClipHelper";
  RegisterClassExA(&wc);
  HWND h = CreateWindowExA(0, "ClipHelper", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  ASSERT_TRUE(OpenClipboard(h));
  HANDLE data = GetClipboardData(CF_TEXT);
  ASSERT_NE(data, nullptr);
  // The text is copied up to its first NUL before the handle is unlocked.
  std::string got = static_cast<const char*>(GlobalLock(data));
  GlobalUnlock(data);
  CloseClipboard();
  EXPECT_EQ(hex(got), expect);
  DestroyWindow(h);
  compat_display_select(COMPAT_DISPLAY_HEADLESS);
}
