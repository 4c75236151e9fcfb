// Mouse, keyboard, focus, capture and tracking messages as the toolkit relies on them.
#include "TempFolder.h"
#include "WinsysTestSupport.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

using Log = std::vector<std::string>;

// Adds nothing to WinsysTest; every test builds windows with its top and child helpers, reads
// messages back through takeLog, takeRaw and only, and overrides window procedures through
// handlers().
class InputMessages : public WinsysTest {};

TEST_F(InputMessages, ClickOnAChildOfTheActiveWindow) {
  HWND t = top(100, 100, 200, 150);
  HWND c = child(t, 10, 20, 50, 40);
  compat_pump();
  // Drops the messages from creation and the first pump, so the log holds only what the mouse
  // input caused.
  takeLog();
  compat_mouse_move(c, 5, 6);
  compat_mouse_button(c, 5, 6, 1, TRUE);
  compat_mouse_button(c, 5, 6, 1, FALSE);
  compat_pump();
  auto log = takeLog({{t, "t"}, {c, "c"}});
  // Each pointer event is hit-tested on the child first, and WM_SETCURSOR and WM_MOUSEACTIVATE go
  // to the child and then to its parent, before the button message itself.
  EXPECT_EQ(log, (Log{"NCHITTEST@c", "SETCURSOR@c", "SETCURSOR@t", "MOUSEMOVE@c", "NCHITTEST@c", "MOUSEACTIVATE@c",
                      "MOUSEACTIVATE@t", "SETCURSOR@c", "SETCURSOR@t", "LBUTTONDOWN@c", "NCHITTEST@c", "SETCURSOR@c",
                      "SETCURSOR@t", "LBUTTONUP@c"}));
}

TEST_F(InputMessages, MouseParametersAndActivationByClick) {
  HWND a = top(0, 0, 100, 100);
  HWND b = top(200, 0, 100, 100);
  // The top-level window created last is the active one, so the click on a has something to
  // activate it away from.
  EXPECT_EQ(GetActiveWindow(), b);
  compat_pump();
  takeRaw();
  // Shift is held so that the press's wParam must carry MK_SHIFT next to MK_LBUTTON.
  compat_set_key_state(VK_SHIFT, TRUE);
  compat_click(a, 7, 9);
  compat_pump();
  EXPECT_EQ(GetActiveWindow(), a);
  bool seen = false;
  for (auto& l : takeRaw()) {
    if (l.msg == WM_ACTIVATE && l.hwnd == a) {
      EXPECT_EQ(LOWORD(l.wp), WA_CLICKACTIVE);
    }
    if (l.msg == WM_LBUTTONDOWN) {
      seen = true;
      EXPECT_EQ(l.hwnd, a);
      // Client coordinates are packed with x in the low word and y in the high word.
      EXPECT_EQ(l.lp, MAKELPARAM(7, 9));
      EXPECT_EQ(l.wp, WPARAM(MK_LBUTTON | MK_SHIFT));
    }
  }
  EXPECT_TRUE(seen);
  // A window answering MA_NOACTIVATEANDEAT neither activates nor gets the press.
  handlers()[b] = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_MOUSEACTIVATE) return false;
    *r = MA_NOACTIVATEANDEAT;
    return true;
  };
  compat_mouse_button(b, 1, 1, 1, TRUE);
  compat_pump();
  EXPECT_EQ(GetActiveWindow(), a);
  // only() keeps just the named messages, so an empty result means the press was never delivered.
  EXPECT_TRUE(only(takeLog(), {"LBUTTONDOWN"}).empty());
}

