// Legacy curve keys moved to a key manager and back through their records:
// a test provider in a library context of its own serves the four types
// with key data that is the "pub" and "priv" bytes it was given, and
// records what every import received.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/dispatch_fn.h"
#include "include/internal/ecx.h"
#include "include/internal/evp_legacy_keys.h"
#include "include/internal/evp_pkey.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/ecerr.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"
#include "tests/ec/ecx_key_method/ecx_ameth_support.h"

namespace {

using ecxam::Bytes;
using ecxam::Curve;
using ecxam::Pkey;

// Moves keys both ways between legacy key objects and a mock key manager and checks the bytes at
// either end. On the way out exported() makes the library call km_import, which fills a Key the
// tests read directly and notes the call in seen. On the way back provider_key() loads a Key
// through the same km_import, and evp_pkey_get0_ECX_KEY rebuilds a legacy key from what km_export
// hands over. An empty vector stands for a missing half throughout. seen is shared by the whole
// program and not reset between tests, so its import count means something only as a difference.
struct Key {
  Bytes pub, priv;
};

// What the latest import was handed.
struct Seen {
  int imports = 0;
  int selection = 0;
  std::vector<std::string> names;
};
Seen seen;

// A parameter that is absent, or that is not an octet string, gives an empty vector, which the
// functions below read as a missing half.
Bytes octets(const KRVN_PARAM *p) {
  const void *v = nullptr;
  size_t n = 0;
  if (p == nullptr || KRVN_PARAM_get_octet_string_ptr(p, &v, &n) == 0) return {};
  return Bytes(static_cast<const unsigned char *>(v), static_cast<const unsigned char *>(v) + n);
}

void *km_new(void *) { return new Key; }
void km_free(void *k) { delete static_cast<Key *>(k); }
// A half that is not asked for counts as present, so a selection naming neither half is met by any
// key object that is not null.
int km_has(const void *vk, int selection) {
  const auto *k = static_cast<const Key *>(vk);
  return k != nullptr && ((selection & KRVN_KEYMGMT_SELECT_PUBLIC_KEY) == 0 || !k->pub.empty()) &&
         ((selection & KRVN_KEYMGMT_SELECT_PRIVATE_KEY) == 0 || !k->priv.empty());
}
// The call is recorded before it is judged, so a refused import is counted too. Both halves are
// overwritten: an import without "priv" leaves the private half empty whatever was there before.
// The selection is recorded but does not filter, and a missing public half is the one reason to
// refuse.
int km_import(void *vk, int selection, const KRVN_PARAM params[]) {
  ++seen.imports;
  seen.selection = selection;
  seen.names.clear();
  for (const KRVN_PARAM *p = params; p->key != nullptr; ++p) seen.names.emplace_back(p->key);
  auto *k = static_cast<Key *>(vk);
  k->pub = octets(KRVN_PARAM_locate_const(params, "pub"));
  k->priv = octets(KRVN_PARAM_locate_const(params, "priv"));
  return k->pub.empty() ? 0 : 1;
}
// The parameters point into the Key's own vectors and the array lives on this stack frame, so the
// callback has to copy what it wants to keep. The three slots are two halves and the end marker. A
// public-only key asked for both halves sends "pub" alone, with the end marker in params[1].
int km_export(void *vk, int selection, KRVN_CALLBACK *cb, void *cbarg) {
  auto *k = static_cast<Key *>(vk);
  KRVN_PARAM params[3] = {};
  int n = 0;
  if ((selection & KRVN_KEYMGMT_SELECT_PUBLIC_KEY) != 0 && !k->pub.empty())
    params[n++] = KRVN_PARAM_construct_octet_string("pub", k->pub.data(), k->pub.size());
  if ((selection & KRVN_KEYMGMT_SELECT_PRIVATE_KEY) != 0 && !k->priv.empty())
    params[n++] = KRVN_PARAM_construct_octet_string("priv", k->priv.data(), k->priv.size());
  params[n] = KRVN_PARAM_construct_end();
  return cb(params, cbarg);
}
// Import and export share this list, whatever the selection. It is static because the caller is
// given a pointer to it.
const KRVN_PARAM *km_types(int) {
  static const KRVN_PARAM types[] = {KRVN_PARAM_construct_octet_string("pub", nullptr, 0),
                                     KRVN_PARAM_construct_octet_string("priv", nullptr, 0),
                                     KRVN_PARAM_construct_end()};
  return types;
}
// Halves outside the selection are not compared. Two missing private halves are equal vectors, so
// two public-only keys match even where the private half is selected.
int km_match(const void *va, const void *vb, int selection) {
  const auto *a = static_cast<const Key *>(va), *b = static_cast<const Key *>(vb);
  return ((selection & KRVN_KEYMGMT_SELECT_PUBLIC_KEY) == 0 || a->pub == b->pub) &&
         ((selection & KRVN_KEYMGMT_SELECT_PRIVATE_KEY) == 0 || a->priv == b->priv);
}

const KRVN_DISPATCH kKeymgmt[] = {KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_NEW, km_new),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_FREE, km_free),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_HAS, km_has),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT, km_import),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT_TYPES, km_types),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT, km_export),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT_TYPES, km_types),
                                  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_MATCH, km_match),
                                  {0, nullptr}};
