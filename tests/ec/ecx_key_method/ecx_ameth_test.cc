// The key-method records of X25519, X448, Ed25519 and Ed448 through key
// objects holding legacy keys: the registry's rows, sizes, freeing, raw
// keys, RFC 8410 private-key information, printing, comparison, copies,
// controls and the certificate-signature hooks of the Edwards types.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "include/internal/asn1_method.h"
#include "include/internal/ecx.h"
#include "include/internal/x509_cert.h"
#include "include/korvane/bio.h"
#include "include/korvane/ecerr.h"
#include "include/korvane/engine.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "tests/ec/ecx_key_method/ecx_ameth_support.h"

namespace {

using ecxam::Bytes;
using ecxam::Curve;
using ecxam::Pkey;

// Checks the records both through their function pointers and through the public EVP calls that
// lead to them. An EcxKeyMethod test gets one curve, whose known encoding and raw keys are in
// keys_; what goes in by one path, such as a raw setter or the decoder, is read back by another.
// Refusals are judged by the return value and often also by the key object staying empty and by
// the last queued error reason, so the error queue is cleared around these tests. EdwardsItems
// covers the two signing types with signature vectors and keeps the operation record registered
// while its fixture lives.
class EcxKeyMethod : public ::testing::TestWithParam<Curve> {
 protected:
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { ERR_clear_error(); }