TEST_F(InputMessages, DoubleClicksInWindowsOrder) {
  HWND t = top(0, 0, 100, 100);
  compat_pump();
  takeLog();
  // The second click, 100 ms later and one pixel off, comes as WM_LBUTTONDBLCLK instead of a
  // second WM_LBUTTONDOWN.
  compat_click(t, 10, 10);
  compat_advance(100);
  compat_click(t, 11, 11);
  compat_advance(100);
  compat_click(t, 11, 11);  // a third click starts over
  compat_pump();
  EXPECT_EQ(only(takeLog(), {"LBUTTONDOWN", "LBUTTONUP", "LBUTTONDBLCLK"}),
            (Log{"LBUTTONDOWN", "LBUTTONUP", "LBUTTONDBLCLK", "LBUTTONUP", "LBUTTONDOWN", "LBUTTONUP"}));
  // Too slow, too far, or a class without CS_DBLCLKS: two plain clicks.
  compat_advance(1000);
  compat_click(t, 50, 50);
  compat_advance(600);
  compat_click(t, 50, 50);
  compat_advance(1000);
  compat_click(t, 60, 60);
  compat_click(t, 65, 60);
  HWND plain = top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE, "RecPlain");
  // Waits first, so the two clicks on the RecPlain window could only pair with each other.
  compat_advance(1000);
  compat_click(plain, 5, 5);
  compat_click(plain, 5, 5);
  compat_pump();
  EXPECT_TRUE(only(takeLog(), {"LBUTTONDBLCLK"}).empty());
  // The right button works alike.
  DestroyWindow(plain);
  compat_advance(1000);
  compat_mouse_button(t, 3, 3, 2, TRUE);
  compat_mouse_button(t, 3, 3, 2, FALSE);
  compat_mouse_button(t, 3, 3, 2, TRUE);
  compat_mouse_button(t, 3, 3, 2, FALSE);
  compat_pump();
  // Each right-button release is followed by WM_CONTEXTMENU, so the menu message comes before the
  // double click and again after the second release.
  EXPECT_EQ(only(takeLog(), {"RBUTTONDOWN", "RBUTTONUP", "RBUTTONDBLCLK", "CONTEXTMENU"}),
            (Log{"RBUTTONDOWN", "RBUTTONUP", "CONTEXTMENU", "RBUTTONDBLCLK", "RBUTTONUP", "CONTEXTMENU"}));
}