// One dispatch table serves all four rows, so a Key does not know its type. The names have to
// agree with those in ecxam::kCurves, which SetUp fetches by.
const KRVN_ALGORITHM kRows[] = {{"X25519", "provider=ecx-mock", kKeymgmt, nullptr},
                                {"X448", "provider=ecx-mock", kKeymgmt, nullptr},
                                {"ED25519", "provider=ecx-mock", kKeymgmt, nullptr},
                                {"ED448", "provider=ecx-mock", kKeymgmt, nullptr},
                                {nullptr, nullptr, nullptr, nullptr}};

// Key management is the one operation on offer. Any other query gets null, which is why the
// default provider is loaded beside this one.
const KRVN_ALGORITHM *query(void *, int operation_id, int *no_cache) {
  *no_cache = 0;
  return operation_id == KRVN_OP_KEYMGMT ? kRows : nullptr;
}
int provider_init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  static const KRVN_DISPATCH table[] = {KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_QUERY_OPERATION, query), {0, nullptr}};
  *out = table;
  *provctx = nullptr;
  return 1;
}

// The context's own providers keep the mock away from every other test's
// keys; the default one hashes for the Edwards keys made in it.
class EcxExport : public ::testing::TestWithParam<Curve> {
 protected:
  // The built-in has to be registered in the context before it can be loaded by name. Context and
  // providers are made once for the suite and shared by its tests.
  static void SetUpTestSuite() {
    libctx_ = KRVN_LIB_CTX_new();
    ASSERT_EQ(KRVN_PROVIDER_add_builtin(libctx_, "ecx-mock", provider_init), 1);
    mock_ = KRVN_PROVIDER_load(libctx_, "ecx-mock");
    default_ = KRVN_PROVIDER_load(libctx_, "default");
    ASSERT_NE(mock_, nullptr);
    ASSERT_NE(default_, nullptr);
  }
  // The providers belong to the context, so they are unloaded before it is freed.
  static void TearDownTestSuite() {
    KRVN_PROVIDER_unload(mock_);
    KRVN_PROVIDER_unload(default_);
    KRVN_LIB_CTX_free(libctx_);
  }
  void SetUp() override {
    ERR_clear_error();
    keymgmt_ = EVP_KEYMGMT_fetch(libctx_, GetParam().name, nullptr);
    ASSERT_NE(keymgmt_, nullptr);
  }
  void TearDown() override {
    EVP_KEYMGMT_free(keymgmt_);
    ERR_clear_error();
  }

  // The key's copy in the mock key manager (the key's export cache owns it).
  const Key *exported(EVP_PKEY *pk) {
    // The export takes the address of a key manager pointer. Passing a local copy leaves keymgmt_
    // as it was, whatever is written there, so TearDown frees the reference SetUp fetched.
    EVP_KEYMGMT *slot = keymgmt_;
    return static_cast<const Key *>(evp_pkey_export_to_provider(pk, libctx_, &slot, nullptr));
  }

  // A key the mock key manager holds.
  Pkey provider_key(const Bytes &pub, const Bytes &priv) {
    pmtest::Ctx ctx(EVP_PKEY_CTX_new_from_name(libctx_, GetParam().name, nullptr));
    EXPECT_EQ(EVP_PKEY_fromdata_init(ctx.get()), 1);
    KRVN_PARAM params[] = {KRVN_PARAM_construct_octet_string("pub", const_cast<unsigned char *>(pub.data()), pub.size()),
                           KRVN_PARAM_construct_octet_string("priv", const_cast<unsigned char *>(priv.data()),
                                                             priv.size()),
                           KRVN_PARAM_construct_end()};
    // An empty private key is left out altogether instead of being sent with length zero: the end
    // marker replaces the second entry, and the import sees just "pub".
    if (priv.empty()) params[1] = KRVN_PARAM_construct_end();
    EVP_PKEY *pk = nullptr;
    // This runs km_import and so overwrites seen. A test has to check what an export recorded
    // before it calls this helper. The checks here are not fatal ones because gtest allows those
    // only in functions returning void.
    EXPECT_EQ(EVP_PKEY_fromdata(ctx.get(), &pk, KRVN_KEYMGMT_SELECT_ALL, params), 1);
    return Pkey(pk);
  }

  static inline KRVN_LIB_CTX *libctx_ = nullptr;
  static inline KRVN_PROVIDER *mock_ = nullptr, *default_ = nullptr;
  EVP_KEYMGMT *keymgmt_ = nullptr;
  ecxam::Keys keys_ = ecxam::keys_of(GetParam());
};