  const Curve &c() const { return GetParam(); }
  ecxam::Keys keys_ = ecxam::keys_of(GetParam());
};

TEST_P(EcxKeyMethod, RegistryRowAndSizes) {
  const EVP_PKEY_ASN1_METHOD *ameth = EVP_PKEY_asn1_find(nullptr, c().type);
  ASSERT_NE(ameth, nullptr);
  EXPECT_EQ(ameth->pkey_id, c().type);
  // A base type equal to the type itself, with no flags set, means the row is a record of its own
  // and not an alias for another.
  EXPECT_EQ(ameth->pkey_base_id, c().type);
  EXPECT_EQ(ameth->pkey_flags, 0u);
  EXPECT_STREQ(ameth->pem_str, c().name);
  EXPECT_EQ(std::string(ameth->info), std::string("Korvane ") + c().name + " algorithm");
  // Looking up by name has to give the very same record as looking up by number, so the pointers
  // are compared and not the contents.
  EXPECT_EQ(EVP_PKEY_asn1_find_str(nullptr, c().name, -1), ameth);
  EXPECT_NE(ameth->pub_decode, nullptr);
  EXPECT_NE(ameth->pub_encode, nullptr);
  // Decoding takes the form with a library context.
  EXPECT_EQ(ameth->priv_decode, nullptr);
  // Only a signing key type says what its certificate signatures are worth.
  const bool edwards = c().type == EVP_PKEY_ED25519 || c().type == EVP_PKEY_ED448;
  if (!edwards) {
    EXPECT_EQ(ameth->siginf_set, nullptr);
  } else {
    ASSERT_NE(ameth->siginf_set, nullptr);
    // The fields start at values the hook has to replace. With the flags at 0xff, a hook that only
    // or-ed its flag in would fail the exact comparison below.
    X509_SIG_INFO info{-1, -1, -1, 0xff};
    // The algorithm and signature arguments are null because the answer depends on the type alone.
    EXPECT_EQ(ameth->siginf_set(&info, nullptr, nullptr), 1);
    int mdnid = -1, pknid = -1, secbits = -1;
    uint32_t flags = 0;
    X509_SIG_INFO_get(&info, &mdnid, &pknid, &secbits, &flags);
    // The Edwards types have no separate digest to name, so the digest is undefined while the
    // strength comes from the curve.
    EXPECT_EQ(mdnid, NID_undef);
    EXPECT_EQ(pknid, c().type);
    EXPECT_EQ(secbits, c().security_bits);
    EXPECT_EQ(flags, static_cast<uint32_t>(X509_SIG_INFO_TC));
  }

  Pkey pk = ecxam::raw_key(c().type, keys_.priv, true);
  // The size is the largest output of an operation, not the key length. For the exchange types the
  // two agree, at 32 and 56 bytes, but a signature is two key lengths: 64 bytes for Ed25519 and 2
  // * 57 = 114 for Ed448.
  EXPECT_EQ(EVP_PKEY_get_size(pk.get()), c().size);
  EXPECT_EQ(EVP_PKEY_get_bits(pk.get()), c().bits);
  EXPECT_EQ(EVP_PKEY_get_security_bits(pk.get()), c().security_bits);
}

// The key object's reference is the only one it gives back: what the caller
// holds stays, and nothing else is left (the sanitizer build reports it).
TEST_P(EcxKeyMethod, FreeingTheKeyObjectReleasesItsKey) {
  ECX_KEY *key = krvn_ecx_key_op(nullptr, keys_.priv.data(), static_cast<int>(c().keylen), c().type, KEY_OP_PRIVATE,
                                 nullptr, nullptr);
  ASSERT_NE(key, nullptr);
  // The count goes from 1 to 2, one reference for the key object and one for the test. Freeing the
  // key object brings it back to 1, and without the test's own reference the count could not be
  // read afterwards.
  ASSERT_EQ(krvn_ecx_key_up_ref(key), 1);
  EVP_PKEY *pk = EVP_PKEY_new();
  // Assigning hands over a reference without adding one, so the test must not free that one
  // itself.
  ASSERT_EQ(EVP_PKEY_assign(pk, c().type, key), 1);
  EVP_PKEY_free(pk);
  EXPECT_EQ(key->references, 1);
  krvn_ecx_key_free(key);

  // A key replaced by a new assignment is released as well.
  Pkey again = ecxam::raw_key(c().type, keys_.priv, true);
  Pkey pub = ecxam::raw_key(c().type, keys_.pub, false);
  EXPECT_EQ(ecxam::raw_of(pub.get(), false), keys_.pub);
  EXPECT_EQ(EVP_PKEY_get0_asn1(again.get())->set_pub_key(again.get(), keys_.pub.data(), keys_.pub.size()), 1);
  // The object held a key pair before. Finding no private key now shows that the old key was
  // dropped as a whole and not patched with a new public half.
  EXPECT_TRUE(ecxam::raw_of(again.get(), true).empty());
}

TEST_P(EcxKeyMethod, RawKeysRoundTrip) {
  Pkey pk = ecxam::raw_key(c().type, keys_.priv, true);
  EXPECT_EQ(ecxam::raw_of(pk.get(), true), keys_.priv);
  EXPECT_EQ(ecxam::raw_of(pk.get(), false), keys_.pub) << "the private key derives the public one";

  Pkey pub = ecxam::raw_key(c().type, keys_.pub, false);
  EXPECT_EQ(ecxam::raw_of(pub.get(), false), keys_.pub);
  EXPECT_TRUE(ecxam::raw_of(pub.get(), true).empty()) << "a public key has no private half";
  // The refused private read may have queued an error, which should not be mistaken for one from
  // the checks that follow.
  ERR_clear_error();

  // The length alone comes from the type, even without a key.
  Pkey empty = ecxam::empty_key(c().type);
  size_t len = 0;
  // A null buffer asks for the length only, so no key is needed to answer.
  EXPECT_EQ(EVP_PKEY_get_raw_private_key(empty.get(), nullptr, &len), 1);
  EXPECT_EQ(len, c().keylen);

  // A buffer one byte short is refused and its length left as it was.
  Bytes small(c().keylen - 1);
  len = small.size();
  EXPECT_EQ(EVP_PKEY_get_raw_public_key(pk.get(), small.data(), &len), 0);
  EXPECT_EQ(len, c().keylen - 1);
  EXPECT_EQ(pmtest::last_reason_of(ERR_LIB_EVP), EVP_R_GET_RAW_KEY_FAILED);
}

// With an engine named the raw bytes go to the record's setter, not to a
// key manager: the way a program makes these keys today.
TEST_P(EcxKeyMethod, RawKeysThroughAnEngineTakeTheRecord) {
  // The engine has an id and no methods. It is there just to choose the route, and the curve work
  // is still the record's own.
  ENGINE *e = ENGINE_new();
  ASSERT_EQ(ENGINE_set_id(e, "ecx-raw"), 1);
  Pkey priv(EVP_PKEY_new_raw_private_key(c().type, e, keys_.priv.data(), keys_.priv.size()));
  Pkey pub(EVP_PKEY_new_raw_public_key(c().type, e, keys_.pub.data(), keys_.pub.size()));
  ASSERT_TRUE(priv);
  ASSERT_TRUE(pub);
  EXPECT_EQ(ecxam::raw_of(priv.get(), false), keys_.pub);
  EXPECT_EQ(EVP_PKEY_eq(priv.get(), pub.get()), 1);
  // The EVP layer reports its general setup failure as the last reason, on top of whatever the
  // setter said. Wrapping the result in Pkey frees the key should one be made after all.
  EXPECT_FALSE(Pkey(EVP_PKEY_new_raw_private_key(c().type, e, keys_.priv.data(), c().keylen - 1)));
  EXPECT_EQ(pmtest::last_reason_of(ERR_LIB_EVP), EVP_R_KEY_SETUP_FAILED);
  // The keys were made with the engine, so they are released before it.
  priv.reset();
  pub.reset();
  ENGINE_free(e);
}

TEST_P(EcxKeyMethod, RawKeysOfAWrongLengthAreRefused) {
  const EVP_PKEY_ASN1_METHOD *ameth = EVP_PKEY_asn1_find(nullptr, c().type);
  Bytes raw = keys_.priv;
  // The extra byte keeps the length one above the key length inside the buffer.
  raw.push_back(0);
  // On 64-bit platforms a third length joins these two. For X25519 it is 4294967296 + 32 =
  // 4294967328, whose low 32 bits are 32. The buffer holds only 33 bytes then, so the setter has
  // to refuse on the full length before it reads anything.
  std::vector<size_t> lengths = {c().keylen - 1, c().keylen + 1};
  // A length that wraps to the key length where only its low 32 bits were
  // looked at.
  if constexpr (sizeof(size_t) >= 8) lengths.push_back(static_cast<size_t>((uint64_t{1} << 32) + c().keylen));
  for (size_t len : lengths) {
    for (auto *set : {ameth->set_priv_key, ameth->set_pub_key}) {
      // A fresh object for each try, so that the check for no key says something about this call
      // and not an earlier one.
      Pkey pk = ecxam::empty_key(c().type);
      EXPECT_EQ(set(pk.get(), raw.data(), len), 0) << len;
      EXPECT_EQ(EVP_PKEY_get0(pk.get()), nullptr);
      EXPECT_EQ(pmtest::last_reason_of(ERR_LIB_EC), EC_R_INVALID_ENCODING) << len;
    }
  }
}

// Owning the structure through a smart pointer frees it even when a fatal check leaves the test
// early.
struct P8Free {
  void operator()(PKCS8_PRIV_KEY_INFO *p) const { PKCS8_PRIV_KEY_INFO_free(p); }
};
using P8 = std::unique_ptr<PKCS8_PRIV_KEY_INFO, P8Free>;

TEST_P(EcxKeyMethod, PrivateKeyInfoOfRfc8410RoundTrips) {
  // The decoder moves the pointer it is given past what it read, so it gets a copy and keys_.der
  // stays usable for the comparison below.
  const unsigned char *in = keys_.der.data();
  P8 p8(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &in, static_cast<long>(keys_.der.size())));
  ASSERT_TRUE(p8);
  Pkey pk = ecxam::empty_key(c().type);
  const EVP_PKEY_ASN1_METHOD *ameth = EVP_PKEY_get0_asn1(pk.get());
  // The form with a library context is called directly, since the plain decode entry is null in
  // these records.
  ASSERT_EQ(ameth->priv_decode_ex(pk.get(), p8.get(), nullptr, nullptr), 1);
  EXPECT_EQ(EVP_PKEY_get_id(pk.get()), c().type);
  EXPECT_EQ(ecxam::raw_of(pk.get(), true), keys_.priv);
  // The encoding ends with the private key and carries no public one, so the public key read here
  // was derived while decoding.
  EXPECT_EQ(ecxam::raw_of(pk.get(), false), keys_.pub);

