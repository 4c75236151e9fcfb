// The window procedure of every toolkit window and the peer's message handlers: each message
// becomes an event delivered to the component listeners in insertion order, then to the owner.
#include "ImplRKComponent.h"

#include <shellapi.h>

#include <new>
#include <stdlib.h>

#include "RKComponent.h"

namespace RKSDK {

namespace {

// Casting each half to short keeps negative coordinates, so a low word of 0xFFF6 becomes x = -10
// rather than 65526.
RKPoint pointOf(LPARAM lp) { return RKPoint(int(short(LOWORD(lp))), int(short(HIWORD(lp)))); }

}  // namespace

// The walk reads each entry only while it is still inside the vector, so a listener removed
// during the walk cannot make it read past the end.
template <class Call>
int ImplRKComponent::walk(Call call, int* stoppedByListener) {
  // Answers 0 as soon as a listener answers 0, and then neither the later listeners nor the owner
  // are called.
  RKObject* src = source();
  // The count is taken before the walk, so listeners added by a handler during the walk are not
  // called for this event.
  u32 count = listeners.itemCount;
  for (u32 i = 0; i < count && i < listeners.itemCount; ++i) {
    if (call(listeners.items[i], src) == 0) {
      *stoppedByListener = 1;
      return 0;
    }
  }
  *stoppedByListener = 0;
  // With no owner and no listener stopping the walk, the answer is 1.
  if (!owner) return 1;
  return call(static_cast<IRKComponentListener*>(owner), src);
}

// Default processing unless the owner claims the event.
template <class Call>
LRESULT ImplRKComponent::deliverA(Call call) {
  // Listener answers 0: 1 (default). Owner answers nonzero: 0. Owner answers 0: 1. No owner: walk
  // gives 1, so the answer is 0 and no default processing runs.
  int stopped = 0;
  int r = walk(call, &stopped);
  if (stopped) return 1;
  return r ? 0 : 1;
}

// Default processing unless a listener or the owner vetoes it with 0.
template <class Call>
LRESULT ImplRKComponent::deliverB(Call call) {
  // Listener answers 0: 0. Owner answers nonzero: 1. Owner answers 0: 0. No owner: 1, so default
  // processing runs unless some listener vetoed.
  int stopped = 0;
  int r = walk(call, &stopped);
  if (stopped) return 0;
  return r ? 1 : 0;
}

// The listeners' answers are ignored and all of them are called. Only the owner decides whether
// the painted area is copied out; with no owner the answer is 0 and nothing is flushed.
template <class Call>
int ImplRKComponent::paintAll(Call call) {
  RKObject* src = source();
  u32 count = listeners.itemCount;
  for (u32 i = 0; i < count && i < listeners.itemCount; ++i) call(listeners.items[i], src);
  if (!owner) return 0;
  return call(static_cast<IRKComponentListener*>(owner), src);
}

LRESULT CALLBACK ImplRKComponent::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A window whose procedure has been replaced, or that has no peer bound in its user data yet,
  // gets only default processing.
  if (!hwnd) return DefWindowProcA(hwnd, message, wParam, lParam);
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC)) != windowProc)
    return DefWindowProcA(hwnd, message, wParam, lParam);
  ImplRKComponent* peer = reinterpret_cast<ImplRKComponent*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!peer) return DefWindowProcA(hwnd, message, wParam, lParam);
  // Handlers may change wParam and lParam through the pointers, and the changed values are what
  // DefWindowProcA receives below.
  LRESULT r = peer->dispatchMessage(message, &wParam, &lParam);
  // The window is gone after this message: unbind it so nothing reaches the peer any more.
  if (message == WM_NCDESTROY) SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
  // A handler answer of 1 is turned into the system's default answer; any other value goes back to
  // the system unchanged.
  if (r == 1) r = DefWindowProcA(hwnd, message, wParam, lParam);
  // Default processing of WM_CLOSE (or a handler) may have destroyed windows whose classes
  // had their last use given back.
  unregisterGoneClasses();
  return r;
}

