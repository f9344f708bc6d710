// The default provider's SM2 signature: the published signatures with their
// k and identifier, exact through digest-signing and the dispatch table;
// when the identifier counts; the digest and length rules; hostile
// signatures; and what the size query, dupctx and an empty message keep.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "include/internal/sm2.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/evp.h"
#include "providers/implementations/signature/signatures.h"
#include "tests/ec/ecdsa/ecdsa_support.h"
#include "tests/support/core_table.h"
#include "tests/support/fixed_nonce.h"
#include "tests/support/message_digest.h"
#include "tests/support/sm2_keys.h"

namespace {

using exchtest::Bytes;
using exchtest::Ctx;
using exchtest::Pkey;
using sm2keys::EcKey;

using qtest::MdCtx;

std::vector<qtest::KatCase> vectors(const char *file) {
  return qtest::read_kat(exchtest::vectors("/sm2/") + file);
}

// The characters go in as they are, with no hex decoding: identifiers and messages in the vector
// files are text, while k and e go through unhex.
Bytes bytes_of(const std::string &s) { return Bytes(s.begin(), s.end()); }

// Takes r and s as hex and puts them into DER without a range check of its own, which lets the
// hostile cases below build signatures with r or s equal to zero or n.
Bytes rs_der(const std::string &r, const std::string &s) {
  ecdsatest::Sig sig = ecdsatest::sig_of(sm2keys::num(r).get(), sm2keys::num(s).get());
  return ecdsatest::der_of(sig.get());
}

// The parameter is handed id's own buffer, so id must stay alive until the call that reads the
// parameter returns. A temporary inside the same full expression, as in
// ctx.set({distid(bytes_of("other"))}), lives long enough.
KRVN_PARAM distid(const Bytes &id) {
  return KRVN_PARAM_construct_octet_string("distid", const_cast<unsigned char *>(id.data()), id.size());
}

// ---- the dispatch table, for what the key API cannot reach ----

const KRVN_DISPATCH *const kTable = krvn_sm2_signature_functions;

template <class F>
F *fn(int id) {
  F *f = qtest::provider_fn<F>(kTable, id);
  // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function returning void; the id
  // in the message tells which table entry is absent.
  EXPECT_NE(f, nullptr) << id;
  return f;
}

// A provider context of the table, freed with the owner.
class SigCtx {
 public:
  SigCtx() : ctx_(fn<void *(void *, const char *)>(KRVN_FUNC_SIGNATURE_NEWCTX)(nullptr, nullptr)) {}
  // Takes ownership of a context that the table's dupctx returned; the destructor frees it like
  // one of its own.
  explicit SigCtx(void *ctx) : ctx_(ctx) {}
  // Two owners of one ctx_ would free it twice, so a second context for the same state has to come
  // from the table's dupctx.
  SigCtx(const SigCtx &) = delete;
  SigCtx &operator=(const SigCtx &) = delete;
  ~SigCtx() { fn<void(void *)>(KRVN_FUNC_SIGNATURE_FREECTX)(ctx_); }
  void *get() const { return ctx_; }

