/* exec.library stand-in: libraries and interfaces, system objects (mutexes,
 * memory pools), shared allocation, task identity, processor information and
 * the 68k emulation entry. Built over POSIX for the host and the cross build. */
#ifndef QUORIX_PLATFORM_EXEC_H
#define QUORIX_PLATFORM_EXEC_H

/* Relative, so that programs reach it through the SDK folder platform/sdk. */
#include "../common/amiga_types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct ExecIFace;

/* Creation tags of a library base. */
#define CLT_DataSize (TAG_USER + 1)     /* size of the base record */
#define CLT_InitFunc (TAG_USER + 2)     /* struct Library *(*)(struct Library *, APTR seglist, struct ExecIFace *) */
#define CLT_Interfaces (TAG_USER + 3)   /* const struct TagItem *const * , null-terminated */
#define CLT_Vector68K (TAG_USER + 4)    /* const struct Qx68kVectors * */
#define CLT_Seglist (TAG_USER + 5)      /* set by exec itself when it loads a file */
#define CLT_NoLegacyIFace (TAG_USER + 6)

/* Interface creation tags (one list per interface). */
#define MIT_Name (TAG_USER + 20)
#define MIT_VectorTable (TAG_USER + 21) /* const APTR *, ended by (APTR)-1 */
#define MIT_Version (TAG_USER + 22)

#define QX_VECTOR_END ((APTR)(intptr_t)-1)

typedef struct Library *(*QxLibInitFunc)(struct Library *base, APTR seglist,
                                         struct ExecIFace *iexec);

/* The resident tag a loadable library carries in its read-only data. */
#define RTC_MATCHWORD 0x4AFC
#define RTF_AUTOINIT 0x80
#define RTF_NATIVE 0x20
struct Resident {
  UWORD rt_MatchWord;
  const struct Resident *rt_MatchTag;
  APTR rt_EndSkip;
  UBYTE rt_Flags;
  UBYTE rt_Version;
  UBYTE rt_Type;
  BYTE rt_Pri;
  const char *rt_Name;
  const char *rt_IdString;
  const struct TagItem *rt_Init; /* creation tags when RTF_AUTOINIT */
};

/* 68k entry of a library: a trap routine that serves every vector; the
 * emulated caller's registers hold the base (A6) and the arguments. */
struct QxEmulRegs {
  QX_WORD d[8];
  QX_WORD a[8]; /* a[7] is the stack pointer of the emulated machine */
};
/* The emulation's trap into native code: the trap word, a reserved word,
 * then the address of the native function at the next address aligned for
 * it. The function sees the emulated registers (A7 the stack pointer);
 * its result goes to D0 and the 68k code runs on after the address. */
#define EMUL_TRAP_NATIVE 0xFF00
typedef QX_WORD (*QxEmulNative)(struct QxEmulRegs *regs);
struct Qx68kVectors {
  ULONG count;
  QX_WORD (*trap)(struct QxEmulRegs *regs, ULONG vector);
};

/* System object types and their tags. */
#define ASOT_MUTEX 1
#define ASOT_MEMPOOL 2
#define ASOT_PORT 3
#define ASOT_IOREQUEST 4

#define ASOMUTEX_Recursive (TAG_USER + 40)
#define ASOIOR_Size (TAG_USER + 41)      /* bytes of the request, at least an IORequest */
#define ASOIOR_ReplyPort (TAG_USER + 42) /* struct MsgPort * the device replies to */
#define ASOPOOL_MFlags (TAG_USER + 50)
#define ASOPOOL_Puddle (TAG_USER + 51)
#define ASOPOOL_Threshold (TAG_USER + 52)
#define ASOPOOL_Name (TAG_USER + 53)
#define ASOPOOL_Protected (TAG_USER + 54)

#define MEMF_PRIVATE 0x0001u
#define MEMF_SHARED 0x0002u
#define MEMF_CLEAR 0x10000u

#define AVT_Type (TAG_USER + 60)
#define AVT_ClearWithValue (TAG_USER + 61)

/* Processor information. */
#define GCIT_Family (TAG_USER + 70)     /* ULONG * */
#define GCIT_Model (TAG_USER + 71)      /* ULONG * */
#define GCIT_VectorUnit (TAG_USER + 72) /* ULONG * */
#define CPUFAMILY_UNKNOWN 0
#define CPUFAMILY_60X 1
#define CPUFAMILY_7X0 2
#define CPUFAMILY_74XX 3
#define CPUFAMILY_4XX 4
#define CPUTYPE_MPC7450 7
#define CPUTYPE_PPC440 8
#define VECTORTYPE_NONE 0
#define VECTORTYPE_ALTIVEC 1