TEST_P(EcxExport, KeyPairGoesOutWithBothHalvesAndComesBack) {
  Pkey legacy = ecxam::raw_key(GetParam().type, keys_.priv, true);
  // Earlier tests have already raised the count, so the single import is shown by the difference.
  const int before = seen.imports;
  const Key *out = exported(legacy.get());
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(seen.imports, before + 1);
  EXPECT_EQ(seen.selection, KRVN_KEYMGMT_SELECT_KEYPAIR);
  // The order matters as well as the names: the record puts the public half first.
  EXPECT_EQ(seen.names, (std::vector<std::string>{"pub", "priv"}));
  EXPECT_EQ(out->pub, keys_.pub);
  EXPECT_EQ(out->priv, keys_.priv);

  // Back: the provider key's legacy copy is the same key, made by the
  // record's import.
  Pkey provided = provider_key(keys_.pub, keys_.priv);
  ASSERT_TRUE(provided);
  EXPECT_EQ(EVP_PKEY_eq(legacy.get(), provided.get()), 1);
  const ECX_KEY *back = evp_pkey_get0_ECX_KEY(provided.get(), GetParam().type);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->type, ecx_type_of_nid(GetParam().type));
  EXPECT_EQ(back->keylen, GetParam().keylen);
  ASSERT_NE(back->privkey, nullptr);
  EXPECT_EQ(Bytes(back->privkey, back->privkey + back->keylen), keys_.priv);
  EXPECT_EQ(Bytes(back->pubkey, back->pubkey + back->keylen), keys_.pub);
  EXPECT_EQ(back->libctx, libctx_) << "the import's context";
}

TEST_P(EcxExport, PublicKeyGoesOutAloneAndComesBack) {
  Pkey legacy = ecxam::raw_key(GetParam().type, keys_.pub, false);
  const Key *out = exported(legacy.get());
  ASSERT_NE(out, nullptr);
  // Checked before provider_key below, whose own import replaces the recorded selection and names.
  EXPECT_EQ(seen.selection, KRVN_KEYMGMT_SELECT_PUBLIC_KEY);
  EXPECT_EQ(seen.names, (std::vector<std::string>{"pub"}));
  EXPECT_EQ(out->pub, keys_.pub);

  Pkey provided = provider_key(keys_.pub, {});
  const ECX_KEY *back = evp_pkey_get0_ECX_KEY(provided.get(), GetParam().type);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->privkey, nullptr);
  EXPECT_EQ(Bytes(back->pubkey, back->pubkey + back->keylen), keys_.pub);
}

// The record's change count never moves, so the first copy serves until a
// new key is assigned, which empties the cache.
TEST_P(EcxExport, ExportedOnceUntilANewKeyIsAssigned) {
  Pkey legacy = ecxam::raw_key(GetParam().type, keys_.priv, true);
  // The pointer serves to recognise the cached copy. It must not be read once the new key is
  // assigned below, because the cache that owns it is emptied then.
  const Key *first = exported(legacy.get());
  const int imports = seen.imports;
  EXPECT_EQ(exported(legacy.get()), first);
  EXPECT_EQ(seen.imports, imports);

  Bytes other = keys_.pub;
  // One flipped bit keeps the length, which the setter accepts, and makes the key differ from the
  // first.
  other[0] ^= 1;
  ASSERT_EQ(EVP_PKEY_get0_asn1(legacy.get())->set_pub_key(legacy.get(), other.data(), other.size()), 1);
  const Key *second = exported(legacy.get());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(seen.imports, imports + 1);
  EXPECT_EQ(second->pub, other);
  // The setter replaced the whole key and not just its public half, so the old private key does
  // not reach the second copy.
  EXPECT_TRUE(second->priv.empty());
}

// A refused load leaves the key object empty and frees what it made.
TEST_P(EcxExport, ImportOfAWrongLengthFails) {
  Pkey target = ecxam::empty_key(GetParam().type);
  pmtest::Ctx ctx(EVP_PKEY_CTX_new_from_pkey(libctx_, target.get(), nullptr));
  ASSERT_TRUE(ctx);
  // One byte short of the type's length, such as 31 bytes for X25519.
  Bytes short_pub(keys_.pub.begin(), keys_.pub.end() - 1);
  KRVN_PARAM params[] = {KRVN_PARAM_construct_octet_string("pub", short_pub.data(), short_pub.size()),
                         KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_PKEY_get0_asn1(target.get())->import_from(params, ctx.get()), 0);
  EXPECT_EQ(EVP_PKEY_get0(target.get()), nullptr);

  // A public key that is not the private key's own is refused too.
  Bytes wrong = keys_.pub;
  // The length is right and the private key is valid, so the mismatch between the two halves is
  // all that can cause the refusal.
  wrong[2] ^= 4;
  KRVN_PARAM pair[] = {KRVN_PARAM_construct_octet_string("pub", wrong.data(), wrong.size()),
                       KRVN_PARAM_construct_octet_string("priv", keys_.priv.data(), keys_.priv.size()),
                       KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_PKEY_get0_asn1(target.get())->import_from(pair, ctx.get()), 0);
  EXPECT_EQ(EVP_PKEY_get0(target.get()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Curves, EcxExport, ::testing::ValuesIn(ecxam::kCurves), ecxam::curve_name);

}  // namespace
