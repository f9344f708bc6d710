// What the EdDSA signature tests share: raw Edwards keys of the default
// provider, signing and verifying through the key API under a named
// signature row and each kind of init, and the vector files.
#ifndef QUORIX_TESTS_PROVIDERS_SIGNATURE_EDDSA_EDDSA_SUPPORT_H
#define QUORIX_TESTS_PROVIDERS_SIGNATURE_EDDSA_EDDSA_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "include/korvane/core_names.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"
#include "tests/support/pkey_method_support.h"
#include "tests/support/pkey_owners.h"

namespace edtest {

using Bytes = std::vector<unsigned char>;
using Ctx = qtest::PkeyCtx;
// A unique_ptr calls its deleter only for a non-null pointer, so a key call that failed leaves an
// empty Pkey and nothing is freed.
struct PkeyFree {
  void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
struct SigFree {
  void operator()(EVP_SIGNATURE *s) const { EVP_SIGNATURE_free(s); }
};
using Sig = std::unique_ptr<EVP_SIGNATURE, SigFree>;
using qtest::MdCtx;

inline std::string vectors(const char *file) { return std::string(QUORIX_VECTORS_DIR) + file; }

// A refused key, for example one of the wrong length, comes back as an empty Pkey and not as a
// test failure, so callers check it before use.
inline Pkey private_key(const char *type, const Bytes &priv) {
  return Pkey(EVP_PKEY_new_raw_private_key_ex(nullptr, type, nullptr, priv.data(), priv.size()));
}
inline Pkey public_key(const char *type, const Bytes &pub) {
  return Pkey(EVP_PKEY_new_raw_public_key_ex(nullptr, type, nullptr, pub.data(), pub.size()));
}

// The inits a row offers: the caller's prehash (sign-init, verify-init),
// the message itself (sign-message-init, verify-message-init).
enum class Init { Raw, Message };

// Parameters an init is given; empty members are left out.
struct Options {
  std::optional<std::string> instance;
  std::optional<Bytes> context;
};

class ParamList {
 public:
  // The entries are built from opts_, the object's own copy, and not from o. Whatever they point
  // to then lives as long as the list, even when o is a temporary such as the default {}.
  explicit ParamList(const Options &o) : opts_(o) {
    if (opts_.instance)
      list_.push_back(KRVN_PARAM_construct_utf8_string(KRVN_SIGNATURE_PARAM_INSTANCE, opts_.instance->data(), 0));
    // A context that is present but empty still gets an entry, which keeps "empty context" apart
    // from "no context given". Its length is passed explicitly because a context may contain zero
    // bytes.
    if (opts_.context)
      list_.push_back(KRVN_PARAM_construct_octet_string(KRVN_SIGNATURE_PARAM_CONTEXT_STRING, opts_.context->data(),
                                                        opts_.context->size()));
    list_.push_back(KRVN_PARAM_construct_end());
  }
  // The end marker is pushed every time, so a size of 1 means no option was set and the init gets
  // a null pointer. With only an instance set the size is 2 and the array is passed.
  const KRVN_PARAM *get() const { return list_.size() == 1 ? nullptr : list_.data(); }