/* Emulation tags: registers in order D0-D7, A0-A6, then options. */
#define ET_RegisterD0 (TAG_USER + 100)
#define ET_RegisterA0 (TAG_USER + 108)
#define ET_RegisterA5 (TAG_USER + 113)
#define ET_RegisterA6 (TAG_USER + 114)
#define ET_SaveRegs (TAG_USER + 120)

struct Task {
  struct Node tc_Node;
  APTR tc_UserData;
};

/* Message ports and I/O requests. Requests are performed synchronously
 * (DoIO), so a port only names where the reply goes. */
struct MsgPort {
  struct Node mp_Node;
  UBYTE mp_Flags;
  UBYTE mp_SigBit;
  struct Task *mp_SigTask;
  struct List mp_MsgList;
};

struct Message {
  struct Node mn_Node;
  struct MsgPort *mn_ReplyPort;
  UWORD mn_Length;
};

struct Device {
  struct Library dd_Library;
};
struct Unit;

struct IORequest {
  struct Message io_Message;
  struct Device *io_Device;
  struct Unit *io_Unit;
  UWORD io_Command;
  UBYTE io_Flags;
  BYTE io_Error;
};

struct IOStdReq {
  struct IORequest io_Req;
  ULONG io_Actual;
  ULONG io_Length;
  APTR io_Data;
  ULONG io_Offset;
};

#define CMD_READ 2
#define IOERR_OPENFAIL (-1)
#define IOERR_NOCMD (-3)
#define IOERR_BADLENGTH (-4)

struct ExecIFace {
  struct InterfaceData Data;
  ULONG (*Obtain)(struct ExecIFace *self);
  ULONG (*Release)(struct ExecIFace *self);
  void (*Expunge)(struct ExecIFace *self);
  struct Interface *(*Clone)(struct ExecIFace *self);

  struct Library *(*OpenLibrary)(struct ExecIFace *self, CONST_STRPTR name, ULONG version);
  APTR (*CloseLibrary)(struct ExecIFace *self, struct Library *lib);
  APTR (*RemLibrary)(struct ExecIFace *self, struct Library *lib);
  struct Interface *(*GetInterface)(struct ExecIFace *self, struct Library *lib,
                                    CONST_STRPTR name, ULONG version, const struct TagItem *tags);
  void (*DropInterface)(struct ExecIFace *self, struct Interface *iface);
  struct Library *(*CreateLibrary)(struct ExecIFace *self, const struct TagItem *tags);
  void (*DeleteLibrary)(struct ExecIFace *self, struct Library *lib);
  void (*AddLibrary)(struct ExecIFace *self, struct Library *lib);
  void (*RemoveLibrary)(struct ExecIFace *self, struct Library *lib);
  /* Makes an existing interface reachable from another base (not owned by it). */
  void (*AddInterface)(struct ExecIFace *self, struct Library *lib, struct Interface *iface);

  APTR (*AllocSysObject)(struct ExecIFace *self, ULONG type, const struct TagItem *tags);
  void (*FreeSysObject)(struct ExecIFace *self, ULONG type, APTR object);
  void (*MutexObtain)(struct ExecIFace *self, APTR mutex);
  BOOL (*MutexAttempt)(struct ExecIFace *self, APTR mutex);
  void (*MutexRelease)(struct ExecIFace *self, APTR mutex);

  APTR (*AllocPooled)(struct ExecIFace *self, APTR pool, ULONG size);
  void (*FreePooled)(struct ExecIFace *self, APTR pool, APTR memory, ULONG size);
  APTR (*AllocVecTags)(struct ExecIFace *self, ULONG size, const struct TagItem *tags);
  void (*FreeVec)(struct ExecIFace *self, APTR memory);

  struct Task *(*FindTask)(struct ExecIFace *self, CONST_STRPTR name);
  void (*GetCPUInfo)(struct ExecIFace *self, const struct TagItem *tags);

  BOOL (*IsNative)(struct ExecIFace *self, const void *code);
  QX_WORD (*EmulateTags)(struct ExecIFace *self, const void *code, const struct TagItem *tags);

  /* Devices: 0 from OpenDevice and DoIO means success, else the request's io_Error. */
  BYTE (*OpenDevice)(struct ExecIFace *self, CONST_STRPTR name, ULONG unit,
                     struct IORequest *request, ULONG flags);
  void (*CloseDevice)(struct ExecIFace *self, struct IORequest *request);
  BYTE (*DoIO)(struct ExecIFace *self, struct IORequest *request);
};

/* The system's exec: base and interface, as a program's start-up code has them. */
struct Library *qx_exec_base(void);
struct ExecIFace *qx_exec_iface(void);

#ifdef __cplusplus
}
#endif

#endif
