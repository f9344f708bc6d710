// The cipher lists of a context or connection: the builder over a rule
// string (Suite B, the fixed default ordering, the keyword list, the TLS
// 1.3 suites in front), the list sorted by identifier, the TLS 1.3 suites
// from their standard names, and the two default strings.
#include <cstring>

#include "include/internal/err.h"
#include "include/korvane/conf.h"
#include "ssl/ssl_ciph_rules.h"
#include "ssl/ssl_local.h"

namespace {

using krvn::ssl::CipherOrder;
using krvn::ssl::ssl_cipher_apply_rule;

constexpr const char kDefaultCipherList[] = "ALL:!COMPLEMENTOFDEFAULT:!eNULL";
constexpr const char kDefaultCiphersuites[] =
    "TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256:TLS_AES_128_GCM_"
    "SHA256";
constexpr size_t kDefaultPrefixLen = 7;
// A TLS 1.3 element this long names no suite.
constexpr int kMaxSuiteNameLen = 80;
constexpr uint32_t kSuiteBMask = 0x30000;

bool starts_with(const char *s, const char *prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; }

// A Suite B keyword switches the configuration into that mode; once on,
// the mode replaces every rule string by its fixed list. Null when the
// method cannot carry the TLS 1.2 suites the mode needs.
const char *suiteb_rule_string(const SSL_CTX *ctx, const char *rule_str, CERT *c) {
  uint32_t mode = c != nullptr ? c->cert_flags & kSuiteBMask : 0;
  bool only_192 = false;
  if (starts_with(rule_str, "SUITEB128ONLY")) {
    mode = SSL_CERT_FLAG_SUITEB_128_LOS_ONLY;
  } else if (starts_with(rule_str, "SUITEB128C2")) {
    mode = SSL_CERT_FLAG_SUITEB_128_LOS;
    only_192 = true;
  } else if (starts_with(rule_str, "SUITEB128")) {
    mode = SSL_CERT_FLAG_SUITEB_128_LOS;
  } else if (starts_with(rule_str, "SUITEB192")) {
    mode = SSL_CERT_FLAG_SUITEB_192_LOS;
  }
  if (c != nullptr) c->cert_flags = (c->cert_flags & ~kSuiteBMask) | mode;
  if (mode == 0) return rule_str;
  KRVN_RAISE_FOR_RETURN_IF((ctx->method->ssl3_enc->enc_flags & SSL_ENC_FLAG_TLS1_2_CIPHERS) == 0,
                           "ssl_create_cipher_list", ERR_LIB_SSL, SSL_R_AT_LEAST_D_TLS_1_2_NEEDED_IN_SUITE_B_MODE,
                           nullptr);
  if (mode == SSL_CERT_FLAG_SUITEB_192_LOS || only_192) return "ECDHE-ECDSA-AES256-GCM-SHA384";
  if (mode == SSL_CERT_FLAG_SUITEB_128_LOS) return "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384";
  return "ECDHE-ECDSA-AES128-GCM-SHA256";
}

struct Disabled {
  uint32_t masks[4];

  explicit Disabled(const SSL_CTX *ctx)
      : masks{ctx->disabled_mkey_mask, ctx->disabled_auth_mask, ctx->disabled_enc_mask, ctx->disabled_mac_mask} {}

