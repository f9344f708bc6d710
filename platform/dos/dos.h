/* dos.library stand-in: buffered files with 64-bit positions, locks,
 * object examination and directory scanning, path parts, the date stamp,
 * the process's error code and environment variables. AmigaOS paths
 * ("Volume:dir/file") reach host folders through a volume table read from
 * QUORIX_VOLUMES ("Quorix=/some/dir;RAM=/tmp/ram"); a path without a
 * volume is a host path as it stands. */
#ifndef QUORIX_PLATFORM_DOS_H
#define QUORIX_PLATFORM_DOS_H

#include "platform/common/iface_std.h"
#include "platform/exec/exec.h"

#ifdef __cplusplus
extern "C" {
#endif

#define GSLI_ElfHandle (TAG_USER + 200) /* APTR * receives the ELF handle */

/* File handles and locks. The stand-in's are plain addresses. */
typedef QX_WORD BPTR;
#define ZERO ((BPTR)0)
#define DOSTRUE (-1)
#define DOSFALSE 0

#define MODE_READWRITE 1004 /* existing or new file, shared */
#define MODE_OLDFILE 1005   /* existing file, shared */
#define MODE_NEWFILE 1006   /* new or emptied file, exclusive */

#define OFFSET_BEGINNING (-1)
#define OFFSET_CURRENT 0
#define OFFSET_END 1

#define SHARED_LOCK (-2)
#define EXCLUSIVE_LOCK (-1)

/* A dos process: a task (node type NT_PROCESS) with what dos keeps for it.
 * dos numbers its processes from 1 up and never gives a number twice. */
struct Process {
  struct Task pr_Task;
  ULONG pr_ProcessID;
};

/* Error codes (IoErr). */
#define ERROR_NO_FREE_STORE 103
#define ERROR_REQUIRED_ARG_MISSING 116
#define ERROR_LINE_TOO_LONG 120
#define ERROR_OBJECT_IN_USE 202
#define ERROR_OBJECT_EXISTS 203
#define ERROR_DIR_NOT_FOUND 204
#define ERROR_OBJECT_NOT_FOUND 205
#define ERROR_BAD_STREAM_NAME 206
#define ERROR_OBJECT_TOO_LARGE 207
#define ERROR_ACTION_NOT_KNOWN 209
#define ERROR_INVALID_COMPONENT_NAME 210
#define ERROR_INVALID_LOCK 211
#define ERROR_OBJECT_WRONG_TYPE 212
#define ERROR_DISK_WRITE_PROTECTED 214
#define ERROR_RENAME_ACROSS_DEVICES 215
#define ERROR_DIRECTORY_NOT_EMPTY 216
#define ERROR_DEVICE_NOT_MOUNTED 218
#define ERROR_SEEK_ERROR 219
#define ERROR_DISK_FULL 221
#define ERROR_DELETE_PROTECTED 222
#define ERROR_WRITE_PROTECTED 223
#define ERROR_READ_PROTECTED 224
#define ERROR_NO_MORE_ENTRIES 232
#define ERROR_IS_SOFT_LINK 233
#define ERROR_NOT_IMPLEMENTED 236
#define ERROR_BREAK 304

#define TICKS_PER_SECOND 50
struct DateStamp {
  LONG ds_Days;   /* since 1978-01-01 */
  LONG ds_Minute; /* in the day */
  LONG ds_Tick;   /* 1/50 s in the minute */
};

struct MsgPort;
struct FileLock {
  BPTR fl_Link;
  LONG fl_Key;
  LONG fl_Access; /* SHARED_LOCK or EXCLUSIVE_LOCK */
  struct MsgPort *fl_Port; /* the file system's handler */
  BPTR fl_Volume;
};

/* Object types and flags in ExamineData.Type. */
#define FSO_TYPE_MASK 0xFF
#define FSO_TYPE_SOFTLINK 0
#define FSO_TYPE_FILE 1
#define FSO_TYPE_DIRECTORY 2
#define FSO_TYPE_PIPE 3
#define FSO_TYPE_SOCKET 4
#define FSOF_LINK 0x100
#define FSOF_ALTLINK 0x200

/* Protection: bits 0-3 owner delete, execute, write, read (set = denied);
 * 8-11 group and 12-15 others, the same order (set = allowed). */
#define EXDF_NO_DELETE 0x1
#define EXDF_NO_EXECUTE 0x2
#define EXDF_NO_WRITE 0x4
#define EXDF_NO_READ 0x8

struct ExamineData {
  ULONG Type;
  int64_t FileSize;
  struct DateStamp Date;
  STRPTR Name;
  STRPTR Link;
  ULONG Protection;
  ULONG OwnerUID;
  ULONG OwnerGID;
};

/* ExamineObject and ObtainDirContext: what to examine. */
#define EX_StringNameInput (TAG_USER + 300)
#define EX_FileHandleInput (TAG_USER + 301)
#define EX_LockInput (TAG_USER + 302)

#define DOS_EXAMINEDATA 8 /* FreeDosObject type */

struct InfoData {
  LONG id_NumSoftErrors;
  LONG id_UnitNumber;
  LONG id_DiskState;
  LONG id_NumBlocks;
  LONG id_NumBlocksUsed;
  LONG id_BytesPerBlock;
  LONG id_DiskType;
  BPTR id_VolumeNode;
  LONG id_InUse;
};

/* Environment variables: without a flag a local variable is looked for
 * first, then a global one. */
#define GVF_GLOBAL_ONLY 0x100
#define GVF_LOCAL_ONLY 0x200
#define GVF_BINARY_VAR 0x400    /* the value does not end at a line feed */
#define GVF_DONT_NULL_TERM 0x800

struct DOSIFace {
  struct InterfaceData Data;
  QX_IFACE_STD_VECTORS(DOSIFace);
  /* Answers the questions of the tag list about a segment list; returns the
   * number of answers given. */
  LONG (*GetSegListInfo)(struct DOSIFace *self, APTR seglist, const struct TagItem *tags);

  /* Buffered files. Counts are whole blocks; FGets reads at most size - 1
   * characters, through the first line feed, and terminates the text. */
  BPTR (*FOpen)(struct DOSIFace *self, CONST_STRPTR name, LONG mode, LONG bufsize);
  LONG (*FClose)(struct DOSIFace *self, BPTR file);
  ULONG (*FRead)(struct DOSIFace *self, BPTR file, APTR block, ULONG blocklen, ULONG number);
  ULONG (*FWrite)(struct DOSIFace *self, BPTR file, const void *block, ULONG blocklen, ULONG number);
  STRPTR (*FGets)(struct DOSIFace *self, BPTR file, STRPTR buffer, ULONG size);
  LONG (*FFlush)(struct DOSIFace *self, BPTR file);
  int64_t (*GetFilePosition)(struct DOSIFace *self, BPTR file); /* -1 on failure */
  LONG (*ChangeFilePosition)(struct DOSIFace *self, BPTR file, int64_t position, LONG mode);
  int64_t (*GetFileSize)(struct DOSIFace *self, BPTR file);

  BPTR (*Lock)(struct DOSIFace *self, CONST_STRPTR name, LONG mode);
  void (*UnLock)(struct DOSIFace *self, BPTR lock);
  struct ExamineData *(*ExamineObject)(struct DOSIFace *self, const struct TagItem *tags);
  void (*FreeDosObject)(struct DOSIFace *self, ULONG type, APTR object);
  /* Entries of a directory one by one; null and ERROR_NO_MORE_ENTRIES at
   * the end. Each answer stays valid until the next call. */
  APTR (*ObtainDirContext)(struct DOSIFace *self, const struct TagItem *tags);
  struct ExamineData *(*ExamineDir)(struct DOSIFace *self, APTR context);
  void (*ReleaseDirContext)(struct DOSIFace *self, APTR context);
  LONG (*Info)(struct DOSIFace *self, BPTR lock, struct InfoData *info);
  LONG (*DeleteFile)(struct DOSIFace *self, CONST_STRPTR name);
  BPTR (*CreateDir)(struct DOSIFace *self, CONST_STRPTR name);

  STRPTR (*PathPart)(struct DOSIFace *self, CONST_STRPTR path);
  STRPTR (*FilePart)(struct DOSIFace *self, CONST_STRPTR path);
  LONG (*AddPart)(struct DOSIFace *self, STRPTR dir, CONST_STRPTR file, ULONG size);

  struct DateStamp *(*DateStamp)(struct DOSIFace *self, struct DateStamp *ds);
  LONG (*IoErr)(struct DOSIFace *self);
  LONG (*SetIoErr)(struct DOSIFace *self, LONG code); /* returns the previous code */

  /* The number of characters stored (at most size - 1), -1 when missing. */
  LONG (*GetVar)(struct DOSIFace *self, CONST_STRPTR name, STRPTR buffer, LONG size, ULONG flags);
  /* size -1: the value is a terminated text. */
  LONG (*SetVar)(struct DOSIFace *self, CONST_STRPTR name, CONST_STRPTR value, LONG size, ULONG flags);
  LONG (*DeleteVar)(struct DOSIFace *self, CONST_STRPTR name, ULONG flags);
};

/* Test controls. Replaces the volume table ("Name=/dir;..."); null reads
 * QUORIX_VOLUMES again. */
void qx_dos_set_volumes(const char *table);
/* The size of the buffer the last GetVar of the calling thread was given. */
LONG qx_dos_last_getvar_size(void);
/* Locks and files open right now. */
long qx_dos_open_objects(void);

#ifdef __cplusplus
}
#endif

#endif
