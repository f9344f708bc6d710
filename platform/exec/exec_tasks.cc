// Task identity, processor information and the 68k emulation.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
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

// 68k code that programs placed in memory, by its entry address.
std::unordered_set<const void *> g_code;
std::atomic<size_t> g_code_count{0};

bool is_68k_code(const void *code) {
  if (g_code_count.load(std::memory_order_acquire) == 0) return false;
  std::lock_guard<std::mutex> g(g_emul_lock);
  return g_code.count(code) != 0;
}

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
  return !lookup_routine(code, &r) && !is_68k_code(code);
}

// The emulation runs the short 68k sequences that native code hands it and
// the 68k code that programs place in memory: the register pushes and pops
// of a C call, loads from the stack, MOVEQ, TST.L and BEQ.S, calls through
// A5 and through a library's vectors (A6), the stack adjustment, RTS and
// the native trap. A call through A5 lands in a registered 68k routine,
// which sees the emulated stack with its arguments, first on top, or in
// registered 68k code, which runs here with the return address on top.
// Registers are a pointer wide, so that host addresses fit. Anything else
// ends the emulation with 0.
namespace {

constexpr size_t kStackWords = 256;

struct Machine {
  QxEmulRegs regs{};
  QX_WORD stack[kStackWords] = {};
  size_t sp = kStackWords * 4;  // in the emulated machine's bytes
  unsigned depth = 0;           // 68k calls made inside the run
  bool zero = false;            // the Z condition code
  const UWORD *pc = nullptr;