  bool any(const SSL_CIPHER *c) const {
    return (c->algorithm_mkey & masks[0]) != 0 || (c->algorithm_auth & masks[1]) != 0 ||
           (c->algorithm_enc & masks[2]) != 0 || (c->algorithm_mac & masks[3]) != 0;
  }
  // A keyword none of whose suites this context can serve.
  bool wholly(const SSL_CIPHER *c) const {
    const uint32_t fields[4] = {c->algorithm_mkey, c->algorithm_auth, c->algorithm_enc, c->algorithm_mac};
    for (int k = 0; k < 4; ++k)
      if (fields[k] != 0 && (fields[k] & ~masks[k]) == 0) return true;
    return false;
  }
  bool tls13(const SSL_CIPHER *c) const {
    return (c->algorithm_enc & masks[2]) != 0 ||
           (krvn_ssl_md_mask(static_cast<int>(c->algorithm2 & KRVN_SSL_HANDSHAKE_MAC_MASK)) & masks[3]) != 0;
  }
};

// The default ordering of every row of the built-in table, once for TLS
// and once for DTLS, made when the table is sorted. Every step of that
// ordering places two suites by their own bits and their previous order
// alone, so a context's candidates in this order are exactly what the steps
// would make of them: only a method with another table runs the steps.
struct DefaultOrder {
  int ready;
  uint8_t count[2];
  uint8_t index[2][KRVN_SSL3_CIPHER_COUNT];
};
static_assert(KRVN_SSL3_CIPHER_COUNT <= 256, "a row index fits a byte");

KRVN_GLOBAL(static, DefaultOrder, ssl_default_order, {});

void link_nodes(CipherOrder *co_list, int co_list_num, CipherOrder **head_p, CipherOrder **tail_p) {
  for (int i = 0; i < co_list_num; ++i) {
    co_list[i].prev = i > 0 ? &co_list[i - 1] : nullptr;
    co_list[i].next = i + 1 < co_list_num ? &co_list[i + 1] : nullptr;
  }
  *head_p = co_list_num > 0 ? &co_list[0] : nullptr;
  *tail_p = co_list_num > 0 ? &co_list[co_list_num - 1] : nullptr;
}

bool collectable(const SSL_CIPHER *c, bool dtls) {
  return c != nullptr && c->valid && (dtls ? c->min_dtls : c->min_tls) != 0;
}

bool uses_builtin_table(const SSL_METHOD *meth) {
  return meth->get_cipher == ssl3_get_cipher && krvn_call(meth->num_ciphers) == KRVN_SSL3_CIPHER_COUNT;
}

// The candidates in the prepared default order, inactive.
int collect_in_default_order(bool dtls, const Disabled &disabled, CipherOrder *co_list, CipherOrder **head_p,
                             CipherOrder **tail_p) {
  const DefaultOrder &order = KRVN_G(ssl_default_order);
  const int kind = dtls ? 1 : 0;
  int co_list_num = 0;
  for (int k = 0; k < order.count[kind]; ++k) {
    const SSL_CIPHER *c = ssl3_get_cipher(order.index[kind][k]);
    if (!collectable(c, dtls) || disabled.any(c)) continue;
    co_list[co_list_num++] = krvn::ssl::cipher_order_node(c);
  }
  link_nodes(co_list, co_list_num, head_p, tail_p);
  return co_list_num;
}

// The candidates in table order, inactive; their count is returned.
int collect_ciphers(const SSL_METHOD *meth, int num_of_ciphers, const Disabled &disabled, CipherOrder *co_list,
                    CipherOrder **head_p, CipherOrder **tail_p) {
  const bool dtls = krvn::ssl::method_is_dtls(meth);
  int co_list_num = 0;
  for (int i = 0; i < num_of_ciphers; ++i) {
    const SSL_CIPHER *c = krvn_call(meth->get_cipher, static_cast<unsigned int>(i));
    if (!collectable(c, dtls) || disabled.any(c)) continue;
    co_list[co_list_num++] = krvn::ssl::cipher_order_node(c);
  }
  link_nodes(co_list, co_list_num, head_p, tail_p);
  return co_list_num;
}

// The order every rule string starts from: forward secrecy and AEAD first,
// then by strength, the weaker key exchanges and ciphers last; all of it
// inactive again so that the rule string picks from this order.
int default_ordering(CipherOrder **head, CipherOrder **tail) {
  struct Step {
    int rule;
    uint32_t mkey, auth, enc, mac;
    int min_tls;
  };
  using krvn::ssl::CIPHER_ADD;
  using krvn::ssl::CIPHER_BUMP;
  using krvn::ssl::CIPHER_DEL;
  using krvn::ssl::CIPHER_ORD;
  constexpr Step kBefore[] = {
      {CIPHER_ADD, SSL_kECDHE, SSL_aECDSA, 0, 0, 0},
      {CIPHER_ADD, SSL_kECDHE, 0, 0, 0, 0},
      {CIPHER_DEL, SSL_kECDHE, 0, 0, 0, 0},
      {CIPHER_ADD, 0, 0, SSL_AES128GCM | SSL_AES256GCM, 0, 0},
      {CIPHER_ADD, 0, 0, SSL_CHACHA20POLY1305, 0, 0},
      {CIPHER_ADD, 0, 0, 0x3C0C0, 0, 0},
      {CIPHER_ADD, 0, 0, 0, 0, 0},
      {CIPHER_ORD, 0, 0, 0, SSL_MD5, 0},
      {CIPHER_ORD, 0, SSL_aNULL, 0, 0, 0},
      {CIPHER_ORD, SSL_kRSA, 0, 0, 0, 0},
      {CIPHER_ORD, SSL_kPSK, 0, 0, 0, 0},
      {CIPHER_ORD, 0, 0, SSL_RC4, 0, 0},
  };
  constexpr Step kAfter[] = {
      {CIPHER_BUMP, 0, 0, 0, 0, 0x0303},
      {CIPHER_BUMP, 0, 0, 0, SSL_AEAD, 0},
      {CIPHER_BUMP, SSL_kDHE | SSL_kECDHE, 0, 0, 0, 0},
      {CIPHER_BUMP, SSL_kDHE | SSL_kECDHE, 0, 0, SSL_AEAD, 0},
      {CIPHER_DEL, 0, 0, 0, 0, 0},
  };
  auto run = [head, tail](const Step &s) {
    ssl_cipher_apply_rule(0, s.mkey, s.auth, s.enc, s.mac, s.min_tls, 0, s.rule, -1, head, tail);
  };
  for (const Step &s : kBefore) run(s);
  if (!krvn::ssl::cipher_strength_sort(head, tail)) return 0;
  for (const Step &s : kAfter) run(s);
  return 1;
}

// The candidates of a context's method, inactive, in the default order.
int collect_ordered(const SSL_METHOD *meth, const Disabled &disabled, CipherOrder *co_list, CipherOrder **head_p,
                    CipherOrder **tail_p) {
  if (KRVN_G(ssl_default_order).ready && uses_builtin_table(meth))
    return collect_in_default_order(krvn::ssl::method_is_dtls(meth), disabled, co_list, head_p, tail_p);
  const int n = collect_ciphers(meth, krvn_call(meth->num_ciphers), disabled, co_list, head_p, tail_p);
  return default_ordering(head_p, tail_p) ? n : -1;
}

// The words a rule string may name: the collected suites in list order,
// then the keywords this context can serve, then a null pointer.
const SSL_CIPHER **keyword_list(CipherOrder *head, int co_list_num, const Disabled &disabled) {
  auto **ca_list = static_cast<const SSL_CIPHER **>(
      KRVN_malloc(sizeof(SSL_CIPHER *) * (static_cast<size_t>(co_list_num) + KRVN_CIPHER_KEYWORD_COUNT + 1)));
  if (ca_list == nullptr) return nullptr;
  size_t n = 0;
  for (CipherOrder *curr = head; curr != nullptr; curr = curr->next) ca_list[n++] = curr->cipher;
  const SSL_CIPHER *keywords = krvn::ssl::cipher_keywords();
  for (int i = 0; i < KRVN_CIPHER_KEYWORD_COUNT; ++i)
    if (!disabled.wholly(&keywords[i])) ca_list[n++] = &keywords[i];
  ca_list[n] = nullptr;
  return ca_list;
}

int process_rules(const char *rule_str, CipherOrder **head, CipherOrder **tail, const SSL_CIPHER *const *ca_list,
                  CERT *c) {
  if (strncmp(rule_str, "DEFAULT", kDefaultPrefixLen) != 0)
    return *rule_str == '\0' ? 1 : krvn::ssl::ssl_cipher_process_rulestr(rule_str, head, tail, ca_list, c);
  if (!krvn::ssl::ssl_cipher_process_rulestr(kDefaultCipherList, head, tail, ca_list, c)) return 0;
  const char *rest = rule_str + kDefaultPrefixLen;
  if (*rest == ':') ++rest;
  return *rest == '\0' ? 1 : krvn::ssl::ssl_cipher_process_rulestr(rest, head, tail, ca_list, c);
}

// The TLS 1.3 suites first (those the context cannot serve leave the given
// list itself), then the active candidates in order.
KORVANE_STACK_OF(SSL_CIPHER) *assemble(KORVANE_STACK_OF(SSL_CIPHER) *tls13, const Disabled &disabled,
                                       CipherOrder *head) {
  KORVANE_STACK_OF(SSL_CIPHER) *out = sk_SSL_CIPHER_new_null();
  if (out == nullptr) return nullptr;
  for (int i = 0; i < sk_SSL_CIPHER_num(tls13);) {
    const SSL_CIPHER *c = sk_SSL_CIPHER_value(tls13, i);
    if (disabled.tls13(c)) {
      sk_SSL_CIPHER_delete(tls13, i);
      continue;
    }
    if (sk_SSL_CIPHER_push(out, c) <= 0) {
      sk_SSL_CIPHER_free(out);
      return nullptr;
    }
    ++i;
  }
  for (CipherOrder *curr = head; curr != nullptr; curr = curr->next) {
    if (curr->active && sk_SSL_CIPHER_push(out, curr->cipher) <= 0) {
      sk_SSL_CIPHER_free(out);
      return nullptr;
    }
  }
  return out;
}

bool is_tls13_suite(const SSL_CIPHER *c) { return c->min_tls == TLS1_3_VERSION; }

}  // namespace

