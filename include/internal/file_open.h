// The one place where the toolkit would open a stdio-style file by name.
#ifndef QUORIX_INTERNAL_FILE_OPEN_H
#define QUORIX_INTERNAL_FILE_OPEN_H

#include <cstdio>

extern "C" {
// Always null on this platform: files are reached through dos.library
// streams, so callers such as the random seed file see an open failure.
FILE *KORVANE_fopen(const char *filename, const char *mode);
}

#endif
