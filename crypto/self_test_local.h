// The event record of a self-test: the texts of the current event and the
// parameter array that hands them to the callback.
#ifndef QUORIX_CRYPTO_SELF_TEST_LOCAL_H
#define QUORIX_CRYPTO_SELF_TEST_LOCAL_H

#include "include/korvane/params.h"
#include "include/korvane/self_test.h"

struct krvn_self_test_st {
  const char *phase;
  const char *type;
  const char *desc;
  KRVN_CALLBACK *cb;
  KRVN_PARAM params[4];  // phase, type, description, end record
  void *cb_arg;
};

#endif
