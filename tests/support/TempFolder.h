// A fresh host folder for one test, removed with everything in it when the test ends, and the
// helpers tests use to name host files the way the stand-in's Windows side does.
#ifndef RK_TEST_TEMPFOLDER_H
#define RK_TEST_TEMPFOLDER_H

#include <sys/stat.h>
#ifndef _WIN32
#include <iconv.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace rktest {

class TempFolder {
 public:
  explicit TempFolder(const char* tag = "rktest") : path_(make(tag)) {}
  // A fresh folder named by the tag and a suffix of its own in the temporary folder (TMPDIR, else
  // /tmp; on Windows the system's), left to the caller; "" when none could be made.
  static std::string make(const char* tag) {
#ifdef _WIN32
    std::error_code ec;
    std::string temp = std::filesystem::temp_directory_path(ec).string();
    if (ec) return std::string();
#else
    const char* tmpdir = std::getenv("TMPDIR");
    std::string temp = tmpdir && *tmpdir ? tmpdir : "/tmp";
#endif
    std::string pattern = (std::filesystem::path(temp) / (std::string(tag) + "-XXXXXX")).string();
    char* made = mkdtemp(&pattern[0]);
    return made ? made : "";
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

#ifndef _WIN32
// A host text (UTF-8) in the emulated machine's ANSI code page (RKWIN_ACP, else 936), as the
// stand-in names host files; as it is when it is ASCII or has no characters in that code page.
inline std::string ansiText(const std::string& utf8) {
  bool ascii = true;
  for (char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return utf8;
  const char* acp = std::getenv("RKWIN_ACP");
  int cp = acp ? std::atoi(acp) : 0;
  std::string charset = cp == 65001   ? "UTF-8"
                        : cp == 20127 ? "ASCII"
                        : cp == 28591 ? "ISO-8859-1"
                                      : "CP" + std::to_string(cp > 0 ? cp : 936);
  iconv_t cd = iconv_open(charset.c_str(), "UTF-8");
  if (cd == iconv_t(-1)) return utf8;
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  char* to = &out[0];
  size_t inLeft = utf8.size(), outLeft = out.size();
  size_t done = iconv(cd, &in, &inLeft, &to, &outLeft);
  iconv_close(cd);
  if (done == size_t(-1)) return utf8;
  out.resize(out.size() - outLeft);
  return out;
}
#endif

// The Z: name of a host path ("/tmp/a" -> "Z:\tmp\a"), in the machine's ANSI code page; on
// Windows the path with backslashes.
inline std::string windowsName(const std::string& host) {
#ifdef _WIN32
  std::string w = host;
#else
  std::string w = "Z:" + ansiText(host);
#endif
  for (char& c : w)
    if (c == '/') c = '\\';
  return w;
}

inline void writeFile(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  chmod(path.c_str(), mode);
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets an environment variable for one scope and puts the old value back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (hadOld_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_, old_;
  bool hadOld_ = false;
};

}  // namespace rktest

#endif
