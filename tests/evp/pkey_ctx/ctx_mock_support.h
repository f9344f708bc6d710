// The test provider "ctxprov": key managers "RSA" (alias "rsaEncryption",
// so it records legacy type 6) and "CTX-KEY" (a provider-only type), each
// with key data of one integer and a key generation whose only parameter
// is "bits"; and operation method objects built by hand on the shared
// head, whose state is one integer. Counters show the calls that matter.
#ifndef QUORIX_TESTS_EVP_PKEY_CTX_CTX_MOCK_SUPPORT_H
#define QUORIX_TESTS_EVP_PKEY_CTX_CTX_MOCK_SUPPORT_H

#include <string>

#include "include/internal/evp_pkey.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/evp.h"

namespace ctxmock {

struct Counters {
  int gen_cleanups = 0;
  int gen_bits = 0;          // the last "bits" a generation was given
  int freectx = 0;
  int set_ctx_params = 0;    // calls that reached the method
  std::string last_set_key;  // the first key of the last such call
  bool dupctx_fails = false;
};
extern Counters counters;

// Loads the provider once.
void load();

// A key manager of the provider (one reference).
EVP_KEYMGMT *fetch(const char *type);

// A key of the named type held by the provider's key manager.
EVP_PKEY *make_key(const char *type, int value);

// An operation method object with one reference on the key manager's
// provider; its state is made by new_state.
KRVN_PKEY_OP_METHOD *make_method(const EVP_KEYMGMT *keymgmt);
void *new_state(int value);
int state_value(const void *state);

// Puts ctx into a running provider operation op with a fresh method and
// state, as an operation init would.
void start_provider_op(EVP_PKEY_CTX *ctx, int op);
// Puts ctx into a running key generation on its key manager.
void start_provider_gen(EVP_PKEY_CTX *ctx);

}  // namespace ctxmock

#endif
