// Windows' share modes between the open files of one emulated machine, in one process or many.
//
// An open that reads, writes or deletes records what it holds on the host file itself, as
// open-file-description locks on reserved bytes far beyond any real end of a file: a shared
// lock on one byte per access kind it holds and on one byte per kind it denies others. A later
// open tests the "denied" bytes of the kinds it asks for and the "held" bytes of the kinds it
// denies; a lock there of another description is a sharing violation. The kernel drops a
// description's locks with its last descriptor, and so with its process however that ends: no
// record outlives its holder. Descriptors that carry records are close-on-exec, so a started
// program inherits no hold.
// An open records first and tests after: of two conflicting opens racing, one or both fail,
// never both succeed. Only regular files take part; an open without read, write or delete
// access neither tests nor records, as on Windows.
#ifndef RKWIN_SHARE_MODES_H
#define RKWIN_SHARE_MODES_H

#include <windef.h>

#include <sys/types.h>

#include <string>

namespace rkwin {

// Access kinds in sharing are named by the FILE_SHARE_* bit of their kind (read, write, delete).
// The kinds of a CreateFileA access mask: read or execute reads, GENERIC_ALL is every kind.
DWORD shareAccessOf(DWORD desiredAccess);

// Opens the host file as open(2) does (O_CLOEXEC added), as an open of the `access` kinds that
// shares `share` with other opens. A conflict with an open file gives -1 with `violation` set and
// leaves the file as it was: O_TRUNC is applied only once the open is granted. The descriptor
// can read where the file allows it (the record needs that) even when only writing was asked.
int openShared(const std::string& host, int flags, mode_t mode, DWORD access, DWORD share, bool& violation);

// Delete access to a file, as removing or renaming it takes, held while the object lives. Not
// granted while another open of the file does not share deletion.
class DeleteAccess {
 public:
  explicit DeleteAccess(const std::string& host);
  ~DeleteAccess();
  DeleteAccess(const DeleteAccess&) = delete;
  DeleteAccess& operator=(const DeleteAccess&) = delete;
  bool granted() const { return granted_; }

 private:
  int fd_ = -1;
  bool granted_ = true;
};

}  // namespace rkwin

#endif