TEST_F(InputMessages, CaptureTakesAllMouseInputWithSignedCoordinates) {
  HWND t = top(100, 100, 200, 200);
  HWND c = child(t, 50, 50, 20, 20);
  HWND other = top(400, 400, 50, 50, WS_POPUP | WS_VISIBLE);
  SetActiveWindow(t);
  // SetCapture returns the window that held the capture before, and nothing did yet.
  EXPECT_EQ(SetCapture(c), nullptr);
  takeLog();
  // With a null window the coordinates are on the screen; the child's client origin is at 150, 150
  // (100 plus 50), so 120, 110 reaches it as -30, -40, and the press at 410 as x 260.
  compat_mouse_move(nullptr, 120, 110);             // left of and above the child
  compat_mouse_button(nullptr, 410, 410, 1, TRUE);  // over another window
  compat_mouse_button(nullptr, 410, 410, 1, FALSE);
  compat_pump();
  auto raw = takeRaw();
  std::vector<Logged> mouse;
  for (auto& l : raw)
    if (l.msg >= WM_MOUSEFIRST && l.msg <= WM_MOUSELAST) mouse.push_back(l);
  // Move, press and release: all three go to the capturing child even though the press lies over
  // another window.
  ASSERT_EQ(mouse.size(), 3u);
  for (auto& l : mouse) EXPECT_EQ(l.hwnd, c);
  EXPECT_EQ(GET_X_LPARAM(mouse[0].lp), -30);
  EXPECT_EQ(GET_Y_LPARAM(mouse[0].lp), -40);
  EXPECT_EQ(GET_X_LPARAM(mouse[1].lp), 260);
  for (auto& l : raw) {
    // Under capture the pointer is not hit-tested, so neither cursor nor activation messages are
    // sent.
    EXPECT_NE(l.msg, UINT(WM_SETCURSOR));
    EXPECT_NE(l.msg, UINT(WM_MOUSEACTIVATE));
  }
  EXPECT_EQ(GetActiveWindow(), t);  // clicks under capture activate nothing
  EXPECT_NE(GetActiveWindow(), other);
  // Taking the capture for t returns c and tells c, the window losing it, with WM_CAPTURECHANGED.
  EXPECT_EQ(SetCapture(t), c);
  EXPECT_EQ(takeLog({{c, "c"}}), (Log{"CAPTURECHANGED@c"}));
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(takeLog({{t, "t"}}), (Log{"CAPTURECHANGED@t"}));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(InputMessages, FocusChangesKillBeforeSet) {
  HWND t = top();
  HWND a = child(t, 0, 0, 10, 10);
  HWND b = child(t, 20, 0, 10, 10);
  // SetFocus returns the window that had the focus before; t held it at this point.
  EXPECT_EQ(SetFocus(a), t);
  takeRaw();
  EXPECT_EQ(SetFocus(b), a);
  auto raw = takeRaw();
  // Exactly two messages, killing before setting, and each one's wParam names the other window.
  ASSERT_EQ(raw.size(), 2u);
  EXPECT_EQ(raw[0].msg, UINT(WM_KILLFOCUS));
  EXPECT_EQ(raw[0].hwnd, a);
  EXPECT_EQ(HWND(raw[0].wp), b);
  EXPECT_EQ(raw[1].msg, UINT(WM_SETFOCUS));
  EXPECT_EQ(raw[1].hwnd, b);
  EXPECT_EQ(HWND(raw[1].wp), a);
  EXPECT_EQ(GetFocus(), b);
  // Setting the focus to the window that already has it sends nothing.
  EXPECT_EQ(SetFocus(b), b);
  EXPECT_TRUE(takeRaw().empty());
  // A null focus clears it and still returns the previous holder.
  EXPECT_EQ(SetFocus(nullptr), b);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(InputMessages, KeysAndCharacters) {
  HWND t = top();
  SetFocus(t);
  compat_pump();
  takeLog();
  compat_key('A', TRUE, nullptr);
  compat_key('A', FALSE, nullptr);
  compat_pump();
  auto raw = takeRaw();
  // Down, the translated character, then up; 'A' without Shift translates to lowercase.
  ASSERT_EQ(raw.size(), 3u);
  EXPECT_EQ(raw[0].msg, UINT(WM_KEYDOWN));
  EXPECT_EQ(raw[1].msg, UINT(WM_CHAR));
  EXPECT_EQ(raw[1].wp, WPARAM('a'));
  EXPECT_EQ(raw[1].lp, raw[0].lp);
  EXPECT_EQ(raw[2].msg, UINT(WM_KEYUP));
  // Bit 31 of the release's lParam marks the key going up.
  EXPECT_TRUE(raw[2].lp & (LPARAM(1) << 31));
  // A double-byte character: two WM_CHAR, lead byte first.
  compat_key('X', TRUE, "\xD6\xD0");
  compat_key('X', FALSE, nullptr);
  compat_pump();
  raw = takeRaw();
  ASSERT_EQ(raw.size(), 4u);
  EXPECT_EQ(raw[1].wp, WPARAM(0xD6));
  EXPECT_EQ(raw[2].wp, WPARAM(0xD0));
  // Shift, Ctrl and keys without characters.
  compat_key(VK_SHIFT, TRUE, nullptr);
  compat_key('B', TRUE, nullptr);
  compat_key(VK_SHIFT, FALSE, nullptr);
  compat_key(VK_CONTROL, TRUE, nullptr);
  compat_key('C', TRUE, nullptr);
  compat_key(VK_CONTROL, FALSE, nullptr);
  compat_key(VK_LEFT, TRUE, nullptr);
  compat_key(VK_DELETE, TRUE, nullptr);
  compat_key(VK_RETURN, TRUE, nullptr);
  compat_key(VK_ESCAPE, TRUE, nullptr);
  compat_pump();
  std::vector<WPARAM> chars;
  for (auto& l : takeRaw())
    if (l.msg == WM_CHAR) chars.push_back(l.wp);
  // Shift+B gives 'B', Ctrl+C the control code 3, Return 13 and Escape 27, while the arrow and
  // Delete give no character.
  EXPECT_EQ(chars, (std::vector<WPARAM>{'B', 3, 13, 27}));
  // Auto-repeat sets bit 30 of the press.
  compat_key('D', TRUE, nullptr);
  compat_key('D', TRUE, nullptr);
  compat_pump();
  raw = takeRaw();
  // Two presses, each with its character; only the second press, made while the key is still down,
  // has the repeat bit.
  ASSERT_EQ(raw.size(), 4u);
  EXPECT_FALSE(raw[0].lp & (LPARAM(1) << 30));
  EXPECT_TRUE(raw[2].lp & (LPARAM(1) << 30));
  // GetKeyState is negative while the key is held and not after its release.
  EXPECT_LT(GetKeyState('D'), 0);
  compat_key('D', FALSE, nullptr);
  compat_pump();
  EXPECT_GE(GetKeyState('D'), 0);
}

TEST_F(InputMessages, KeysWithoutFocusGoToTheActiveWindowAsSystemKeys) {
  HWND t = top();
  SetFocus(nullptr);
  compat_pump();
  takeLog();
  compat_key('Q', TRUE, nullptr);
  compat_key('Q', FALSE, nullptr);
  compat_pump();
  // With no focus, the active window gets the key as a system key and its translated character as
  // WM_SYSCHAR.
  EXPECT_EQ(takeLog({{t, "t"}}), (Log{"SYSKEYDOWN@t", "SYSCHAR@t", "SYSKEYUP@t"}));
}

TEST_F(InputMessages, InputMethodTextArrivesAsAnsiBytes) {
  HWND t = top();
  compat_pump();
  takeLog();
  compat_input_text_utf8("\xE4\xB8\xAD");  // U+4E2D, GBK D6 D0
  compat_pump();
  auto raw = takeRaw();
  // Text from the input method comes as the two ANSI bytes alone, with no key messages around
  // them.
  ASSERT_EQ(raw.size(), 2u);
  EXPECT_EQ(raw[0].hwnd, t);
  EXPECT_EQ(raw[0].wp, WPARAM(0xD6));
  EXPECT_EQ(raw[1].wp, WPARAM(0xD0));
}

TEST_F(InputMessages, HoverAndLeave) {
  HWND t = top(0, 0, 200, 200);
  HWND c = child(t, 100, 100, 50, 50);
  // The handler asks for tracking again on every move, so each move starts a new hover wait.
  handlers()[t] = [](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_MOUSEMOVE) {
      TRACKMOUSEEVENT tme = {sizeof(tme), TME_HOVER | TME_LEAVE, h, HOVER_DEFAULT};
      TrackMouseEvent(&tme);
    }
    return false;
  };
  compat_pump();
  compat_mouse_move(t, 10, 10);
  // HOVER_DEFAULT waits 400 ms here: nothing after 399, and the hover arrives on the 400th.
  compat_advance(399);
  EXPECT_TRUE(only(takeLog(), {"MOUSEHOVER"}).empty());
  compat_advance(1);
  auto raw = takeRaw();
  int hovers = 0;
  for (auto& l : raw)
    if (l.msg == WM_MOUSEHOVER) {
      ++hovers;
      // The hover reports the position of the move that started the wait.
      EXPECT_EQ(l.lp, MAKELPARAM(10, 10));
    }
  EXPECT_EQ(hovers, 1);
  compat_advance(1000);
  // No hover follows because no move asked for tracking again.
  EXPECT_TRUE(only(takeLog(), {"MOUSEHOVER"}).empty());  // once per tracking request
  // Onto the child: the parent gets its leave after the child's move.
  compat_mouse_move(c, 5, 5);
  compat_pump();
  // The parent's leave comes after the child's move, not before it.
  EXPECT_EQ(only(takeLog({{t, "t"}, {c, "c"}}), {"MOUSEMOVE", "MOUSELEAVE"}), (Log{"MOUSEMOVE@c", "MOUSELEAVE@t"}));
  // Back on the parent and out of every window.
  compat_mouse_move(t, 20, 20);
  compat_mouse_move(nullptr, 500, 500);
  compat_pump();
  EXPECT_EQ(only(takeLog({{t, "t"}}), {"MOUSEMOVE", "MOUSELEAVE"}), (Log{"MOUSEMOVE@t", "MOUSELEAVE@t"}));
  // Hover alone ends when the pointer leaves before the time is up.
  compat_mouse_move(t, 30, 30);
  compat_pump();
  // Hover only, with its own 100 ms wait, so the pointer leaves well before it is up.
  TRACKMOUSEEVENT hoverOnly = {sizeof(hoverOnly), TME_HOVER, t, 100};
  EXPECT_TRUE(TrackMouseEvent(&hoverOnly));
  compat_mouse_move(nullptr, 600, 600);
  compat_advance(1000);
  EXPECT_TRUE(only(takeLog(), {"MOUSEHOVER"}).empty());
  // Tracking asked for while the pointer is outside: the leave comes at once.
  TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, t, HOVER_DEFAULT};
  EXPECT_TRUE(TrackMouseEvent(&tme));
  compat_pump();
  EXPECT_EQ(takeLog(), (Log{"MOUSELEAVE"}));
}

