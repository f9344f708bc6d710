// The Brotli, zlib and Zstandard method families. None of the three
// libraries is part of this system, so each getter answers that the method
// does not exist and each clean-up has nothing to do.
#include "include/internal/comp.h"
#include "include/korvane/comp.h"

extern "C" {

COMP_METHOD *COMP_brotli(void) { return nullptr; }
COMP_METHOD *COMP_brotli_oneshot(void) { return nullptr; }
const BIO_METHOD *BIO_f_brotli(void) { return nullptr; }
void krvn_comp_brotli_cleanup(void) {}

COMP_METHOD *COMP_zlib(void) { return nullptr; }
COMP_METHOD *COMP_zlib_oneshot(void) { return nullptr; }
const BIO_METHOD *BIO_f_zlib(void) { return nullptr; }
void krvn_comp_zlib_cleanup(void) {}

COMP_METHOD *COMP_zstd(void) { return nullptr; }
COMP_METHOD *COMP_zstd_oneshot(void) { return nullptr; }
const BIO_METHOD *BIO_f_zstd(void) { return nullptr; }
void krvn_comp_zstd_cleanup(void) {}

}  // extern "C"
