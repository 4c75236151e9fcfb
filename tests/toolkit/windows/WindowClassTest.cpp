// The window classes of the toolkit's components against the system's own bookkeeping: the
// last component of a class to go unregisters the class, however its window ends. Built into
// the toolkit's suite on Linux (the stand-in) and into the Windows suite (run under Wine).
#include <windows.h>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <compat_window.h>
#endif

#include "RKContainer.h"

using namespace RKSDK;

namespace {

const char kClass[] = "RKClassOfTwo";

HWND windowOf(RKComponent* c) {
  RKCreateInfo info = {nullptr, nullptr};
  c->getNativeInfo(&info);
  return static_cast<HWND>(info.parent);
}

// The program's module, as a program's entry receives it (the stand-in has the one module).
HINSTANCE self() {
#ifdef _WIN32
  return GetModuleHandleA(nullptr);
#else
  return nullptr;
#endif
}

bool classFound(WNDCLASSEXA* wc) {
  wc->cbSize = sizeof *wc;
  return GetClassInfoExA(self(), kClass, wc) != 0;
}

template <class C>
C* made(C* c, const char* cls, int x) {
  c->addRef();
  c->setWindowClassName(cls);
  c->setBounds(x, 10, 10, 10, 0);
  return c;
}

class WindowClass : public ::testing::Test {
#ifndef _WIN32
 protected:
  // The stand-in's windows live in memory, whatever display the environment names.
  void SetUp() override { compat_display_select(COMPAT_DISPLAY_HEADLESS); }
  void TearDown() override { compat_reset_windows(); }
#endif
};

// Two components of one class come and go twice: first one destroyed and one closed, then both
// with their parent. Each time the class is gone afterwards, and a third component (a pop-up,
// which has the application icon where the children had none) registers it afresh.
TEST_F(WindowClass, TheLastComponentOfAClassToGoUnregistersIt) {
  WNDCLASSEXA wc;
  for (int round = 0; round < 2; ++round) {
    RKContainer* parent = made(new RKContainer(), "RKClassParent", 100);
    parent->setWindowStyle(RK_STYLE_POPUP);
    parent->setBounds(100, 100, 100, 50, 0);
    ASSERT_EQ(parent->create(RKCreateInfo{self(), nullptr}), 1u);
    RKComponent* a = made(new RKComponent(), kClass, 10);
    RKComponent* b = made(new RKComponent(), kClass, 30);
    parent->createChild(a);
    parent->createChild(b);
    ASSERT_TRUE(IsWindow(windowOf(a)) && IsWindow(windowOf(b)));
    if (round == 0) {
      a->destroy();
      EXPECT_TRUE(classFound(&wc)) << "b's window is still there";
      SendMessageA(windowOf(b), WM_CLOSE, 0, 0);
      EXPECT_FALSE(IsWindow(windowOf(b)));
    } else {
      parent->destroy();
    }
    EXPECT_FALSE(classFound(&wc)) << "round " << round;
    a->release();
    b->release();
    parent->release();
  }
  RKComponent* third = made(new RKComponent(), kClass, 100);
  third->setWindowStyle(RK_STYLE_POPUP);
  ASSERT_EQ(third->create(RKCreateInfo{self(), nullptr}), 1u);
  ASSERT_TRUE(classFound(&wc));
  EXPECT_NE(wc.hIcon, nullptr);
  third->release();
  EXPECT_FALSE(classFound(&wc));
}

}  // namespace
