// Install folders typed on the folder page that Windows' naming rules refuse or shorten: a
// reserved character gets the message that the folder cannot be made, and nothing is made; a
// trailing dot names the folder without it, which is taken without a question.
#include <compat_window.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Setup.h"
#include "WizardFixture.h"

namespace {

// "创建不成功，请重新输入路径" in code page 936.
const char* const kCannotCreate =
    "\xB4\xB4\xBD\xA8\xB2\xBB\xB3\xC9\xB9\xA6\xA3\xAC\xC7\xEB\xD6\xD8\xD0\xC2\xCA\xE4\xC8\xEB\xC2\xB7\xBE\xB6";

class FolderNameTest : public WizardFixture {
 protected:
  std::vector<std::string> programFiles() {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(prefix.onC("Program Files")))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace

TEST_F(FolderNameTest, AReservedCharacterCannotBeCreatedAndATrailingDotNamesTheFolder) {
  std::filesystem::create_directories(prefix.onC("Program Files/Acme"));
  RKSDK::Setup* w = new RKSDK::Setup();
  Driver d(w);
  int boxes = 0;
  d.step([&] { clickOn(w->nextButton); });
  d.step([&] { clickOn(w->agreeButton); });
  d.step([&] { clickOn(w->nextButton); });
  d.step([&] {
    ASSERT_EQ(3, w->page);
    w->pathField->setText("");
    clickOn(w->pathField);
  });
  d.step([&] { compat_input_text_utf8("C:\\Program Files\\a|b"); });
  d.step([&] {
    EXPECT_EQ("C:\\Program Files\\a|b", text(w->pathField->getText()));
    boxes = compat_message_box_count();
    compat_message_box_answer(IDOK, 0);  // create the missing folder
    compat_message_box_answer(IDOK, 0);  // it could not be created
    clickOn(w->nextButton);
  });
  d.step([&] {
    EXPECT_EQ(boxes + 2, compat_message_box_count());
    EXPECT_STREQ(kCannotCreate, compat_message_box_last_text());
    EXPECT_EQ(3, w->page);
    EXPECT_TRUE(w->pathField->isVisible());
    EXPECT_EQ(std::vector<std::string>{"Acme"}, programFiles());
    w->pathField->setText("C:\\Program Files\\Acme.");
    boxes = compat_message_box_count();
    clickOn(w->nextButton);
  });
  d.step([&] {
    EXPECT_EQ(boxes, compat_message_box_count());
    EXPECT_EQ(4, w->page);
    w->quit();
  });
  run(w);
  EXPECT_EQ(8u, d.done);
  EXPECT_EQ(std::vector<std::string>{"Acme"}, programFiles());
}
