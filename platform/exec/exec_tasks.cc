// Task identity, processor information and the 68k emulation.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>
#if defined(__powerpc__) || defined(__ppc__)
#include <sys/auxv.h>
#endif

#include "platform/dos/dos.h"
#include "platform/exec/exec_control.h"
#include "platform/exec/exec_internal.h"

namespace qx_exec {
namespace {

// A task's record outlives its thread and is never reused: a task that
// ended must not hand its identity to the next thread started, which
// would then inherit what the library keeps for that task (its registry
// records, its error queue). The list keeps every record reachable. Each
// has room for a process, so that a task can become one in place; the task
// is the process's first member.
struct TaskHolder {
  Process process{};
};
std::mutex g_tasks_lock;
std::vector<std::unique_ptr<TaskHolder>> &g_tasks = *new std::vector<std::unique_ptr<TaskHolder>>;
thread_local TaskHolder *t_task = nullptr;
std::atomic<ULONG> g_next_process_id{1};

struct CpuInfo {
  ULONG family;
  ULONG model;
  ULONG vector;
  bool set;
};
CpuInfo g_cpu{CPUFAMILY_74XX, CPUTYPE_MPC7450, VECTORTYPE_ALTIVEC, false};

struct Routine {
  QxEmulRoutine fn;
  void *user;
};
std::mutex g_emul_lock;
std::unordered_map<const void *, Routine> g_routines;
// Written under the lock; read without it, so that a program that never
// registers a routine (most of them) asks every call for nothing but this.
std::atomic<size_t> g_routine_count{0};
// How often IsNative was asked, for tests of callers that should not ask.
std::atomic<ULONG> g_native_queries{0};

bool lookup_routine(const void *code, Routine *out) {
  if (g_routine_count.load(std::memory_order_acquire) == 0) return false;
  std::lock_guard<std::mutex> g(g_emul_lock);
  auto it = g_routines.find(code);
  if (it == g_routines.end()) return false;
  *out = it->second;
  return true;
}

}  // namespace

Process &own_process() {
  if (t_task == nullptr) {
    auto holder = std::make_unique<TaskHolder>();
    holder->process.pr_Task.tc_Node.ln_Type = NT_TASK;
    holder->process.pr_Task.tc_Node.ln_Name = "qx task";
    t_task = holder.get();
    std::lock_guard<std::mutex> g(g_tasks_lock);
    g_tasks.push_back(std::move(holder));
  }
  return t_task->process;
}

Task *find_task(ExecIFace *, CONST_STRPTR name) {
  if (name != nullptr) return nullptr;  // only the caller's own task is asked for
  return &own_process().pr_Task;
}

// The vector unit of the processor this program runs on, as the kernel (or
// qemu's user emulation) reports it; QUORIX_VECTOR_UNIT=none hides it.
ULONG machine_vector_unit() {
  const char *v = std::getenv("QUORIX_VECTOR_UNIT");
  if (v != nullptr && std::strcmp(v, "none") == 0) return VECTORTYPE_NONE;
#if defined(__powerpc__) || defined(__ppc__)
  return (getauxval(AT_HWCAP) & PPC_FEATURE_HAS_ALTIVEC) != 0 ? VECTORTYPE_ALTIVEC : VECTORTYPE_NONE;
#else
  return VECTORTYPE_NONE;  // the host has no AltiVec unit
#endif
}

void get_cpu_info(ExecIFace *, const TagItem *tags) {
  const ULONG vector = g_cpu.set ? g_cpu.vector : machine_vector_unit();
  if (const TagItem *t = find_tag(tags, GCIT_Family)) *reinterpret_cast<ULONG *>(t->ti_Data) = g_cpu.family;
  if (const TagItem *t = find_tag(tags, GCIT_Model)) *reinterpret_cast<ULONG *>(t->ti_Data) = g_cpu.model;
  if (const TagItem *t = find_tag(tags, GCIT_VectorUnit)) *reinterpret_cast<ULONG *>(t->ti_Data) = vector;
}

BOOL is_native(ExecIFace *, const void *code) {
  g_native_queries.fetch_add(1, std::memory_order_relaxed);
  Routine r;
  return !lookup_routine(code, &r);
}

// The emulation runs the short 68k sequences that native code hands it:
// register pushes, a call or jump through A5, a stack adjustment and the
// return. A call lands in a registered 68k routine, which sees the
// emulated stack with its arguments, first on top.
QX_WORD emulate_tags(ExecIFace *, const void *code, const TagItem *tags) {
  QxEmulRegs regs{};
  for (ULONG i = 0; i < 8; ++i) regs.d[i] = tag_data(tags, ET_RegisterD0 + i, 0);
  for (ULONG i = 0; i < 7; ++i) regs.a[i] = tag_data(tags, ET_RegisterA0 + i, 0);
  constexpr size_t kStackWords = 256;
  QX_WORD stack[kStackWords] = {};
  size_t sp = kStackWords * 4;  // in the emulated machine's bytes
  const auto *pc = static_cast<const UWORD *>(code);
  auto call = [&]() -> bool {
    Routine r;
    if (!lookup_routine(reinterpret_cast<const void *>(regs.a[5]), &r)) return false;
    regs.a[7] = sp;
    regs.d[0] = r.fn(&stack[sp / 4], &regs, r.user);
    return true;
  };
  for (int steps = 0; steps < 1000; ++steps) {
    UWORD op = *pc++;
    if ((op & 0xFFF0) == 0x2F00) {  // MOVE.L Dn/An,-(A7)
      if (sp < 4) return 0;
      unsigned reg = op & 7;
      sp -= 4;
      stack[sp / 4] = (op & 8) ? regs.a[reg] : regs.d[reg];
    } else if (op == 0x4E95) {  // JSR (A5)
      if (!call()) return 0;
    } else if (op == 0x4ED5) {  // JMP (A5)
      return call() ? regs.d[0] : 0;
    } else if (op == 0x4FEF) {  // LEA d16(A7),A7
      auto d = static_cast<int16_t>(*pc++);
      sp = static_cast<size_t>(static_cast<long>(sp) + d);
    } else if (op == 0x4E75) {  // RTS
      return regs.d[0];
    } else {
      return 0;  // outside what the stand-in emulates
    }
  }
  return 0;
}

}  // namespace qx_exec

