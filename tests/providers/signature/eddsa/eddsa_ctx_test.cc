// The EdDSA signature context: which inits take a caller's prehash, the
// "instance" and "context-string" settings and their refusals, the size and
// key checks, the identifier it reports, and its key references.
#include <cstring>
#include <tuple>

#include "eddsa_support.h"
#include "include/internal/ecx.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/signature/signatures.h"

namespace {

using namespace edtest;

// RFC 8032, the first Ed25519 example and the first Ed448 one.
const Bytes kSecret25519 = qtest::unhex("9d68b2611d09c6f951f6cec145ff2f35cd9047342d34e1508eb9f3485dc22c1f");
// This is the signature over an empty message, so the two tests that compare against it sign zero
// bytes.
const Bytes kPureSig25519 = qtest::unhex(
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe2465"
    "5141438e7a100b");
const Bytes kSecret448 = qtest::unhex(
    "6c82a562cb808d10d632be89c8513ebf6c929f34ddfa8c9f63c9960ef6e348a3528c8a3fcc2f044e39a3fc5b94492f8f032e7549a20098f9"
    "5b");

// Holds copies of the strings, so a result stays usable after the vector of drained records is
// gone.
struct Raised {
  int reason;
  std::string data, func, file;
};
// Drains the queued records and returns the fields of the last one. A second call for the same
// failure finds nothing, so a test that checks several fields keeps the result in a local. An
// empty queue gives reason 0 and empty strings, which makes the caller's comparison fail instead
// of reading from an empty vector.
Raised last_error() {
  const std::vector<qtest::ErrRecord> errs = qtest::drain_errors();
  if (errs.empty()) return {0, "", "", ""};
  const qtest::ErrRecord &e = errs.back();
  return {ERR_GET_REASON(e.code), e.data, e.func, e.file};
}
// Compared whole with the file a record reports, which is expected without an extension.
constexpr const char *kFile = "providers/implementations/signature/eddsa_sig";

int set_instance(EVP_PKEY_CTX *ctx, const char *name) {
  // The parameter constructor wants a writable char pointer, hence the copy. It has to live until
  // the set call returns, because the parameter only points at it. The size 0 leaves the length to
  // be found from the terminator.
  std::string n(name);
  const KRVN_PARAM p[] = {KRVN_PARAM_construct_utf8_string(KRVN_SIGNATURE_PARAM_INSTANCE, n.data(), 0),
                          KRVN_PARAM_construct_end()};
  return EVP_PKEY_CTX_set_params(ctx, p);
}

// Taken by value so that data() is writable. The length is passed explicitly, so the string may
// hold zero bytes.
int set_context(EVP_PKEY_CTX *ctx, Bytes cs) {
  const KRVN_PARAM p[] = {
      KRVN_PARAM_construct_octet_string(KRVN_SIGNATURE_PARAM_CONTEXT_STRING, cs.data(), cs.size()),
      KRVN_PARAM_construct_end()};
  return EVP_PKEY_CTX_set_params(ctx, p);
}

// A raw init of a pure row succeeds, and the refusal comes only when signing is tried. Naming the
// prehash instance on the same context then makes it usable without another init.
TEST(EddsaCtx, PlainInitOfAPureRowTakesOnlyAPrehashOnceSwitched) {
  Pkey key = private_key("ED25519", kSecret25519);
  const Bytes msg = {'a', 'b', 'c'};
  Ctx ctx = init_ctx(key.get(), "ED25519", Init::Raw, true);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(sign_with(ctx.get(), msg), std::nullopt);
  const Raised e = last_error();
  EXPECT_EQ(e.reason, PROV_R_INVALID_EDDSA_INSTANCE_FOR_ATTEMPTED_OPERATION);
  EXPECT_EQ(e.func, "ed25519_sign");
  EXPECT_EQ(e.file, kFile);

  ASSERT_EQ(set_instance(ctx.get(), "ed25519PH"), 1);  // names in any letter case
  // Hashing the message here and letting the ph row hash it must give the same bytes. The next
  // call passes 32 bytes where the 64 of a SHA-512 digest are wanted.
  EXPECT_EQ(sign_with(ctx.get(), sha512(msg)), sign(key.get(), "ED25519ph", Init::Message, msg));
  EXPECT_EQ(sign_with(ctx.get(), Bytes(32, 0)), std::nullopt);
  EXPECT_EQ(last_error().reason, PROV_R_INVALID_DIGEST_LENGTH);

  Pkey key448 = private_key("ED448", kSecret448);
  Ctx ctx448 = init_ctx(key448.get(), "ED448", Init::Raw, true);
  ASSERT_NE(ctx448, nullptr);
  EXPECT_EQ(sign_with(ctx448.get(), msg), std::nullopt);
  EXPECT_EQ(last_error().reason, PROV_R_INVALID_EDDSA_INSTANCE_FOR_ATTEMPTED_OPERATION);
  Ctx ph448 = init_ctx(key448.get(), "ED448ph", Init::Raw, true);
  ASSERT_NE(ph448, nullptr);
  // One byte short of the 64-byte SHAKE256 prehash, so an off-by-one in the length check would
  // show.
  EXPECT_EQ(sign_with(ph448.get(), Bytes(63, 0)), std::nullopt);
  const Raised e448 = last_error();
  EXPECT_EQ(e448.reason, PROV_R_INVALID_DIGEST_LENGTH);
  EXPECT_EQ(e448.func, "ed448_sign");
  Ctx vph448 = init_ctx(key448.get(), "ED448ph", Init::Raw, false);
  ASSERT_NE(vph448, nullptr);
  const Bytes sig(114, 0);
  // The zero buffer serves as both signature and prehash. The signature has its full 114 bytes,
  // which leaves the 63-byte prehash as the input of the wrong length.
  EXPECT_EQ(EVP_PKEY_verify(vph448.get(), sig.data(), sig.size(), sig.data(), 63), 0);
  EXPECT_EQ(last_error().func, "ed448_verify");
}

TEST(EddsaCtx, InstanceIsRefusedWhereTheRowFixesIt) {
  Pkey key = private_key("ED25519", kSecret25519);
  Pkey key448 = private_key("ED448", kSecret448);
  const std::pair<EVP_PKEY *, const char *> kPreset[] = {
      {key.get(), "ED25519ctx"}, {key.get(), "ED25519ph"}, {key448.get(), "ED448ph"}};
  for (auto [k, row] : kPreset) {
    // The context string is given to all three rows alike, so the loop needs no special case for
    // ED25519ctx.
    Ctx ctx = init_ctx(k, row, Init::Message, true, {std::nullopt, Bytes{'c'}});
    ASSERT_NE(ctx, nullptr) << row;
    // The name is a valid one for the Ed25519 rows, so the refusal is about setting an instance at
    // all, not about an unknown name.
    EXPECT_EQ(set_instance(ctx.get(), "Ed25519"), 0) << row;
    const Raised e = last_error();
    EXPECT_EQ(e.reason, PROV_R_NO_INSTANCE_ALLOWED) << row;
    EXPECT_EQ(e.data, "the EdDSA instance is preset, you may not try to specify it") << row;
  }
  // The message inits of a pure row fix the instance too.
  Ctx pure = init_ctx(key.get(), "ED25519", Init::Message, true);
  EXPECT_EQ(set_instance(pure.get(), "Ed25519ph"), 0);
  EXPECT_EQ(last_error().reason, PROV_R_NO_INSTANCE_ALLOWED);
}

TEST(EddsaCtx, InstanceOfTheOtherCurveChangesNothingAndUnknownNamesFail) {
  Pkey key = private_key("ED25519", kSecret25519);
  const Bytes empty;
  Ctx ctx = init_ctx(key.get(), "ED25519", Init::Raw, true);
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(set_instance(ctx.get(), "Ed25519ph"), 1);
  EXPECT_EQ(set_instance(ctx.get(), "Ed448"), 1);
  // Still Ed25519ph: the 64-byte prehash signs as such.
  EXPECT_EQ(sign_with(ctx.get(), sha512(empty)), sign(key.get(), "ED25519ph", Init::Message, empty));
  // A raw context can be switched back to the pure instance as well.
  EXPECT_EQ(set_instance(ctx.get(), "Ed25519"), 1);
  // The first name is a valid one plus a single letter, which a prefix match would let through.
  // The last is 56 characters long, more than the buffer it mentions can hold.
  for (const char *bad : {"Ed25519x", "", "Ed25519ctx-long-name-that-overruns-the-fifty-byte-buffer"}) {
    EXPECT_EQ(set_instance(ctx.get(), bad), 0) << bad;
    ERR_clear_error();
  }

  // Through digest-sign, whose instance is open: the pure RFC signature.
  MdCtx md(EVP_MD_CTX_new());
  std::string other = "Ed448";
  const KRVN_PARAM p[] = {KRVN_PARAM_construct_utf8_string(KRVN_SIGNATURE_PARAM_INSTANCE, other.data(), 0),
                          KRVN_PARAM_construct_end()};
  // The parameter names the other curve's instance, so the init succeeds and the instance stays
  // pure Ed25519. That is why the result below can be compared with the published signature.
  ASSERT_EQ(EVP_DigestSignInit_ex(md.get(), nullptr, nullptr, nullptr, nullptr, key.get(), p), 1);
  Bytes sig(64);
  size_t len = sig.size();
  ASSERT_EQ(EVP_DigestSign(md.get(), sig.data(), &len, empty.data(), 0), 1);
  EXPECT_EQ(sig, kPureSig25519);
}

TEST(EddsaCtx, OverlongContextStringFailsAndLeavesNone) {
  Pkey key = private_key("ED25519", kSecret25519);
  const Bytes msg = {'m'};
  Ctx ctx = init_ctx(key.get(), "ED25519ctx", Init::Message, true, {std::nullopt, Bytes{'f', 'o', 'o'}});
  ASSERT_NE(ctx, nullptr);
  // 255 bytes is the longest context string accepted, and it replaces the one given at init. The
  // signature is checked against a fresh context that got the same 255 bytes at init.
  EXPECT_EQ(set_context(ctx.get(), Bytes(255, 'z')), 1);
  EXPECT_EQ(sign_with(ctx.get(), msg),
            sign(key.get(), "ED25519ctx", Init::Message, msg, {std::nullopt, Bytes(255, 'z')}));
  // One byte over the limit. The setter fails and also drops the 255-byte string set before, so
  // the context does not go on with the old value. Given at init, the same length makes the whole
  // init fail.
  EXPECT_EQ(set_context(ctx.get(), Bytes(256, 'z')), 0);
  ERR_clear_error();
  EXPECT_EQ(sign_with(ctx.get(), msg), sign(key.get(), "ED25519ctx", Init::Message, msg, {std::nullopt, Bytes{}}));
  // An init starts again without the string.
  EXPECT_EQ(init_ctx(key.get(), "ED25519ctx", Init::Message, true, {std::nullopt, Bytes(256, 'z')}), nullptr);
  ERR_clear_error();
}

TEST(EddsaCtx, DigestSignTakesNoDigestName) {
  Pkey key = private_key("ED25519", kSecret25519);
  // SHA512 is refused too, although Ed25519 uses that hash internally: the rule is against naming
  // a digest, not against a wrong choice.
  for (const char *name : {"SHA512", "SHA256"}) {
    MdCtx md(EVP_MD_CTX_new());
    EXPECT_EQ(EVP_DigestSignInit_ex(md.get(), nullptr, name, nullptr, nullptr, key.get(), nullptr), 0) << name;
    const Raised e = last_error();
    EXPECT_EQ(e.reason, PROV_R_INVALID_DIGEST) << name;
    EXPECT_EQ(e.data, "Explicit digest not allowed with EdDSA operations") << name;
    EXPECT_EQ(e.func, "ed25519_digest_signverify_init") << name;
  }
}

TEST(EddsaCtx, SizesAndKeysAreChecked) {
  Pkey key = private_key("ED25519", kSecret25519);
  Pkey key448 = private_key("ED448", kSecret448);
  const Bytes msg = {'m'};
  for (auto [k, row, size] :
       {std::tuple{key.get(), "ED25519", size_t{64}}, std::tuple{key448.get(), "ED448", size_t{114}}}) {
    SCOPED_TRACE(row);
    Ctx ctx = init_ctx(k, row, Init::Message, true);
    ASSERT_NE(ctx, nullptr);
    // Starts at 0 so that the expected size can only come from the call with a null output buffer.
    size_t len = 0;
    ASSERT_EQ(EVP_PKEY_sign(ctx.get(), nullptr, &len, msg.data(), msg.size()), 1);
    EXPECT_EQ(len, size);
    Bytes sig(size);
    len = size - 1;
    EXPECT_EQ(EVP_PKEY_sign(ctx.get(), sig.data(), &len, msg.data(), msg.size()), 0);
    EXPECT_EQ(last_error().reason, PROV_R_OUTPUT_BUFFER_TOO_SMALL);

    // A signature one byte short (or long) is refused without a record.
    const Bytes good = *sign_with(ctx.get(), msg);
    // For Ed25519 these are 63 and 65 bytes. The longer one is the good signature with a zero
    // appended, so a verifier that read only the first 64 bytes would accept it.
    for (size_t n : {size - 1, size + 1}) {
      Bytes s = good;
      s.resize(n);
      EXPECT_EQ(verify(k, row, Init::Message, s, msg), 0) << n;
      // Relies on last_error() above having emptied the queue; an older record would make this
      // fail.
      EXPECT_EQ(ERR_peek_error(), 0u) << n;
    }

    // A public key alone cannot sign.
    size_t publen = 0;
    ASSERT_EQ(EVP_PKEY_get_raw_public_key(k, nullptr, &publen), 1);
    Bytes pub(publen);
    ASSERT_EQ(EVP_PKEY_get_raw_public_key(k, pub.data(), &publen), 1);
    Pkey pubkey = public_key(row, pub);
    // The sign init accepts a key without its private half; the refusal comes from the sign call.
    Ctx pctx = init_ctx(pubkey.get(), row, Init::Message, true);
    ASSERT_NE(pctx, nullptr);
    // Restores the full size after the short-buffer case, so that the missing private key is what
    // the call reports.
    len = sig.size();
    EXPECT_EQ(EVP_PKEY_sign(pctx.get(), sig.data(), &len, msg.data(), msg.size()), 0);
    EXPECT_EQ(last_error().reason, PROV_R_NOT_A_PRIVATE_KEY);
    EXPECT_EQ(verify(pubkey.get(), row, Init::Message, good, msg), 1);
  }
}

TEST(EddsaCtx, ReportsTheAlgorithmIdentifierOfItsCurve) {
  Pkey key = private_key("ED25519", kSecret25519);
  Pkey key448 = private_key("ED448", kSecret448);
  // The ph row is expected to report the identifier of its curve, with nothing to mark the
  // prehash. The two values differ in the last byte only.
  for (auto [k, row, der] : {std::tuple{key.get(), "ED25519ph", "300506032b6570"},
                             std::tuple{key448.get(), "ED448", "300506032b6571"}}) {
    Ctx ctx = init_ctx(k, row, Init::Message, false);
    ASSERT_NE(ctx, nullptr);
    unsigned char buf[64];
    KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(KRVN_SIGNATURE_PARAM_ALGORITHM_ID, buf, sizeof(buf)),
                      KRVN_PARAM_construct_end()};
    ASSERT_EQ(EVP_PKEY_CTX_get_params(ctx.get(), p), 1);
    // The returned size has to be used here: the identifier takes 7 bytes of the 64-byte buffer.
    EXPECT_EQ(qtest::hex(buf, p[0].return_size), der) << row;
  }
}