  P8 out(PKCS8_PRIV_KEY_INFO_new());
  ASSERT_EQ(ameth->priv_encode(out.get(), pk.get()), 1);
  unsigned char *der = nullptr;
  // A null output pointer makes the encoder allocate the buffer, which the test then has to free.
  // The comparison in between is not a fatal check, so the free is reached even if it fails.
  const int n = i2d_PKCS8_PRIV_KEY_INFO(out.get(), &der);
  ASSERT_GT(n, 0);
  EXPECT_EQ(Bytes(der, der + n), keys_.der);
  KRVN_free(der);

  // Information of another type is refused: its key is not this record's
  // length.
  for (const Curve &other : ecxam::kCurves) {
    if (other.type == c().type) continue;
    const ecxam::Keys theirs = ecxam::keys_of(other);
    const unsigned char *p = theirs.der.data();
    P8 foreign(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(theirs.der.size())));
    Pkey target = ecxam::empty_key(c().type);
    EXPECT_EQ(ameth->priv_decode_ex(target.get(), foreign.get(), nullptr, nullptr), 0) << other.name;
    EXPECT_EQ(EVP_PKEY_get0(target.get()), nullptr);
    EXPECT_EQ(pmtest::last_reason_of(ERR_LIB_EC), EC_R_INVALID_ENCODING);
  }

  // A public key or no key has nothing to encode.
  Pkey pub = ecxam::raw_key(c().type, keys_.pub, false);
  Pkey empty = ecxam::empty_key(c().type);
  for (EVP_PKEY *k : {pub.get(), empty.get()}) {
    P8 refused(PKCS8_PRIV_KEY_INFO_new());
    EXPECT_EQ(ameth->priv_encode(refused.get(), k), 0);
    EXPECT_EQ(pmtest::last_reason_of(ERR_LIB_EC), EC_R_INVALID_PRIVATE_KEY);
  }
}