extern "C" {

void qx_exec_set_cpu(ULONG family, ULONG model, ULONG vector_unit) {
  qx_exec::g_cpu = {family, model, vector_unit, true};
}

ULONG qx_exec_set_process(int on) {
  Process &p = qx_exec::own_process();
  Node &node = p.pr_Task.tc_Node;
  if (on == 0) {
    node.ln_Type = NT_TASK;
    p.pr_ProcessID = 0;
  } else if (node.ln_Type != NT_PROCESS) {
    node.ln_Type = NT_PROCESS;
    p.pr_ProcessID = qx_exec::g_next_process_id.fetch_add(1, std::memory_order_relaxed);
  }
  return p.pr_ProcessID;
}

ULONG qx_exec_native_queries(void) { return qx_exec::g_native_queries.load(std::memory_order_relaxed); }

APTR qx_emul_register(QxEmulRoutine routine, void *user) {
  // Each routine gets an address of its own that no native code has.
  auto *code = static_cast<UWORD *>(std::calloc(1, 4));
  code[0] = 0x4E75;
  std::lock_guard<std::mutex> g(qx_exec::g_emul_lock);
  qx_exec::g_routines[code] = {routine, user};
  qx_exec::g_routine_count.store(qx_exec::g_routines.size(), std::memory_order_release);
  return code;
}

void qx_emul_unregister(APTR code) {
  {
    std::lock_guard<std::mutex> g(qx_exec::g_emul_lock);
    qx_exec::g_routines.erase(code);
    qx_exec::g_routine_count.store(qx_exec::g_routines.size(), std::memory_order_release);
  }
  std::free(code);
}

QX_WORD qx_emul_call_vector_regs(struct Library *base, ULONG vector, struct QxEmulRegs *regs) {
  const Qx68kVectors *v = qx_exec::vectors_68k(base);
  if (v == nullptr || vector >= v->count || v->trap == nullptr) return 0;
  regs->a[6] = reinterpret_cast<QX_WORD>(base);
  // A library's life vectors (Open, Close, Expunge: the first three of a
  // base with a manager) run under exec's lock, as the system runs them
  // under Forbid: an Open that opens other libraries then takes the locks
  // in the same order as OpenLibrary does.
  std::unique_lock<std::recursive_mutex> life(qx_exec::library_list_lock(), std::defer_lock);
  if (vector < 3 && qx_exec::standard_iface(base, "__library") != nullptr) life.lock();
  regs->d[0] = v->trap(regs, vector);
  return regs->d[0];
}

QX_WORD qx_emul_call_vector(struct Library *base, ULONG vector, int nargs, const QX_WORD *args) {
  QxEmulRegs regs{};
  for (int i = 0; i < nargs && i < 13; ++i) {
    if (i < 8)
      regs.d[i] = args[i];
    else
      regs.a[i - 8] = args[i];
  }
  return qx_emul_call_vector_regs(base, vector, &regs);
}

}  // extern "C"