LRESULT ImplRKComponent::dispatchMessage(UINT m, WPARAM* wp, LPARAM* lp) {
  switch (m) {
    case WM_SETCURSOR:
      return onSetCursor(m, wp, lp);
    case WM_LBUTTONDOWN:
      return onLButtonDown(m, wp, lp);
    case WM_LBUTTONUP:
      return onLButtonUp(m, wp, lp);
    case WM_LBUTTONDBLCLK:
      return onLButtonDblClk(m, wp, lp);
    case WM_MOUSEMOVE:
      return onMouseMove(m, wp, lp);
    case WM_RBUTTONDOWN:
      return onRButtonDown(m, wp, lp);
    case WM_RBUTTONUP:
      return onRButtonUp(m, wp, lp);
    case WM_RBUTTONDBLCLK:
      return onRButtonDblClk(m, wp, lp);
    case WM_ACTIVATE:
      return onActivate(m, wp, lp);
    case WM_NCPAINT:
      return onNcPaint(m, wp, lp);
    case WM_COMMAND:
      return onCommand(m, wp, lp);
    case WM_PAINT:
      return onPaint(m, wp, lp);
    case WM_CREATE:
      return onCreate(m, wp, lp);
    case WM_DESTROY:
      return onDestroy(m, wp, lp);
    case WM_SIZE:
      return onSize(m, wp, lp);
    case WM_CLOSE:
      return onClose(m, wp, lp);
    case WM_MOVE:
      return onMove(m, wp, lp);
    case WM_KEYDOWN:
      return onKeyDown(m, wp, lp);
    case WM_KEYUP:
      return onKeyUp(m, wp, lp);
    case WM_ERASEBKGND:
      return onEraseBackground(m, wp, lp);
    case WM_SETFOCUS:
      return onSetFocus(m, wp, lp);
    case WM_KILLFOCUS:
      return onKillFocus(m, wp, lp);
    case WM_CHAR:
      return onChar(m, wp, lp);
    case WM_MOUSEACTIVATE:
      return onMouseActivate(m, wp, lp);
    case WM_TIMER:
      return onTimer(m, wp, lp);
    case WM_SHOWWINDOW:
      return onShowWindow(m, wp, lp);
    case WM_MOUSELEAVE:
      return onMouseLeave(m, wp, lp);
    case WM_MOUSEHOVER:
      return onMouseHover(m, wp, lp);
    case WM_DROPFILES:
      return onDropFiles(m, wp, lp);
    case WM_HOTKEY:
      return onHotKey(m, wp, lp);
    case WM_ACTIVATEAPP:
    case WM_PALETTECHANGED:
    case WM_PALETTEISCHANGING:
    case WM_QUERYNEWPALETTE:
    case WM_SYSCOMMAND:
    case WM_NOTIFY:
    case WM_IME_COMPOSITION:
    case WM_QUERYENDSESSION:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CAPTURECHANGED:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_MENUSELECT:
    case WM_POWERBROADCAST:
    case WM_ENABLE:
    case WM_COPYDATA:
      return ignoreMessage(m, wp, lp);
    case RK_MSG_ACTION_TO_PARENT: {
      // The record is copied and freed before the event fires, so it is freed even when there is
      // no owner or when the handler destroys this peer.
      RKPostedAction* record = reinterpret_cast<RKPostedAction*>(*wp);
      if (!record) return 0;
      RKObject* from = record->source;
      u64 parameter = record->parameter;
      delete record;
      // The action id travels in lParam and is cut to 32 bits; the parameter comes from the
      // record.
      if (owner) owner->fireAction(from, u32(*lp), parameter);
      return 0;
    }
    case RK_MSG_ACTION_TO_SELF:
      // Here the parameter itself is the wParam, so no record has to be allocated or freed.
      if (owner) owner->fireAction(u32(*lp), u64(*wp));
      return 0;
    default:
      return onMessage(m, wp, lp);
  }
}

LRESULT ImplRKComponent::ignoreMessage(UINT, WPARAM*, LPARAM*) { return 1; }

LRESULT ImplRKComponent::onSetCursor(UINT, WPARAM*, LPARAM*) {
  return deliverB([](IRKComponentListener* l, RKObject* s) { return l->cursorRequested(s); });
}

#define RK_MOUSE_HANDLER(handler, event)                                                    \
  LRESULT ImplRKComponent::handler(UINT, WPARAM*, LPARAM* lp) {                             \
    RKPoint p = pointOf(*lp);                                                               \
    return deliverA([&p](IRKComponentListener* l, RKObject* s) { return l->event(s, p); }); \
  }

RK_MOUSE_HANDLER(onLButtonDown, mousePressed)
RK_MOUSE_HANDLER(onLButtonUp, mouseReleased)
RK_MOUSE_HANDLER(onLButtonDblClk, mouseDoubleClicked)
RK_MOUSE_HANDLER(onRButtonDown, rightMousePressed)
RK_MOUSE_HANDLER(onRButtonUp, rightMouseReleased)
RK_MOUSE_HANDLER(onRButtonDblClk, rightMouseDoubleClicked)
RK_MOUSE_HANDLER(onMouseHover, mouseHovered)

