// Building cipher lists from rule strings: the candidate nodes, the rule
// operations, the keyword rows and the builder's entry points.
#ifndef QUORIX_SSL_SSL_CIPH_RULES_H
#define QUORIX_SSL_SSL_CIPH_RULES_H

#include <cstdint>

#include "ssl/ssl_local.h"

constexpr int KRVN_CIPHER_KEYWORD_COUNT = 79;

namespace krvn::ssl {

// One candidate while a list is built; the nodes sit in one array, the
// links give the order.
struct CipherOrder {
  const SSL_CIPHER *cipher;
  int active;
  CipherOrder *next;
  CipherOrder *prev;
  // The suite's key exchange, authentication, cipher and MAC bits, side by
  // side so that a rule tests only the fields it names.
  uint32_t alg[4];
};

// A candidate for suite c, inactive and unlinked.
CipherOrder cipher_order_node(const SSL_CIPHER *c);

enum : int {
  CIPHER_ADD = 1,
  CIPHER_KILL = 2,
  CIPHER_DEL = 3,
  CIPHER_ORD = 4,
  CIPHER_SPECIAL = 5,
  CIPHER_BUMP = 6,
};

// The keyword rows in lookup order (KRVN_CIPHER_KEYWORD_COUNT of them).
const SSL_CIPHER *cipher_keywords();

// A strength_bits of 0 or more selects by that alone; -1 by the rest.
void ssl_cipher_apply_rule(uint32_t cipher_id, uint32_t alg_mkey, uint32_t alg_auth, uint32_t alg_enc,
                           uint32_t alg_mac, int min_tls, uint32_t algo_strength, int rule, int strength_bits,
                           CipherOrder **head_p, CipherOrder **tail_p);
// Active suites in descending strength_bits, equal ones in their order.
int cipher_strength_sort(CipherOrder **head_p, CipherOrder **tail_p);
// ca_list ends with a null pointer; c takes "@SECLEVEL=n" and may be null.
int ssl_cipher_process_rulestr(const char *rule_str, CipherOrder **head_p, CipherOrder **tail_p,
                               const SSL_CIPHER *const *ca_list, CERT *c);

}  // namespace krvn::ssl

extern "C" {

// Replaces both lists on success and returns the new cipher list; null
// leaves them as they were. c holds the Suite B mode and may be null.
KORVANE_STACK_OF(SSL_CIPHER) *ssl_create_cipher_list(SSL_CTX *ctx, KORVANE_STACK_OF(SSL_CIPHER) *tls13_ciphersuites,
                                                      KORVANE_STACK_OF(SSL_CIPHER) **cipher_list,
                                                      KORVANE_STACK_OF(SSL_CIPHER) **cipher_list_by_id,
                                                      const char *rule_str, CERT *c);
int update_cipher_list_by_id(KORVANE_STACK_OF(SSL_CIPHER) **cipher_list_by_id, KORVANE_STACK_OF(SSL_CIPHER) *cipherstack);
int update_cipher_list(SSL_CTX *ctx, KORVANE_STACK_OF(SSL_CIPHER) **cipher_list,
                       KORVANE_STACK_OF(SSL_CIPHER) **cipher_list_by_id, KORVANE_STACK_OF(SSL_CIPHER) *tls13_ciphersuites);
int set_ciphersuites(KORVANE_STACK_OF(SSL_CIPHER) **currciphers, const char *str);
int ciphersuite_cb(const char *elem, int len, void *arg);

}  // extern "C"

#endif
