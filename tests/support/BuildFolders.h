// Where a test program finds the build's programs and files and the source tree's test data.
// CMake compiles in both folders relative to the program's own build folder (RK_TEST_BUILD_ROOT,
// RK_TEST_SOURCE_ROOT), so that no absolute path of the checkout is built into the program.
// On Linux they are taken from the program's folder, wherever it is started from. On Windows they
// stay relative to the current folder, which is the program's folder when ctest runs it or when it
// is started from there: a relative ASCII path survives the C runtime's narrow-path conversion,
// which turns an absolute path with characters outside the code page into question marks.
#ifndef RK_TESTS_SUPPORT_BUILDFOLDERS_H
#define RK_TESTS_SUPPORT_BUILDFOLDERS_H

#include <filesystem>
#include <string>
#include <system_error>

namespace rktest {

// `relative` below a folder given relative to the test program's own folder.
inline std::string fromProgramFolder(const std::string& relative) {
#ifdef _WIN32
  return relative;
#else
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return relative;
  std::string path = (self.parent_path() / relative).lexically_normal().string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
#endif
}

// A file or folder of the build ("launcher/stowpack"); the build's top folder itself for "".
inline std::string builtFile(const std::string& relative = "") {
  std::string root = RK_TEST_BUILD_ROOT;  // "../.." or "../../", as CMake gives it
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return fromProgramFolder(root + (relative.empty() ? "" : "/" + relative));
}

// A file or folder of the source tree ("tests/jpeg2000/data").
inline std::string sourceFile(const std::string& relative) {
  return fromProgramFolder(std::string(RK_TEST_SOURCE_ROOT) + "/" + relative);
}

}  // namespace rktest

#endif