TEST_F(InputMessages, CursorFromTheClassOnSetCursor) {
  HWND t = top(0, 0, 100, 100);
  // Resource id 0 and a zero-sized cursor both fail to give a handle.
  EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(0)), nullptr);
  EXPECT_EQ(CreateCursor(nullptr, 0, 0, 0, 0, nullptr, nullptr), nullptr);
  HCURSOR beam = LoadCursorA(nullptr, IDC_IBEAM);
  ASSERT_NE(beam, nullptr);
  // System cursors are shared: the same handle again, and destroying it succeeds without removing
  // it.
  EXPECT_EQ(LoadCursorA(nullptr, IDC_IBEAM), beam);  // shared
  EXPECT_TRUE(DestroyCursor(beam));                  // tolerated
  HWND other = top(0, 0, 10, 10, WS_POPUP);          // same class
  SetClassLongPtrA(t, GCLP_HCURSOR, LONG_PTR(beam));
  // The cursor belongs to the class, so a window of the same class reads back the cursor set
  // through t.
  EXPECT_EQ(HCURSOR(GetClassLongPtrA(other, GCLP_HCURSOR)), beam);
  compat_mouse_move(t, 50, 50);
  compat_pump();
  EXPECT_EQ(compat_current_cursor(), beam);
  // compat_cursor_id maps a system cursor handle back to the id it was loaded with.
  EXPECT_EQ(compat_cursor_id(beam), 32513u);
  // Back to the arrow, so that after leaving the child the parent shows the arrow again.
  SetClassLongPtrA(t, GCLP_HCURSOR, LONG_PTR(LoadCursorA(nullptr, IDC_ARROW)));
  // A child of another class shows its own class cursor over a parent's.
  HWND c = child(t, 10, 10, 20, 20, WS_CHILD | WS_VISIBLE, "RecPlain");
  SetClassLongPtrA(c, GCLP_HCURSOR, LONG_PTR(LoadCursorA(nullptr, IDC_HAND)));
  compat_mouse_move(c, 5, 5);
  compat_pump();
  EXPECT_EQ(compat_cursor_id(compat_current_cursor()), 32649u);
  compat_mouse_move(t, 50, 50);
  compat_pump();
  EXPECT_EQ(compat_cursor_id(compat_current_cursor()), 32512u);
  HICON app = LoadIconA(nullptr, IDI_APPLICATION);
  ASSERT_NE(app, nullptr);
  EXPECT_TRUE(DestroyIcon(app));
  // The shared application icon also survives DestroyIcon, while a copy is a new handle that can
  // be destroyed only once.
  EXPECT_EQ(LoadIconA(nullptr, IDI_APPLICATION), app);
  EXPECT_EQ(CopyIcon(nullptr), nullptr);
  HICON copy = CopyIcon(app);
  EXPECT_NE(copy, app);
  EXPECT_TRUE(DestroyIcon(copy));
  EXPECT_FALSE(DestroyIcon(copy));
  EXPECT_EQ(CreateIcon(nullptr, 0, 0, 1, 24, nullptr, nullptr), nullptr);
  // Icon files load by their Windows name; anything else is refused.
  rktest::TempFolder folder("rkwinsys");
  // The file is made on the host and loaded by the Windows name that rktest::windowsName gives for
  // it.
  const std::string host = folder / "test.ico", name = rktest::windowsName(host);
  FILE* f = fopen(host.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  const unsigned char dir[6] = {0, 0, 1, 0, 1, 0};
  fwrite(dir, 1, 6, f);
  fclose(f);
  HANDLE loaded = LoadImageA(nullptr, name.c_str(), IMAGE_ICON, 64, 64, LR_LOADFROMFILE);
  EXPECT_NE(loaded, nullptr);
  EXPECT_TRUE(DestroyIcon(HICON(loaded)));
  f = fopen(host.c_str(), "wb");
  fputs("not an icon", f);
  fclose(f);
  // The same file rewritten as text is refused, and once unlinked loading fails as well.
  EXPECT_EQ(LoadImageA(nullptr, name.c_str(), IMAGE_ICON, 64, 64, LR_LOADFROMFILE), nullptr);
  unlink(host.c_str());
  EXPECT_EQ(LoadImageA(nullptr, name.c_str(), IMAGE_ICON, 64, 64, LR_LOADFROMFILE), nullptr);
}