// Runs one of the print functions into a memory BIO and returns the text, with the function's own
// result in *ret. A print can thus be compared in a single expression and its result checked after
// it.
std::string printed(int (*print)(BIO *, const EVP_PKEY *, int, ASN1_PCTX *), const EVP_PKEY *pk, int indent,
                    int *ret) {
  BIO *bio = BIO_new(BIO_s_mem());
  *ret = print(bio, pk, indent, nullptr);
  char *data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  // The data still belongs to the BIO, so it is copied before the BIO is freed.
  std::string out(data, static_cast<size_t>(n));
  BIO_free(bio);
  return out;
}

// The bytes of the hex dump that follows a line "label:" in a print.
Bytes dumped(const std::string &text, const std::string &label) {
  size_t at = text.find(label + ":\n");
  if (at == std::string::npos) return {};
  // Steps over the label, its colon and the newline: for "priv" that is 4 + 2 = 6 characters, to
  // the start of the first dump line.
  at += label.size() + 2;
  std::string hex;
  while (at < text.size() && text.compare(at, 4, "    ") == 0) {
    const size_t end = text.find('\n', at);
    // Keeping only the hex digits drops the indent and the colons, so a dump split over several
    // lines joins into one string.
    for (size_t i = at; i < end; ++i)
      if (std::isxdigit(static_cast<unsigned char>(text[i])) != 0) hex += text[i];
    at = end + 1;
  }
  return qtest::unhex(hex);
}

TEST_P(EcxKeyMethod, PrintsBothFormsAndTheInvalidLines) {
  const EVP_PKEY_ASN1_METHOD *ameth = EVP_PKEY_asn1_find(nullptr, c().type);
  Pkey pk = ecxam::raw_key(c().type, keys_.priv, true);
  int ret = 0;
  const std::string priv = printed(ameth->priv_print, pk.get(), 0, &ret);
  EXPECT_EQ(ret, 1);
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // the text begins with this prefix.
  EXPECT_EQ(priv.rfind(std::string(OBJ_nid2ln(c().type)) + " Private-Key:\npriv:\n", 0), 0u) << priv;
  EXPECT_EQ(dumped(priv, "priv"), keys_.priv) << priv;
  EXPECT_EQ(dumped(priv, "pub"), keys_.pub) << priv;

  const std::string pub = printed(ameth->pub_print, pk.get(), 0, &ret);
  EXPECT_EQ(ret, 1);
  // The object holds a key pair, yet "pub:" follows the heading directly: the public print leaves
  // the private key out.
  EXPECT_EQ(pub.rfind(std::string(OBJ_nid2ln(c().type)) + " Public-Key:\npub:\n", 0), 0u) << pub;
  EXPECT_EQ(dumped(pub, "pub"), keys_.pub);

  // Every line takes the indent; the dump four more.
  const std::string indented = printed(ameth->pub_print, pk.get(), 3, &ret);
  // With an indent of 3 the heading and the label start after 3 spaces and the dump after 3 + 4 =
  // 7.
  EXPECT_EQ(indented.rfind("   " + std::string(OBJ_nid2ln(c().type)) + " Public-Key:\n   pub:\n       ", 0), 0u)
      << indented;

  Pkey public_only = ecxam::raw_key(c().type, keys_.pub, false);
  // A missing key is something to print and not a failure: the line takes the indent and the
  // function still returns 1.
  EXPECT_EQ(printed(ameth->priv_print, public_only.get(), 2, &ret), "  <INVALID PRIVATE KEY>\n");
  EXPECT_EQ(ret, 1);
  Pkey empty = ecxam::empty_key(c().type);
  EXPECT_EQ(printed(ameth->pub_print, empty.get(), 2, &ret), "  <INVALID PUBLIC KEY>\n");
  EXPECT_EQ(ret, 1);
}