  bool push(QX_WORD v) {
    if (sp < 4) return false;
    sp -= 4;
    stack[sp / 4] = v;
    return true;
  }
  // The longword at d16(A7), null outside the stack or off a longword.
  QX_WORD *at(int16_t d) {
    const long off = static_cast<long>(sp) + d;
    if (d % 4 != 0 || off < 0 || off >= static_cast<long>(kStackWords * 4)) return nullptr;
    return &stack[off / 4];
  }
  bool pop(QX_WORD *v) {
    if (sp >= kStackWords * 4) return false;
    *v = stack[sp / 4];
    sp += 4;
    return true;
  }
  void set(QX_WORD *reg, QX_WORD v) {
    *reg = v;
    zero = v == 0;
  }
};

// JSR/JMP (A5): a registered routine runs at once (its result in D0); 68k
// code is entered, after the return address for a call.
bool enter_a5(Machine &m, bool call) {
  const auto *target = reinterpret_cast<const UWORD *>(m.regs.a[5]);
  Routine r;
  if (lookup_routine(target, &r)) {
    m.regs.a[7] = m.sp;
    m.regs.d[0] = r.fn(&m.stack[m.sp / 4], &m.regs, r.user);
    if (!call) m.pc = nullptr;  // a jump returns with the routine
    return true;
  }
  if (!is_68k_code(target)) return false;
  if (call) {
    if (!m.push(reinterpret_cast<QX_WORD>(m.pc))) return false;
    ++m.depth;
  }
  m.pc = target;
  return true;
}

// JSR d16(A6): vector n of the library in A6 sits at -6(n + 1).
bool call_vector(Machine &m, int16_t d) {
  auto *base = reinterpret_cast<Library *>(m.regs.a[6]);
  if (base == nullptr || d >= 0 || d % 6 != 0) return false;
  const auto vector = static_cast<ULONG>(-d / 6 - 1);
  const Qx68kVectors *v = vectors_68k(base);
  if (v == nullptr || vector >= v->count) return false;
  m.regs.a[7] = m.sp;
  qx_emul_call_vector_regs(base, vector, &m.regs);
  return true;
}

// The native trap: the trap word, a reserved word, then the function's
// address at the next address aligned for it.
bool native_trap(Machine &m) {
  ++m.pc;
  auto at = reinterpret_cast<uintptr_t>(m.pc);
  at = (at + alignof(QxEmulNative) - 1) & ~static_cast<uintptr_t>(alignof(QxEmulNative) - 1);
  QxEmulNative fn;
  std::memcpy(&fn, reinterpret_cast<const void *>(at), sizeof fn);
  m.pc = reinterpret_cast<const UWORD *>(at + sizeof fn);
  if (fn == nullptr) return false;
  m.regs.a[7] = m.sp;
  m.regs.d[0] = fn(&m.regs);
  return true;
}

// One instruction; false ends the run with 0.
bool step(Machine &m) {
  const UWORD op = *m.pc++;
  const unsigned low = op & 7;
  const unsigned high = (op >> 9) & 7;
  if ((op & 0xFFF0) == 0x2F00) {  // MOVE.L Dn/An,-(A7)
    const QX_WORD v = (op & 8) == 0 ? m.regs.d[low] : low == 7 ? m.sp : m.regs.a[low];
    return m.push(v);
  }
  if ((op & 0xF1FF) == 0x202F) {  // MOVE.L d16(A7),Dn
    const QX_WORD *v = m.at(static_cast<int16_t>(*m.pc++));
    if (v == nullptr) return false;
    m.set(&m.regs.d[high], *v);
    return true;
  }
  if ((op & 0xF1F8) == 0x2040 && high != 7) {  // MOVEA.L Dn,An
    m.regs.a[high] = m.regs.d[low];
    return true;
  }
  if ((op & 0xF1FF) == 0x205F && high != 7) {  // MOVEA.L (A7)+,An
    return m.pop(&m.regs.a[high]);
  }
  if ((op & 0xFFF8) == 0x4A80) {  // TST.L Dn
    m.zero = m.regs.d[low] == 0;
    return true;
  }
  if ((op & 0xFF00) == 0x6700 && (op & 0xFF) != 0 && (op & 0xFF) != 0xFF) {  // BEQ.S
    if (m.zero) m.pc = reinterpret_cast<const UWORD *>(reinterpret_cast<const char *>(m.pc) +
                                                        static_cast<int8_t>(op & 0xFF));
    return true;
  }
  if ((op & 0xF100) == 0x7000) {  // MOVEQ #d8,Dn: the byte sign-extended to 32 bits
    m.set(&m.regs.d[high], static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(op & 0xFF))));
    return true;
  }
  switch (op) {
    case 0x4E95:  // JSR (A5)
      return enter_a5(m, true);
    case 0x4ED5:  // JMP (A5)
      return enter_a5(m, false);
    case 0x4EAE:  // JSR d16(A6)
      return call_vector(m, static_cast<int16_t>(*m.pc++));
    case 0x4FEF: {  // LEA d16(A7),A7
      const long sp = static_cast<long>(m.sp) + static_cast<int16_t>(*m.pc++);
      if (sp < 0 || sp > static_cast<long>(kStackWords * 4)) return false;
      m.sp = static_cast<size_t>(sp);
      return true;
    }
    case 0x4E75: {  // RTS
      if (m.depth == 0) {
        m.pc = nullptr;
        return true;
      }
      QX_WORD back = 0;
      if (!m.pop(&back)) return false;
      --m.depth;
      m.pc = reinterpret_cast<const UWORD *>(back);
      return true;
    }
    case EMUL_TRAP_NATIVE:
      return native_trap(m);
    default:
      return false;
  }
}

}  // namespace

QX_WORD emulate_tags(ExecIFace *, const void *code, const TagItem *tags) {
  Machine m;
  for (ULONG i = 0; i < 8; ++i) m.regs.d[i] = tag_data(tags, ET_RegisterD0 + i, 0);
  for (ULONG i = 0; i < 7; ++i) m.regs.a[i] = tag_data(tags, ET_RegisterA0 + i, 0);
  m.pc = static_cast<const UWORD *>(code);
  for (int steps = 0; steps < 1000; ++steps) {
    if (!step(m)) return 0;
    if (m.pc == nullptr) return m.regs.d[0];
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

void qx_emul_register_code(const void *code) {
  std::lock_guard<std::mutex> g(qx_exec::g_emul_lock);
  qx_exec::g_code.insert(code);
  qx_exec::g_code_count.store(qx_exec::g_code.size(), std::memory_order_release);
}

void qx_emul_unregister_code(const void *code) {
  std::lock_guard<std::mutex> g(qx_exec::g_emul_lock);
  qx_exec::g_code.erase(code);
  qx_exec::g_code_count.store(qx_exec::g_code.size(), std::memory_order_release);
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