#undef RK_MOUSE_HANDLER

LRESULT ImplRKComponent::onMouseMove(UINT m, WPARAM* wp, LPARAM* lp) {
  // The enter handler's answer is discarded; only the move event decides the answer to
  // WM_MOUSEMOVE.
  onMouseEnter(m, wp, lp);
  RKPoint p = pointOf(*lp);
  return deliverA([&p](IRKComponentListener* l, RKObject* s) { return l->mouseMoved(s, p); });
}

LRESULT ImplRKComponent::onMouseEnter(UINT, WPARAM*, LPARAM*) {
  // The flag makes the leave and hover tracking start once per entry rather than on every move;
  // onMouseLeave clears it so the next move re-arms tracking.
  if (mouseInside) return 0;
  TRACKMOUSEEVENT tme;
  tme.cbSize = sizeof(TRACKMOUSEEVENT);
  // Asking for both hover and leave means a hover event can fire at most once per entry, since the
  // system ends hover tracking after posting WM_MOUSEHOVER.
  tme.dwFlags = TME_HOVER | TME_LEAVE;
  tme.hwndTrack = window;
  tme.dwHoverTime = HOVER_DEFAULT;
  TrackMouseEvent(&tme);
  mouseInside = 1;
  return deliverA([](IRKComponentListener* l, RKObject* s) { return l->mouseEntered(s); });
}

LRESULT ImplRKComponent::onMouseLeave(UINT, WPARAM*, LPARAM*) {
  mouseInside = 0;
  return deliverA([](IRKComponentListener* l, RKObject* s) { return l->mouseExited(s); });
}

LRESULT ImplRKComponent::onActivate(UINT, WPARAM* wp, LPARAM*) {
  u32 state;
  // The three activation states are mapped to 0, 1 and 2; any other value is passed through
  // unchanged.
  switch (LOWORD(*wp)) {
    case WA_ACTIVE:
      state = 0;
      break;
    case WA_CLICKACTIVE:
      state = 1;
      break;
    case WA_INACTIVE:
      state = 2;
      break;
    default:
      state = LOWORD(*wp);
      break;
  }
  // The high word is sign-extended, so any nonzero minimized flag arrives as a nonzero u32.
  u32 minimized = u32(int(short(HIWORD(*wp))));
  return deliverA([=](IRKComponentListener* l, RKObject* s) { return l->windowActivated(s, state, minimized); });
}

LRESULT ImplRKComponent::onCommand(UINT m, WPARAM* wp, LPARAM* lp) {
  u32 w = u32(*wp), lo = u32(*lp);
  return deliverA([=](IRKComponentListener* l, RKObject* s) { return l->commandReceived(s, m, w, lo); });
}

// BeginPaint, the paint through every listener and the owner, the copy of the update
// rectangle when the owner answered nonzero, EndPaint; frame selects the frame paint event.
LRESULT ImplRKComponent::paintWindow(bool frame) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  // If BeginPaint fails, the message is left to default processing without calling any listener.
  if (!dc) return 1;
  // The update rectangle is turned into origin and size, e.g. left 10, right 50 gives x 10, width
  // 40.
  RKRect r(ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left, ps.rcPaint.bottom - ps.rcPaint.top);
  if (graphics) {
    IRKGraphics* g = graphics;
    int answer = paintAll(
        [&](IRKComponentListener* l, RKObject* s) { return frame ? l->paintFrame(s, r, g) : l->paint(s, r, g); });
    // The graphics may have gone while the handlers ran (the component released).
    if (answer && graphics) graphics->flush(ps.hdc, r);
  }
  EndPaint(window, &ps);
  // Always asks for default processing as well, after EndPaint has run.
  return 1;
}

LRESULT ImplRKComponent::onPaint(UINT, WPARAM*, LPARAM*) { return paintWindow(false); }

LRESULT ImplRKComponent::onNcPaint(UINT, WPARAM*, LPARAM*) { return paintWindow(true); }

void ImplRKComponent::redraw() { redrawRect(RKRect(0, 0, size.width, size.height)); }

void ImplRKComponent::redrawRect(RKRect rect) {
  if (!graphics) return;
  IRKGraphics* g = graphics;
  // Paints outside WM_PAINT, with no BeginPaint, into the component's graphics; only the non-frame
  // paint event is sent.
  paintAll([&](IRKComponentListener* l, RKObject* s) { return l->paint(s, rect, g); });
  // The painted rectangle is what goes to the window, at its own place.
  if (graphics) graphics->flushToWindow(rect.x, rect.y, rect.width, rect.height);
}

