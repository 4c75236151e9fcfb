// Share modes between open files: the calls that open, copy, rename and remove a file against the
// handles held in the same process, and in other processes of the machine until they end.
#include <direct.h>
#include <io.h>
#include <share.h>
#include <stdio.h>
#include <sys/stat.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <TempPrefix.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

const char kFile[] = "C:\\share\\held.txt";
const char kOther[] = "C:\\share\\other.txt";

std::string code(DWORD error) { return std::to_string(error); }
std::string crt(bool ok) { return ok ? "ok" : errno == EACCES ? "EACCES" : "errno " + std::to_string(errno); }

std::string open(const char* path, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING) {
  HANDLE h = CreateFileA(path, access, share, NULL, disposition, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) return code(GetLastError());
  CloseHandle(h);
  return "ok";
}

std::string fsopen(const char* mode, int shflag) {
  FILE* f = _fsopen(kFile, mode, shflag);
  bool ok = f != nullptr;
  if (f) fclose(f);
  return crt(ok);
}

// Every call against kFile, in turn: reading sharing all, reading sharing none, writing over it,
// the C runtime's read denying writes, its append and _creat, a copy onto it and one from it,
// renaming it (back again when that worked) and removing it.
std::string everyCall() {
  std::string row;
  auto add = [&row](const std::string& result) { row += (row.empty() ? "" : " ") + result; };
  const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  add(open(kFile, GENERIC_READ, all));
  add(open(kFile, GENERIC_READ, 0));
  add(open(kFile, GENERIC_WRITE, all, CREATE_ALWAYS));
  add(fsopen("rb", _SH_DENYWR));
  add(fsopen("ab", _SH_DENYNO));
  int fd = _creat(kFile, _S_IREAD | _S_IWRITE);
  add(crt(fd >= 0));
  if (fd >= 0) _close(fd);
  add(CopyFileA(kOther, kFile, FALSE) ? "ok" : code(GetLastError()));
  add(CopyFileA(kFile, "C:\\share\\copy.txt", FALSE) ? "ok" : code(GetLastError()));
  bool renamed = rename(kFile, "C:\\share\\moved.txt") == 0;
  add(crt(renamed));
  if (renamed) rename("C:\\share\\moved.txt", kFile);
  add(crt(remove(kFile) == 0));
  return row;
}