TEST_P(EcxKeyMethod, ComparesPublicKeysAndCopies) {
  Pkey a = ecxam::raw_key(c().type, keys_.priv, true);
  Pkey same = ecxam::raw_key(c().type, keys_.pub, false);
  Bytes other_pub = keys_.pub;
  // A single changed bit gives a different public key of the same length.
  other_pub[1] ^= 1;
  Pkey other = ecxam::raw_key(c().type, other_pub, false);
  Pkey empty = ecxam::empty_key(c().type);
  // One side holds a pair and the other a public key alone, so equality rests on the public
  // halves.
  EXPECT_EQ(EVP_PKEY_eq(a.get(), same.get()), 1);
  EXPECT_EQ(EVP_PKEY_eq(a.get(), other.get()), 0);
  // No key on one side means there is nothing to compare, and the answer of -2 is kept apart from
  // the 0 for keys that differ.
  EXPECT_EQ(EVP_PKEY_eq(a.get(), empty.get()), -2);
  // The type fixes the curve, so two keys of one type have no parameters to differ in, even when
  // the keys do.
  EXPECT_EQ(EVP_PKEY_parameters_eq(a.get(), other.get()), 1);

  Pkey dup(EVP_PKEY_dup(a.get()));
  ASSERT_TRUE(dup);
  // Different pointers show that the copy is a second key and not another reference to the first,
  // so changing or freeing one leaves the other alone.
  EXPECT_NE(EVP_PKEY_get0(dup.get()), EVP_PKEY_get0(a.get())) << "a key of its own";
  EXPECT_EQ(EVP_PKEY_get_id(dup.get()), c().type);
  EXPECT_EQ(ecxam::raw_of(dup.get(), true), keys_.priv);
  EXPECT_EQ(EVP_PKEY_eq(dup.get(), a.get()), 1);

  // Assigning no key is a failure, so copying none is one.
  EXPECT_FALSE(Pkey(EVP_PKEY_dup(empty.get())));
}

