// What the error-text sources share: the built-in tables of library names
// and common reasons, and the release of the text table.
#ifndef QUORIX_CRYPTO_ERR_ERR_TEXT_LOCAL_H
#define QUORIX_CRYPTO_ERR_ERR_TEXT_LOCAL_H

#include "include/korvane/err.h"

extern const ERR_STRING_DATA krvn_err_library_names[];
extern const ERR_STRING_DATA krvn_err_common_reasons[];

// Releases the opener's text table and its lock (toolkit clean-up).
void krvn_err_strings_cleanup();

#endif