 private:
  Options opts_;
  std::vector<KRVN_PARAM> list_;
};

// A context of the key initialised for the row, or null when refused.
inline Ctx init_ctx(EVP_PKEY *key, const char *row, Init init, bool sign, const Options &o = {}) {
  Ctx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
  Sig alg(EVP_SIGNATURE_fetch(nullptr, row, nullptr));
  // A row name that cannot be fetched gives the same null as a refused init, so a test that
  // expects a refusal should be sure the row exists.
  if (ctx == nullptr || alg == nullptr) return nullptr;
  ParamList params(o);
  int ok = 0;
  if (init == Init::Raw)
    ok = sign ? EVP_PKEY_sign_init_ex2(ctx.get(), alg.get(), params.get())
              : EVP_PKEY_verify_init_ex2(ctx.get(), alg.get(), params.get());
  else
    ok = sign ? EVP_PKEY_sign_message_init(ctx.get(), alg.get(), params.get())
              : EVP_PKEY_verify_message_init(ctx.get(), alg.get(), params.get());
  // Only 1 counts as success; zero and the negative results of the EVP calls all become null. The
  // move is spelled out because ctx inside a conditional expression is not moved implicitly as a
  // plain returned local would be.
  return ok == 1 ? std::move(ctx) : nullptr;
}

// The signature, or nothing when any step fails.
inline std::optional<Bytes> sign_with(EVP_PKEY_CTX *ctx, const Bytes &data) {
  size_t len = 0;
  // The null buffer makes this a size query: len receives the room a signature needs, and nothing
  // is signed yet.
  if (EVP_PKEY_sign(ctx, nullptr, &len, data.data(), data.size()) != 1) return std::nullopt;
  Bytes sig(len);
  if (EVP_PKEY_sign(ctx, sig.data(), &len, data.data(), data.size()) != 1) return std::nullopt;
  // The second call sets len to the bytes actually written, which may be fewer than were
  // announced.
  sig.resize(len);
  return sig;
}

// A refused init and a failed signing both end as nullopt. A test that must tell them apart calls
// init_ctx and sign_with itself.
inline std::optional<Bytes> sign(EVP_PKEY *key, const char *row, Init init, const Bytes &data,
                                 const Options &o = {}) {
  Ctx ctx = init_ctx(key, row, init, true, o);
  if (ctx == nullptr) return std::nullopt;
  return sign_with(ctx.get(), data);
}

// 1 valid, 0 refused, -1 the init failed.
inline int verify(EVP_PKEY *key, const char *row, Init init, const Bytes &sig, const Bytes &data,
                  const Options &o = {}) {
  Ctx ctx = init_ctx(key, row, init, false, o);
  if (ctx == nullptr) return -1;
  // Negative errors of the verify call are folded into 0, which leaves -1 to mean only that the
  // init failed.
  return EVP_PKEY_verify(ctx.get(), sig.data(), sig.size(), data.data(), data.size()) == 1 ? 1 : 0;
}

// The one-shot digest-sign and digest-verify of the pure rows.
inline std::optional<Bytes> digest_sign(EVP_PKEY *key, const Bytes &msg) {
  MdCtx md(EVP_MD_CTX_new());
  size_t len = 0;
  // No digest name is given, since pure EdDSA hashes the message itself. The one-shot call with a
  // null buffer only asks for the size, so the same context can go on to sign below.
  if (md == nullptr || EVP_DigestSignInit_ex(md.get(), nullptr, nullptr, nullptr, nullptr, key, nullptr) != 1 ||
      EVP_DigestSign(md.get(), nullptr, &len, msg.data(), msg.size()) != 1)
    return std::nullopt;
  Bytes sig(len);
  if (EVP_DigestSign(md.get(), sig.data(), &len, msg.data(), msg.size()) != 1) return std::nullopt;
  sig.resize(len);
  return sig;
}

// The signature comes before the message, and the results are those of verify: 1, 0, or -1 when
// the init failed.
inline int digest_verify(EVP_PKEY *key, const Bytes &sig, const Bytes &msg) {
  MdCtx md(EVP_MD_CTX_new());
  if (md == nullptr || EVP_DigestVerifyInit_ex(md.get(), nullptr, nullptr, nullptr, nullptr, key, nullptr) != 1)
    return -1;
  return EVP_DigestVerify(md.get(), sig.data(), sig.size(), msg.data(), msg.size()) == 1 ? 1 : 0;
}

// A failed digest is recorded by EXPECT_EQ but does not stop the caller, which then goes on with
// the buffer as it stands.
inline Bytes sha512(const Bytes &m) {
  Bytes out(64);
  size_t n = 0;
  EXPECT_EQ(EVP_Q_digest(nullptr, "SHA512", nullptr, m.data(), m.size(), out.data(), &n), 1);
  return out;
}

// SHAKE256 has no fixed output length, so the XOF final is told to write out.size() bytes, the 64
// that Ed448ph takes as its prehash. The check does not return early, so the fetched digest is
// freed whether or not it passes.
inline Bytes shake256_64(const Bytes &m) {
  Bytes out(64);
  EVP_MD *shake = EVP_MD_fetch(nullptr, "SHAKE256", nullptr);
  MdCtx c(EVP_MD_CTX_new());
  EXPECT_TRUE(shake != nullptr && EVP_DigestInit_ex(c.get(), shake, nullptr) == 1 &&
              EVP_DigestUpdate(c.get(), m.data(), m.size()) == 1 &&
              EVP_DigestFinalXOF(c.get(), out.data(), out.size()) == 1);
  EVP_MD_free(shake);
  return out;
}

}  // namespace edtest

#endif