  // The tests call both sign() and verify() after this one init, and it takes a public key as well
  // when only verify() follows.
  int init(EC_KEY *key, const KRVN_PARAM *params = nullptr) {
    return fn<int(void *, void *, const KRVN_PARAM *)>(KRVN_FUNC_SIGNATURE_SIGN_INIT)(ctx_, key, params);
  }
  // The verify flag does no more than pick the table entry. On a context that already went through
  // a digest init, a null md and a null key keep the digest and key it has.
  int digest_init(const char *md, EC_KEY *key, const KRVN_PARAM *params = nullptr, bool verify = false) {
    return fn<int(void *, const char *, void *, const KRVN_PARAM *)>(
        verify ? KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_INIT : KRVN_FUNC_SIGNATURE_DIGEST_SIGN_INIT)(ctx_, md, key,
                                                                                               params);
  }
  // Taken by value so that the terminator can be appended here; callers list just the parameters
  // they mean. get() differs: its array must already end with the terminator.
  int set(std::vector<KRVN_PARAM> params) {
    params.push_back(KRVN_PARAM_construct_end());
    return fn<int(void *, const KRVN_PARAM *)>(KRVN_FUNC_SIGNATURE_SET_CTX_PARAMS)(ctx_, params.data());
  }
  int get(KRVN_PARAM *params) {
    return fn<int(void *, KRVN_PARAM *)>(KRVN_FUNC_SIGNATURE_GET_CTX_PARAMS)(ctx_, params);
  }
  // Verifying contexts are fed through the sign-update entry too, so one method serves both
  // directions.
  int update(const Bytes &data) {
    return fn<int(void *, const unsigned char *, size_t)>(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_UPDATE)(ctx_, data.data(),
                                                                                                 data.size());
  }
  // The signature, or empty when the final fails.
  Bytes final_sig() {
    // 80 bytes leave room beyond the 72 that the size query reports for a 256-bit curve; len then
    // cuts the buffer down to what was written.
    Bytes sig(80);
    size_t len = 0;
    if (final_fn()(ctx_, sig.data(), &len, sig.size()) != 1) return {};
    sig.resize(len);
    return sig;
  }
  // The final without a buffer: only the size, or 0 when refused.
  size_t size_query() {
    size_t len = 0;
    return final_fn()(ctx_, nullptr, &len, 0) == 1 ? len : 0;
  }
  int verify_final(const Bytes &sig) {
    return fn<int(void *, const unsigned char *, size_t)>(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_FINAL)(ctx_, sig.data(),
                                                                                                  sig.size());
  }
  // On entry sig.size() is the room offered to the provider, and on success sig shrinks to the
  // signature's length. A refused call leaves its size alone, so callers must size it first.
  int sign(const Bytes &tbs, Bytes &sig) {
    size_t len = 0;
    const int ok = fn<int(void *, unsigned char *, size_t *, size_t, const unsigned char *, size_t)>(
        KRVN_FUNC_SIGNATURE_SIGN)(ctx_, sig.data(), &len, sig.size(), tbs.data(), tbs.size());
    if (ok == 1) sig.resize(len);
    return ok;
  }
  int verify(const Bytes &sig, const Bytes &tbs) {
    return fn<int(void *, const unsigned char *, size_t, const unsigned char *, size_t)>(KRVN_FUNC_SIGNATURE_VERIFY)(
        ctx_, sig.data(), sig.size(), tbs.data(), tbs.size());
  }

 private:
  using FinalFn = int(void *, unsigned char *, size_t *, size_t);
  static FinalFn *final_fn() {
    return fn<FinalFn>(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_FINAL);
  }
  void *ctx_;
};

// The key differs on every call, so tests that use it check signatures by verifying them and not
// against fixed bytes.
EcKey generated_key() {
  EcKey key(EC_KEY_new_by_curve_name(1172));
  EXPECT_EQ(EC_KEY_generate_key(key.get()), 1);
  return key;
}

// Whether the signature is SM2's over Z(id) || msg, by the algorithm's
// own one-call verification.
int verifies(EC_KEY *key, const Bytes &sig, const Bytes &id, const Bytes &msg) {
  // d2i moves the pointer it is given past what it parsed, hence a separate p.
  const unsigned char *p = sig.data();
  ecdsatest::Sig s(d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(sig.size())));
  // Bytes that do not parse give -1, which keeps them apart from a well-formed signature that does
  // not match, 0.
  if (s == nullptr) return -1;
  EVP_MD *md = EVP_MD_fetch(nullptr, "SM3", nullptr);
  const int ok = krvn_sm2_do_verify(key, md, s.get(), id.data(), id.size(), msg.data(), msg.size());
  EVP_MD_free(md);
  return ok;
}

