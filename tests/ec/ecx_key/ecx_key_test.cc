// The X25519/X448/Ed25519/Ed448 key record: decoding with and without an
// algorithm identifier, generation, loading parameters (a public key that
// is not the private key's own refused), duplication, references, the
// shared secret with its length and low-order checks, and the Ed25519
// signature, whose pair is checked unless the record derived it.
#include <gtest/gtest.h>

#include <cstring>

#include "include/internal/curve25519.h"
#include "include/internal/ecx.h"
#include "include/korvane/ecerr.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "include/korvane/x509.h"
#include "tests/support/kat_file.h"

namespace {

using Bytes = std::vector<unsigned char>;
using qtest::unhex;

// The constants below belong together and the tests lean on that: loading kAlicePriv alone must
// yield kAlicePub, kBobPriv with kAlicePub must yield kShared, and kEdPriv must yield kEdPub.
// Replacing one means replacing its partners.
const Bytes kAlicePriv = unhex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
const Bytes kAlicePub = unhex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
const Bytes kBobPriv = unhex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
const Bytes kShared = unhex("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
const Bytes kEdPriv = unhex("d4ee72dbf913584ad5b6d8f1f769f8ad3afe7c28cbf1d4fbe097a88f44755842");
const Bytes kEdPub = unhex("19bf44096984cdfe8541bac167dc3b96c85086aa30b6b6cb0c5c38ad703166e1");

// The newest error as (library, reason); the queue is emptied.
std::pair<int, int> last_error() {
  // The queue is emptied so that the next check cannot match an error left by this one. With
  // nothing queued the pair is (0, 0), which equals none of the expected values.
  const uint32_t e = ERR_peek_last_error();
  ERR_clear_error();
  return {ERR_GET_LIB(e), ERR_GET_REASON(e)};
}

struct AlgorDeleter {
  void operator()(X509_ALGOR *a) const { X509_ALGOR_free(a); }
};
using Algor = std::unique_ptr<X509_ALGOR, AlgorDeleter>;

// d2i advances the pointer it is given, so it gets the copy p. A refused encoding comes back as an
// empty Algor.
Algor algor(const std::string &der_hex) {
  const Bytes der = unhex(der_hex);
  const unsigned char *p = der.data();
  return Algor(d2i_X509_ALGOR(nullptr, &p, static_cast<long>(der.size())));
}

// krvn_ecx_key_free drops one reference; the record itself goes only with the last one, which the
// reference test below relies on.
struct KeyDeleter {
  void operator()(ECX_KEY *k) const { krvn_ecx_key_free(k); }
};
using Key = std::unique_ptr<ECX_KEY, KeyDeleter>;

// An empty byte string is passed as a null pointer with length 0, the form the key generation
// calls use. The type comes from alg, from id, or from both; id 0 leaves it to alg alone.
Key decode(const X509_ALGOR *alg, const Bytes &bytes, int id, int op) {
  return Key(krvn_ecx_key_op(alg, bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()), id, op,
                             nullptr, nullptr));
}

TEST(EcxKey, Rfc8410ExampleKeysDecode) {
  for (const auto &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ecx_key/rfc8410.txt")) {
    const Algor alg = algor(c["Algorithm"]);
    ASSERT_NE(alg, nullptr) << c.where();
    const Key key = decode(alg.get(), unhex(c["Key"]), 0, c["Op"] == "private" ? KEY_OP_PRIVATE : KEY_OP_PUBLIC);
    ASSERT_NE(key, nullptr) << c.where();
    EXPECT_EQ(key->type, ECX_KEY_TYPE_ED25519);
    EXPECT_EQ(key->haspubkey, 1u);
    // For a private record the public half was not supplied, so this also checks that decoding
    // derived it.
    EXPECT_EQ(Bytes(key->pubkey, key->pubkey + 32), unhex(c["Public"])) << c.where();
    EXPECT_EQ(key->privkey != nullptr, c["Op"] == "private") << c.where();
  }
}

// RFC 8410 section 10.3 as PKCS#8 private-key information, with and without
// its attribute; a key that is not wrapped in its own OCTET STRING, or has
// the wrong length, is "invalid encoding".
TEST(EcxKey, FromPrivateKeyInfo) {
  const auto cases = qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/asn1_pkcs8/private_key_info.txt");
  const Bytes pub = unhex("19bf44096984cdfe8541bac167dc3b96c85086aa30b6b6cb0c5c38ad703166e1");
  auto p8 = [](const Bytes &der) {
    const unsigned char *p = der.data();
    return d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size()));
  };
  for (const auto &c : cases) {
    // The vector file is shared with other algorithms; only the records with the Ed25519
    // identifier are taken.
    if (c["Algorithm"] != "1.3.101.112") continue;
    PKCS8_PRIV_KEY_INFO *info = p8(unhex(c["Der"]));
    ASSERT_NE(info, nullptr) << c.where();
    const Key key(krvn_ecx_key_from_pkcs8(info, nullptr, nullptr));
    ASSERT_NE(key, nullptr) << c.where();
    EXPECT_EQ(key->type, ECX_KEY_TYPE_ED25519);
    EXPECT_EQ(Bytes(key->pubkey, key->pubkey + 32), pub);
    ASSERT_NE(key->privkey, nullptr);
    // The file's key field still has its OCTET STRING header, so four hex digits are skipped: 04
    // 20 is two bytes, and the 32 bytes of the key follow.
    EXPECT_EQ(Bytes(key->privkey, key->privkey + 32), unhex(c["Key"].substr(4)));
    PKCS8_PRIV_KEY_INFO_free(info);
  }
  // The bare 32 bytes in place of their OCTET STRING, and a 31-byte key.
  for (const char *der :
       {"302c020100300506032b65700420d4ee72dbf913584ad5b6d8f1f769f8ad3afe7c28cbf1d4fbe097a88f44755842",
        "302d020100300506032b65700421041fd4ee72dbf913584ad5b6d8f1f769f8ad3afe7c28cbf1d4fbe097a88f447558"}) {
    // Both inputs are well formed on the outside: the second nests 04 1f and 31 bytes inside 04
    // 21, which makes 33. The parse therefore succeeds, and the refusal has to come from turning
    // the contents into a key.
    PKCS8_PRIV_KEY_INFO *info = p8(unhex(der));
    ASSERT_NE(info, nullptr) << der;
    EXPECT_EQ(krvn_ecx_key_from_pkcs8(info, nullptr, nullptr), nullptr);
    EXPECT_EQ(last_error(), std::make_pair(ERR_LIB_EC, EC_R_INVALID_ENCODING)) << der;
    PKCS8_PRIV_KEY_INFO_free(info);
  }
}

