// Files, folders and listings of the Windows kernel over host paths.
#include "case_fold.h"
#include "file_internal.h"
#include "folder_index.h"
#include "handle_internal.h"
#include "path_internal.h"
#include "share_modes.h"

#include <windows.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Owns a host descriptor opened by CreateFileA and closes it when the object is destroyed; the
// access mask given at open is kept so ReadFile, WriteFile and SetFileTime can refuse calls it
// does not allow.
class FileObject : public rkwin::KernelObject {
 public:
  FileObject(int fd, DWORD access) : fd(fd), access(access) {}
  ~FileObject() override { close(fd); }
  int fd;
  DWORD access;
};

// FindFirstFileA takes the whole listing once; FindNextFileA hands out entries[next] and advances
// next, so files made or removed afterwards are not seen by this search.
class FindObject : public rkwin::KernelObject {
 public:
  std::vector<WIN32_FIND_DATAA> entries;
  size_t next = 0;
};

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Splits the 64-bit tick count into the two halves of a FILETIME: 0x0000000100000002 gives high 1
// and low 2.
FILETIME toFileTime(ULONGLONG value) {
  FILETIME ft;
  ft.dwLowDateTime = (DWORD)value;
  ft.dwHighDateTime = (DWORD)(value >> 32);
  return ft;
}

// Joins the halves back, so fromFileTime(toFileTime(v)) is v for every value.
ULONGLONG fromFileTime(const FILETIME& ft) { return ((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime; }

// The UTF-8 character at p (a stray byte alone) and its length; never reads past a NUL.
size_t nextChar(const char* p, char32_t* c) { return rkwin::CaseFold::decodeUtf8(p, strnlen(p, 4), c); }

// Windows wildcards on UTF-8 names: '*' any run, '?' one character, letters without case.
bool matches(const char* pattern, const char* name) {
  // p and n hold the decoded pattern and name characters; each step consumes one whole character
  // of each, so a multi-byte UTF-8 character counts as one for '?'.
  char32_t p, n;
  while (*pattern) {
    if (*pattern == '*') {
      while (*pattern == '*') ++pattern;
      // A pattern that ends in stars matches whatever remains of the name.
      if (!*pattern) return true;
      // Tries the rest of the pattern at every character boundary of the name, backtracking by
      // recursion: "*.txt" against "a.b.txt" fails at "a.b.txt", ".b.txt" and "b.txt", and
      // succeeds at ".txt".
      for (const char* at = name; *at; at += nextChar(at, &n))
        if (matches(pattern, at)) return true;
      // The last try is the rest of the pattern against the empty tail of the name.
      return matches(pattern, name + strlen(name));
    }
    // A pattern character is left over but the name is used up, so there is no match.
    if (!*name) return false;
    size_t length = nextChar(name, &n);
    if (*pattern == '?') {
      ++pattern;
      name += length;
      continue;
    }
    pattern += nextChar(pattern, &p);
    name += length;
    // Equal code points match at once; otherwise both are upper-cased by CaseFold, so 'a' matches
    // 'A'.
    if (p != n && rkwin::CaseFold::upper(p) != rkwin::CaseFold::upper(n)) return false;
  }
  // The pattern is used up, so the match holds only if the whole name is too.
  return *name == 0;
}

// NTFS lists by upper-cased name; names equal but for case by their bytes.
bool nameBefore(const std::string& a, const std::string& b) {
  // Bytes break ties, so the sort order is total: "A" and "a" compare equal under compareUtf8, and
  // "A" then comes first by its byte value.
  int order = rkwin::CaseFold::compareUtf8(a, b);
  return order != 0 ? order < 0 : a < b;
}

// Builds one WIN32_FIND_DATAA for an entry of the host folder. Returning false skips the entry:
// its ANSI name does not fit cFileName (MAX_PATH bytes with the terminator), or it vanished since
// the listing.
bool fillFindData(const std::string& folder, const std::string& name, WIN32_FIND_DATAA& data) {
  std::string ansi = rkwin::utf8ToAnsi(name.data(), name.size());
  if (ansi.size() >= MAX_PATH) return false;
  // Joining at the host root this way avoids a doubled slash.
  std::string host = folder == "/" ? "/" + name : folder + "/" + name;
  struct stat st, link;
  // lstat comes first so a link is seen as a link; the attributes and size then come from its
  // target when the link resolves.
  if (lstat(host.c_str(), &link) != 0) return false;
  if (!S_ISLNK(link.st_mode))
    st = link;
  else if (stat(host.c_str(), &st) != 0)
    st = link;  // a dangling link shows as itself
  memset(&data, 0, sizeof data);
  // A symbolic link is a reparse point, as the platform marks its own links.
  if (S_ISLNK(link.st_mode)) data.dwFileAttributes = FILE_ATTRIBUTE_REPARSE_POINT;
  if (S_ISDIR(st.st_mode)) {
    data.dwFileAttributes |= FILE_ATTRIBUTE_DIRECTORY;
  } else {
    data.dwFileAttributes |= FILE_ATTRIBUTE_ARCHIVE;
    // The size is split into two DWORDs: 5 GiB (0x140000000) gives high 1 and low 0x40000000.
    // Folders keep size 0 from the memset.
    data.nFileSizeHigh = (DWORD)((ULONGLONG)st.st_size >> 32);
    data.nFileSizeLow = (DWORD)st.st_size;
  }
  // Read-only follows the owner's write bit alone.
  if (!(st.st_mode & S_IWUSR)) data.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
  data.ftCreationTime = toFileTime(rkwin::fileTimeFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec));
  data.ftLastAccessTime = toFileTime(rkwin::fileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec));
  data.ftLastWriteTime = toFileTime(rkwin::fileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec));
  // The name fits, since its size was checked against MAX_PATH above.
  memcpy(data.cFileName, ansi.c_str(), ansi.size() + 1);
  return true;
}

