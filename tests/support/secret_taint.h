// For programs run under Valgrind's memcheck: secret() marks bytes
// undefined, so that any branch or memory index computed from them is
// reported; public_now() marks a result defined before the program looks at
// it.
#ifndef QUORIX_TESTS_SUPPORT_SECRET_TAINT_H
#define QUORIX_TESTS_SUPPORT_SECRET_TAINT_H

#include <cstddef>

#include <valgrind/memcheck.h>

namespace qtest {

template <class T>
void secret(T &v) {
  VALGRIND_MAKE_MEM_UNDEFINED(&v, sizeof v);
}

template <class T>
void public_now(T &v) {
  VALGRIND_MAKE_MEM_DEFINED(&v, sizeof v);
}

// For bytes reached through a pointer.
inline void secret_bytes(void *p, size_t n) { VALGRIND_MAKE_MEM_UNDEFINED(p, n); }
inline void public_bytes(void *p, size_t n) { VALGRIND_MAKE_MEM_DEFINED(p, n); }

}  // namespace qtest

#endif