TEST_F(InputMessages, CaretIsOnePerThreadAndCountsShowsAndHides) {
  HWND t = top();
  HWND a = child(t, 10, 10, 50, 20);
  HWND b = child(t, 10, 40, 50, 20);
  CompatCaretInfo ci;
  // There is no caret until CreateCaret makes one.
  EXPECT_FALSE(compat_caret_info(&ci));
  EXPECT_TRUE(CreateCaret(a, nullptr, 1, 14));
  ASSERT_TRUE(compat_caret_info(&ci));
  EXPECT_EQ(ci.hwnd, a);
  EXPECT_EQ(ci.hideCount, 1);  // starts hidden
  // Only the window that owns the caret can show it.
  EXPECT_FALSE(ShowCaret(b));  // not the owner
  EXPECT_TRUE(ShowCaret(a));
  EXPECT_TRUE(SetCaretPos(4, 3));
  compat_caret_info(&ci);
  EXPECT_EQ(ci.hideCount, 0);
  EXPECT_EQ(ci.x, 4);
  EXPECT_EQ(ci.height, 14);
  EXPECT_TRUE(HideCaret(a));
  EXPECT_TRUE(HideCaret(a));
  EXPECT_TRUE(ShowCaret(a));
  compat_caret_info(&ci);
  // Hides and shows are counted: from 0, two hides make 2 and one show makes 1, so the caret stays
  // hidden.
  EXPECT_EQ(ci.hideCount, 1);
  EXPECT_EQ(GetCaretBlinkTime(), 530u);
  // A second CreateCaret moves the thread's single caret to b.
  EXPECT_TRUE(CreateCaret(b, nullptr, 2, 10));  // replaces the old one
  compat_caret_info(&ci);
  EXPECT_EQ(ci.hwnd, b);
  DestroyWindow(b);
  // Destroying the owner destroys the caret, so DestroyCaret then has nothing left to destroy.
  EXPECT_FALSE(compat_caret_info(&ci));  // dies with its window
  EXPECT_FALSE(DestroyCaret());
}

