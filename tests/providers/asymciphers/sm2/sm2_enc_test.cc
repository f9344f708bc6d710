// The default provider's SM2 encryption: the GB/T 32918.4 example exact
// both ways through the dispatch table, round trips and the size answers
// through the key API, the digest parameter, and damaged ciphertexts.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "include/internal/sm2_crypt.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/evp.h"
#include "providers/implementations/asymciphers/asymciphers.h"
#include "tests/support/core_table.h"
#include "tests/support/fixed_nonce.h"
#include "tests/support/sm2_keys.h"

namespace {

using exchtest::Bytes;
using exchtest::Ctx;
using exchtest::Pkey;
using sm2keys::EcKey;

// Exercises the SM2 cipher mostly at the level of its dispatch table, where a function is fetched
// by its id and called on a bare provider context. CipherCtx owns such a context: init gives it a
// key, a direction and perhaps a digest, and run then asks for the size and does the work. One
// test goes through the key API instead. Damaged ciphertexts are made by decoding the record,
// changing one field and encoding it again, so that the outer form stays valid and the refusal has
// to come from the field itself.
const KRVN_DISPATCH *const kTable = krvn_sm2_asym_cipher_functions;

// The id alone picks the function, so F must be the signature that belongs to that entry.
template <class F>
F *fn(int id) {
  F *f = qtest::provider_fn<F>(kTable, id);
  EXPECT_NE(f, nullptr) << id;
  return f;
}

using Crypt = int(void *, unsigned char *, size_t *, size_t, const unsigned char *, size_t);

// A provider context of the table, freed with the owner.
class CipherCtx {
 public:
  CipherCtx() : ctx_(fn<void *(void *)>(KRVN_FUNC_ASYM_CIPHER_NEWCTX)(nullptr)) {}
  // Takes over a context made elsewhere, such as the result of the table's duplicate function.
  // Since the destructor frees it, copying the owner is ruled out; two owners would free one
  // context twice.
  explicit CipherCtx(void *ctx) : ctx_(ctx) {}
  CipherCtx(const CipherCtx &) = delete;
  CipherCtx &operator=(const CipherCtx &) = delete;
  ~CipherCtx() { fn<void(void *)>(KRVN_FUNC_ASYM_CIPHER_FREECTX)(ctx_); }
  void *get() const { return ctx_; }

  int init(EC_KEY *key, bool decrypt, const KRVN_PARAM *params = nullptr) {
    return fn<int(void *, void *, const KRVN_PARAM *)>(decrypt ? KRVN_FUNC_ASYM_CIPHER_DECRYPT_INIT
                                                                : KRVN_FUNC_ASYM_CIPHER_ENCRYPT_INIT)(ctx_, key,
                                                                                                       params);
  }
  // The output in a buffer of the given size (the size query's answer
  // when none is given), or nullopt when the call fails.
  std::optional<Bytes> run(bool decrypt, const Bytes &in, std::optional<size_t> room = std::nullopt) {
    Crypt *f = fn<Crypt>(decrypt ? KRVN_FUNC_ASYM_CIPHER_DECRYPT : KRVN_FUNC_ASYM_CIPHER_ENCRYPT);
    size_t len = 0;
    // Naming a room skips the size query, so a test can reach the operation itself with a buffer
    // that is too small or where the query would fail first.
    if (!room) {
      if (f(ctx_, nullptr, &len, 0, in.data(), in.size()) != 1) return std::nullopt;
      room = len;
    }
    Bytes out(*room);
    if (f(ctx_, out.data(), &len, out.size(), in.data(), in.size()) != 1) return std::nullopt;
    out.resize(len);
    return out;
  }
  std::string digest() {
    // The question mark sets a getter that writes nothing apart from one that answers with an
    // empty name, which is a real answer before a digest is settled.
    char name[32] = "?";
    KRVN_PARAM get[] = {KRVN_PARAM_construct_utf8_string("digest", name, sizeof name), KRVN_PARAM_construct_end()};
    EXPECT_EQ(fn<int(void *, KRVN_PARAM *)>(KRVN_FUNC_ASYM_CIPHER_GET_CTX_PARAMS)(ctx_, get), 1);
    return name;
  }