// Waits for a file to appear; the bound only ends a broken run.
bool appears(const std::string& host) {
  for (int i = 0; i < 6000; ++i) {
    if (TempPrefix::exists(host)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class ShareModes : public ::testing::Test {
 protected:
  TempPrefix prefix;
  void SetUp() override { ASSERT_EQ(0, _mkdir("C:\\share")); }
  void reset() {
    TempPrefix::writeFile(prefix.onC("share/held.txt"), "held");
    TempPrefix::writeFile(prefix.onC("share/other.txt"), "other");
  }
  std::string held() { return TempPrefix::readFile(prefix.onC("share/held.txt")); }

  // A holder process of the machine (helpers/share_holder.cpp) on `file`; its report once it has
  // opened the file ("held", or the open's error code).
  std::string startHolder(const char* file, const char* access, const char* share, PROCESS_INFORMATION& pi) {
    char self[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, self, sizeof self);
    std::string program = std::string(self, n);
    program = program.substr(0, program.rfind('\\') + 1) + "share_holder.exe";
    std::string report = "C:\\share\\report" + std::to_string(++holders_);
    std::string line = "\"" + program + "\" " + file + " " + access + " " + share + " " + report;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    pi = {};
    if (!CreateProcessA(NULL, &line[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) return "not started";
    CloseHandle(pi.hThread);
    std::string host = prefix.onC("share/report" + std::to_string(holders_));
    return appears(host) ? TempPrefix::readFile(host) : "no report";
  }
  // Ends a holder, or waits for the end of one that has given up.
  static void end(PROCESS_INFORMATION& pi) {
    if (!pi.hProcess) return;
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hProcess);
  }

 private:
  int holders_ = 0;
};

}  // namespace

TEST_F(ShareModes, HeldHandlesOfTheProcessRefuseWhatTheyDoNotShareUntilClosed) {
  struct Hold {
    const char* what;
    std::function<std::function<void()>()> take;  // takes the hold; gives what lets it go
    const char* refused;                          // everyCall() while it is held
    bool keepsContent;                            // writing over the file is refused
  };
  auto byHandle = [](DWORD access, DWORD share) {
    return [=]() -> std::function<void()> {
      HANDLE h = CreateFileA(kFile, access, share, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
      EXPECT_NE(INVALID_HANDLE_VALUE, h);
      return [h] { EXPECT_TRUE(CloseHandle(h)); };
    };
  };
  const Hold holds[] = {
      // The shell's hold on a loaded library: reading, sharing reading only.
      {"read, sharing reading", byHandle(GENERIC_READ, FILE_SHARE_READ),
       "ok 32 32 ok EACCES EACCES 32 ok EACCES EACCES", true},
      {"read, sharing all", byHandle(GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE),
       "ok 32 ok ok ok ok ok ok ok ok", false},
      {"write, sharing writing", byHandle(GENERIC_WRITE, FILE_SHARE_WRITE),
       "32 32 ok EACCES ok EACCES ok 32 EACCES EACCES", false},
      {"no data access, sharing none", byHandle(0, 0), "ok ok ok ok ok ok ok ok ok ok", false},
      {"_fsopen wb _SH_DENYWR",
       []() -> std::function<void()> {
         FILE* f = _fsopen(kFile, "wb", _SH_DENYWR);
         EXPECT_NE(nullptr, f);
         return [f] { EXPECT_EQ(0, fclose(f)); };
       },
       "ok 32 32 EACCES EACCES EACCES 32 ok EACCES EACCES", true},
      // _creat reads and writes, sharing both.
      {"_creat",
       []() -> std::function<void()> {
         int fd = _creat(kFile, _S_IREAD | _S_IWRITE);
         EXPECT_GE(fd, 0);
         return [fd] { EXPECT_EQ(0, _close(fd)); };
       },
       "ok 32 ok EACCES ok ok ok ok EACCES EACCES", false},
  };
  for (const Hold& hold : holds) {
    SCOPED_TRACE(hold.what);
    reset();
    std::function<void()> release = hold.take();
    std::string before = held();
    EXPECT_EQ(hold.refused, everyCall());
    // What was refused left the file alone: no truncation, no copy over it.
    if (hold.keepsContent) {
      EXPECT_EQ(before, held());
    }
    release();
    // The hold ends with its handle.
    reset();
    EXPECT_EQ("ok ok ok ok ok ok ok ok ok ok", everyCall());
  }
}

TEST_F(ShareModes, HoldsReachAcrossProcessesAndEndWithTheHolder) {
  reset();
  // The test's own hold on kOther, taken before a holder starts: no started program inherits it.
  FILE* mine = _fsopen(kOther, "rb", _SH_DENYWR);
  ASSERT_NE(nullptr, mine);
  PROCESS_INFORMATION shell, writer;
  ASSERT_EQ("held", startHolder(kFile, "r", "r", shell));
  EXPECT_EQ(code(ERROR_SHARING_VIOLATION), startHolder(kOther, "w", "rw", writer));
  end(writer);
  EXPECT_EQ(0, fclose(mine));
  EXPECT_EQ("ok", open(kOther, GENERIC_WRITE, 0));

  // The other process's hold: reading goes, writing, copying over, renaming and removing do not.
  EXPECT_EQ("ok", open(kFile, GENERIC_READ, FILE_SHARE_READ));
  EXPECT_EQ(code(ERROR_SHARING_VIOLATION), open(kFile, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE));
  EXPECT_FALSE(CopyFileA(kOther, kFile, FALSE));
  EXPECT_EQ((DWORD)ERROR_SHARING_VIOLATION, GetLastError());
  EXPECT_EQ("EACCES", crt(remove(kFile) == 0));
  EXPECT_EQ("EACCES", crt(rename(kFile, "C:\\share\\moved.txt") == 0));
  EXPECT_EQ("held", held());

  // Killed, the holder leaves nothing behind.
  end(shell);
  EXPECT_TRUE(CopyFileA(kOther, kFile, FALSE));
  EXPECT_EQ("other", held());
  EXPECT_EQ("ok", crt(remove(kFile) == 0));
}