TEST_F(InputMessages, ClipboardTextAndDroppedFiles) {
  HWND t = top();
  ASSERT_TRUE(OpenClipboard(t));
  // The clipboard cannot be opened again while it is open, even by the same window.
  EXPECT_FALSE(OpenClipboard(t));
  ASSERT_TRUE(EmptyClipboard());
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 6);
  ASSERT_NE(mem, nullptr);
  char* p = static_cast<char*>(GlobalLock(mem));
  memcpy(p, "hello", 6);
  GlobalUnlock(mem);
  EXPECT_EQ(SetClipboardData(CF_TEXT, mem), mem);
  CloseClipboard();
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  // The format shows as available while the clipboard is closed, but its data can be read only
  // while it is open.
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);  // closed
  ASSERT_TRUE(OpenClipboard(t));
  HANDLE h = GetClipboardData(CF_TEXT);
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(static_cast<char*>(GlobalLock(h)), "hello");
  GlobalUnlock(h);
  CloseClipboard();
  // Emptying needs the clipboard open, so it fails after CloseClipboard.
  EXPECT_FALSE(EmptyClipboard());

  HWND c = child(t, 0, 0, 50, 50);
  const char* names[] = {"C:\\a.png", "C:\\dir\\b.jpg", "Z:\\tmp\\c.gif"};
  // Without WS_EX_ACCEPTFILES on the window the drop is refused.
  EXPECT_FALSE(compat_drop_files(c, 1, 1, names, 3));  // nobody accepts files
  DragAcceptFiles(c, TRUE);
  EXPECT_TRUE(GetWindowLongPtrA(c, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  std::vector<std::string> got;
  handlers()[c] = [&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT* r) {
    if (m != WM_DROPFILES) return false;
    HDROP d = HDROP(wp);
    // The index 0xFFFFFFFF asks DragQueryFileA for the number of files in the drop.
    UINT n = DragQueryFileA(d, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < n; ++i) {
      // A null buffer gives the length without the terminator; the buffer gets one byte more, and
      // the resize then drops the terminator.
      UINT len = DragQueryFileA(d, i, nullptr, 0);
      std::string s(len + 1, '\0');
      EXPECT_EQ(DragQueryFileA(d, i, &s[0], len + 1), len);
      s.resize(len);
      got.push_back(s);
    }
    // The handler releases the drop handle itself with DragFinish once all names are read.
    DragFinish(d);
    *r = 0;
    return true;
  };
  EXPECT_TRUE(compat_drop_files(c, 1, 1, names, 3));
  compat_pump();
  EXPECT_EQ(got, (std::vector<std::string>{names[0], names[1], names[2]}));
}