TEST_P(EcxKeyMethod, Controls) {
  const bool edwards = c().type == EVP_PKEY_ED25519 || c().type == EVP_PKEY_ED448;
  Pkey pk = ecxam::raw_key(c().type, keys_.priv, true);
  int nid = -1;
  unsigned char *enc = nullptr;
  if (edwards) {
    // A result of 2, where 1 would only advise a digest, makes the answer binding, and the
    // undefined digest means none may be chosen.
    EXPECT_EQ(EVP_PKEY_get_default_digest_nid(pk.get(), &nid), 2) << "the digest is the algorithm's own";
    EXPECT_EQ(nid, NID_undef);
    // Encoded public keys serve key exchange, so the Edwards records give none and the length
    // comes back as 0.
    EXPECT_EQ(EVP_PKEY_get1_encoded_public_key(pk.get(), &enc), 0u);
    return;
  }
  // The exchange types do not sign, so they do not support the digest question at all and answer
  // -2.
  EXPECT_EQ(EVP_PKEY_get_default_digest_nid(pk.get(), &nid), -2);
  // The call allocates the buffer and returns its length. This check is fatal because the next
  // line reads that many bytes.
  ASSERT_EQ(EVP_PKEY_get1_encoded_public_key(pk.get(), &enc), c().keylen);
  EXPECT_EQ(Bytes(enc, enc + c().keylen), keys_.pub);
  KRVN_free(enc);

  Bytes other = keys_.pub;
  other[0] ^= 1;
  ASSERT_EQ(EVP_PKEY_set1_encoded_public_key(pk.get(), other.data(), other.size()), 1);
  EXPECT_EQ(ecxam::raw_of(pk.get(), false), other);
  EXPECT_EQ(EVP_PKEY_set1_encoded_public_key(pk.get(), other.data(), other.size() - 1), 0);
  EXPECT_EQ(pmtest::last_reason_of(ERR_LIB_EC), EC_R_INVALID_ENCODING);
  // Straight to the control, a length whose low 32 bits are the key length.
  if constexpr (sizeof(long) >= 8) {
    const long wrapped = static_cast<long>((uint64_t{1} << 32) + c().keylen);
    // Called directly because the control takes the length as a long. For X448 the value is
    // 4294967296 + 56, while the buffer holds 56 bytes, so it has to be refused before any byte is
    // read.
    EXPECT_EQ(EVP_PKEY_get0_asn1(pk.get())->pkey_ctrl(pk.get(), 9, wrapped, other.data()), 0);
    EXPECT_EQ(pmtest::last_reason_of(ERR_LIB_EC), EC_R_INVALID_ENCODING);
  }
  // A control the record does not take answers -2, which callers can tell from the 0 of one that
  // was taken and failed.
  EXPECT_EQ(EVP_PKEY_get0_asn1(pk.get())->pkey_ctrl(pk.get(), 1, 0, nullptr), -2);
  Pkey empty = ecxam::empty_key(c().type);
  EXPECT_EQ(EVP_PKEY_get1_encoded_public_key(empty.get(), &enc), 0u);
}

INSTANTIATE_TEST_SUITE_P(Curves, EcxKeyMethod, ::testing::ValuesIn(ecxam::kCurves), ecxam::curve_name);

// The layout of a print, as one literal: RFC 8410's Ed25519 key.
TEST(EcxKeyPrint, Ed25519PrivateKeyText) {
  // Row 2 of the table is Ed25519, so this index depends on the order of kCurves.
  const ecxam::Keys k = ecxam::keys_of(ecxam::kCurves[2]);
  Pkey pk = ecxam::raw_key(EVP_PKEY_ED25519, k.priv, true);
  int ret = 0;
  // The dump has 15 bytes to a line, so 32 bytes take lines of 15, 15 and 2. The colon after a
  // byte stays at a line's end and is missing only after the last byte.
  EXPECT_EQ(printed(EVP_PKEY_print_private, pk.get(), 0, &ret),
            "ED25519 Private-Key:\n"
            "priv:\n"
            "    d4:ee:72:db:f9:13:58:4a:d5:b6:d8:f1:f7:69:f8:\n"
            "    ad:3a:fe:7c:28:cb:f1:d4:fb:e0:97:a8:8f:44:75:\n"
            "    58:42\n"
            "pub:\n"
            "    19:bf:44:09:69:84:cd:fe:85:41:ba:c1:67:dc:3b:\n"
            "    96:c8:50:86:aa:30:b6:b6:cb:0c:5c:38:ad:70:31:\n"
            "    66:e1\n");
  EXPECT_EQ(ret, 1);
}

// The Edwards types' certificate-signature hooks.
struct Edwards {
  const char *name;
  int type;
  const char *file;
  bool (*pure)(const qtest::KatCase &);
};

// The two vector files mark their variants differently, so each row brings its own test for a pure
// case. For Ed448 the context has to be empty too, because the verification below is not given
// one.
const Edwards kEdwards[] = {
    {"Ed25519", EVP_PKEY_ED25519, "/curve25519/ed25519.txt",
     [](const qtest::KatCase &k) { return k["Variant"] == "pure"; }},
    {"Ed448", EVP_PKEY_ED448, "/curve448/ed448.txt",
     [](const qtest::KatCase &k) { return k["Prehash"] == "0" && k["Context"].empty(); }},
};

class EdwardsItems : public ::testing::TestWithParam<Edwards> {
 protected:
  void TearDown() override { ERR_clear_error(); }

