// The legacy state of the built-in AES records, shared by their files.
#ifndef QUORIX_CRYPTO_EVP_E_AES_LOCAL_H
#define QUORIX_CRYPTO_EVP_E_AES_LOCAL_H

#include "include/korvane/aes.h"
#include "include/korvane/modes.h"

// The classic modes: one schedule and the routines of the path that built
// it (the CBC routine for CBC records only).
struct EVP_AES_KEY {
  AES_KEY ks;
  block128_f block;
  cbc128_f cbc;
};

// XTS: a set data-key pointer marks the key as given, a set tweak-key
// pointer the IV; both point into this record's own schedules.
struct EVP_AES_XTS_CTX {
  AES_KEY ks1;
  AES_KEY ks2;
  XTS128_CONTEXT xts;
};

// Key wrap: iv is the context's IV once one was given, else null for the
// wrap routine's standard initial value.
struct EVP_AES_WRAP_CTX {
  AES_KEY ks;
  unsigned char *iv;
};

#endif