TEST(Sm2Signature, PublishedSignaturesThroughDigestSignWithDistid) {
  int seen = 0;
  for (const qtest::KatCase &c : vectors("sm2_sign_sm2p256v1.txt")) {
    SCOPED_TRACE(c.where());
    ++seen;
    Pkey key = sm2keys::sm2_pkey(c["Px"], c["Py"], c["D"]);
    ASSERT_NE(key, nullptr);
    const Bytes id = bytes_of(c["Id"]), msg = bytes_of(c["Message"]);
    const Bytes want = rs_der(c["R"], c["S"]);
    Bytes sig;
    {
      // The signature can equal the published bytes only with the published k, so the nonce is
      // fixed for this block alone; the verifications after it run without it.
      qtest::FixedNonce k(qtest::unhex(c["K"]));
      MdCtx md(EVP_MD_CTX_new());
      EVP_PKEY_CTX *pctx = nullptr;
      // No digest is named: the provider's default has to lead to the published signature.
      ASSERT_EQ(EVP_DigestSignInit_ex(md.get(), &pctx, nullptr, nullptr, nullptr, key.get(), nullptr), 1);
      KRVN_PARAM set[] = {distid(id), KRVN_PARAM_construct_end()};
      ASSERT_EQ(EVP_PKEY_CTX_set_params(pctx, set), 1);
      size_t len = 0;
      // This call only asks for the size and must not use up the message, because the next one
      // signs it in the same context.
      ASSERT_EQ(EVP_DigestSign(md.get(), nullptr, &len, msg.data(), msg.size()), 1);
      sig.resize(len);
      ASSERT_EQ(EVP_DigestSign(md.get(), sig.data(), &len, msg.data(), msg.size()), 1);
      // The first length was an upper bound. The DER form gets shorter with the values of r and s,
      // so the buffer is cut to the real length before the comparison.
      sig.resize(len);
    }
    EXPECT_EQ(sig, want);

    // The identifier set before the init reaches the provider as well.
    Pkey pub = sm2keys::sm2_pkey(c["Px"], c["Py"], "");
    // One character more in the message or in the identifier changes e, so the same signature must
    // be refused with 0 in both cases.
    const Bytes other_msg = bytes_of(c["Message"] + "."), other_id = bytes_of(c["Id"] + "x");
    const struct {
      const Bytes &id, &msg;
      int result;
    } checks[] = {{id, msg, 1}, {id, other_msg, 0}, {other_id, msg, 0}};
    for (const auto &check : checks) {
      // The digest context does not take ownership of pctx. Declared first, pctx is destroyed last
      // and outlives md.
      Ctx pctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pub.get(), nullptr));
      ASSERT_EQ(EVP_PKEY_CTX_set1_id(pctx.get(), check.id.data(), static_cast<int>(check.id.size())), 1);
      MdCtx md(EVP_MD_CTX_new());
      EVP_MD_CTX_set_pkey_ctx(md.get(), pctx.get());
      // The key argument is null because pctx, attached above, already carries the key.
      ASSERT_EQ(EVP_DigestVerifyInit_ex(md.get(), nullptr, "SM3", nullptr, nullptr, nullptr, nullptr), 1);
      EXPECT_EQ(EVP_DigestVerify(md.get(), want.data(), want.size(), check.msg.data(), check.msg.size()),
                check.result);
    }

    // The plain operations take e = H(Z || M) as their digest.
    Ctx raw(EVP_PKEY_CTX_new_from_pkey(nullptr, pub.get(), nullptr));
    ASSERT_EQ(EVP_PKEY_verify_init(raw.get()), 1);
    const Bytes e = qtest::unhex(c["E"]);
    EXPECT_EQ(EVP_PKEY_verify(raw.get(), want.data(), want.size(), e.data(), e.size()), 1);
  }
  // Without the count, a vector file that lost its cases would let the loop pass having checked
  // less or nothing.
  EXPECT_EQ(seen, 3);
  // Refusing a well-formed signature that does not match is a result and not an error, so the
  // queue stays empty after the failed checks too.
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// The standard's own example lies on its own curve, which only the
// dispatch table takes (the key API has no SM2 key off the SM2 curve).
TEST(Sm2Signature, GbT32918ExampleThroughTheTable) {
  const qtest::KatCase c = vectors("sm2_sign_example.txt").at(0);
  const sm2keys::ExampleCurve curve{c["P"], c["A"], c["B"], c["Gx"], c["Gy"], c["N"]};
  EcKey key = sm2keys::example_key(curve, c["D"], true), pub = sm2keys::example_key(curve, c["D"], false);
  ASSERT_NE(key, nullptr);
  const Bytes id = bytes_of(c["Id"]), msg = bytes_of(c["Message"]), e = qtest::unhex(c["E"]);
  const Bytes want = rs_der(c["R"], c["S"]);
  {
    // Stays in force for both signatures of the block: the digest-sign over the message and the
    // plain sign over e must give the same bytes from the same k.
    qtest::FixedNonce k(qtest::unhex(c["K"]));
    SigCtx ctx;
    ASSERT_EQ(ctx.digest_init("SM3", key.get()), 1);
    ASSERT_EQ(ctx.set({distid(id)}), 1);
    ASSERT_EQ(ctx.update(msg), 1);
    EXPECT_EQ(ctx.final_sig(), want);
    SigCtx raw;
    ASSERT_EQ(raw.init(key.get()), 1);
    Bytes sig(80);
    ASSERT_EQ(raw.sign(e, sig), 1);
    EXPECT_EQ(sig, want);
  }
  SigCtx vctx;
  ASSERT_EQ(vctx.digest_init(nullptr, pub.get(), nullptr, true), 1);
  ASSERT_EQ(vctx.set({distid(id)}), 1);
  ASSERT_EQ(vctx.update(msg), 1);
  EXPECT_EQ(vctx.verify_final(want), 1);
  // The context that has just finished a digest verification is started again for the plain
  // operation, now with e in place of the message.
  EXPECT_EQ(vctx.init(pub.get()), 1);
  EXPECT_EQ(vctx.verify(want, e), 1);
}