  // Takes the first case that fits. If there is none it returns an empty case, which has no key,
  // message or signature to work with.
  qtest::KatCase pure_case() const {
    for (const qtest::KatCase &k : qtest::read_kat(pmtest::vectors(GetParam().file)))
      if (GetParam().pure(k)) return k;
    return {};
  }
  // The key contexts of legacy keys find the built-in operation record.
  pmtest::Registered registered_{GetParam().type};
};

struct AlgorFree {
  void operator()(X509_ALGOR *a) const { X509_ALGOR_free(a); }
};
using Algor = std::unique_ptr<X509_ALGOR, AlgorFree>;

TEST_P(EdwardsItems, ItemSignSetsBothIdentifiersWithoutParameters) {
  const EVP_PKEY_ASN1_METHOD *ameth = EVP_PKEY_asn1_find(nullptr, GetParam().type);
  Algor a1(X509_ALGOR_new()), a2(X509_ALGOR_new());
  // With no context, item or signature passed in, filling in the identifiers is all the hook can
  // do. Two are given because a signed structure may name its algorithm both inside and outside
  // the signed part.
  EXPECT_EQ(ameth->item_sign(nullptr, nullptr, nullptr, a1.get(), a2.get(), nullptr), 3);
  Algor only(X509_ALGOR_new());
  // The second identifier is optional: without it the first is still set and the result is the
  // same.
  EXPECT_EQ(ameth->item_sign(nullptr, nullptr, nullptr, only.get(), nullptr, nullptr), 3);
  for (const X509_ALGOR *a : {a1.get(), a2.get(), only.get()}) {
    const ASN1_OBJECT *obj = nullptr;
    int ptype = 0;
    X509_ALGOR_get0(&obj, &ptype, nullptr, a);
    EXPECT_EQ(OBJ_obj2nid(obj), GetParam().type);
    // Undefined means the parameters are absent, as RFC 8410 requires, which is not the same as an
    // encoded NULL. Starting ptype at 0 keeps an untouched variable from passing.
    EXPECT_EQ(ptype, V_ASN1_UNDEF);
  }
}

// Either Edwards identifier passes for either key; the signature decides.
TEST_P(EdwardsItems, ItemVerifyChecksTheIdentifierAndSetsUpVerification) {
  const qtest::KatCase k = pure_case();
  Pkey pk = pmtest::ecx_key(GetParam().type, qtest::unhex(k["Public"]), KEY_OP_PUBLIC);
  const EVP_PKEY_ASN1_METHOD *ameth = EVP_PKEY_get0_asn1(pk.get());
  const Bytes msg = qtest::unhex(k["Message"]), sig = qtest::unhex(k["Signature"]);
  for (int nid : {EVP_PKEY_ED25519, EVP_PKEY_ED448}) {
    Algor alg(X509_ALGOR_new());
    ASSERT_EQ(X509_ALGOR_set0(alg.get(), OBJ_nid2obj(nid), V_ASN1_UNDEF, nullptr), 1);
    pmtest::MdCtx m(EVP_MD_CTX_new());
    // The result 2 says that the context is set up and the verifying is still to be done, which
    // the next line does. The context is new in each round because the hook initialises it.
    ASSERT_EQ(ameth->item_verify(m.get(), nullptr, nullptr, alg.get(), nullptr, pk.get()), 2) << nid;
    EXPECT_EQ(EVP_DigestVerify(m.get(), sig.data(), sig.size(), msg.data(), msg.size()), 1) << k.where();
  }
  // A NULL parameter, or an identifier of no Edwards type, is refused.
  for (auto [nid, ptype] : {std::pair{GetParam().type, V_ASN1_NULL}, std::pair{EVP_PKEY_X25519, V_ASN1_UNDEF}}) {
    Algor alg(X509_ALGOR_new());
    ASSERT_EQ(X509_ALGOR_set0(alg.get(), OBJ_nid2obj(nid), ptype, nullptr), 1);
    pmtest::MdCtx m(EVP_MD_CTX_new());
    // The refusal comes from the identifier alone, before any signature or message is involved.
    EXPECT_EQ(ameth->item_verify(m.get(), nullptr, nullptr, alg.get(), nullptr, pk.get()), 0);
    EXPECT_EQ(pmtest::last_reason_of(ERR_LIB_EC), EC_R_INVALID_ENCODING);
  }
}

INSTANTIATE_TEST_SUITE_P(Curves, EdwardsItems, ::testing::ValuesIn(kEdwards),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
