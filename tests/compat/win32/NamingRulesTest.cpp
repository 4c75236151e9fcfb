// Windows' naming rules in every file call, in code pages 936 and 1252: the MAX_PATH limit
// counted in UTF-16 units, trailing dots and blanks, reserved characters and device names.
#include <direct.h>
#include <io.h>
#include <share.h>
#include <stdio.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <TempPrefix.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A code page, and one letter of it outside ASCII: in ANSI bytes and in UTF-8.
struct CodePage {
  const char* acp;
  const char* letter;
  const char* letterUtf8;
};
const CodePage kCodePages[] = {{"936", "\xD6\xD0", "\xE4\xB8\xAD"},  // 中: two bytes, one character
                               {"1252", "\xE9", "\xC3\xA9"}};        // é

// The current folder for a scope.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::string& host) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(host);
  }
  ~CurrentFolder() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

class NamingRules : public ::testing::Test {
 protected:
  TempPrefix prefix;

  // Writes a file through CreateFileA; false (GetLastError tells why) when it cannot be made.
  static bool write(const std::string& path, const std::string& bytes = "x") {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    WriteFile(h, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    CloseHandle(h);
    return written == bytes.size();
  }
  static std::string read(const std::string& path) {
    std::string bytes;
    if (FILE* f = _fsopen(path.c_str(), "rb", _SH_DENYNO)) {
      for (int c; (c = fgetc(f)) != EOF;) bytes += (char)c;
      fclose(f);
    }
    return bytes;
  }
  // The names in a folder of drive C: (relative host path), sorted.
  std::vector<std::string> names(const std::string& relative) {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(prefix.onC(relative))) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
};

}  // namespace