// "/" is the root of drive Z and driveCRoot() is that of C; at these two roots "." and ".." are
// left out of a listing.
bool isDriveRoot(const std::string& host) { return host == "/" || host == rkwin::driveCRoot(); }

}  // namespace

namespace rkwin {

// Returns a Windows error code instead of setting the last error. When the HostEntry arguments are
// given, they carry the result of path translation, so statEntry reuses it instead of a new stat,
// following links to their target.
DWORD copyHostFile(const std::string& from, const std::string& to, bool failIfExists, const HostEntry* fromEntry,
                   const HostEntry* toEntry) {
  struct stat src, dst;
  int found = fromEntry ? statEntry(*fromEntry, from, &src) : stat(from.c_str(), &src);
  if (found != 0) return errorFromErrno(errno, from);
  if (S_ISDIR(src.st_mode)) return ERROR_ACCESS_DENIED;
  if ((toEntry ? statEntry(*toEntry, to, &dst) : stat(to.c_str(), &dst)) == 0) {
    // The same device and inode means both names lead to one file; this is reported before
    // failIfExists is checked.
    if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) return ERROR_SHARING_VIOLATION;
    if (failIfExists) return ERROR_FILE_EXISTS;
    // The check is made here, before the open with O_TRUNC could empty the target.
    if (S_ISDIR(dst.st_mode) || !(dst.st_mode & S_IWUSR)) return ERROR_ACCESS_DENIED;
  }
  // The source is read sharing everything; the target is written sharing reading and writing,
  // and is left as it is when an open handle keeps it from being written.
  bool violation = false;
  int in =
      openShared(from, O_RDONLY, 0, FILE_SHARE_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, violation);
  if (in < 0) return violation ? ERROR_SHARING_VIOLATION : errorFromErrno(errno, from);
  int out = openShared(to, O_WRONLY | O_CREAT | O_TRUNC, 0666, FILE_SHARE_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       violation);
  if (out < 0) {
    DWORD error = violation ? ERROR_SHARING_VIOLATION : errorFromErrno(errno, to);
    close(in);
    return error;
  }
  DWORD error = ERROR_SUCCESS;
  // Copies in blocks of 1 MiB.
  std::vector<char> block(1 << 20);
  for (;;) {
    ssize_t n = read(in, block.data(), block.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errorFromErrno(errno, from);
      break;
    }
    // write may take less than asked, so the loop continues from done; a write of zero bytes is
    // taken as a full disk.
    for (ssize_t done = 0; done < n && error == ERROR_SUCCESS;) {
      ssize_t w = write(out, block.data() + done, (size_t)(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0)
        error = errorFromErrno(w < 0 ? errno : ENOSPC, to);
      else
        done += w;
    }
    if (error != ERROR_SUCCESS) break;
  }
  if (error == ERROR_SUCCESS) {
    // The access time becomes now, and the modification time is taken from the source.
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_NOW;
    times[1] = src.st_mtim;
    // The permission bits are copied, so a read-only source gives a read-only copy.
    if (futimens(out, times) != 0 || fchmod(out, src.st_mode & 07777) != 0) error = errorFromErrno(errno, to);
  }
  close(in);
  // close can report a write error, so its result counts when nothing else failed.
  if (close(out) != 0 && error == ERROR_SUCCESS) error = errorFromErrno(errno, to);
  // On any failure the partly written target is removed.
  if (error != ERROR_SUCCESS) unlink(to.c_str());
  // The folder index is told of the change: true when the copy stands, false when the target was
  // removed.
  FolderIndex::shared().noteChanged(to, error == ERROR_SUCCESS);
  return error;
}

}  // namespace rkwin

HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
  if (!lpFileName || !lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // Split in UTF-8, where no trail byte of a double-byte character can look like a backslash.
  std::string path = rkwin::ansiToUtf8(lpFileName, strlen(lpFileName));
  // The length is counted in UTF-16 units, as in toHostPathUtf8.
  if (rkwin::utf16Length(path) >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_HANDLE_VALUE;
  }
  // The folder keeps its trailing separator (cut + 1), so "C:\*" lists "C:\" rather than the
  // current folder of C.
  size_t cut = path.find_last_of("\\/");
  std::string folder, pattern;
  if (cut == std::string::npos) {
    // With no separator, "C:*.txt" lists "C:" (the current folder when that is on C), and a plain
    // "*.txt" lists ".".
    bool drive = path.size() >= 2 && path[1] == ':';
    folder = drive ? path.substr(0, 2) : ".";
    pattern = drive ? path.substr(2) : path;
  } else {
    folder = path.substr(0, cut + 1);
    pattern = path.substr(cut + 1);
  }
  // A pattern such as "C:\dir\" names no entry, so nothing is found.
  if (pattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // "*.*" is made "*" so it matches every name, those without a dot included; under matches,
  // "readme" would not match "*.*".
  if (pattern == "*.*") pattern = "*";
  // A plain name is the last element of a path, and loses its trailing dots and blanks.
  if (pattern.find_first_of("*?") == std::string::npos) pattern = rkwin::withoutTrailingDotsAndBlanks(pattern);
  if (pattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::string host;
  DWORD error = ERROR_PATH_NOT_FOUND;
  if (!rkwin::toHostPathUtf8(folder, host, &error)) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  DIR* dir = opendir(host.c_str());
  if (!dir) {
    // Only EACCES is told apart; every other failure reads as a missing path.
    SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::vector<std::string> dots, names;
  bool root = isDriveRoot(host);
  while (struct dirent* e = readdir(dir)) {
    // Dot entries are collected apart so they can lead the result; at a drive root they are
    // dropped.
    bool dot = strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0;
    if (dot && root) continue;
    if (!matches(pattern.c_str(), e->d_name)) continue;
    (dot ? dots : names).push_back(e->d_name);
  }
  closedir(dir);
  // Byte order puts "." before "..".
  std::sort(dots.begin(), dots.end());
  std::sort(names.begin(), names.end(), nameBefore);
  names.insert(names.begin(), dots.begin(), dots.end());
  auto find = std::make_shared<FindObject>();
  WIN32_FIND_DATAA data;
  // Entries that fillFindData rejects are skipped.
  for (const std::string& name : names)
    if (fillFindData(host, name, data)) find->entries.push_back(data);
  if (find->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *lpFindFileData = find->entries[0];
  find->next = 1;
  // The handle table holds the FindObject until FindClose removes the handle.
  return rkwin::addHandle(find);
}

BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
  auto find = rkwin::findHandleOf<FindObject>(hFindFile);
  if (!find || !lpFindFileData) {
    // With no search behind the handle the error is ERROR_INVALID_HANDLE; otherwise a null buffer
    // gives ERROR_INVALID_PARAMETER.
    SetLastError(find ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (find->next >= find->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *lpFindFileData = find->entries[find->next++];
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
  // Only a handle found as a FindObject is closed here.
  if (!rkwin::findHandleOf<FindObject>(hFindFile)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  rkwin::removeHandle(hFindFile);
  return TRUE;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName) {
  std::string host;
  DWORD error = ERROR_PATH_NOT_FOUND;
  rkwin::HostEntry entry;
  // toHostPath fills entry from an lstat of the path, so a link is seen as itself.
  if (!rkwin::toHostPath(lpPathName, host, &error, &entry)) {
    SetLastError(error);
    return FALSE;
  }
  if (!entry.exists) {
    SetLastError(rkwin::errorFromErrno(entry.error, host));
    return FALSE;
  }
  const struct stat& st = entry.st;
  if (S_ISLNK(st.st_mode)) {
    // A link to a folder is removed itself, never what it points to.
    struct stat target;
    // stat follows the link, so one that leads nowhere or to a file is not a folder.
    if (stat(host.c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) {
      SetLastError(ERROR_DIRECTORY);
      return FALSE;
    }
    if (unlink(host.c_str()) != 0) {
      SetLastError(rkwin::errorFromErrno(errno, host));
      return FALSE;
    }
    rkwin::FolderIndex::shared().noteChanged(host, false);
    return TRUE;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  if (rmdir(host.c_str()) != 0) {
    // EEXIST here, and ENOTEMPTY through errorFromErrno, both report a folder that is not empty.
    SetLastError(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : rkwin::errorFromErrno(errno, host));
    return FALSE;
  }
  rkwin::FolderIndex::shared().noteChanged(host, false);
  return TRUE;
}

namespace {

// The long form of an existing absolute drive path without "." or ".." elements, from a single
// translation: each element's name on disk is the matching component of the host path.
bool longFormOfExisting(const std::string& path, std::string& result) {
  // Only the "X:\..." form is handled; relative, rooted and bare drive paths fall to
  // longFormByWalk.
  if (path.size() < 3 || path[1] != ':' || !isSeparator(path[2])) return false;
  size_t i = 2;
  while (i < path.size() && isSeparator(path[i])) ++i;
  // start is the length of the drive and its separators, which are kept as given in the result.
  size_t start = i;
  size_t count = 0;
  while (i < path.size()) {
    size_t j = i;
    while (j < path.size() && !isSeparator(path[j])) ++j;
    // A "." or ".." element would make host components and path elements differ in number, so such
    // paths are walked instead.
    if (path.compare(i, j - i, ".") == 0 || path.compare(i, j - i, "..") == 0) return false;
    // A last element of dots and blanks only names the folder before it.
    if (j == path.size() && path.find_first_not_of(". ", i) == std::string::npos) return false;
    ++count;
    while (j < path.size() && isSeparator(path[j])) ++j;
    i = j;
  }
  std::string host;
  rkwin::HostEntry entry;
  // A single translation gives the on-disk spelling of every element, since lookUp settles each
  // element's name as it is found on disk.
  if (!rkwin::toHostPathUtf8(path, host, nullptr, &entry) || !entry.exists) return false;
  std::vector<std::string> names(count);
  size_t end = host.size();
  // Takes the last count components of the host path from the right: "c:\DOCS\readme.TXT" with
  // host ".../drive_c/Docs/ReadMe.txt" gives "Docs" and "ReadMe.txt", and so "c:\Docs\ReadMe.txt".
  for (size_t k = count; k-- > 0;) {
    size_t slash = end == 0 ? std::string::npos : host.rfind('/', end - 1);
    // If the host path has fewer components than elements, the walk takes over.
    if (slash == std::string::npos) return false;
    names[k] = host.substr(slash + 1, end - slash - 1);
    end = slash;
  }
  result = path.substr(0, start);
  for (size_t k = 0; k < count; ++k) {
    if (k) result += "\\";
    result += names[k];
  }
  // A trailing separator in the input stays in the result.
  if (count && isSeparator(path.back())) result += "\\";
  return true;
}

// The long form element by element; sets the error and returns false when an element is missing.
bool longFormByWalk(const std::string& path, std::string& result) {
  // The prefix (drive, root) is kept as given; each element takes its name on disk.
  size_t i = 0;
  if (path.size() >= 2 && path[1] == ':') i = 2;
  while (i < path.size() && isSeparator(path[i])) ++i;
  // The drive and root separators are copied as given; walked grows by one element per step and is
  // what gets translated.
  result = path.substr(0, i);
  std::string walked = result;
  bool trailing = path.size() > i && isSeparator(path.back());
  bool first = true;
  while (i < path.size()) {
    size_t j = i;
    while (j < path.size() && !isSeparator(path[j])) ++j;
    std::string element = path.substr(i, j - i);
    bool followed = j < path.size();  // an element before the last keeps its blanks
    while (j < path.size() && isSeparator(path[j])) ++j;
    i = j;
    if (element.empty()) continue;
    if (!first) {
      walked += "\\";
      result += "\\";
    }
    first = false;
    walked += element;
    std::string name = element;
    std::string host;
    DWORD error = ERROR_PATH_NOT_FOUND;
    struct stat st;
    // A backslash after a non-last element keeps toHostPathUtf8 from treating it as the last one,
    // so its trailing blanks are not stripped.
    if (!rkwin::toHostPathUtf8(followed ? walked + "\\" : walked, host, &error)) {
      SetLastError(error);
      return false;
    }
    if (lstat(host.c_str(), &st) != 0) {
      // Missing as the last element is a missing file; missing earlier, it is a missing path.
      SetLastError(i >= path.size() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
      return false;
    }
    // ".", ".." and a last element of dots and blanks (the folder itself) stay as given.
    bool dotsOnly =
        element == "." || element == ".." || (!followed && element.find_first_not_of(". ") == std::string::npos);
    // The name on disk is the last component of the host path.
    if (!dotsOnly) name = host.substr(host.find_last_of('/') + 1);
    result += name;
  }
  if (trailing && !first) result += "\\";
  if (first) {  // no element: the root or drive itself must exist
    std::string host;
    DWORD error = ERROR_PATH_NOT_FOUND;
    struct stat st;
    if (!rkwin::toHostPathUtf8(result, host, &error) || stat(host.c_str(), &st) != 0) {
      SetLastError(error);
      return false;
    }
  }
  return true;
}

}  // namespace

DWORD WINAPI GetLongPathNameA(LPCSTR lpszShortPath, LPSTR lpszLongPath, DWORD cchBuffer) {
  if (!lpszShortPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string path = rkwin::ansiToUtf8(lpszShortPath, strlen(lpszShortPath));
  if (rkwin::utf16Length(path) >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  std::string result;
  // The single-translation form is tried first and sets no error; the walk covers the rest and
  // sets the last error when it fails.
  if (!longFormOfExisting(path, result) && !longFormByWalk(path, result)) return 0;
  std::string ansi = rkwin::utf8ToAnsi(result.data(), result.size());
  // With no buffer or too small a buffer, the size needed with the terminator is returned; on
  // success, the length without it. "C:\Docs" (7 bytes) with cchBuffer 7 returns 8; with 8 it
  // copies and returns 7.
  if (!lpszLongPath || cchBuffer <= ansi.size()) return (DWORD)ansi.size() + 1;
  // memmove is used, as the short and long buffers may be the same.
  memmove(lpszLongPath, ansi.c_str(), ansi.size() + 1);
  return (DWORD)ansi.size();
}

namespace {

// A copy into the null device reads nothing and writes nowhere; its source must still be a file
// that opens.
DWORD checkCopySource(const std::string& from, const rkwin::HostEntry& fromEntry) {
  struct stat st;
  if (rkwin::statEntry(fromEntry, from, &st) != 0) return rkwin::errorFromErrno(errno, from);
  if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
  // Opening the source proves it can be read, as a real copy would need.
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return rkwin::errorFromErrno(errno, from);
  close(in);
  return ERROR_SUCCESS;
}

}  // namespace

BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
  std::string from, to;
  DWORD error = ERROR_PATH_NOT_FOUND;
  rkwin::HostEntry fromEntry, toEntry;
  if (!rkwin::toHostPath(lpExistingFileName, from, &error, &fromEntry)) {
    SetLastError(error);
    return FALSE;
  }
  if (!rkwin::toHostPath(lpNewFileName, to, &error, &toEntry)) {
    // toHostPath fails for every device. Only a null-device target turns into success after the
    // source check; other targets keep the error toHostPath gave.
    if (toEntry.device == rkwin::Device::Null) error = checkCopySource(from, fromEntry);
    if (error == ERROR_SUCCESS) return TRUE;
    SetLastError(error);
    return FALSE;
  }
  error = rkwin::copyHostFile(from, to, bFailIfExists != FALSE, &fromEntry, &toEntry);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                          DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
  std::string host;
  DWORD error = ERROR_PATH_NOT_FOUND;
  rkwin::HostEntry entry;
  bool nullDevice = false;
  // Device names make toHostPath fail; for the null device it still sets host to /dev/null.
  if (!rkwin::toHostPath(lpFileName, host, &error, &entry)) {
    nullDevice = entry.device == rkwin::Device::Null;
    if (!nullDevice) {
      SetLastError(error);
      return INVALID_HANDLE_VALUE;
    }
  }
  // GENERIC_ALL counts as both read and write.
  bool wantsRead = dwDesiredAccess & (GENERIC_READ | GENERIC_ALL);
  bool wantsWrite = dwDesiredAccess & (GENERIC_WRITE | GENERIC_ALL);
  int flags = O_CLOEXEC;
  switch (dwCreationDisposition) {
    case CREATE_NEW:
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
      flags |= O_CREAT | O_TRUNC;
      break;
    case OPEN_EXISTING:
      break;
    case OPEN_ALWAYS:
      flags |= O_CREAT;
      break;
    case TRUNCATE_EXISTING:
      // Truncating needs write access.
      if (!wantsWrite) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      flags |= O_TRUNC;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  if (nullDevice) {
    // Whatever the disposition: writes vanish, reads end at once.
    int fd = open(host.c_str(), (wantsWrite ? (wantsRead ? O_RDWR : O_WRONLY) : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
      SetLastError(rkwin::errorFromErrno(errno, host));
      return INVALID_HANDLE_VALUE;
    }
    // Success clears the last error, so a caller checking it for ERROR_ALREADY_EXISTS sees none.
    SetLastError(ERROR_SUCCESS);
    return rkwin::addHandle(std::make_shared<FileObject>(fd, dwDesiredAccess));
  }
  struct stat st;
  // statEntry follows a link, so a link to a folder opens as a folder.
  bool existed = rkwin::statEntry(entry, host, &st) == 0;
  if (existed && S_ISDIR(st.st_mode)) {
    // Folders open only with backup semantics, and only as they are.
    if (!(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || (flags & (O_EXCL | O_TRUNC))) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    // A folder descriptor is read-only, whatever access was asked.
    int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      SetLastError(rkwin::errorFromErrno(errno, host));
      return INVALID_HANDLE_VALUE;
    }
    SetLastError(dwCreationDisposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return rkwin::addHandle(std::make_shared<FileObject>(fd, dwDesiredAccess));
  }
  // CREATE_NEW fails on an existing entry.
  if (existed && (flags & O_EXCL)) {
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
  }
  // A file without the owner's write bit refuses write access and truncation.
  if (existed && (wantsWrite || (flags & O_TRUNC)) && !(st.st_mode & S_IWUSR)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  flags |= wantsWrite ? (wantsRead ? O_RDWR : O_WRONLY) : O_RDONLY;
  // CREATE_ALWAYS with read access alone still truncates. The host needs a writable descriptor for
  // O_TRUNC, so O_RDWR is used, while the handle's recorded access still blocks WriteFile.
  if ((flags & O_TRUNC) && !wantsWrite) flags = (flags & ~O_RDONLY) | O_RDWR;
  // Only a newly created file takes this mode.
  mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  bool violation = false;
  // openShared weighs this handle's access and share mode against the other open handles, and sets
  // violation when they clash.
  int fd = rkwin::openShared(host, flags, mode, rkwin::shareAccessOf(dwDesiredAccess), dwShareMode, violation);
  if (fd < 0) {
    SetLastError(violation ? ERROR_SHARING_VIOLATION : rkwin::errorFromErrno(errno, host));
    return INVALID_HANDLE_VALUE;
  }
  if (!existed) rkwin::FolderIndex::shared().noteChanged(host, true);
  // An existing entry under CREATE_ALWAYS or OPEN_ALWAYS is reported as ERROR_ALREADY_EXISTS,
  // while the call itself succeeds.
  bool reported = existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
  SetLastError(reported ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return rkwin::addHandle(std::make_shared<FileObject>(fd, dwDesiredAccess));
}

BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                        const FILETIME* lpLastWriteTime) {
  (void)lpCreationTime;  // the host keeps no creation time that could be set
  auto file = rkwin::findHandleOf<FileObject>(hFile);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Changing times needs write access or FILE_WRITE_ATTRIBUTES.
  if (!(file->access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_ATTRIBUTES))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  struct timespec times[2];
  // Index 0 is the access time and index 1 the modification time, the order futimens takes.
  const FILETIME* given[2] = {lpLastAccessTime, lpLastWriteTime};
  for (int k = 0; k < 2; ++k) {
    // Null, or all bits set, leaves that time alone.
    if (!given[k] || (given[k]->dwLowDateTime == 0xFFFFFFFFu && given[k]->dwHighDateTime == 0xFFFFFFFFu)) {
      times[k].tv_sec = 0;
      times[k].tv_nsec = UTIME_OMIT;
      continue;
    }
    int64_t seconds;
    long nanoseconds;
    // unixFromFileTime turns the tick count into seconds and nanoseconds since 1970.
    rkwin::unixFromFileTime(fromFileTime(*given[k]), &seconds, &nanoseconds);
    times[k].tv_sec = (time_t)seconds;
    times[k].tv_nsec = nanoseconds;
  }
  if (futimens(file->fd, times) != 0) {
    // There is no path to hand to errorFromErrno.
    SetLastError(rkwin::errorFromErrno(errno, std::string()));
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead, LPVOID) {
  // The count is zeroed first, so every failure reports no bytes.
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  auto file = rkwin::findHandleOf<FileObject>(hFile);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!(file->access & (GENERIC_READ | GENERIC_ALL))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  size_t done = 0;
  // Reads until the request is filled or the file ends, retrying after a signal.
  while (done < nNumberOfBytesToRead) {
    ssize_t n = read(file->fd, (char*)lpBuffer + done, nNumberOfBytesToRead - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // A folder handle reads as access denied.
      SetLastError(errno == EISDIR ? ERROR_ACCESS_DENIED : ERROR_READ_FAULT);
      return FALSE;
    }
    if (n == 0) break;  // end of file: success with fewer bytes
    done += (size_t)n;
  }
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = (DWORD)done;
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                      LPVOID) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  auto file = rkwin::findHandleOf<FileObject>(hFile);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!(file->access & (GENERIC_WRITE | GENERIC_ALL))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  size_t done = 0;
  // Writes until everything is written; partial writes continue from done.
  while (done < nNumberOfBytesToWrite) {
    ssize_t n = write(file->fd, (const char*)lpBuffer + done, nNumberOfBytesToWrite - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // On failure, the bytes already written are still reported.
      if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = (DWORD)done;
      SetLastError(errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
      return FALSE;
    }
    done += (size_t)n;
  }
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = (DWORD)done;
  return TRUE;
}
