// The requester method as 68k callers get it: a read-only copy whose
// operations are 68k routines.
#ifndef QUORIX_FRAME_UI_68K_H
#define QUORIX_FRAME_UI_68K_H

#include "platform/common/amiga_types.h"

namespace frame {

// What the 68k entries of UI_Korvane and UI_get_default_method answer:
// the opener's built-in requester method (`builtin`) becomes its 68k copy;
// any other record is the caller's own and stays.
QX_WORD ui_68k_method(QX_WORD answer, QX_WORD builtin);

}  // namespace frame

#endif
