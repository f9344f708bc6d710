// The compression methods' share of the toolkit's life cycle: the built-in
// list each library context makes and frees, and the clean-up of each
// method at the library's end.
#ifndef QUORIX_INTERNAL_COMP_H
#define QUORIX_INTERNAL_COMP_H

#include "include/korvane/comp.h"
#include "include/korvane/stack.h"

extern "C" {

// Run by the library clean-up.
void krvn_comp_brotli_cleanup(void);
void krvn_comp_zlib_cleanup(void);
void krvn_comp_zstd_cleanup(void);

// The built-in list of a library context (a stack of SSL_COMP ordered by
// id), made when the context is created and freed at its end.
KORVANE_STACK *krvn_load_builtin_compressions(void);
void krvn_free_compression_methods_int(KORVANE_STACK *methods);
int krvn_comp_id_cmp(const SSL_COMP *const *a, const SSL_COMP *const *b);

}  // extern "C"

#endif