// Each case is wrong in its identifier or its length, never in the key's contents, and is tried as
// a public and as a private key. All of them must end in the same reason.
TEST(EcxKey, MalformedEncodingsAreRefused) {
  // These are the lengths of the key types: 32 for X25519 and Ed25519, 56 for X448, 57 for Ed448.
  // The cases below pair them with the wrong type or with an unusable identifier.
  const Bytes k32(32, 1), k56(56, 1), k57(57, 1);
  const Algor with_null = algor("300706032b65700500");  // Ed25519 with a NULL parameter
  const Algor ed25519 = algor("300506032b6570");
  // If this encoding failed to parse, its case would silently become the one without an identifier
  // and still pass.
  ASSERT_NE(with_null, nullptr);
  struct {
    const X509_ALGOR *alg;
    Bytes key;
    int id;
  } cases[] = {
      {with_null.get(), k32, 0},
      {ed25519.get(), k32, ECX_NID_X25519},  // identifier and algorithm disagree
      {ed25519.get(), k57, 0},
      {nullptr, k32, 0},                     // no identifier at all
      {nullptr, {}, ECX_NID_X25519},
      {nullptr, k57, ECX_NID_X448},
      {nullptr, k56, ECX_NID_ED448},
      {nullptr, k56, ECX_NID_X25519},
  };
  for (const auto &c : cases) {
    for (int op : {KEY_OP_PUBLIC, KEY_OP_PRIVATE}) {
      EXPECT_EQ(decode(c.alg, c.key, c.id, op), nullptr);
      EXPECT_EQ(last_error(), std::make_pair(ERR_LIB_EC, EC_R_INVALID_ENCODING));
    }
  }
}