LRESULT ImplRKComponent::onCreate(UINT, WPARAM*, LPARAM*) {
  return deliverA([](IRKComponentListener* l, RKObject* s) { return l->componentCreated(s); });
}

LRESULT ImplRKComponent::onDestroy(UINT, WPARAM*, LPARAM*) {
  // The capture count is reset while the handle is still known, before listeners run.
  dropCaptureOf(window);
  LRESULT r = deliverA([](IRKComponentListener* l, RKObject* s) { return l->componentDestroyed(s); });
  // Must run before window is cleared: it returns at once when window is null, and it needs the
  // handle to find this window's queued records.
  freePostedActions();
  giveBackClassUse();
  // The handle is cleared last, so the listeners and the cleanup steps above still see the window.
  window = nullptr;
  return r;
}

// Records posted to this window that will never be dispatched now: free them. A quit message
// met on the way is kept for the loop.
void ImplRKComponent::freePostedActions() {
  if (!window) return;
  MSG m;
  bool quit = false;
  MSG q = {};
  // The filter admits only the toolkit's parent-action message, removing each one still queued for
  // this window.
  while (PeekMessageA(&m, window, RK_MSG_ACTION_TO_PARENT, RK_MSG_ACTION_TO_PARENT, PM_REMOVE)) {
    if (m.message == RK_MSG_ACTION_TO_PARENT) {
      delete reinterpret_cast<RKPostedAction*>(m.wParam);
    } else if (m.message == WM_QUIT) {
      quit = true;
      q = m;
    }
  }
  if (quit) PostMessageA(nullptr, WM_QUIT, q.wParam, q.lParam);
}

LRESULT ImplRKComponent::onSize(UINT, WPARAM* wp, LPARAM* lp) {
  // The new client size is stored before newBackBuffer runs; the buffer is not rebuilt while no
  // window is bound.
  u16 w = LOWORD(*lp), h = HIWORD(*lp);
  size.setSize(w, h);
  if (window) newBackBuffer();
  u32 kind;
  // The system's size kinds become 0 to 4, e.g. SIZE_MINIMIZED gives kind 3; unknown values pass
  // through.
  switch (*wp) {
    case SIZE_MAXHIDE:
      kind = 0;
      break;
    case SIZE_MAXIMIZED:
      kind = 1;
      break;
    case SIZE_MAXSHOW:
      kind = 2;
      break;
    case SIZE_MINIMIZED:
      kind = 3;
      break;
    case SIZE_RESTORED:
      kind = 4;
      break;
    default:
      kind = u32(*wp);
      break;
  }
  return deliverA([=](IRKComponentListener* l, RKObject* s) { return l->componentResized(s, kind, w, h); });
}

LRESULT ImplRKComponent::onClose(UINT, WPARAM*, LPARAM*) {
  // A listener or owner answering 0 suppresses default processing, so the window is not destroyed
  // by this close request.
  return deliverB([](IRKComponentListener* l, RKObject* s) { return l->windowClosing(s); });
}

LRESULT ImplRKComponent::onMove(UINT, WPARAM*, LPARAM* lp) {
  // Stores the new position before the event so listeners reading location see the moved value.
  RKPoint p = pointOf(*lp);
  location.setLocation(p.x, p.y);
  return deliverA([this](IRKComponentListener* l, RKObject* s) { return l->componentMoved(s, location); });
}

LRESULT ImplRKComponent::onKeyDown(UINT, WPARAM* wp, LPARAM* lp) {
  u32 key = translateKey(u32(*wp)), data = u32(*lp);
  return deliverA([=](IRKComponentListener* l, RKObject* s) { return l->keyPressed(s, key, data); });
}

LRESULT ImplRKComponent::onKeyUp(UINT, WPARAM* wp, LPARAM* lp) {
  u32 key = translateKey(u32(*wp)), data = u32(*lp);
  return deliverA([=](IRKComponentListener* l, RKObject* s) { return l->keyReleased(s, key, data); });
}

LRESULT ImplRKComponent::onChar(UINT, WPARAM* wp, LPARAM* lp) {
  // Only the low byte of the character code is kept, e.g. 0x263A arrives as 0x3A.
  u8 c = u8(*wp & 0xFF);
  u32 data = u32(*lp);
  return deliverA([=](IRKComponentListener* l, RKObject* s) { return l->keyTyped(s, c, data); });
}

