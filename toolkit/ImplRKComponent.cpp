/*
 * Provides the native window peer behind a component: it holds the component's text, colours,
 * bounds, font, cursor, icons and style before a window exists, and each setter forwards the value
 * to Win32 once one does. create first registers the window class, counting uses per class name in
 * one process-wide map under its lock, then creates the window, stores this peer in the window's
 * user data and sets up the back-buffer graphics between the owner's onBeforeCreate and
 * onAfterCreate hooks. The destructor drops held objects, destroys the window and gives back the
 * class use; a class that still has windows is queued and unregistered on a later registerClass,
 * destroy or destructor. File-level globals count mouse captures across all peers.
 */
#include "ImplRKComponent.h"

#include <shellapi.h>

#include <new>
#include <string.h>
#include <vector>

#include "RKComponent.h"
#include "TRKMap.h"

namespace RKSDK {

namespace {

// A class whose last use was given back while a window of it still existed: a window is freed
// only after its WM_NCDESTROY, so until then UnregisterClassA fails with ERROR_CLASS_HAS_WINDOWS.
struct GoneClass {
  // The name and instance that UnregisterClassA needs to retry the unregistering later.
  RKString name;
  HINSTANCE instance;
};

// Window-class name -> uses counted by registerClass and not yet given back, and the classes
// left to unregister once their windows are gone. Guarded by the map's own object lock. Counts
// still held at program end are freed with the map.
struct ClassUseMap : TRKMap<RKString, int*> {
  // Counts still in the map are heap ints owned by the map; they are deleted here, when the map
  // itself is destroyed.
  ~ClassUseMap() override {
    for (int more = moveFirst(); more; more = moveNext()) delete getCurrentValue();
  }
  // Filled by giveBackClassUse when UnregisterClassA fails with windows left, emptied by
  // unregisterGoneClasses and by registerClass when the name is reused.
  std::vector<GoneClass> unregisterLater;
};

// A function-local static, so the map is built on first use, whichever peer registers first.
ClassUseMap& classUses() {
  static ClassUseMap uses;
  return uses;
}

// Mouse captures taken and not yet released, shared by all components, and the window that
// took the last one (the one holding the capture while the count is above 0).
int captureCount = 0;
// Cleared whenever the count drops to 0 or the capturing window is destroyed.
HWND captureWindow = nullptr;

// GetSysColor returns a COLORREF, laid out 0x00BBGGRR, which is why it is read with setABGR.
RKColor systemColor(int index) {
  RKColor c;
  c.setABGR(GetSysColor(index));
  return c;
}

}  // namespace

// Defaults: a child window with class name "RKComponent", so peers that never call
// setWindowClassName share one registered class and one use count. Held objects are made with
// nothrow new and may be null; every later use checks for that.
ImplRKComponent::ImplRKComponent(RKComponent* ownerComponent)
    : instance(nullptr),
      window(nullptr),
      classIcon(nullptr),
      classSmallIcon(nullptr),
      exStyle(0),
      style(WS_CHILD),
      classStyle(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC | CS_SAVEBITS),
      parentPeer(nullptr),
      title("RKComponent"),
      background(systemColor(COLOR_BTNFACE)),
      foreground(systemColor(COLOR_WINDOWTEXT)),
      location(0, 0),
      size(0, 0),
      windowClassName("RKComponent"),
      font(RKFont::createDefault()),
      cursor(new (std::nothrow) RKCursor()),
      icon(new (std::nothrow) RKIcon()),
      smallIcon(new (std::nothrow) RKIcon()),
      visible(1),
      caret(new (std::nothrow) ComponentCaret()),
      owner(ownerComponent),
      timerId(0),
      graphics(new (std::nothrow) ComponentGraphics()),
      topMost(0),
      mouseInside(0),
      classRegistered(0) {
  // Each held object starts with the reference taken here; dropRef gives it back in the
  // destructor, and the setters swap it.
  if (cursor) {
    cursor->addRef();
    cursor->setKind(RK_CURSOR_ARROW);
  }
  if (icon) icon->addRef();
  if (smallIcon) smallIcon->addRef();
  if (caret) caret->addRef();
  if (graphics) graphics->addRef();
}

// Releases a held object and forgets it, so that messages still delivered while the window
// goes find nothing instead of freed memory.
template <class T>
static void dropRef(T*& object) {
  // The field is cleared before release, so code run by the release already finds null.
  T* o = object;
  object = nullptr;
  if (o) o->release();
}

ImplRKComponent::~ImplRKComponent() {
  // Listeners go first, and held objects are dropped before DestroyWindow, so messages sent during
  // destruction reach no listener or freed object.
  clearComponentListeners();
  dropRef(font);
  dropRef(cursor);
  dropRef(caret);
  dropRef(icon);
  dropRef(smallIcon);
  dropRef(graphics);
  if (classIcon) DestroyIcon(classIcon);
  if (classSmallIcon) DestroyIcon(classSmallIcon);
  classIcon = classSmallIcon = nullptr;
  if (window) DestroyWindow(window);
  window = nullptr;
  // The class use is given back after DestroyWindow, so that UnregisterClassA can usually succeed
  // at once; queued classes whose windows have since gone are then retried.
  giveBackClassUse();
  unregisterGoneClasses();
}

// The owning component as an RKObject; postActionToParent sends it as the record's source.
RKObject* ImplRKComponent::source() { return static_cast<RKObject*>(owner); }

// ---- window class and window ----

int ImplRKComponent::create(RKCreateInfo* info) {
  // A null info means no instance and no parent. Here parent holds a peer, as createChild passes
  // it, not the window handle that getNativeInfo fills in.
  instance = info ? info->instance : nullptr;
  parentPeer = info ? static_cast<ImplRKComponent*>(info->parent) : nullptr;
  // classRegistered is set only for a counted use, so giveBackClassUse never gives back a use that
  // was not counted. The window is created even when registration fails.
  if (registerClass()) classRegistered = 1;
  return createWindow() ? 1 : 0;
}

// Bit data builds an icon, a file kind loads it from a file at 64 by 64, and any other kind loads
// a system icon by its resource; a null icon gives null.
HICON ImplRKComponent::makeIcon(RKIcon* i) {
  if (!i) return nullptr;
  switch (i->getKind()) {
    case RK_ICON_BITS:
      return CreateIcon(instance, i->getWidth(), i->getHeight(), BYTE(i->getPlanes()), BYTE(i->getBitsPerPixel()),
                        i->getANDBits(), i->getXORBits());
    case RK_ICON_FILE:
      return static_cast<HICON>(LoadImageA(instance, i->getResource(), IMAGE_ICON, 64, 64, LR_LOADFROMFILE));
    default:
      return LoadIconA(nullptr, i->getResource());
  }
}

// Drawn cursors are built from their AND and XOR planes; every other kind maps to a system cursor
// id.
HCURSOR ImplRKComponent::makeCursor(RKCursor* c) {
  if (!c) return nullptr;
  u32 kind = c->getKind();
  if (kind == RK_CURSOR_DRAWN)
    return CreateCursor(instance, c->getHotSpotX(), c->getHotSpotY(), c->getWidth(), c->getHeight(), c->getANDPlane(),
                        c->getXORPlane());
  return LoadCursorA(nullptr, MAKEINTRESOURCEA(RKCursor::systemCursorId(kind)));
}

// Returns nonzero when a use of windowClassName is counted. Only the first use of a name registers
// the class. For example, two peers with the default name give a count of 2 with one
// RegisterClassExA, and the class is unregistered only when both have given their uses back.
ATOM ImplRKComponent::registerClass() {
  unregisterGoneClasses();
  ClassUseMap& uses = classUses();
  uses.lock(RK_WAIT_FOREVER);
  int* count = nullptr;
  if (uses.get(windowClassName, count) && count) {
    ++*count;
    uses.unlock();
    return 1;
  }
  // When allocating or inserting the count fails, 0 is returned and nothing is counted, so create
  // leaves classRegistered at 0.
  count = new (std::nothrow) int(1);
  if (!count || !uses.put(windowClassName, count)) {
    delete count;
    uses.unlock();
    return 0;
  }
  // A class of this name still waiting for its windows to go is this use's class now.
  std::vector<GoneClass>& later = uses.unregisterLater;
  // Walking backwards keeps the indices still to be visited valid across erase. Left queued, the
  // entry would let a later unregisterGoneClasses unregister the class this use depends on.
  for (size_t i = later.size(); i-- > 0;)
    if (later[i].name == windowClassName) later.erase(later.begin() + std::ptrdiff_t(i));
  uses.unlock();

  WNDCLASSEXA wc;
  memset(&wc, 0, sizeof(wc));
  wc.cbSize = sizeof(WNDCLASSEXA);
  wc.style = classStyle;
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.lpszClassName = windowClassName.data;
  // Icons are built once per peer and kept until the destructor. A top-level peer builds them from
  // its own RKIcon, a non-child window with a parent copies the parent's class icons, and a child
  // window gets none.
  if (!classIcon) {
    if (parentPeer) {
      if (!(style & WS_CHILD)) classIcon = CopyIcon(parentPeer->classIcon);
    } else {
      classIcon = makeIcon(icon);
    }
  }
  if (!classSmallIcon) {
    if (parentPeer) {
      if (!(style & WS_CHILD)) classSmallIcon = CopyIcon(parentPeer->classSmallIcon);
    } else {
      classSmallIcon = makeIcon(smallIcon);
    }
  }
  wc.hIcon = classIcon;
  wc.hIconSm = classSmallIcon;
  wc.hCursor = makeCursor(cursor);
  ATOM atom = RegisterClassExA(&wc);
  // Still registered (its last windows were going when its last use was given back): the use
  // is counted all the same, so that it is given back and the class unregistered at the last.
  if (!atom && GetLastError() == ERROR_CLASS_ALREADY_EXISTS) return 1;
  return atom;
}

// Rebuilds the graphics back buffer from the window's DC at the current size; without a window or
// graphics nothing happens.
void ImplRKComponent::newBackBuffer() {
  if (!window || !graphics) return;
  HDC dc = GetWindowDC(window);
  graphics->create(dc, size.width, size.height);
  ReleaseDC(window, dc);
}

int ImplRKComponent::createWindow() {
  // Runs before any property is read, so the owner can still change the class name, style, bounds
  // or title here.
  if (owner) owner->onBeforeCreate();
  HWND parentWindow = parentPeer ? parentPeer->window : nullptr;
  HWND h = CreateWindowExA(exStyle, windowClassName.data, title.data, style, location.x, location.y, size.width,
                           size.height, parentWindow, nullptr, instance, nullptr);
  if (!h) {
    RKString text;
    text.format("createwindows err=%d", int(GetLastError()));
    MessageBoxA(nullptr, text.data, "eeerrr", MB_OK);
    return 0;
  }
  window = h;
  // User data is still 0 during CreateWindowExA itself, so messages sent while the window is being
  // created cannot find the peer this way.
  SetWindowLongPtrA(h, GWLP_USERDATA, LONG_PTR(this));
  if (graphics) {
    HDC dc = GetWindowDC(h);
    graphics->setWindow(h);
    graphics->create(dc, size.width, size.height);
    graphics->setFont(font);
    graphics->setColor(foreground);
    graphics->setBackgroundColor(background);
    ReleaseDC(h, dc);
  }
  DragAcceptFiles(h, TRUE);
  if (owner) owner->onAfterCreate();
  if (!window) return 0;  // destroyed while its children were made
  if (visible) {
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    // Top-most placement needs a window, so a setTopMost made earlier only takes effect here.
    setTopMost(int(topMost));
  } else {
    ShowWindow(window, SW_HIDE);
  }
  if (caret) caret->setWindow(window);
  mouseInside = 0;
  return 1;
}

// Dispatches every message of the thread until GetMessageA returns 0 for WM_QUIT or -1 for an
// error; without a window it returns at once.
void ImplRKComponent::runMessageLoop() {
  if (!window) return;
  MSG msg;
  for (;;) {
    BOOL r = GetMessageA(&msg, nullptr, 0, 0);
    if (r == 0 || r == -1) break;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    Sleep(1);
  }
}

// The last use unregisters the class. Given back while the window still exists (in its
// WM_DESTROY), the class is unregistered once the window is gone: see unregisterGoneClasses.
void ImplRKComponent::giveBackClassUse() {
  // A peer gives back at most one use: classRegistered is cleared below, so a second call does
  // nothing.
  if (!classRegistered) return;
  ClassUseMap& uses = classUses();
  uses.lock(RK_WAIT_FOREVER);
  int* count = nullptr;
  if (uses.get(windowClassName, count) && count) {
    if (--*count <= 0) {
      uses.remove(windowClassName);
      delete count;
      // Only the "windows still exist" failure is queued for a retry; any other failure is
      // dropped. If queuing throws bad_alloc, the class stays registered.
      if (!UnregisterClassA(windowClassName.data, instance) && GetLastError() == ERROR_CLASS_HAS_WINDOWS) {
        try {
          uses.unregisterLater.push_back(GoneClass{windowClassName, instance});
        } catch (const std::bad_alloc&) {
        }
      }
    }
  }
  uses.unlock();
  classRegistered = 0;
}

// Compacts the queue in place, keeping only classes that still have windows. For example, [A gone,
// B still with windows] leaves [B], and both failing leaves the queue unchanged.
void ImplRKComponent::unregisterGoneClasses() {
  ClassUseMap& uses = classUses();
  uses.lock(RK_WAIT_FOREVER);
  std::vector<GoneClass>& later = uses.unregisterLater;
  if (!later.empty()) {
    // The caller's last error is saved and restored, because the UnregisterClassA calls here
    // overwrite it.
    DWORD error = GetLastError();
    size_t kept = 0;
    for (size_t i = 0; i < later.size(); ++i) {
      if (UnregisterClassA(later[i].name.data, later[i].instance) || GetLastError() != ERROR_CLASS_HAS_WINDOWS)
        continue;
      if (kept != i) later[kept] = later[i];
      ++kept;
    }
    later.erase(later.begin() + std::ptrdiff_t(kept), later.end());
    SetLastError(error);
  }
  uses.unlock();
}

// An unknown class name counts 0.
int ImplRKComponent::classUseCount(RKString name) {
  TRKMap<RKString, int*>& uses = classUses();
  uses.lock(RK_WAIT_FOREVER);
  int* count = nullptr;
  int n = uses.get(name, count) && count ? *count : 0;
  uses.unlock();
  return n;
}

int ImplRKComponent::captureDepth() { return captureCount; }

// ---- properties ----

int ImplRKComponent::getNativeInfo(RKCreateInfo* info) {
  if (!info) return 0;
  info->instance = instance;
  info->parent = window;
  return 1;
}

void ImplRKComponent::setText(RKString text) {
  title = text;
  // A null title is sent as an empty string.
  if (window) SetWindowTextA(window, title.data ? title.data : "");
}

void ImplRKComponent::setBackground(RKColor color) {
  background = color;
  if (graphics) graphics->setBackgroundColor(background);
}

void ImplRKComponent::setForeground(RKColor color) {
  foreground = color;
  if (graphics) graphics->setColor(foreground);
}

// Bounds are always stored; createWindow uses them when no window exists yet.
void ImplRKComponent::setLocation(int x, int y, int repaint) {
  location.setLocation(x, y);
  if (window) MoveWindow(window, x, y, size.width, size.height, repaint);
}

// The back buffer is rebuilt at the new size before the window is moved.
void ImplRKComponent::setSize(int width, int height, int repaint) {
  size.setSize(width, height);
  if (!window) return;
  newBackBuffer();
  MoveWindow(window, location.x, location.y, width, height, repaint);
}

void ImplRKComponent::setBounds(int x, int y, int width, int height, int repaint) {
  location.setLocation(x, y);
  size.setSize(width, height);
  if (!window) return;
  newBackBuffer();
  MoveWindow(window, x, y, width, height, repaint);
}

void ImplRKComponent::setWindowClassName(RKString name) { windowClassName = name; }

// A null font is ignored. The new font gets its reference before the old one is released, so
// passing the current font again is harmless.
void ImplRKComponent::setFont(RKFont* f) {
  if (!f) return;
  f->addRef();
  if (font) font->release();
  font = f;
  if (graphics) graphics->setFont(font);
}

// The style and flag change even without a window, so a window created later starts shown; without
// a window the result is 0.
int ImplRKComponent::show(int activateIt) {
  int r = window ? ShowWindow(window, activateIt ? SW_SHOW : SW_SHOWNOACTIVATE) : 0;
  visible = 1;
  style |= WS_VISIBLE;
  return r;
}

int ImplRKComponent::hide() {
  int r = window ? ShowWindow(window, SW_HIDE) : 0;
  visible = 0;
  style &= ~u32(WS_VISIBLE);
  return r;
}

int ImplRKComponent::enable() {
  int r = 0;
  if (window && !IsWindowEnabled(window)) r = EnableWindow(window, TRUE);
  style &= ~u32(WS_DISABLED);
  return r;
}

int ImplRKComponent::disable() {
  int r = 0;
  if (window && IsWindowEnabled(window)) r = EnableWindow(window, FALSE);
  style |= WS_DISABLED;
  return r;
}

// The maximize and minimize bits stay in style, so a window created later starts that way.
void ImplRKComponent::maximize() {
  if (window) {
    ShowWindow(window, SW_MAXIMIZE);
    repaint();
  }
  style |= WS_MAXIMIZE;
}

void ImplRKComponent::minimize() {
  if (window) {
    ShowWindow(window, SW_MINIMIZE);
    repaint();
  }
  style |= WS_MINIMIZE;
}

void ImplRKComponent::restore() {
  if (!window) return;
  ShowWindow(window, SW_RESTORE);
  repaint();
}

// A null cursor is accepted and clears it. SetClassLongPtrA changes the class, so every window of
// the same class name gets the cursor.
void ImplRKComponent::setCursor(RKCursor* c) {
  if (c) c->addRef();
  if (cursor) cursor->release();
  cursor = c;
  if (!window || !cursor) return;
  SetClassLongPtrA(window, GCLP_HCURSOR, LONG_PTR(makeCursor(cursor)));
}

void ImplRKComponent::setIcon(RKIcon* i) {
  if (i) i->addRef();
  if (icon) icon->release();
  icon = i;
  if (!window || !icon) return;
  SetClassLongPtrA(window, GCLP_HICON, LONG_PTR(makeIcon(icon)));
}

void ImplRKComponent::setSmallIcon(RKIcon* i) {
  if (i) i->addRef();
  if (smallIcon) smallIcon->release();
  smallIcon = i;
  if (!window || !smallIcon) return;
  SetClassLongPtrA(window, GCLP_HICONSM, LONG_PTR(makeIcon(smallIcon)));
}

RKPoint ImplRKComponent::getLocationOnScreen() {
  RECT r;
  if (!window || !GetWindowRect(window, &r)) return RKPoint(0, 0);
  return RKPoint(r.left, r.top);
}

RKString ImplRKComponent::getText() { return title; }
RKColor ImplRKComponent::getBackground() { return background; }
RKColor ImplRKComponent::getForeground() { return foreground; }
RKPoint ImplRKComponent::getLocation() { return location; }
RKSize ImplRKComponent::getSize() { return size; }

// The caller receives an added reference and must release it; getCaret and getGraphics work the
// same way.
RKFont* ImplRKComponent::getFont() {
  if (font) font->addRef();
  return font;
}

RKString ImplRKComponent::getWindowClassName() { return windowClassName; }

IRKCaret* ImplRKComponent::getCaret() {
  if (!caret) return nullptr;
  caret->addRef();
  return caret;
}

IRKGraphics* ImplRKComponent::getGraphics() {
  if (!graphics) return nullptr;
  graphics->addRef();
  return graphics;
}

int ImplRKComponent::copyToClipboard(RKString text) {
  if (!window || !OpenClipboard(window)) return 0;
  if (!EmptyClipboard()) {
    CloseClipboard();
    return 0;
  }
  // One extra byte holds the terminating null that CF_TEXT requires.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(text.length) + 1);
  char* bytes = mem ? static_cast<char*>(GlobalLock(mem)) : nullptr;
  if (!bytes) {
    // Nothing may be copied into memory that was not obtained.
    if (mem) GlobalFree(mem);
    CloseClipboard();
    return 0;
  }
  if (text.length) memcpy(bytes, text.data, text.length);
  bytes[text.length] = 0;
  GlobalUnlock(mem);
  SetClipboardData(CF_TEXT, mem);
  CloseClipboard();
  return 1;
}

int ImplRKComponent::pasteFromClipboard(RKString& out) {
  if (!window || !IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(window)) return 0;
  HANDLE mem = GetClipboardData(CF_TEXT);
  const char* bytes = mem ? static_cast<const char*>(GlobalLock(mem)) : nullptr;
  if (!bytes) {
    CloseClipboard();
    return 0;
  }
  // The text is copied into out before the clipboard memory is unlocked.
  out = bytes;
  GlobalUnlock(mem);
  CloseClipboard();
  return 1;
}

// GetKeyState sets the high bit, and so returns a negative value, while the key is down.
int ImplRKComponent::isKeyDown(int vk) { return GetKeyState(vk) < 0 ? 1 : 0; }

int ImplRKComponent::hasFocus() { return window && GetFocus() == window ? 1 : 0; }

int ImplRKComponent::queryPeer() { return 0; }

// ---- listeners, painting, input, timer, window operations ----

void ImplRKComponent::addComponentListener(IRKComponentListener* l) {
  // A listener already present is not added twice; new ones go at the end.
  for (u32 i = 0; i < listeners.itemCount; ++i)
    if (listeners.items[i] == l) return;
  listeners.insertAt(int(listeners.itemCount), l);
}

void ImplRKComponent::removeComponentListener(IRKComponentListener* l) {
  for (u32 i = 0; i < listeners.itemCount; ++i) {
    if (listeners.items[i] != l) continue;
    // Later entries shift down by one, so the order of the remaining listeners is kept.
    for (u32 j = i + 1; j < listeners.itemCount; ++j) listeners.items[j - 1] = listeners.items[j];
    --listeners.itemCount;
    return;
  }
}

void ImplRKComponent::clearComponentListeners() {
  listeners.itemCount = 0;
  listeners.reserved = 0;
}

int ImplRKComponent::isWindowCreated() { return window ? 1 : 0; }

void ImplRKComponent::repaintRect(RKRect r) {
  if (!window) return;
  // x, y, width and height become left, top, right and bottom. For example, {10, 20, 30, 40}
  // becomes {10, 20, 40, 60}.
  RECT rc = {r.x, r.y, r.x + r.width, r.y + r.height};
  InvalidateRect(window, &rc, TRUE);
}

void ImplRKComponent::repaint() {
  if (!window) return;
  RECT rc;
  GetClientRect(window, &rc);
  InvalidateRect(window, &rc, TRUE);
}

// Captures nest: each call raises the shared count, and the capture ends only when releases bring
// it back to 0.
void ImplRKComponent::captureMouse() {
  if (!window) return;
  SetCapture(window);
  captureWindow = window;
  ++captureCount;
}

int ImplRKComponent::hasMouseCapture() { return window && GetCapture() == window ? 1 : 0; }

// A nonzero all ends every capture at once. Otherwise, for example, two captures and one release
// leave the count at 1 with the capture held, and a release at count 0 does nothing.
void ImplRKComponent::releaseMouse(int all) {
  if (all) {
    captureCount = 0;
    captureWindow = nullptr;
    ReleaseCapture();
    return;
  }
  if (captureCount < 1) return;
  if (--captureCount == 0) {
    captureWindow = nullptr;
    ReleaseCapture();
  }
}

// A window destroyed while it holds the capture loses it (the system releases it with the
// window): the count goes back to 0, so the next press goes to the window under the pointer
// instead of to a capture that an unmatched count would keep alive.
void ImplRKComponent::dropCaptureOf(HWND gone) {
  if (!gone || gone != captureWindow) return;
  captureWindow = nullptr;
  captureCount = 0;
  if (GetCapture() == gone) ReleaseCapture();
}

int ImplRKComponent::startTimer(u32 ms) {
  if (!window) return 0;
  // The id is fixed, so calling this again on the same window replaces the running timer.
  timerId = SetTimer(window, RK_COMPONENT_TIMER_ID, ms, nullptr);
  return timerId ? 1 : 0;
}

void ImplRKComponent::stopTimer() {
  if (!window || !timerId) return;
  KillTimer(window, UINT_PTR(timerId));
  timerId = 0;
}

// Kinds 0 to 6 replace the whole style and any other kind leaves it as it is; this touches no
// existing window, so it counts only before createWindow.
void ImplRKComponent::setWindowStyle(u32 kind) {
  static const u32 styles[7] = {0x800B0000u, 0x40000000u, 0x00CF0000u, 0x06080000u,
                                0x06000000u, 0x000A0000u, 0x80000000u};
  if (kind < 7) style = styles[kind];
}

void ImplRKComponent::setWindowShape(RKImage* image, RKColor color) {
  if (!image) return;
  int w = image->getWidth(), h = image->getHeight();
  RKBuffer* pixels = image->getBuffer();
  // Three bytes a pixel are read: only from a buffer that holds them all.
  long long need = (long long)(w > 0 ? w : 0) * (h > 0 ? h : 0) * 3;
  const u8* bytes = pixels ? pixels->getData(0) : nullptr;
  if (!bytes || (long long)pixels->getSize() < need) {
    if (pixels) pixels->release();
    return;
  }
  // The region starts as the whole component. Only when color.alpha is 0, each pixel whose red,
  // green and blue bytes match the colour is XORed out, leaving a hole. Rows are read packed, at w
  // times 3 bytes each.
  HRGN region = CreateRectRgn(0, 0, size.width, size.height);
  if (region && color.alpha == 0) {
    for (int y = 0; y < h; ++y) {
      const u8* row = bytes + (size_t)y * (size_t)w * 3;
      for (int x = 0; x < w; ++x) {
        const u8* p = row + (size_t)x * 3;
        if (p[0] != color.red || p[1] != color.green || p[2] != color.blue) continue;
        HRGN dot = CreateRectRgn(x, y, x + 1, y + 1);
        CombineRgn(region, region, dot, RGN_XOR);
        DeleteObject(dot);
      }
    }
  }
  pixels->release();
  // After a successful SetWindowRgn the system owns the region; only on failure is it deleted
  // here.
  if (region && !SetWindowRgn(window, region, FALSE)) DeleteObject(region);
}

// The child is created with this peer as its parent and this instance, and is held by a reference
// for the duration of create. The result is 1 whether or not that creation succeeds.
int ImplRKComponent::createChild(RKComponent* child) {
  if (!child) return 1;
  child->addRef();
  RKCreateInfo info = {instance, this};
  child->create(info);
  child->release();
  return 1;
}

void ImplRKComponent::requestFocus() {
  if (window) SetFocus(window);
}

RKSize ImplRKComponent::getTextExtent(RKString text) {
  if (!window || !font) return RKSize(0, 0);
  HDC dc = GetDC(window);
  if (!dc) return RKSize(0, 0);
  RKString face = font->getFaceName();
  // A temporary font is built from the RKFont fields and selected inside SaveDC and RestoreDC, so
  // the DC's own font is back in place before this one is deleted.
  HFONT f =
      CreateFontA(font->getHeight(), font->getWidth(), 0, 0, font->getWeight(), font->getItalic(), font->getUnderline(),
                  font->getStrikeOut(), DEFAULT_CHARSET, 0, 0, 0, 0, face.data ? face.data : "");
  int saved = SaveDC(dc);
  if (f) SelectObject(dc, f);
  SIZE s = {0, 0};
  RKSize result(0, 0);
  if (GetTextExtentPoint32A(dc, text.data ? text.data : "", int(text.length), &s)) result.setSize(s.cx, s.cy);
  RestoreDC(dc, saved);
  if (f) DeleteObject(f);
  ReleaseDC(window, dc);
  return result;
}

// The height comes from whatever font the window's DC has selected, not from the font field; -1
// means there is no window or the metrics failed.
int ImplRKComponent::getFontHeight() {
  if (!window) return -1;
  HDC dc = GetDC(window);
  TEXTMETRICA tm;
  int h = dc && GetTextMetricsA(dc, &tm) ? int(tm.tmHeight) : -1;
  if (dc) ReleaseDC(window, dc);
  return h;
}

void ImplRKComponent::destroy() {
  // The handle is cleared only when DestroyWindow succeeds; queued classes are then retried, since
  // this window may have been the last one holding them.
  if (window && DestroyWindow(window)) window = nullptr;
  unregisterGoneClasses();
}

void ImplRKComponent::postClose() {
  if (window) PostMessageA(window, WM_CLOSE, 0, 0);
}

void ImplRKComponent::postQuit() {
  if (window) PostMessageA(window, WM_QUIT, 0, 0);
}

void ImplRKComponent::disableParent() {
  if (parentPeer && parentPeer->window) EnableWindow(parentPeer->window, FALSE);
}

void ImplRKComponent::enableParent() {
  if (parentPeer && parentPeer->window) EnableWindow(parentPeer->window, TRUE);
}

void ImplRKComponent::activate() {
  if (parentPeer && parentPeer->window) SetActiveWindow(parentPeer->window);
}

// The flag is recorded only when a window exists; createWindow reapplies it after showing.
void ImplRKComponent::setTopMost(int on) {
  if (!window) return;
  SetWindowPos(window, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  topMost = on ? 1 : 0;
}

void ImplRKComponent::bringToTop() {
  if (window) SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

int ImplRKComponent::postAction(u32 id, u64 parameter) {
  // The parameter travels in wParam and the id in lParam.
  return PostMessageA(window, RK_MSG_ACTION_TO_SELF, WPARAM(parameter), LPARAM(id));
}

int ImplRKComponent::postActionToParent(u32 id, u64 parameter) {
  // Only a parent window can receive (and so free) the record.
  if (!parentPeer || !parentPeer->window) return 0;
  // The record goes as wParam. If posting fails it is deleted here; if posting succeeds it belongs
  // to the receiver.
  RKPostedAction* record = new (std::nothrow) RKPostedAction;
  if (!record) return 0;
  record->source = source();
  record->parameter = parameter;
  if (PostMessageA(parentPeer->window, RK_MSG_ACTION_TO_PARENT, WPARAM(record), LPARAM(id))) return 1;
  delete record;
  return 0;
}

RKSize ImplRKComponent::getScreenSize() {
  RECT r;
  // The desktop window's client area gives the screen size, or 0 by 0 on failure.
  if (!GetClientRect(GetDesktopWindow(), &r)) return RKSize(0, 0);
  return RKSize(r.right - r.left, r.bottom - r.top);
}

int ImplRKComponent::messageBox(RKComponent* ownerComponent, RKString text, RKString caption, u32 type) {
  HWND ownerWindow = nullptr;
  if (ownerComponent) {
    RKCreateInfo info = {nullptr, nullptr};
    ownerComponent->getNativeInfo(&info);
    ownerWindow = static_cast<HWND>(info.parent);
  }
  // Type 1 gives an OK/Cancel box and every other type an OK box; a null owner component leaves
  // the box without an owner.
  return MessageBoxA(ownerWindow, text.data ? text.data : "", caption.data ? caption.data : "",
                     type == 1 ? MB_OKCANCEL : MB_OK);
}

}  // namespace RKSDK
