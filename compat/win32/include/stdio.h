// The C library's <stdio.h> plus the Windows C runtime's additions. remove and rename keep their
// C declarations; programs linked with the stand-in get their Windows behaviour (paths in Windows
// form, no directory removal, no overwriting rename, neither of a file open without sharing
// deletion) through the link step (see rkwin32).
#pragma GCC system_header  // the wrapper itself, like the header it extends
#include_next <stdio.h>

#ifndef RKWIN_STDIO_H
#define RKWIN_STDIO_H

#ifdef __cplusplus
extern "C" {
#endif

// Opens a file with sharing (share.h): an open that a held open does not share, or that denies
// what one holds, fails with errno EACCES. "r" reads, "w" and "a" write, "+" does both; an
// unknown share flag shares reading and writing, as _SH_DENYNO.
FILE* _fsopen(const char* filename, const char* mode, int shflag);

#ifdef __cplusplus
}
#endif

#endif