// Z is hashed with the first update: the identifier counts from the end of
// a digest init up to then, and not in the init's own parameters.
TEST(Sm2Signature, DistidCountsOnlyBeforeTheFirstUpdate) {
  EcKey key = generated_key();
  const Bytes id = bytes_of("ALICE123@YAHOO.COM"), msg = bytes_of("message digest");
  KRVN_PARAM in_init[] = {distid(id), KRVN_PARAM_construct_end()};
  SigCtx first;
  // An identifier among the init's parameters makes the whole init fail; it is not silently passed
  // over.
  EXPECT_EQ(first.digest_init("SM3", key.get(), in_init), 0);

  SigCtx ctx;
  ASSERT_EQ(ctx.digest_init("SM3", key.get()), 1);
  ASSERT_EQ(ctx.set({distid(id)}), 1);
  ASSERT_EQ(ctx.update(msg), 1);
  // Too late: Z went into the hash with the update above. The call returns 0 but queues no error,
  // and the signature below still verifies under the first identifier.
  EXPECT_EQ(ctx.set({distid(bytes_of("other"))}), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  const Bytes sig = ctx.final_sig();
  EXPECT_EQ(verifies(key.get(), sig, id, msg), 1);
  // The same signature under an empty identifier must fail, or the check before it would not show
  // that the identifier went into Z.
  EXPECT_EQ(verifies(key.get(), sig, {}, msg), 0);

  // A new digest init wants Z again; without an identifier it is the
  // empty one's, and an empty message still has Z in front.
  ASSERT_EQ(ctx.digest_init(nullptr, nullptr), 1);
  ASSERT_EQ(ctx.set({distid({})}), 1);
  // No update came before this, so the final itself has to hash Z.
  const Bytes empty_sig = ctx.final_sig();
  EXPECT_EQ(verifies(key.get(), empty_sig, {}, {}), 1);
  SigCtx raw;
  ASSERT_EQ(raw.init(key.get()), 1);
  // The digest of nothing at all, without Z. If it verified, the final would have left Z out.
  EXPECT_EQ(raw.verify(empty_sig, qtest::digest("SM3", "")), 0);
}

// An identifier Z cannot take fails the message for good: nothing signs
// or verifies it without Z, until a new digest init.
TEST(Sm2Signature, MessageWithoutZFailsToTheEnd) {
  EcKey key = generated_key();
  const Bytes msg = bytes_of("message");
  for (bool verify : {false, true}) {
    SCOPED_TRACE(verify ? "verify" : "sign");
    SigCtx ctx;
    ASSERT_EQ(ctx.digest_init("SM3", key.get(), nullptr, verify), 1);
    // Setting the identifier succeeds, since its length is judged only when the update computes Z.
    // 8191 bytes is one too many, and the 8190 further down are accepted.
    ASSERT_EQ(ctx.set({distid(Bytes(8191, 'A'))}), 1);
    EXPECT_EQ(ctx.update(msg), 0);
    // Repeated on purpose: the second update must not go on as if Z were already done and hash the
    // bare message.
    EXPECT_EQ(ctx.update(msg), 0);
    EXPECT_EQ(ctx.final_sig(), Bytes{});
    SigCtx raw;
    ASSERT_EQ(raw.init(key.get()), 1);
    Bytes sig(80);
    // A valid signature over the message's digest without Z. A context that forgot its failure and
    // hashed the message alone would accept it in verify_final.
    ASSERT_EQ(raw.sign(qtest::digest("SM3", "message"), sig), 1);
    EXPECT_EQ(ctx.verify_final(sig), 0);
    ERR_clear_error();
    ASSERT_EQ(ctx.digest_init(nullptr, nullptr, nullptr, verify), 1);
    ASSERT_EQ(ctx.set({distid(Bytes(8190, 'A'))}), 1);
    EXPECT_EQ(ctx.update(msg), 1);
  }
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(Sm2Signature, DigestIsSm3AndItsSizeIsFixed) {
  EcKey key = generated_key();
  SigCtx ctx;
  ASSERT_EQ(ctx.init(key.get()), 1);
  char sha256[] = "SHA2-256", sm3[] = "SM3";
  // Empties the queue so that the records drained below come from the refused digest alone.
  ERR_clear_error();
  EXPECT_EQ(ctx.set({KRVN_PARAM_construct_utf8_string("digest", sha256, 0)}), 0);
  const std::vector<qtest::ErrRecord> errs = qtest::drain_errors();
  ASSERT_FALSE(errs.empty());
  EXPECT_EQ(ERR_GET_REASON(errs.back().code), 122);
  EXPECT_EQ(errs.back().data, "digest=SHA2-256");
  EXPECT_EQ(errs.back().func, "sm2sig_set_mdname");
  EXPECT_EQ(errs.back().file, "providers/implementations/signature/sm2_sig");
  EXPECT_EQ(ctx.set({KRVN_PARAM_construct_utf8_string("digest", sm3, 0)}), 1);
  EXPECT_EQ(ctx.digest_init("SHA2-256", key.get()), 0);
  ERR_clear_error();

  size_t size = 32;
  EXPECT_EQ(ctx.set({KRVN_PARAM_construct_size_t("digest-size", &size)}), 1);
  // 32 is SM3's output size and is accepted as a confirmation; 20 is refused, with nothing queued.
  size = 20;
  EXPECT_EQ(ctx.set({KRVN_PARAM_construct_size_t("digest-size", &size)}), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);

  // The identifier exists once a digest init has named SM3.
  auto algid = [](SigCtx &ctx) {
    unsigned char buf[64];
    char name[16] = "";
    size_t got = 0;
    KRVN_PARAM get[] = {KRVN_PARAM_construct_octet_string("algorithm-id", buf, sizeof buf),
                        KRVN_PARAM_construct_utf8_string("digest", name, sizeof name),
                        KRVN_PARAM_construct_size_t("digest-size", &got), KRVN_PARAM_construct_end()};
    EXPECT_EQ(ctx.get(get), 1);
    EXPECT_STREQ(name, "SM3");
    EXPECT_EQ(got, 32u);
    // return_size is the length the provider reported. It is 0 before a digest init, which gives
    // the empty string expected from the fresh context.
    return qtest::hex(buf, get[0].return_size);
  };
  SigCtx fresh;
  ASSERT_EQ(fresh.init(key.get()), 1);
  EXPECT_EQ(algid(fresh), "");
  // The name is given in lower case here, yet the context must still report it as "SM3".
  ASSERT_EQ(fresh.digest_init("sm3", key.get()), 1);
  EXPECT_EQ(algid(fresh), "300a06082a811ccf55018375");
}

TEST(Sm2Signature, PlainSignTakesADigestOfTheDigestSize) {
  EcKey key = generated_key();
  Pkey pkey = exchtest::generated("SM2");
  ASSERT_NE(pkey, nullptr);
  Ctx pctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey.get(), nullptr));
  ASSERT_EQ(EVP_PKEY_sign_init(pctx.get()), 1);
  const Bytes data(64, 0x5a);
  size_t len = 0;
  ASSERT_EQ(EVP_PKEY_sign(pctx.get(), nullptr, &len, data.data(), 32), 1);
  // The longest DER form: a 256-bit value with its top bit set needs 33 bytes, 35 with tag and
  // length; two of them make 70, and the sequence header brings 72.
  EXPECT_EQ(len, 72u);
  const struct {
    size_t tbslen, room;
    int ok;
  } cases[] = {{32, 72, 1}, {20, 72, 0}, {64, 72, 0}, {32, 71, 0}};
  // A digest shorter or longer than 32 bytes is refused. Room for 71 bytes is refused even when
  // the signature would come out shorter, because the check is against the maximum of 72.
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.tbslen) + " into " + std::to_string(c.room));
    SigCtx ctx;
    ASSERT_EQ(ctx.init(key.get()), 1);
    Bytes sig(c.room);
    EXPECT_EQ(ctx.sign(Bytes(data.begin(), data.begin() + static_cast<long>(c.tbslen)), sig), c.ok);
    EXPECT_EQ(ERR_peek_error(), 0u);
    if (c.ok == 1) {
      EXPECT_EQ(ctx.verify(sig, Bytes(data.begin(), data.begin() + 32)), 1);
    }
  }
}

