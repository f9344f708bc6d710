// The C runtime's file services over dos.library: file status, the
// translation of DOS error codes into C error numbers, and the descriptor
// operations, which this platform does not have. Error numbers go to the
// calling task (BSD numbering, as the platform's C runtime has them).
#ifndef QUORIX_RUNTIME_FILES_H
#define QUORIX_RUNTIME_FILES_H

#include <cstdint>

extern "C" {

#define RT_S_IFMT 0xF000u
#define RT_S_IFLNK 0xA000u
#define RT_S_IFDIR 0x4000u
#define RT_S_IFIFO 0x1000u
#define RT_S_IFSOCK 0xC000u
#define RT_S_IFREG 0x8000u
// Set when the owner may write or delete.
#define RT_S_OWNER_MAY_CHANGE 0x200u

struct rt_stat {
  uint32_t mode;
  uint32_t ino;    // always 1
  uintptr_t dev;   // the file system's handler port
  uint32_t rdev;   // 0
  uint32_t nlink;  // 1
  uint32_t uid;
  uint32_t gid;
  uint32_t size;   // the low 32 bits of the size
  uint32_t atime;  // local seconds since 1970; all three times the same
  uint32_t mtime;
  uint32_t ctime;
  uint32_t blksize;
  uint32_t blocks;
};

// 0 with the record filled, or -1 with the error number set.
int rt_stat(const char *path, struct rt_stat *record);

// The C error number for a DOS error code; 5 (EIO) for codes not listed.
int32_t rt_dos_error_to_errno(int32_t dos_error);

// There are no C-runtime descriptors here: each fails with error number 22.
int rt_close(int fd);
int32_t rt_lseek(int fd, int32_t offset, int whence);
int32_t rt_read(int fd, void *buffer, uint32_t length);
int32_t rt_write(int fd, const void *buffer, uint32_t length);
}

#endif