extern "C" {

void ssl_prepare_default_order(void) {
  DefaultOrder &order = KRVN_G(ssl_default_order);
  auto *co_list = static_cast<CipherOrder *>(KRVN_malloc(sizeof(CipherOrder) * KRVN_SSL3_CIPHER_COUNT));
  // Without it every list runs the ordering steps itself.
  if (co_list == nullptr) return;
  uint8_t row[KRVN_SSL3_CIPHER_COUNT];
  bool ok = true;
  for (int kind = 0; kind < 2 && ok; ++kind) {
    int n = 0;
    for (int i = 0; i < KRVN_SSL3_CIPHER_COUNT; ++i) {
      const SSL_CIPHER *c = ssl3_get_cipher(static_cast<unsigned int>(i));
      if (!collectable(c, kind == 1)) continue;
      row[n] = static_cast<uint8_t>(i);
      co_list[n++] = krvn::ssl::cipher_order_node(c);
    }
    CipherOrder *head = nullptr;
    CipherOrder *tail = nullptr;
    link_nodes(co_list, n, &head, &tail);
    ok = default_ordering(&head, &tail) != 0;
    int k = 0;
    for (CipherOrder *curr = head; ok && curr != nullptr; curr = curr->next)
      order.index[kind][k++] = row[curr - co_list];
    order.count[kind] = static_cast<uint8_t>(k);
  }
  KRVN_free(co_list);
  order.ready = ok ? 1 : 0;
}

const char *KRVN_default_cipher_list(void) { return kDefaultCipherList; }
const char *KRVN_default_ciphersuites(void) { return kDefaultCiphersuites; }

int update_cipher_list_by_id(KORVANE_STACK_OF(SSL_CIPHER) **cipher_list_by_id,
                             KORVANE_STACK_OF(SSL_CIPHER) *cipherstack) {
  KORVANE_STACK_OF(SSL_CIPHER) *tmp = sk_SSL_CIPHER_dup(cipherstack);
  if (tmp == nullptr) return 0;
  sk_SSL_CIPHER_set_cmp_func(tmp, ssl_cipher_ptr_id_cmp);
  sk_SSL_CIPHER_sort(tmp);
  sk_SSL_CIPHER_free(*cipher_list_by_id);
  *cipher_list_by_id = tmp;
  return 1;
}

KORVANE_STACK_OF(SSL_CIPHER) *ssl_create_cipher_list(SSL_CTX *ctx, KORVANE_STACK_OF(SSL_CIPHER) *tls13_ciphersuites,
                                                      KORVANE_STACK_OF(SSL_CIPHER) **cipher_list,
                                                      KORVANE_STACK_OF(SSL_CIPHER) **cipher_list_by_id,
                                                      const char *rule_str, CERT *c) {
  if (rule_str == nullptr || cipher_list == nullptr || cipher_list_by_id == nullptr) return nullptr;
  rule_str = suiteb_rule_string(ctx, rule_str, c);
  if (rule_str == nullptr) return nullptr;
  const Disabled disabled(ctx);

  const int num_of_ciphers = krvn_call(ctx->method->num_ciphers);
  auto *co_list = static_cast<CipherOrder *>(
      KRVN_malloc(sizeof(CipherOrder) * static_cast<size_t>(num_of_ciphers > 0 ? num_of_ciphers : 1)));
  if (co_list == nullptr) return nullptr;
  CipherOrder *head = nullptr;
  CipherOrder *tail = nullptr;
  const int co_list_num = collect_ordered(ctx->method, disabled, co_list, &head, &tail);
  if (co_list_num < 0) {
    KRVN_free(co_list);
    return nullptr;
  }
  const SSL_CIPHER **ca_list = keyword_list(head, co_list_num, disabled);
  if (ca_list == nullptr) {
    KRVN_free(co_list);
    return nullptr;
  }
  const int ok = process_rules(rule_str, &head, &tail, ca_list, c);
  KRVN_free(ca_list);
  KORVANE_STACK_OF(SSL_CIPHER) *cipherstack = ok ? assemble(tls13_ciphersuites, disabled, head) : nullptr;
  KRVN_free(co_list);
  if (cipherstack == nullptr) return nullptr;
  if (!update_cipher_list_by_id(cipher_list_by_id, cipherstack)) {
    sk_SSL_CIPHER_free(cipherstack);
    return nullptr;
  }
  sk_SSL_CIPHER_free(*cipher_list);
  *cipher_list = cipherstack;
  return cipherstack;
}

int ciphersuite_cb(const char *elem, int len, void *arg) {
  auto *ciphersuites = static_cast<KORVANE_STACK_OF(SSL_CIPHER) *>(arg);
  if (elem == nullptr || len <= 0 || len >= kMaxSuiteNameLen) return 1;
  char name[kMaxSuiteNameLen];
  memcpy(name, elem, static_cast<size_t>(len));
  name[len] = '\0';
  const SSL_CIPHER *cipher = ssl3_get_cipher_by_std_name(name);
  KRVN_RAISE_FOR_RETURN_IF(cipher != nullptr && sk_SSL_CIPHER_push(ciphersuites, cipher) <= 0, "ciphersuite_cb",
                           ERR_LIB_SSL, ERR_R_INTERNAL_ERROR, 0);
  return 1;
}

int set_ciphersuites(KORVANE_STACK_OF(SSL_CIPHER) **currciphers, const char *str) {
  KORVANE_STACK_OF(SSL_CIPHER) *newciphers = sk_SSL_CIPHER_new_null();
  if (newciphers == nullptr) return 0;
  if (*str != '\0' &&
      (CONF_parse_list(str, ':', 1, ciphersuite_cb, newciphers) <= 0 || sk_SSL_CIPHER_num(newciphers) == 0)) {
    KRVN_RAISE_FOR("set_ciphersuites", ERR_LIB_SSL, SSL_R_NO_CIPHER_MATCH);
    sk_SSL_CIPHER_free(newciphers);
    return 0;
  }
  sk_SSL_CIPHER_free(*currciphers);
  *currciphers = newciphers;
  return 1;
}

int update_cipher_list(SSL_CTX *ctx, KORVANE_STACK_OF(SSL_CIPHER) **cipher_list,
                       KORVANE_STACK_OF(SSL_CIPHER) **cipher_list_by_id, KORVANE_STACK_OF(SSL_CIPHER) *tls13_ciphersuites) {
  KORVANE_STACK_OF(SSL_CIPHER) *tmp_cipher_list = sk_SSL_CIPHER_dup(*cipher_list);
  if (tmp_cipher_list == nullptr) return 0;
  while (sk_SSL_CIPHER_num(tmp_cipher_list) > 0 && is_tls13_suite(sk_SSL_CIPHER_value(tmp_cipher_list, 0)))
    sk_SSL_CIPHER_delete(tmp_cipher_list, 0);
  const Disabled disabled(ctx);
  for (int i = sk_SSL_CIPHER_num(tls13_ciphersuites) - 1; i >= 0; --i) {
    const SSL_CIPHER *sslc = sk_SSL_CIPHER_value(tls13_ciphersuites, i);
    if (!disabled.tls13(sslc)) sk_SSL_CIPHER_unshift(tmp_cipher_list, sslc);
  }
  if (!update_cipher_list_by_id(cipher_list_by_id, tmp_cipher_list)) {
    sk_SSL_CIPHER_free(tmp_cipher_list);
    return 0;
  }
  sk_SSL_CIPHER_free(*cipher_list);
  *cipher_list = tmp_cipher_list;
  return 1;
}

int SSL_CTX_set_ciphersuites(SSL_CTX *ctx, const char *str) {
  int ret = set_ciphersuites(&ctx->tls13_ciphersuites, str);
  if (ret && ctx->cipher_list != nullptr)
    return update_cipher_list(ctx, &ctx->cipher_list, &ctx->cipher_list_by_id, ctx->tls13_ciphersuites);
  return ret;
}

int SSL_set_ciphersuites(SSL *s, const char *str) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  if (sc == nullptr) return 0;
  int ret = set_ciphersuites(&sc->tls13_ciphersuites, str);
  // The connection takes a list of its own before its head is changed;
  // a refused text leaves it on the context's, for a list without its
  // sorted copy would answer nothing by identifier.
  if (ret && sc->cipher_list == nullptr && s->ctx->cipher_list != nullptr)
    sc->cipher_list = sk_SSL_CIPHER_dup(s->ctx->cipher_list);
  if (ret && sc->cipher_list != nullptr)
    return update_cipher_list(s->ctx, &sc->cipher_list, &sc->cipher_list_by_id, sc->tls13_ciphersuites);
  return ret;
}

}  // extern "C"
