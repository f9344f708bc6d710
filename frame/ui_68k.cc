// The 68k copy of the requester method. Its record is read-only and shared
// by every opener, so its reader and writer cannot know the opener: they
// take the calling task's library base from its per-task record and call
// the base's 68k vectors of the requester reader and writer, which run on
// that opener's data as every slot does.
#include "frame/ui_68k.h"

#include "include/internal/ui_method.h"
#include "frame/interface_main.h"
#include "platform/exec/exec.h"
#include "runtime/task_registry.h"

namespace frame {
namespace {

// The calling task's library base; 0 for a task with no per-task record,
// which the gates answer with 0 instead of reading through it.
QX_WORD task_base(QxEmulRegs *) {
  const task_record *record = rt_current_task_record();
  return record != nullptr ? reinterpret_cast<QX_WORD>(record->lib_base) : 0;
}

// A gate, entered as a 68k C function (UI, prompt string) with the return
// address on top of the stack.
struct Gate {
  UWORD head[3];
  QxEmulNative trap;
  UWORD tail[11];
};

constexpr Gate make_gate(unsigned vector) {
  return {{0x2F0E,  // MOVE.L A6,-(A7): A6 is the caller's
           EMUL_TRAP_NATIVE, 0},
          &task_base,  // D0 = the task's base, or 0
          {0x2C40,     // MOVEA.L D0,A6
           0x4A80,     // TST.L D0
           0x670C,     // BEQ.S out: 0 is the answer
           0x202F, 8,  // MOVE.L 8(A7),D0: the UI
           0x222F, 12,  // MOVE.L 12(A7),D1: the string
           0x4EAE, static_cast<UWORD>(vector_offset(vector)),  // JSR vector(A6)
           0x2C5F,     // out: MOVEA.L (A7)+,A6
           0x4E75}};   // RTS
}

constexpr Gate kReadGate = make_gate(kVectorUiRequesterRead);
constexpr Gate kWriteGate = make_gate(kVectorUiRequesterWrite);
constexpr UWORD kSessionOk[] = {0x7001, 0x4E75};  // MOVEQ #1,D0; RTS

using Session = int (*)(UI *);
using Op = int (*)(UI *, UI_STRING *);

const ui_method_st kRequester68k = {const_cast<char *>("Quorix user interface"),
                                    reinterpret_cast<Session>(const_cast<UWORD *>(kSessionOk)),
                                    reinterpret_cast<Op>(const_cast<Gate *>(&kWriteGate)),
                                    reinterpret_cast<Session>(const_cast<UWORD *>(kSessionOk)),
                                    reinterpret_cast<Op>(const_cast<Gate *>(&kReadGate)),
                                    reinterpret_cast<Session>(const_cast<UWORD *>(kSessionOk)),
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    {nullptr, nullptr}};

}  // namespace

QX_WORD ui_68k_method(QX_WORD answer, QX_WORD builtin) {
  return answer != 0 && answer == builtin ? reinterpret_cast<QX_WORD>(&kRequester68k) : answer;
}

}  // namespace frame
