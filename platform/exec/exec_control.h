/* Controls of the exec stand-in for tests and for the machine set-up of the
 * test programs: library directory, processor, exec version, the 68k routine
 * registry and the counts that show leaks. Not part of the system interface. */
#ifndef QUORIX_PLATFORM_EXEC_CONTROL_H
#define QUORIX_PLATFORM_EXEC_CONTROL_H

#include "platform/exec/exec.h"

/* The address-checking builds give every pooled block to the C library's
 * allocator on its own, so the sanitizers see overflows, late uses and
 * leaks of pooled blocks; the other builds carve small blocks from puddles
 * as the real system does. */
#if defined(__SANITIZE_ADDRESS__)
#define QX_EXEC_SEPARATE_BLOCKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_EXEC_SEPARATE_BLOCKS 1
#endif
#endif
#ifndef QX_EXEC_SEPARATE_BLOCKS
#define QX_EXEC_SEPARATE_BLOCKS 0
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Folder that OpenLibrary loads library files from; default: $QUORIX_LIBS. */
void qx_exec_set_libs_dir(const char *dir);

/* Processor family and vector unit that GetCPUInfo reports. Until a test
 * sets them, the vector unit is the machine's own (AltiVec where the running
 * processor has it, as on a 7450 under qemu-ppc; none on a G3 and on the
 * host), or none when QUORIX_VECTOR_UNIT=none. */
void qx_exec_set_cpu(ULONG family, ULONG model, ULONG vector_unit);
void qx_exec_set_version(UWORD version, UWORD revision);

/* The calling task becomes a dos process (node type NT_PROCESS, a struct
 * Process), as a program that dos starts is one, numbered as dos numbers
 * processes; a task that is one already keeps its number. With 0 it is a
 * plain task again (node type NT_TASK), as every task starts. Returns the
 * process number, 0 for a plain task. */
ULONG qx_exec_set_process(int on);

/* Live objects made through exec: libraries, interfaces, system objects,
 * pooled and vector allocations. */
long qx_exec_live_objects(void);

/* Blocks that were still allocated when their pool was deleted, counted
 * since the process started. Deleting a pool frees what is left in it, as
 * on the real system, but a block left to that is a leak of the pool's
 * owner: with separate blocks each one is described on standard error with
 * the stack that allocated it and the process aborts, unless a test that
 * leaves blocks on purpose turns that off here. */
long qx_exec_pool_leaks(void);
void qx_exec_set_pool_leaks_fatal(int on);

/* 68k routines: a registered routine gets an address that IsNative refuses;
 * the emulation hands it the emulated stack (its arguments, first on top). */
typedef QX_WORD (*QxEmulRoutine)(const QX_WORD *stack, struct QxEmulRegs *regs, void *user);
APTR qx_emul_register(QxEmulRoutine routine, void *user);
/* The number of IsNative questions asked since the process started. */
ULONG qx_exec_native_queries(void);
void qx_emul_unregister(APTR code);

/* 68k code in memory, by its entry address: IsNative refuses the address
 * and a call through A5 runs the code itself. */
void qx_emul_register_code(const void *code);
void qx_emul_unregister_code(const void *code);

/* A 68k caller jumping to a library vector: A6 holds the base, the
 * arguments are in D0-D7, A0-A4 in order. */
QX_WORD qx_emul_call_vector(struct Library *base, ULONG vector, int nargs, const QX_WORD *args);
/* The same with the caller's whole register set: A6 is set to the base, and
 * on return the registers hold what the library left in them (D0, and D1
 * for a 64-bit result). Returns D0. */
QX_WORD qx_emul_call_vector_regs(struct Library *base, ULONG vector, struct QxEmulRegs *regs);
/* Number of vectors in a base's 68k table, 0 without one. */
ULONG qx_emul_vector_count(struct Library *base);

#ifdef __cplusplus
}
#endif

#endif
