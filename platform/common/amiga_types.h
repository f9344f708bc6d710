/* Basic types shared by the system-library stand-ins and the library frame.
 * On the target every word is 32 bits; on a 64-bit host a tag's data and an
 * emulated register must still carry a pointer, so they are pointer-wide. */
#ifndef QUORIX_PLATFORM_AMIGA_TYPES_H
#define QUORIX_PLATFORM_AMIGA_TYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t ULONG;
typedef int32_t LONG;
typedef uint16_t UWORD;
typedef int16_t WORD;
typedef uint8_t UBYTE;
typedef int8_t BYTE;
typedef void *APTR;
typedef char *STRPTR;
typedef const char *CONST_STRPTR;
typedef int32_t BOOL;

/* A machine word wide enough for a pointer: 32 bits on the target. */
typedef uintptr_t QX_WORD;

typedef ULONG Tag;
struct TagItem {
  Tag ti_Tag;
  QX_WORD ti_Data;
};

#define TAG_END 0u
#define TAG_DONE 0u
#define TAG_IGNORE 1u
#define TAG_MORE 2u
#define TAG_SKIP 3u
#define TAG_USER 0x80000000u

struct Node {
  struct Node *ln_Succ;
  struct Node *ln_Pred;
  UBYTE ln_Type;
  BYTE ln_Pri;
  const char *ln_Name;
};

struct List {
  struct Node *lh_Head;
  struct Node *lh_Tail;
  struct Node *lh_TailPred;
};

/* Node types. */
#define NT_TASK 1
#define NT_LIBRARY 9
#define NT_PROCESS 13 /* a task that dos made a process: a struct Process */

#define LIBF_SUMMING 0x01
#define LIBF_CHANGED 0x02
#define LIBF_SUMUSED 0x04
#define LIBF_DELEXP 0x08

struct Library {
  struct Node lib_Node;
  UBYTE lib_Flags;
  UBYTE lib_ABIVersion;
  UWORD lib_NegSize;
  UWORD lib_PosSize;
  UWORD lib_Version;
  UWORD lib_Revision;
  const char *lib_IdString;
  ULONG lib_Sum;
  UWORD lib_OpenCnt;
};

struct InterfaceData {
  struct Library *LibBase;
  ULONG RefCount;
  ULONG Version;
  ULONG Flags;
  const char *Name;
  ULONG NumVectors;
  APTR EnvironmentPointer; /* for "main" of an opener: its data base */
};

/* An interface: the data block followed by NumVectors function pointers. */
struct Interface {
  struct InterfaceData Data;
};

static inline APTR *qx_iface_vectors(struct Interface *iface) {
  return (APTR *)(void *)(iface + 1);
}

#ifdef __cplusplus
}
#endif

#endif
