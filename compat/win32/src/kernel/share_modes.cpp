#include "share_modes.h"

#include <fileapi.h>

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rkwin {

namespace {

constexpr DWORD kKinds[3] = {FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE};
constexpr DWORD kAllKinds = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Byte kHeld + i stands for kind i held, kDenied + i for kind i denied.
constexpr off_t kHeld = INT64_MAX - 15;
constexpr off_t kDenied = kHeld + 3;

struct flock lockOf(short type, off_t at, off_t length) {
  struct flock lock;
  memset(&lock, 0, sizeof lock);
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = at;
  lock.l_len = length;
  return lock;
}

bool setLock(int fd, short type, off_t at, off_t length) {
  struct flock lock = lockOf(type, at, length);
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether another open file description holds a lock on one of the bytes.
bool heldByOther(int fd, off_t at, off_t length = 1) {
  struct flock lock = lockOf(F_WRLCK, at, length);
  return fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// Records on the description of fd, a regular file, an open of `access` sharing `share`, then
// tests it against every other open of the file; on a conflict the record is dropped and false
// returned. A descriptor that cannot read takes no shared lock: its open is tested, not recorded.
bool claim(int fd, DWORD access, DWORD share) {
  access &= kAllKinds;
  if (!access) return true;
  for (int i = 0; i < 3; ++i) {
    if (access & kKinds[i]) setLock(fd, F_RDLCK, kHeld + i, 1);
    if (!(share & kKinds[i])) setLock(fd, F_RDLCK, kDenied + i, 1);
  }
  if (!heldByOther(fd, kHeld, 6)) return true;  // no other open holds or denies anything
  for (int i = 0; i < 3; ++i) {
    bool conflict =
        ((access & kKinds[i]) && heldByOther(fd, kDenied + i)) || (!(share & kKinds[i]) && heldByOther(fd, kHeld + i));
    if (conflict) {
      setLock(fd, F_UNLCK, kHeld, 6);
      return false;
    }
  }
  return true;
}

}  // namespace

DWORD shareAccessOf(DWORD desiredAccess) {
  DWORD kinds = 0;
  if (desiredAccess & (GENERIC_READ | GENERIC_EXECUTE | GENERIC_ALL)) kinds |= FILE_SHARE_READ;
  if (desiredAccess & (GENERIC_WRITE | GENERIC_ALL)) kinds |= FILE_SHARE_WRITE;
  if (desiredAccess & GENERIC_ALL) kinds |= FILE_SHARE_DELETE;
  return kinds;
}

int openShared(const std::string& host, int flags, mode_t mode, DWORD access, DWORD share, bool& violation) {
  violation = false;
  bool truncate = flags & O_TRUNC;
  flags = (flags & ~O_TRUNC) | O_CLOEXEC;
  int fd = -1;
  if ((flags & O_ACCMODE) == O_WRONLY) {
    fd = open(host.c_str(), (flags & ~O_ACCMODE) | O_RDWR, mode);
    if (fd < 0 && errno != EACCES) return -1;
  }
  if (fd < 0) fd = open(host.c_str(), flags, mode);
  if (fd < 0) return -1;
  // Devices and pipes take no part, and are not truncated (as open(2) leaves them).
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return fd;
  if (!claim(fd, access, share)) {
    close(fd);
    violation = true;
    errno = EACCES;
    return -1;
  }
  if (truncate && ftruncate(fd, 0) != 0) {
    int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

DeleteAccess::DeleteAccess(const std::string& host) {
  struct stat st;
  if (lstat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  fd_ = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd_ >= 0) granted_ = claim(fd_, FILE_SHARE_DELETE, kAllKinds);
}

DeleteAccess::~DeleteAccess() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace rkwin