// Clamping fixes five bits of an X25519 key, so unclamped random bytes would pass one time in 32.
// Over 16 rounds that chance falls to 2^-80; for X448, with three fixed bits, it falls to 2^-48.
TEST(EcxKey, GeneratedKeysAreClampedAndCarryTheirPublicKey) {
  for (int i = 0; i < 16; ++i) {
    const Key x = decode(nullptr, {}, ECX_NID_X25519, KEY_OP_KEYGEN);
    ASSERT_NE(x, nullptr);
    // Keys are little-endian: the low three bits of byte 0 are clear, which makes the scalar a
    // multiple of 8, and in byte 31 bit 255 is clear and bit 254 set.
    EXPECT_EQ(x->privkey[0] & 7, 0);
    EXPECT_EQ(x->privkey[31] & 0xc0, 0x40);
    uint8_t pub[32];
    krvn_x25519_public_from_private(pub, x->privkey);
    EXPECT_EQ(Bytes(pub, pub + 32), Bytes(x->pubkey, x->pubkey + 32));

    const Key x448 = decode(nullptr, {}, ECX_NID_X448, KEY_OP_KEYGEN);
    ASSERT_NE(x448, nullptr);
    EXPECT_EQ(x448->keylen, 56u);
    // X448 clears only two low bits, as its cofactor is 4, and sets the top bit, bit 447.
    EXPECT_EQ(x448->privkey[0] & 3, 0);
    EXPECT_EQ(x448->privkey[55] & 0x80, 0x80);
  }
  // Edwards private keys are seeds that are hashed before use, and the clamping is done on the
  // hash. The stored bytes have no fixed bits to check.
  for (int id : {ECX_NID_ED25519, ECX_NID_ED448}) {
    const Key e = decode(nullptr, {}, id, KEY_OP_KEYGEN);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->haspubkey, 1u);
  }
}

// Loads whichever halves are given; a null pointer leaves its parameter out altogether, which is
// not the same as an empty one. The local copies give the parameters writable buffers that last
// through the call. Errors are cleared here, so callers judge by the return value and later checks
// start with an empty queue.
int load(ECX_KEY *key, const Bytes *priv, const Bytes *pub, int include_private = 1) {
  Bytes pv = priv != nullptr ? *priv : Bytes(), pb = pub != nullptr ? *pub : Bytes();
  // Room for both halves and the end marker.
  KRVN_PARAM params[3];
  int n = 0;
  if (priv != nullptr) params[n++] = KRVN_PARAM_construct_octet_string("priv", pv.data(), pv.size());
  if (pub != nullptr) params[n++] = KRVN_PARAM_construct_octet_string("pub", pb.data(), pb.size());
  params[n] = KRVN_PARAM_construct_end();
  const int r = krvn_ecx_key_fromdata(key, params, include_private);
  ERR_clear_error();
  return r;
}

Key fresh(ECX_KEY_TYPE type = ECX_KEY_TYPE_X25519) { return Key(krvn_ecx_key_new(nullptr, type, 0, "fips=no")); }

TEST(EcxKey, LoadingParameters) {
  // It has the right length, so only a comparison with the public key derived from the private one
  // can refuse it.
  const Bytes wrong_pub = unhex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
  const Bytes short_priv(31, 7);
  {
    Key k = fresh();
    EXPECT_EQ(load(k.get(), &kAlicePriv, nullptr), 1);
    EXPECT_EQ(Bytes(k->pubkey, k->pubkey + 32), kAlicePub);
    EXPECT_EQ(k->haspubkey, 1u);
  }
  {
    Key k = fresh();
    EXPECT_EQ(load(k.get(), &kAlicePriv, &kAlicePub), 1);
    EXPECT_EQ(k->haspubkey, 1u);
  }
  {
    // Both halves given must belong together.
    Key k = fresh();
    EXPECT_EQ(load(k.get(), &kAlicePriv, &wrong_pub), 0);
    EXPECT_EQ(k->haspubkey, 0u);
    Key e(krvn_ecx_key_new(nullptr, ECX_KEY_TYPE_ED25519, 0, nullptr));
    // Again 32 bytes, so length cannot be the reason. The same record then takes the matching
    // pair, so a refusal does not spoil it for later loads.
    EXPECT_EQ(load(e.get(), &kEdPriv, &kAlicePub), 0);
    EXPECT_EQ(load(e.get(), &kEdPriv, &kEdPub), 1);
  }
  {
    Key k = fresh();
    EXPECT_EQ(load(k.get(), &short_priv, nullptr), 0);
    EXPECT_EQ(k->privkey, nullptr);
    // Here the private key is good and the public one is a byte short; one bad half refuses the
    // whole load.
    EXPECT_EQ(load(k.get(), &kAlicePriv, &short_priv), 0);
  }
  {
    // The private key is looked at only when asked for.
    Key k = fresh();
    // The pair that was refused above is accepted here, because with include_private 0 the private
    // parameter is not compared either.
    EXPECT_EQ(load(k.get(), &kAlicePriv, &wrong_pub, 0), 1);
    EXPECT_EQ(k->privkey, nullptr);
    EXPECT_EQ(k->haspubkey, 1u);
    // With the private key ignored and no public key given, nothing is left to load, and that is a
    // failure.
    EXPECT_EQ(load(k.get(), &kAlicePriv, nullptr, 0), 0);
    EXPECT_EQ(krvn_ecx_key_fromdata(nullptr, nullptr, 1), 0);
  }
}