 private:
  void *ctx_;
};

qtest::KatCase example() { return qtest::read_kat(exchtest::vectors("/sm2/sm2_crypt_example.txt")).at(0); }

EcKey example_key(const qtest::KatCase &c) {
  return sm2keys::example_key({c["p"], c["a"], c["b"], c["Gx"], c["Gy"], c["n"]}, c["d"], true);
}

EcKey generated_key() {
  EcKey key(EC_KEY_new_by_curve_name(1172));
  EXPECT_EQ(EC_KEY_generate_key(key.get()), 1);
  return key;
}

KRVN_PARAM digest_param(const char *name) {
  return KRVN_PARAM_construct_utf8_string("digest", const_cast<char *>(name), 0);
}

// The standard's example lies on its own curve, which only the dispatch
// table takes (the key API has no SM2 key off the SM2 curve).
TEST(Sm2Cipher, GbT32918ExampleBothWays) {
  const qtest::KatCase c = example();
  EcKey key = example_key(c);
  ASSERT_NE(key, nullptr);
  const Bytes msg = qtest::unhex(c["Msg"]), want = qtest::unhex(c["Ciphertext"]);
  CipherCtx dec;
  ASSERT_EQ(dec.init(key.get(), true), 1);
  EXPECT_EQ(dec.run(true, want), msg);
  {
    // The nonce is fixed for this block only. SM2 encryption is randomised, so the published
    // ciphertext can be met byte for byte only with the example's own k.
    qtest::FixedNonce k(qtest::unhex(c["k"]));
    CipherCtx enc;
    ASSERT_EQ(enc.init(key.get(), false), 1);
    EXPECT_EQ(enc.run(false, msg), want);
    // No digest was given, so the name read here is the default the operation settled on.
    EXPECT_EQ(enc.digest(), "SM3");
  }
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(Sm2Cipher, RoundTripsThroughTheKeyApi) {
  Pkey key = exchtest::generated("SM2");
  ASSERT_NE(key, nullptr);
  for (size_t n : {1u, 19u, 100u, 5000u}) {
    SCOPED_TRACE(n);
    Bytes msg(n);
    // The bytes vary with their position, so a misplaced part of the mask or message would show.
    // They wrap at 256: index 37 gives 260, stored as 4.
    for (size_t i = 0; i < n; ++i) msg[i] = static_cast<unsigned char>(i * 7 + 1);
    Ctx enc(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    ASSERT_EQ(EVP_PKEY_encrypt_init(enc.get()), 1);
    size_t bound = 0;
    ASSERT_EQ(EVP_PKEY_encrypt(enc.get(), nullptr, &bound, msg.data(), msg.size()), 1);
    if (n == 1) {
      // The bound for one byte adds up from the DER parts: two integers of at most 33 bytes and a
      // 32-byte check value, each with a 2-byte header, are 35+35+34; the message is 3, and the
      // outer header 2, which makes 109.
      EXPECT_EQ(bound, 109u);
    }
    Bytes ct(bound);
    size_t len = bound;
    ASSERT_EQ(EVP_PKEY_encrypt(enc.get(), ct.data(), &len, msg.data(), msg.size()), 1);
    // The bound assumes the longest integers. A coordinate with a clear top bit or leading zeros
    // encodes shorter, so the real length has to be taken from the call.
    EXPECT_LE(len, bound);
    ct.resize(len);

    Ctx dec(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    ASSERT_EQ(EVP_PKEY_decrypt_init(dec.get()), 1);
    size_t room = 0;
    ASSERT_EQ(EVP_PKEY_decrypt(dec.get(), nullptr, &room, ct.data(), ct.size()), 1);
    EXPECT_EQ(room, n);
    Bytes back(room);
    ASSERT_EQ(EVP_PKEY_decrypt(dec.get(), back.data(), &room, ct.data(), ct.size()), 1);
    back.resize(room);
    EXPECT_EQ(back, msg);
  }
}

TEST(Sm2Cipher, DigestParameterChangesTheScheme) {
  EcKey key = generated_key();
  const Bytes msg(40, 0x33);
  KRVN_PARAM sha256[] = {digest_param("SHA2-256"), KRVN_PARAM_construct_end()};
  CipherCtx enc;
  ASSERT_EQ(enc.init(key.get(), false, sha256), 1);
  EXPECT_EQ(enc.digest(), "SHA2-256");
  const std::optional<Bytes> ct = enc.run(false, msg);
  ASSERT_TRUE(ct);

  CipherCtx sm3;
  ASSERT_EQ(sm3.init(key.get(), true), 1);
  // The default digest is not filled in by init but at the first operation, which is why the name
  // is empty here and SM3 after the failed run.
  EXPECT_EQ(sm3.digest(), "");
  // SM3 and SHA-256 are both 32 bytes long, so the record's shape gives nothing away. The
  // decryption has to fail on the check value, and the room given is enough for the message.
  EXPECT_FALSE(sm3.run(true, *ct, msg.size()));
  EXPECT_EQ(sm3.digest(), "SM3");
  ERR_clear_error();
  CipherCtx same;
  ASSERT_EQ(same.init(key.get(), true, sha256), 1);
  EXPECT_EQ(same.run(true, *ct), msg);

  // A copy keeps the key and the digest after the original is gone.
  auto original = std::make_unique<CipherCtx>();
  ASSERT_EQ(original->init(key.get(), true, sha256), 1);
  CipherCtx copy(fn<void *(void *)>(KRVN_FUNC_ASYM_CIPHER_DUPCTX)(original->get()));
  ASSERT_NE(copy.get(), nullptr);
  // Frees the original before the copy is used, so anything the two merely shared would be gone by
  // now.
  original.reset();
  EXPECT_EQ(copy.run(true, *ct), msg);
  EXPECT_EQ(copy.digest(), "SHA2-256");

  KRVN_PARAM unknown[] = {digest_param("NO-SUCH-DIGEST"), KRVN_PARAM_construct_end()};
  EXPECT_EQ(copy.init(key.get(), true, unknown), 0);
  ERR_clear_error();
}

TEST(Sm2Cipher, BuffersMustHoldTheirBound) {
  EcKey key = generated_key();
  const Bytes msg(20, 0x44);
  CipherCtx enc;
  ASSERT_EQ(enc.init(key.get(), false), 1);
  size_t bound = 0;
  ASSERT_EQ(fn<Crypt>(KRVN_FUNC_ASYM_CIPHER_ENCRYPT)(enc.get(), nullptr, &bound, 0, msg.data(), msg.size()), 1);
  // The queue is emptied so that the failure below can be held to exactly one record.
  ERR_clear_error();
  // The buffer is measured against the bound and not against the length the ciphertext would turn
  // out to have, so one byte less is refused every time.
  EXPECT_FALSE(enc.run(false, msg, bound - 1));
  const std::vector<qtest::ErrRecord> errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(ERR_GET_LIB(errs[0].code), ERR_LIB_PROV);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), 142);
  EXPECT_EQ(errs[0].func, "sm2_asym_encrypt");
  EXPECT_EQ(errs[0].file, "providers/implementations/asymciphers/sm2_enc");

  const std::optional<Bytes> ct = enc.run(false, msg);
  ASSERT_TRUE(ct);
  CipherCtx dec;
  ASSERT_EQ(dec.init(key.get(), true), 1);
  EXPECT_FALSE(dec.run(true, *ct, msg.size() - 1));
  ERR_clear_error();
  // The same context works after the refusal, and a buffer of exactly the message's 20 bytes is
  // enough.
  EXPECT_EQ(dec.run(true, *ct, msg.size()), msg);

  // An empty message has no mask to draw: it is refused, not looped on.
  EXPECT_FALSE(enc.run(false, {}));
  ERR_clear_error();
}

// A copy of the ciphertext record with one field changed, encoded again.
template <class Change>
Bytes altered(const Bytes &ct, Change change) {
  // The decoder moves the pointer it is given past what it read, so it gets a copy of the address.
  const unsigned char *p = ct.data();
  SM2_Ciphertext *rec = d2i_SM2_Ciphertext(nullptr, &p, static_cast<long>(ct.size()));
  EXPECT_NE(rec, nullptr);
  if (rec == nullptr) return {};
  change(rec);
  unsigned char *der = nullptr;
  // With a null target the encoder allocates the buffer itself, which is why it is freed below. If
  // encoding fails, the result is empty.
  const int len = i2d_SM2_Ciphertext(rec, &der);
  Bytes out;
  if (len > 0) out.assign(der, der + len);
  KRVN_free(der);
  SM2_Ciphertext_free(rec);
  return out;
}

Bytes octets(const ASN1_OCTET_STRING *s) {
  return Bytes(ASN1_STRING_get0_data(s), ASN1_STRING_get0_data(s) + ASN1_STRING_length(s));
}

void flip_first(ASN1_OCTET_STRING *s) {
  // Works on a copy, because setting the string replaces the storage the bytes were read from.
  Bytes b = octets(s);
  b[0] ^= 1;
  ASN1_OCTET_STRING_set(s, b.data(), static_cast<int>(b.size()));
}

void cut(ASN1_OCTET_STRING *s, int len) {
  const Bytes b = octets(s);
  ASN1_OCTET_STRING_set(s, b.data(), len);
}

TEST(Sm2Cipher, DamagedCiphertextsFail) {
  EcKey key = generated_key();
  const Bytes msg(25, 0x55);
  CipherCtx enc;
  ASSERT_EQ(enc.init(key.get(), false), 1);
  const std::optional<Bytes> good = enc.run(false, msg);
  ASSERT_TRUE(good);
  const Bytes &ct = *good;
  Bytes trailing = ct;
  trailing.push_back(0);
  const struct {
    const char *what;
    Bytes ct;
    // Tells whether the bytes still parse as a record. The size query does no more than that, so
    // it answers 1 even for a point off the curve or a wrong check value; only the decryption
    // refuses those.
    bool decodes;
  } cases[] = {
      {"not DER", exchtest::Bytes{'n', 'o', 't'}, false},
      {"truncated", Bytes(ct.begin(), ct.end() - 1), false},
      {"trailing byte", trailing, false},
      {"empty", {}, false},
      {"C1 off the curve", altered(ct, [](SM2_Ciphertext *r) { BN_add_word(r->C1y, 1); }), true},
      {"wrong C3", altered(ct, [](SM2_Ciphertext *r) { flip_first(r->C3); }), true},
      {"short C3", altered(ct, [](SM2_Ciphertext *r) { cut(r->C3, 31); }), true},
      {"changed C2", altered(ct, [](SM2_Ciphertext *r) { flip_first(r->C2); }), true},
      {"empty C2", altered(ct, [](SM2_Ciphertext *r) { ASN1_OCTET_STRING_set(r->C2, nullptr, 0); }), true},
  };
  CipherCtx dec;
  ASSERT_EQ(dec.init(key.get(), true), 1);
  // The untouched ciphertext has to decrypt first, or the failures below would prove nothing.
  ASSERT_EQ(dec.run(true, ct), msg);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    size_t room = 0;
    EXPECT_EQ(fn<Crypt>(KRVN_FUNC_ASYM_CIPHER_DECRYPT)(dec.get(), nullptr, &room, 0, c.ct.data(), c.ct.size()),
              c.decodes ? 1 : 0);
    // The buffer holds the message, so only the damage can refuse it.
    Bytes out(64, 0xA5);
    size_t len = out.size();
    EXPECT_EQ(fn<Crypt>(KRVN_FUNC_ASYM_CIPHER_DECRYPT)(dec.get(), out.data(), &len, out.size(), c.ct.data(),
                                                         c.ct.size()),
              0);
    // The length stays at 64 and all 64 bytes turn from 0xA5 to zero, not just the 25 of the
    // message. This holds as well for input that never parsed.
    EXPECT_EQ(len, out.size());
    EXPECT_EQ(out, Bytes(64, 0)) << "no byte of the unverified plaintext is left";
    ERR_clear_error();
  }
}

TEST(Sm2Cipher, RowAndOperations) {
  EXPECT_EQ(qtest::default_rows_of(krvn_default_asym_cipher_algs, kTable),
            std::vector<std::string>{"SM2:1.2.156.10197.1.301"});
  EXPECT_EQ(qtest::function_ids(kTable), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  CipherCtx ctx;
  EXPECT_EQ(ctx.init(nullptr, false), 0);
  // A context whose init was refused must not encrypt. The 200 bytes skip the size query and are
  // ample for three bytes of message, so the missing key is what stops it.
  EXPECT_FALSE(ctx.run(false, Bytes(3, 1), 200));
}

}  // namespace