// The table's own operations, called as the envelope calls them.
struct Ops {
  // Walks the table up to the entry with id 0 and casts each known function to the type of its
  // member below. Those types must match the provider's real signatures, as the cast checks
  // nothing. An operation the table lacks stays null.
  explicit Ops(const KRVN_DISPATCH *table) {
    for (const KRVN_DISPATCH *d = table; d->function_id != 0; ++d) {
      auto *f = d->function;
      switch (d->function_id) {
        case KRVN_FUNC_SIGNATURE_NEWCTX: newctx = reinterpret_cast<decltype(newctx)>(f); break;
        case KRVN_FUNC_SIGNATURE_SIGN_INIT: sign_init = reinterpret_cast<decltype(sign_init)>(f); break;
        case KRVN_FUNC_SIGNATURE_SIGN: sign = reinterpret_cast<decltype(sign)>(f); break;
        case KRVN_FUNC_SIGNATURE_FREECTX: freectx = reinterpret_cast<decltype(freectx)>(f); break;
        case KRVN_FUNC_SIGNATURE_DUPCTX: dupctx = reinterpret_cast<decltype(dupctx)>(f); break;
        case KRVN_FUNC_SIGNATURE_DIGEST_SIGN_INIT:
          digest_sign_init = reinterpret_cast<decltype(digest_sign_init)>(f);
          break;
        default: break;
      }
    }
  }
  void *(*newctx)(void *, const char *) = nullptr;
  int (*sign_init)(void *, void *, const KRVN_PARAM[]) = nullptr;
  // The buffer's capacity is an argument of its own, apart from the length written back, so
  // callers can start that length at 0.
  int (*sign)(void *, unsigned char *, size_t *, size_t, const unsigned char *, size_t) = nullptr;
  void (*freectx)(void *) = nullptr;
  void *(*dupctx)(void *) = nullptr;
  int (*digest_sign_init)(void *, const char *, void *, const KRVN_PARAM[]) = nullptr;
};