// What a load may write, byte for byte: an absent private key reads as no
// bytes.
struct Record {
  Bytes priv, pub;
  unsigned haspubkey, pair_checked;
  bool operator==(const Record &) const = default;
};

// The private key is copied by keylen but the public one by the size of its whole array, so a
// stray write past a 32-byte key shows up too.
Record record(const ECX_KEY *k) {
  return {k->privkey != nullptr ? Bytes(k->privkey, k->privkey + k->keylen) : Bytes(),
          Bytes(k->pubkey, k->pubkey + sizeof k->pubkey), k->haspubkey, k->pair_checked};
}

// Three starting states are covered: a pair, a public key alone and a derived Ed25519 pair. Most
// cases offer a private key other than the stored one, so a load that wrote it before checking the
// public half would be caught by the comparison.
TEST(EcxKey, ARefusedLoadLeavesTheRecordAsItWas) {
  Key pair = fresh(), pub_only = fresh();
  ASSERT_EQ(load(pair.get(), &kAlicePriv, nullptr), 1);
  ASSERT_EQ(load(pub_only.get(), nullptr, &kAlicePub), 1);
  Key ed(krvn_ecx_key_new(nullptr, ECX_KEY_TYPE_ED25519, 0, nullptr));
  ASSERT_EQ(load(ed.get(), &kEdPriv, nullptr), 1);
  // The flag has to start at 1, or a refused load that wrongly cleared it would go unnoticed.
  ASSERT_EQ(ed->pair_checked, 1u);
  const Bytes short_key(31, 7);
  const struct {
    ECX_KEY *key;
    const Bytes *priv, *pub;
    const char *what;
  } refused[] = {
      {pair.get(), &kBobPriv, &kAlicePub, "a pair that does not belong together"},
      {pub_only.get(), &kBobPriv, &kAlicePub, "a pair that does not belong together"},
      {ed.get(), &kAlicePriv, &kEdPub, "a pair that does not belong together"},
      {pair.get(), &kBobPriv, &short_key, "a short public key"},
      {pub_only.get(), &kBobPriv, &short_key, "a short public key"},
      {pair.get(), &short_key, nullptr, "a short private key"},
      {pair.get(), &short_key, &kAlicePub, "a short private key"},
  };
  for (const auto &c : refused) {
    // Taken anew for each case, since several cases use the same record.
    const Record before = record(c.key);
    EXPECT_EQ(load(c.key, c.priv, c.pub), 0) << c.what;
    EXPECT_TRUE(record(c.key) == before) << c.what;
  }
}

TEST(EcxKey, DuplicationByHalvesAndReferences) {
  Key k = fresh();
  ASSERT_EQ(load(k.get(), &kAlicePriv, nullptr), 1);
  Key priv_only(krvn_ecx_key_dup(k.get(), ECX_SELECT_PRIVATE));
  ASSERT_NE(priv_only, nullptr);
  EXPECT_EQ(priv_only->haspubkey, 0u);
  // All 57 bytes, the length of the longest key type, must be zero: the half that was not selected
  // leaves no trace in the copy.
  EXPECT_EQ(Bytes(priv_only->pubkey, priv_only->pubkey + 57), Bytes(57, 0));
  EXPECT_EQ(Bytes(priv_only->privkey, priv_only->privkey + 32), kAlicePriv);
  EXPECT_STREQ(priv_only->propq, "fips=no");
  Key pub_only(krvn_ecx_key_dup(k.get(), ECX_SELECT_PUBLIC));
  EXPECT_EQ(pub_only->privkey, nullptr);
  EXPECT_EQ(Bytes(pub_only->pubkey, pub_only->pubkey + 32), kAlicePub);

  // The count goes from 1 to 2 and back to 1. The free is called directly, not through the Key,
  // because k still owns the last reference and is read afterwards.
  EXPECT_EQ(krvn_ecx_key_up_ref(k.get()), 1);
  EXPECT_EQ(k->references, 2);
  krvn_ecx_key_free(k.get());
  EXPECT_EQ(k->references, 1);
  EXPECT_EQ(Bytes(k->privkey, k->privkey + 32), kAlicePriv);
}