TEST_F(NamingRules, PathsOfMaxPathCharactersOrMoreFail) {
  for (const CodePage& cp : kCodePages) {
    SCOPED_TRACE(cp.acp);
    rktest::ScopedEnv acp("RKWIN_ACP", cp.acp);
    // Three folders of 60 letters each, counted as characters whatever their bytes.
    std::string deep = std::string("C:\\L") + cp.acp, deepUtf8 = deep.substr(3);
    size_t length = deep.size();
    ASSERT_EQ(_mkdir(deep.c_str()), 0);
    for (int k = 0; k < 3; ++k) {
      std::string letters, lettersUtf8;
      for (int n = 0; n < 60; ++n) letters += cp.letter, lettersUtf8 += cp.letterUtf8;
      deep += "\\" + letters;
      deepUtf8 += "/" + lettersUtf8;
      length += 61;
      ASSERT_EQ(_mkdir(deep.c_str()), 0);
    }
    auto pathOf = [&](size_t characters, char c) { return deep + "\\" + std::string(characters - length - 1, c); };
    const std::string fits = pathOf(MAX_PATH - 1, 'f'), tooLong = pathOf(MAX_PATH, 'f');
    ASSERT_TRUE(write(fits));
    EXPECT_FALSE(write(tooLong));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILENAME_EXCED_RANGE);
    errno = 0;
    EXPECT_EQ(_fsopen(tooLong.c_str(), "wb", _SH_DENYNO), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(_creat(tooLong.c_str(), _S_IWRITE), -1);
    EXPECT_FALSE(CopyFileA(fits.c_str(), tooLong.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILENAME_EXCED_RANGE);
    EXPECT_NE(rename(fits.c_str(), tooLong.c_str()), 0);
    struct _stat st;
    EXPECT_NE(_stat(tooLong.c_str(), &st), 0);
    EXPECT_EQ(_access(tooLong.c_str(), 0), -1);
    WIN32_FIND_DATAA data;
    EXPECT_EQ(FindFirstFileA(tooLong.c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILENAME_EXCED_RANGE);
    char out[600];
    EXPECT_EQ(GetLongPathNameA(tooLong.c_str(), out, sizeof out), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILENAME_EXCED_RANGE);
    // A folder being made leaves room for an 8.3 name: 247 characters, not 248.
    EXPECT_EQ(_mkdir(pathOf(MAX_PATH - 13, 'd').c_str()), 0);
    errno = 0;
    EXPECT_EQ(_mkdir(pathOf(MAX_PATH - 12, 'd').c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
    {
      // A relative path counts with the current folder.
      CurrentFolder here(prefix.onC(deepUtf8));
      EXPECT_TRUE(write(std::string(MAX_PATH - 1 - length - 1, 'r')));
      EXPECT_FALSE(write(std::string(MAX_PATH - length - 1, 'r')));
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    }
    // A path given that long fails even where the path it names is short.
    std::string dotted = "C:";
    while (dotted.size() < MAX_PATH) dotted += "\\.";
    EXPECT_FALSE(write(dotted + "\\short.txt"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILENAME_EXCED_RANGE);
    EXPECT_EQ(names(deepUtf8), (std::vector<std::string>{std::string(MAX_PATH - 13 - length - 1, 'd'),
                                                         std::string(MAX_PATH - 1 - length - 1, 'f'),
                                                         std::string(MAX_PATH - 1 - length - 1, 'r')}));
    EXPECT_FALSE(TempPrefix::exists(prefix.onC("short.txt")));
  }
}

TEST_F(NamingRules, TrailingDotsAndBlanksLeaveTheLastName) {
  for (const CodePage& cp : kCodePages) {
    SCOPED_TRACE(cp.acp);
    rktest::ScopedEnv acp("RKWIN_ACP", cp.acp);
    const std::string root = std::string("C:\\T") + cp.acp, rootUtf8 = root.substr(3);
    const std::string name = root + "\\Acme" + cp.letter;
    ASSERT_EQ(_mkdir(root.c_str()), 0);
    ASSERT_TRUE(write(name + ".", "one"));
    ASSERT_TRUE(write(name + " . ", "two"));
    EXPECT_EQ(read(name + ".."), "two");
    EXPECT_EQ(_access((name + " ").c_str(), 6), 0);
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((name + ". ").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::string(data.cFileName), "Acme" + std::string(cp.letter));
    FindClose(h);
    EXPECT_TRUE(CopyFileA((name + ".").c_str(), (root + "\\Copy. ").c_str(), TRUE));
    EXPECT_EQ(rename((root + "\\copy .").c_str(), (root + "\\Moved.").c_str()), 0);
    EXPECT_EQ(remove((root + "\\Moved ").c_str()), 0);
    // Folders: the last name loses them, an element before it one dot; a blank before a
    // separator stays.
    EXPECT_EQ(_mkdir((root + "\\Dir. ").c_str()), 0);
    errno = 0;
    EXPECT_EQ(_mkdir((root + "\\DIR").c_str()), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_TRUE(write(root + "\\Dir.\\in.txt.", "in"));
    struct _stat st;
    ASSERT_EQ(_stat((root + "\\dir..").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & _S_IFDIR);
    char out[MAX_PATH];
    ASSERT_GT(GetLongPathNameA((root + "\\dir.\\IN.TXT ").c_str(), out, sizeof out), 0u);
    EXPECT_EQ(std::string(out), root + "\\Dir\\in.txt");
    EXPECT_EQ(_mkdir((root + "\\Blank \\").c_str()), 0);
    EXPECT_TRUE(write(root + "\\Blank \\in.txt", "in"));
    // Without normalisation (\\?\) the name is kept as given.
    EXPECT_TRUE(write("\\\\?\\" + root + "\\Kept.", "kept"));
    EXPECT_EQ(names(rootUtf8),
              (std::vector<std::string>{"Acme" + std::string(cp.letterUtf8), "Blank ", "Dir", "Kept."}));
    EXPECT_EQ(names(rootUtf8 + "/Dir"), (std::vector<std::string>{"in.txt"}));
  }
}

TEST_F(NamingRules, ReservedCharactersNameNothing) {
  for (const CodePage& cp : kCodePages) {
    SCOPED_TRACE(cp.acp);
    rktest::ScopedEnv acp("RKWIN_ACP", cp.acp);
    const std::string root = std::string("C:\\R") + cp.acp, rootUtf8 = root.substr(3), source = root + "\\src";
    ASSERT_EQ(_mkdir(root.c_str()), 0);
    ASSERT_TRUE(write(source, "data"));
    for (const char* c : {"<", ">", "\"", "|", "?", "*", "\x01", "\x1F"}) {
      SCOPED_TRACE(testing::Message() << "character " << (int)c[0]);
      const std::string bad = root + "\\a" + cp.letter + c + "b";
      EXPECT_FALSE(write(bad));
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_NAME);
      EXPECT_FALSE(write(bad + "\\in.txt"));
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_NAME);
      EXPECT_FALSE(CopyFileA(source.c_str(), bad.c_str(), FALSE));
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_NAME);
      EXPECT_FALSE(RemoveDirectoryA(bad.c_str()));
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_NAME);
      char out[MAX_PATH];
      EXPECT_EQ(GetLongPathNameA(bad.c_str(), out, sizeof out), 0u);
      WIN32_FIND_DATAA data;
      EXPECT_EQ(FindFirstFileA((bad + "\\*").c_str(), &data), INVALID_HANDLE_VALUE);
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_NAME);
      // The C runtime: EINVAL, but _stat's ENOENT.
      auto failsWithEinval = [](int result) { return result == -1 && errno == EINVAL; };
      errno = 0;
      EXPECT_EQ(_fsopen(bad.c_str(), "wb", _SH_DENYNO), nullptr);
      EXPECT_EQ(errno, EINVAL);
      EXPECT_TRUE(failsWithEinval(_mkdir(bad.c_str())));
      EXPECT_TRUE(failsWithEinval(_creat(bad.c_str(), _S_IWRITE)));
      EXPECT_TRUE(failsWithEinval(rename(source.c_str(), bad.c_str())));
      EXPECT_TRUE(failsWithEinval(remove(bad.c_str())));
      EXPECT_TRUE(failsWithEinval(_access(bad.c_str(), 0)));
      struct _stat st;
      EXPECT_EQ(_stat(bad.c_str(), &st), -1);
      EXPECT_EQ(errno, ENOENT);
    }
    // Wildcards keep their meaning in a listing's last element.
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((root + "\\s?c*").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "src");
    FindClose(h);
    std::vector<std::string> expected{"src"};
    if (std::string(cp.acp) == "936") {
      // 亅 (81 7C): its second byte is the byte of '|', and it is a letter like any other.
      EXPECT_TRUE(write(root + "\\\x81\x7C"));
      expected.push_back("\xE4\xBA\x85");
    }
    EXPECT_EQ(names(rootUtf8), expected);
    EXPECT_EQ(read(source), "data");
  }
}

TEST_F(NamingRules, DeviceNamesAreDevicesNeverFiles) {
  struct stat before;
  ASSERT_EQ(stat("/dev/null", &before), 0);
  for (const CodePage& cp : kCodePages) {
    SCOPED_TRACE(cp.acp);
    rktest::ScopedEnv acp("RKWIN_ACP", cp.acp);
    const std::string root = std::string("C:\\D") + cp.acp, rootUtf8 = root.substr(3), source = root + "\\src";
    ASSERT_EQ(_mkdir(root.c_str()), 0);
    ASSERT_TRUE(write(source, "data"));
    // Relative names resolve in the test's folder of drive C:, never in the program's own.
    CurrentFolder here(prefix.onC(rootUtf8));
    for (const std::string& name : std::vector<std::string>{"NUL", "nul", "\\\\.\\nul", root + "\\Nul.txt",
                                                            root + "\\nul .log", root + "\\NUL. "}) {
      SCOPED_TRACE(name);
      HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      DWORD done = 0;
      char buffer[8];
      EXPECT_TRUE(WriteFile(h, "hello", 5, &done, nullptr));
      EXPECT_EQ(done, 5u);
      EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &done, nullptr));
      EXPECT_EQ(done, 0u);
      CloseHandle(h);
      FILE* f = _fsopen(name.c_str(), "wb", _SH_DENYNO);
      ASSERT_NE(f, nullptr);
      EXPECT_GE(fputs("hello", f), 0);
      EXPECT_EQ(fclose(f), 0);
      EXPECT_EQ(read(name), "");
      int fd = _creat(name.c_str(), _S_IWRITE);
      EXPECT_GE(fd, 0);
      if (fd >= 0) _close(fd);
      EXPECT_TRUE(CopyFileA(source.c_str(), name.c_str(), TRUE));
      EXPECT_EQ(_access(name.c_str(), 6), 0);
      // No folder is made of that name: the device stands there already.
      EXPECT_EQ(_mkdir(name.c_str()), -1);
      EXPECT_EQ(errno, EEXIST);
      EXPECT_NE(remove(name.c_str()), 0);
      EXPECT_NE(rename(source.c_str(), name.c_str()), 0);
      EXPECT_FALSE(RemoveDirectoryA(name.c_str()));
    }
    // No console and no ports: opening one fails at once.
    for (const std::string& name :
         std::vector<std::string>{"CON", "con.txt", "PRN", "aux", "Com1 .log", "COM9", "lpt1", "LPT9.x"}) {
      SCOPED_TRACE(name);
      DWORD expected = strncasecmp(name.c_str(), "con", 3) == 0 ? ERROR_INVALID_HANDLE : ERROR_FILE_NOT_FOUND;
      for (DWORD access : {GENERIC_READ, GENERIC_WRITE}) {
        EXPECT_EQ(CreateFileA(name.c_str(), access, 0, nullptr, OPEN_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), expected);
      }
      EXPECT_EQ(_fsopen(name.c_str(), "wb", _SH_DENYNO), nullptr);
      EXPECT_EQ(_mkdir((root + "\\" + name).c_str()), -1);
      EXPECT_EQ(_creat(name.c_str(), _S_IWRITE), -1);
      EXPECT_FALSE(CopyFileA(source.c_str(), name.c_str(), FALSE));
    }
    // A device is found in folders that exist, and is no folder itself; names that only look
    // like one are files.
    EXPECT_FALSE(write(root + "\\missing" + cp.letter + "\\nul"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(write(root + "\\nul\\in.txt"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    for (const char* name : {"COM0", "LPT10", "nulx", "con_", "auxiliary.txt"}) EXPECT_TRUE(write(name)) << name;
    EXPECT_EQ(names(rootUtf8), (std::vector<std::string>{"COM0", "LPT10", "auxiliary.txt", "con_", "nulx", "src"}));
    EXPECT_EQ(read(source), "data");
  }
  struct stat after;
  ASSERT_EQ(stat("/dev/null", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_rdev, before.st_rdev);
}