TEST(Sm2Signature, HostileSignaturesFail) {
  const qtest::KatCase c = vectors("sm2_sign_sm2p256v1.txt").at(0);
  Pkey pub = sm2keys::sm2_pkey(c["Px"], c["Py"], "");
  const Bytes e = qtest::unhex(c["E"]);
  // The order of the SM2 curve's group. Valid r and s lie between 1 and n - 1, so n is the first
  // value too large, as 0 is the first too small.
  const std::string n = "FFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFF7203DF6B21C6052B53BBF40939D54123";
  const std::string r = c["R"], s = c["S"];
  std::vector<std::pair<std::string, Bytes>> cases = {
      {"r = 0", rs_der("0", s)},       {"s = 0", rs_der(r, "0")},       {"r = n", rs_der(n, s)},
      {"s = n", rs_der(r, n)},         {"empty", {}},                   {"not DER", bytes_of("not a signature")},
      {"r and s swapped", rs_der(s, r)},
  };
  for (Bytes &form : ecdsatest::second_forms(rs_der(r, s))) cases.emplace_back("second form", form);
  for (const auto &[what, sig] : cases) {
    SCOPED_TRACE(what);
    Ctx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pub.get(), nullptr));
    ASSERT_EQ(EVP_PKEY_verify_init(ctx.get()), 1);
    // Refusal may be 0 for a mismatch or negative for bytes that cannot be read, so the test rules
    // out just a positive result.
    EXPECT_LE(EVP_PKEY_verify(ctx.get(), sig.data(), sig.size(), e.data(), e.size()), 0);
    MdCtx md(EVP_MD_CTX_new());
    EVP_PKEY_CTX *pctx = nullptr;
    ASSERT_EQ(EVP_DigestVerifyInit_ex(md.get(), &pctx, "SM3", nullptr, nullptr, pub.get(), nullptr), 1);
    // Identifier and message are the right ones for this vector, which leaves the signature as the
    // sole reason to fail.
    const Bytes id = bytes_of(c["Id"]), msg = bytes_of(c["Message"]);
    KRVN_PARAM set[] = {distid(id), KRVN_PARAM_construct_end()};
    ASSERT_EQ(EVP_PKEY_CTX_set_params(pctx, set), 1);
    EXPECT_LE(EVP_DigestVerify(md.get(), sig.data(), sig.size(), msg.data(), msg.size()), 0);
    // Errors are expected here and are dropped, so that they do not reach the next case or a test
    // that wants an empty queue.
    ERR_clear_error();
  }
}