TEST(EcxKey, SharedSecret) {
  Key alice = fresh(), bob = fresh();
  ASSERT_EQ(load(alice.get(), &kAlicePriv, nullptr), 1);
  ASSERT_EQ(load(bob.get(), &kBobPriv, nullptr), 1);
  size_t len = 0;
  // A null output is a size query: it reports 32 although the given capacity is 0.
  EXPECT_EQ(krvn_ecx_compute_key(alice.get(), bob.get(), 32, nullptr, &len, 0), 1);
  EXPECT_EQ(len, 32u);
  Bytes secret(32);
  // The peer comes first and only its public half counts; the private key is the second
  // argument's.
  EXPECT_EQ(krvn_ecx_compute_key(alice.get(), bob.get(), 32, secret.data(), &len, 32), 1);
  EXPECT_EQ(secret, kShared);

  Key low = fresh();
  // This is the u-coordinate 1, a point of low order. Clamped scalars are multiples of 8, so the
  // result is all zeros whatever the private key. Loading checks no such thing and succeeds; the
  // refusal comes at derivation.
  const Bytes one = unhex("0100000000000000000000000000000000000000000000000000000000000000");
  ASSERT_EQ(load(low.get(), nullptr, &one), 1);
  Key no_priv = fresh();
  ASSERT_EQ(load(no_priv.get(), nullptr, &kAlicePub), 1);
  struct {
    ECX_KEY *peer, *priv;
    size_t keylen, outlen;
    int lib, reason;
  } cases[] = {
      {low.get(), bob.get(), 32, 32, ERR_LIB_PROV, PROV_R_FAILED_DURING_DERIVATION},
      {alice.get(), bob.get(), 56, 56, ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH},  // X448's length on X25519 keys
      {alice.get(), bob.get(), 31, 32, ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH},
      {alice.get(), bob.get(), 32, 31, ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL},
      {alice.get(), no_priv.get(), 32, 32, ERR_LIB_PROV, PROV_R_MISSING_KEY},
      {nullptr, bob.get(), 32, 32, ERR_LIB_PROV, PROV_R_MISSING_KEY},
  };
  for (const auto &c : cases) {
    // Larger than every capacity in the table, so a case that was wrongly let through would still
    // write inside the buffer.
    Bytes out(64);
    EXPECT_EQ(krvn_ecx_compute_key(c.peer, c.priv, c.keylen, out.data(), &len, c.outlen), 0);
    EXPECT_EQ(last_error(), std::make_pair(c.lib, c.reason)) << c.keylen << " " << c.outlen;
  }
}

// The result of the load is not checked here; the tests look at the state of the record instead.
Key ed25519(const Bytes *priv, const Bytes *pub) {
  Key k(krvn_ecx_key_new(nullptr, ECX_KEY_TYPE_ED25519, 0, nullptr));
  load(k.get(), priv, pub);
  return k;
}

// The halves written straight into the record, as no loader does.
Key ed25519_by_hand(const Bytes &priv, const Bytes &pub) {
  // No loader runs, so pair_checked stays 0 even when the two halves do match, and signing has to
  // find that out for itself.
  Key k(krvn_ecx_key_new(nullptr, ECX_KEY_TYPE_ED25519, 1, nullptr));
  std::memcpy(krvn_ecx_key_allocate_privkey(k.get()), priv.data(), 32);
  std::memcpy(k->pubkey, pub.data(), 32);
  return k;
}

// A derived pair, then its public half replaced alone.
Key ed25519_new_public(const Bytes &pub) {
  Key k = ed25519(&kEdPriv, nullptr);
  // With include_private 0 the stored private key stays, but the pair is no longer one the record
  // derived. pair_checked falls to 0, even if the new public key is the old one again.
  load(k.get(), nullptr, &pub, 0);
  return k;
}

// A derived pair, then both halves loaded again with a public key that is
// not the private key's own, which is refused.
Key ed25519_refused(const Bytes &pub) {
  Key k = ed25519(&kEdPriv, nullptr);
  EXPECT_EQ(load(k.get(), &kEdPriv, &pub), 0);
  return k;
}