// Returns a key with one reference, owned by the caller, or null with the partly built key freed.
// The secret must be 32 bytes long, since the copy takes whatever size the vector has.
ECX_KEY *raw_ed25519(const Bytes &secret) {
  ECX_KEY *k = krvn_ecx_key_new(nullptr, ECX_KEY_TYPE_ED25519, 1, nullptr);
  if (k == nullptr) return nullptr;
  uint8_t *priv = krvn_ecx_key_allocate_privkey(k);
  if (priv == nullptr) {
    krvn_ecx_key_free(k);
    return nullptr;
  }
  std::memcpy(priv, secret.data(), secret.size());
  // Needs the private bytes in place, as the public half is computed from them.
  if (!krvn_ecx_public_from_private(k)) {
    krvn_ecx_key_free(k);
    return nullptr;
  }
  return k;
}

// Follows the counts through each step. Each key starts at 1. The init with the first key makes it
// 2, and the init with the second returns it to 1 while the second goes to 2. The copy makes that
// 3, and the two frees bring it back to 1, the test's own reference.
TEST(EddsaCtx, KeyReferencesFollowInitsCopiesAndFrees) {
  const Ops ops(krvn_ed25519ph_signature_functions);
  ECX_KEY *first = raw_ed25519(kSecret25519);
  ECX_KEY *second = raw_ed25519(Bytes(32, 7));
  ASSERT_TRUE(first && second);
  void *ctx = ops.newctx(nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  // A fresh context holds no key to fall back on, so an init without one fails.
  EXPECT_EQ(ops.sign_init(ctx, nullptr, nullptr), 0);
  EXPECT_EQ(last_error().reason, PROV_R_NO_KEY_SET);
  ASSERT_EQ(ops.sign_init(ctx, first, nullptr), 1);
  EXPECT_EQ(first->references, 2);
  ASSERT_EQ(ops.sign_init(ctx, second, nullptr), 1);
  EXPECT_EQ(first->references, 1);
  EXPECT_EQ(second->references, 2);

  void *copy = ops.dupctx(ctx);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(second->references, 3);
  // The ph table's plain sign init takes the caller's prehash, so the input must be 64 bytes.
  const Bytes ph(64, 1);
  unsigned char a[64], b[64];
  size_t la = 0, lb = 0;
  EXPECT_EQ(ops.sign(ctx, a, &la, sizeof(a), ph.data(), ph.size()), 1);
  // The original is freed before the copy signs, which shows that the copy does not depend on it.
  // Ed25519 is deterministic, so both signatures must be equal.
  ops.freectx(ctx);
  EXPECT_EQ(ops.sign(copy, b, &lb, sizeof(b), ph.data(), ph.size()), 1);
  EXPECT_EQ(Bytes(a, a + la), Bytes(b, b + lb));
  ops.freectx(copy);
  EXPECT_EQ(second->references, 1);
  krvn_ecx_key_free(first);
  krvn_ecx_key_free(second);
}

// The envelope fetches a named digest before the table sees it, so the
// empty name is handed to the table directly.
TEST(EddsaCtx, DigestSignInitTakesAnEmptyNameAndKeepsAHeldKey) {
  const Ops ops(krvn_ed25519_signature_functions);
  ECX_KEY *key = raw_ed25519(kSecret25519);
  ASSERT_NE(key, nullptr);
  void *ctx = ops.newctx(nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  // The error is the missing key, so the empty name itself was not refused as a digest.
  EXPECT_EQ(ops.digest_sign_init(ctx, "", nullptr, nullptr), 0);
  EXPECT_EQ(last_error().reason, PROV_R_NO_KEY_SET);
  ASSERT_EQ(ops.digest_sign_init(ctx, "", key, nullptr), 1);
  // With a key already held, a null key means keep it. The count stays at 2: the held reference is
  // neither dropped nor taken twice.
  EXPECT_EQ(ops.digest_sign_init(ctx, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(key->references, 2);
  unsigned char sig[64];
  size_t len = 0;
  ASSERT_EQ(ops.sign(ctx, sig, &len, sizeof(sig), nullptr, 0), 1);
  EXPECT_EQ(Bytes(sig, sig + len), kPureSig25519);
  ops.freectx(ctx);
  EXPECT_EQ(key->references, 1);
  krvn_ecx_key_free(key);
}

}  // namespace
