// What the padding tests share: a random source that hands out given bytes
// (the seeds and salts of the published examples), a key record holding
// only the numbers the paddings read, and the raw RSA operation.
#ifndef QUORIX_TESTS_RSA_PADDING_PAD_SUPPORT_H
#define QUORIX_TESTS_RSA_PADDING_PAD_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/rsa/rsa_local.h"
#include "include/internal/rsa.h"
#include "include/korvane/bn.h"
#include "include/korvane/err.h"
#include "include/korvane/rand.h"
#include "tests/support/kat_file.h"

namespace padtest {

using Bytes = std::vector<unsigned char>;

// Draws take the queued bytes in order, whatever their sizes; a draw the
// queue cannot fill fails, so a test also learns how much was drawn.
struct QueuedRand {
  static inline Bytes queue;
  static inline size_t at = 0;
  static int bytes(unsigned char *buf, int num) {
    if (num < 0 || queue.size() - at < static_cast<size_t>(num)) return 0;
    for (int i = 0; i < num; ++i) buf[i] = queue[at++];
    return 1;
  }
  static int status() { return 1; }
  static inline const RAND_METHOD kMethod = {nullptr, bytes, nullptr, nullptr, bytes, status};

  explicit QueuedRand(Bytes b) {
    queue = std::move(b);
    at = 0;
    RAND_set_rand_method(&kMethod);
  }
  ~QueuedRand() { RAND_set_rand_method(nullptr); }
  size_t left() const { return queue.size() - at; }
};

inline BIGNUM *bn_of(const Bytes &b) { return BN_bin2bn(b.data(), static_cast<int>(b.size()), nullptr); }

// A key record with n, e and d; other fields stay empty.
struct Key {
  rsa_st r{};
  Key(const Bytes &n, const Bytes &e, const Bytes &d) {
    r.n = bn_of(n);
    r.e = bn_of(e);
    r.d = bn_of(d);
  }
  Key() = default;
  Key(const Key &) = delete;
  ~Key() {
    for (BIGNUM *b : {r.n, r.e, r.p, r.q}) BN_free(b);
    for (BIGNUM *b : {r.d, r.dmp1, r.dmq1, r.iqmp}) BN_clear_free(b);
  }
  RSA *get() { return &r; }
  int bytes() const { return BN_num_bytes(r.n); }
};

// x^exp mod n, as many bytes as n.
inline Bytes raw_rsa(const Bytes &x, const BIGNUM *exp, const BIGNUM *n) {
  BN_CTX *ctx = BN_CTX_new();
  BIGNUM *in = bn_of(x);
  BIGNUM *out = BN_new();
  Bytes res(static_cast<size_t>(BN_num_bytes(n)));
  const bool ok = BN_mod_exp(out, in, exp, n, ctx) == 1 &&
                  BN_bn2binpad(out, res.data(), static_cast<int>(res.size())) == static_cast<int>(res.size());
  BN_free(in);
  BN_free(out);
  BN_CTX_free(ctx);
  return ok ? res : Bytes();
}

// The reasons queued, oldest first; the queue is emptied.
inline std::vector<int> reasons() {
  std::vector<int> out;
  while (unsigned long e = ERR_get_error()) out.push_back(ERR_GET_REASON(e));
  return out;
}

inline std::vector<qtest::KatCase> vectors(const std::string &file) {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/rsa_padding/" + file);
}

}  // namespace padtest

#endif