// The public key enters the hash that forms S but not the nonce, so signing one message under two
// public keys would give away the private scalar. A record with pair_checked 1 signs at once; with
// 0 it signs only if the stored public key proves to be the private key's own.
TEST(EcxKey, Ed25519SignatureChecksAPairTheRecordDidNotDerive) {
  const Bytes other_pub = unhex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  const Bytes msg = unhex("af82");
  Bytes expected(64);
  // Ed25519 is deterministic, so this signature, made directly from the matching halves, must be
  // reproduced bit for bit by each record that signs.
  ASSERT_EQ(krvn_ed25519_sign(expected.data(), msg.data(), msg.size(), kEdPub.data(), kEdPriv.data(), 0, 0, 0,
                              nullptr, 0, nullptr, nullptr),
            1);
  const Key derived = decode(nullptr, kEdPriv, ECX_NID_ED25519, KEY_OP_PRIVATE);
  ASSERT_NE(derived, nullptr);
  struct {
    const char *name;
    Key key;
    // The two expectations are separate: a record with checked 0 may still sign, as the matching
    // halves written by hand do. The private half duplicated alone does not, because its public
    // key is all zeros.
    unsigned checked;
    int signs;
  } cases[] = {
      {"decoded private key", decode(nullptr, kEdPriv, ECX_NID_ED25519, KEY_OP_PRIVATE), 1, 1},
      {"loaded alone", ed25519(&kEdPriv, nullptr), 1, 1},
      {"loaded with its own public key", ed25519(&kEdPriv, &kEdPub), 1, 1},
      {"another public key refused beside it", ed25519_refused(other_pub), 1, 1},
      {"both halves duplicated", Key(krvn_ecx_key_dup(derived.get(), ECX_SELECT_PRIVATE | ECX_SELECT_PUBLIC)), 1, 1},
      {"private half duplicated alone", Key(krvn_ecx_key_dup(derived.get(), ECX_SELECT_PRIVATE)), 0, 0},
      {"written from matching halves", ed25519_by_hand(kEdPriv, kEdPub), 0, 1},
      {"written from mismatched halves", ed25519_by_hand(kEdPriv, other_pub), 0, 0},
      {"own public key reloaded", ed25519_new_public(kEdPub), 0, 1},
      {"another public key loaded", ed25519_new_public(other_pub), 0, 0},
  };
  for (const auto &c : cases) {
    ASSERT_NE(c.key, nullptr) << c.name;
    ASSERT_NE(c.key->privkey, nullptr) << c.name;
    EXPECT_EQ(c.key->pair_checked, c.checked) << c.name;
    // Filled with a non-zero pattern, so that the zeros expected after a refusal must have been
    // written by the call.
    Bytes sig(64, 0x55);
    EXPECT_EQ(krvn_ecx_ed25519_sign(c.key.get(), sig.data(), msg.data(), msg.size(), 0, 0, 0, nullptr, 0), c.signs)
        << c.name;
    if (c.signs != 0) {
      EXPECT_EQ(sig, expected) << c.name;
      // This holds only because load clears the queue, including the error of the deliberate
      // refusal in ed25519_refused.
      EXPECT_EQ(ERR_peek_last_error(), 0u) << c.name;
    } else {
      EXPECT_EQ(sig, Bytes(64, 0)) << c.name;  // nothing of the signature is handed out
      EXPECT_EQ(last_error(), std::make_pair(ERR_LIB_PROV, PROV_R_FAILED_TO_SIGN)) << c.name;
    }
  }
}

// A record without a private key and one of the wrong type give different reasons. The X25519 and
// Ed448 records do hold private keys, so their type is all there is to refuse.
TEST(EcxKey, Ed25519SignatureNeedsAnEd25519PrivateKey) {
  const Key x25519 = fresh();
  ASSERT_EQ(load(x25519.get(), &kAlicePriv, nullptr), 1);
  const Key public_only = ed25519(nullptr, &kEdPub);
  const Key ed448 = decode(nullptr, {}, ECX_NID_ED448, KEY_OP_KEYGEN);
  ASSERT_NE(ed448, nullptr);
  const struct {
    const ECX_KEY *key;
    int reason;
  } cases[] = {{nullptr, PROV_R_MISSING_KEY},
               {public_only.get(), PROV_R_MISSING_KEY},
               {x25519.get(), PROV_R_INVALID_KEY},
               {ed448.get(), PROV_R_INVALID_KEY}};
  for (const auto &c : cases) {
    Bytes sig(64);
    // A null message of length 0 is a valid empty message, so the refusal must be about the key.
    EXPECT_EQ(krvn_ecx_ed25519_sign(c.key, sig.data(), nullptr, 0, 0, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(last_error(), std::make_pair(ERR_LIB_PROV, c.reason)) << c.reason;
  }
}

}  // namespace
