// Holds a file open in a process of its own, for the share-mode tests:
//   share_holder.exe <file> <access> <share> <report>
// Opens <file> through CreateFileA with the access (letters r, w) and the share mode (letters r,
// w, d) given ("-" for none), then writes "held", or the open's error code, to <report> (whole:
// written beside it, then renamed) and, holding the file, waits until it is ended.
#include <windows.h>

#include <share.h>
#include <stdio.h>

#include <string>

namespace {

DWORD flags(const char* letters, DWORD r, DWORD w, DWORD d) {
  DWORD value = 0;
  for (const char* p = letters; *p; ++p) value |= *p == 'r' ? r : *p == 'w' ? w : *p == 'd' ? d : 0;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  DWORD access = flags(argv[2], GENERIC_READ, GENERIC_WRITE, 0);
  DWORD share = flags(argv[3], FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE);
  HANDLE file = CreateFileA(argv[1], access, share, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  std::string report = file == INVALID_HANDLE_VALUE ? std::to_string(GetLastError()) : "held";
  std::string partial = std::string(argv[4]) + ".part";
  FILE* out = _fsopen(partial.c_str(), "wb", _SH_DENYNO);
  if (!out) return 3;
  fputs(report.c_str(), out);
  if (fclose(out) != 0 || rename(partial.c_str(), argv[4]) != 0) return 3;
  if (file == INVALID_HANDLE_VALUE) return 1;
  for (;;) Sleep(1000);
}