// The size query leaves the message open, and a copy carries the
// identifier and the hashed part on by itself.
TEST(Sm2Signature, SizeQueryAndDupctxKeepTheMessage) {
  EcKey key = generated_key();
  const Bytes id = bytes_of("1234567812345678"), part1 = bytes_of("first part, "), part2 = bytes_of("second part");
  Bytes whole = part1;
  whole.insert(whole.end(), part2.begin(), part2.end());

  SigCtx ctx;
  ASSERT_EQ(ctx.digest_init("SM3", key.get()), 1);
  ASSERT_EQ(ctx.set({distid(id)}), 1);
  ASSERT_EQ(ctx.update(part1), 1);
  EXPECT_EQ(ctx.size_query(), 72u);
  // Copied after Z and the first part were hashed. The original is finished before the copy gets
  // its second part, so a digest state shared by the two would spoil the copy's signature.
  SigCtx copy(fn<void *(void *)>(KRVN_FUNC_SIGNATURE_DUPCTX)(ctx.get()));
  ASSERT_NE(copy.get(), nullptr);
  ASSERT_EQ(ctx.update(part2), 1);
  const Bytes sig = ctx.final_sig();
  EXPECT_EQ(verifies(key.get(), sig, id, whole), 1);
  ASSERT_EQ(copy.update(part2), 1);
  EXPECT_EQ(verifies(key.get(), copy.final_sig(), id, whole), 1);

  // A copy made before Z was hashed still hashes it, with the identifier.
  auto early = std::make_unique<SigCtx>();
  ASSERT_EQ(early->digest_init("SM3", key.get()), 1);
  ASSERT_EQ(early->set({distid(id)}), 1);
  SigCtx early_copy(fn<void *(void *)>(KRVN_FUNC_SIGNATURE_DUPCTX)(early->get()));
  ASSERT_NE(early_copy.get(), nullptr);
  early.reset();  // freed before the copy is used
  ASSERT_EQ(early_copy.update(whole), 1);
  EXPECT_EQ(verifies(key.get(), early_copy.final_sig(), id, whole), 1);
}

TEST(Sm2Signature, RowAndOperations) {
  EXPECT_EQ(qtest::default_rows_of(krvn_default_signature_algs, kTable),
            std::vector<std::string>{"SM2:1.2.156.10197.1.301"});
  // The list is exact: an entry added to the table or dropped from it fails here until the list
  // follows.
  EXPECT_EQ(qtest::function_ids(kTable),
            (std::vector<int>{1, 2, 3, 4, 5, 8, 9, 10, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}));
  // No key yet and none given.
  SigCtx ctx;
  ERR_clear_error();
  // A null key means "keep the one you have", as in the repeated digest inits above, so on a
  // context that never had one it must fail.
  EXPECT_EQ(ctx.init(nullptr), 0);
  EXPECT_EQ(qtest::take_last_reason(), 114);
}

}  // namespace
