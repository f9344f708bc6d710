// Linked into the secret-taint programs: the toolkit's values that are
// public by design (verdicts, lengths) count as defined under memcheck, and
// those secret by design that the program cannot reach (a nonce's random
// bytes) as undefined.
#include <valgrind/memcheck.h>

#include <cstddef>

extern "C" void krvn_ct_taint_declassify(const void *p, size_t n) { VALGRIND_MAKE_MEM_DEFINED(p, n); }
extern "C" void krvn_ct_taint_classify(const void *p, size_t n) { VALGRIND_MAKE_MEM_UNDEFINED(p, n); }