// Answers 2 rather than 1, so default erasing is skipped and the system receives a nonzero answer,
// which tells it the background was erased.
LRESULT ImplRKComponent::onEraseBackground(UINT, WPARAM*, LPARAM*) { return 2; }

LRESULT ImplRKComponent::onSetFocus(UINT, WPARAM*, LPARAM*) {
  return deliverA([](IRKComponentListener* l, RKObject* s) { return l->focusGained(s); });
}

LRESULT ImplRKComponent::onKillFocus(UINT, WPARAM*, LPARAM*) {
  return deliverA([](IRKComponentListener* l, RKObject* s) { return l->focusLost(s); });
}

LRESULT ImplRKComponent::onMouseActivate(UINT, WPARAM*, LPARAM*) {
  return deliverA([](IRKComponentListener* l, RKObject* s) { return l->mouseActivated(s); });
}

LRESULT ImplRKComponent::onTimer(UINT, WPARAM* wp, LPARAM*) {
  // Timers with other identifiers are left to default processing and fire no event.
  if (*wp != RK_COMPONENT_TIMER_ID) return 1;
  return deliverA([](IRKComponentListener* l, RKObject* s) { return l->timerFired(s); });
}

LRESULT ImplRKComponent::onShowWindow(UINT, WPARAM* wp, LPARAM* lp) {
  u32 shown = u32(*wp), status;
  // Unlisted status values, including 0, map to 0 and so look the same as SW_OTHERUNZOOM.
  switch (*lp) {
    case SW_OTHERUNZOOM:
      status = 0;
      break;
    case SW_OTHERZOOM:
      status = 1;
      break;
    case SW_PARENTCLOSING:
      status = 2;
      break;
    case SW_PARENTOPENING:
      status = 3;
      break;
    default:
      status = 0;
      break;
  }
  return deliverA([=](IRKComponentListener* l, RKObject* s) { return l->componentShown(s, shown, status); });
}

LRESULT ImplRKComponent::onMessage(UINT m, WPARAM* wp, LPARAM* lp) {
  u32 w = u32(*wp), lo = u32(*lp);
  // Every message not routed above arrives here and gets default processing unless a listener or
  // the owner answers 0.
  return deliverB([=](IRKComponentListener* l, RKObject* s) { return l->messageReceived(s, m, w, lo); });
}

LRESULT ImplRKComponent::onDropFiles(UINT, WPARAM* wp, LPARAM*) {
  HDROP drop = reinterpret_cast<HDROP>(*wp);
  TRKList<RKString> names;
  // Index 0xFFFFFFFF asks for the number of dropped files rather than a name.
  UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // The length excludes the terminator, so a 12-character name needs 13 bytes.
    UINT length = DragQueryFileA(drop, i, nullptr, 0);
    char* buffer = static_cast<char*>(malloc(size_t(length) + 1));
    if (!buffer) {
      // The drop is finished all the same; no event for a partial list.
      DragFinish(drop);
      return 0;
    }
    DragQueryFileA(drop, i, buffer, length + 1);
    names.addLast(RKString(buffer));
    free(buffer);
  }
  // The drop handle is released before the event, so listeners get only the copied names.
  DragFinish(drop);
  return deliverA([&names](IRKComponentListener* l, RKObject* s) { return l->filesDropped(s, names); });
}

LRESULT ImplRKComponent::onHotKey(UINT, WPARAM* wp, LPARAM* lp) {
  // The modifiers come from the low word and the virtual key from the high word.
  u32 id = u32(*wp), modifiers = LOWORD(*lp), vk = HIWORD(*lp);
  return deliverA([=](IRKComponentListener* l, RKObject* s) { return l->hotKeyPressed(s, id, modifiers, vk); });
}

// A fixed set of key codes is mapped to other values, e.g. 37 becomes 0xFF51; every code not
// listed is returned unchanged.
u32 ImplRKComponent::translateKey(u32 vk) {
  switch (vk) {
    case 8:
      return 0xFF08;
    case 9:
      return 0xFF09;
    case 10:
      return 0xFF0A;
    case 13:
      return 0xFF0D;
    case 33:
      return 0xFF55;
    case 34:
      return 0xFF56;
    case 35:
      return 0xFF57;
    case 36:
      return 0xFF50;
    case 37:
      return 0xFF51;
    case 38:
      return 0xFF52;
    case 39:
      return 0xFF53;
    case 40:
      return 0xFF54;
    case 46:
      return 0xFFFF;
    default:
      return vk;
  }
}

}  // namespace RKSDK
