// Buffered files of dos.library for the toolkit's file streams, named the
// AmigaOS way ("Volume:dir/file"). Failures leave their DOS error code as
// the task's I/O error.
#ifndef QUORIX_RUNTIME_DOS_FILES_H
#define QUORIX_RUNTIME_DOS_FILES_H

#include <cstdint>

extern "C" {

// A file handle as dos.library gives it; 0 is none.
typedef uintptr_t rt_file;

// Where a seek counts from.
#define RT_SEEK_BEGINNING (-1)
#define RT_SEEK_CURRENT 0
#define RT_SEEK_END 1
// The I/O error of a name that does not exist.
#define RT_DOS_ERROR_OBJECT_NOT_FOUND 205

// Opens by the first letter of `mode`: 'r' an existing file, 'w' a new or
// emptied one, 'a' either, positioned at its end. Another letter fails as
// an open that the file system refused; so does an append open that cannot
// reach the end, since its first write would land on the file's start.
rt_file rt_file_open(const char *name, const char *mode);
void rt_file_close(rt_file file);
// Bytes read or written.
uint32_t rt_file_read(rt_file file, void *buffer, uint32_t length);
uint32_t rt_file_write(rt_file file, const void *data, uint32_t length);
// One line into a buffer of `size` bytes, ended by a zero; null at the end
// of the file, on failure, or when the buffer holds nothing but the zero.
char *rt_file_gets(rt_file file, char *buffer, uint32_t size);
void rt_file_flush(rt_file file);
// The 64-bit position, or -1 on failure.
int64_t rt_file_position(rt_file file);
// 1 when the position was changed, 0 on failure.
int rt_file_seek(rt_file file, int64_t position, int from);

// Adds a file name to the directory path in `dir` (a buffer of `size`
// bytes), with a separator only where the path needs one; an absolute name
// replaces the path. 1, or 0 when the result does not fit.
int rt_add_part(char *dir, const char *file, uint32_t size);

// The calling task's I/O error (a DOS error code), and setting it.
int32_t rt_io_error(void);
void rt_set_io_error(int32_t code);
}

#endif
