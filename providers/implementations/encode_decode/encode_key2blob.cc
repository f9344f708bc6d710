// The "blob" encoders: an EC or SM2 key's public point, encoded in the key's
// own conversion form, and nothing else, whatever the selection.
#include "include/internal/dispatch_fn.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "providers/common/bio_prov.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/encode_decode/encoders.h"
#include "providers/implementations/encode_decode/endecoder_common.h"
#include "providers/implementations/encode_decode/key2any.h"
#include "providers/implementations/keymgmt/keymgmts.h"

namespace {

// Writes a public point's octets to the caller's BIO through one templated encode, instantiated
// for kEc and kSm2. import_object builds, from a parameter array, the kind of key object encode
// takes, and free_object releases it through the same key manager. No state is kept between calls.
// The mask is 0x80 | 0x04 | 0x02, so it leaves out 0x01, the private key bit.
constexpr int kBlobMask = 0x86;

// Passed to the templates by reference, so each instance must be a constant with static storage.
// encode_name only labels raised errors.
struct BlobType {
  const char *encode_name;
  const KRVN_DISPATCH *keymgmt;
};

constexpr BlobType kEc{"ec2blob_encode", krvn_ec_keymgmt_functions};
constexpr BlobType kSm2{"sm22blob_encode", krvn_sm2_keymgmt_functions};

// The encoder context is the provider context itself.
void *newctx(void *provctx) { return provctx; }
// newctx allocates nothing; freeing here would destroy the provider's own context.
void freectx(void *) {}

int does_selection(void *, int selection) { return krvn::prov::key2any::does_selection(kBlobMask, selection); }

template <const BlobType &T>
int encode(void *vctx, KRVN_CORE_BIO *cout, const void *key, const KRVN_PARAM abstract[], int,
           KRVN_PASSPHRASE_CALLBACK *, void *) {
  // Only a key object is encoded; a key held as parameters has to go through import_object first.
  if (abstract != nullptr) {
    KRVN_RAISE_FOR(T.encode_name, ERR_LIB_PROV, ERR_R_PASSED_INVALID_ARGUMENT);
    return 0;
  }
  // Null makes i2o_ECPublicKey allocate the buffer. The owner takes it before the length check, so
  // each return below frees it.
  unsigned char *point = nullptr;
  const int len = i2o_ECPublicKey(static_cast<const EC_KEY *>(key), &point);
  krvn::OwnedBytes<> owned(point);
  if (len <= 0) return 0;
  krvn::Owned<BIO, BIO_free_all> out(krvn_bio_new_from_core_bio(static_cast<PROV_CTX *>(vctx), cout));
  if (!out) return 0;
  // Success is the count of bytes written, not 1: 65 for an uncompressed P-256 point (1 + 32 +
  // 32).
  return BIO_write(out.get(), point, len);
}

template <const BlobType &T>
void *import_object(void *vctx, int selection, const KRVN_PARAM params[]) {
  return krvn_prov_import_key(T.keymgmt, vctx, selection, params);
}

template <const BlobType &T>
void free_object(void *obj) {
  krvn_prov_free_key(T.keymgmt, obj);
}

}  // namespace

extern "C" {

// A const array at namespace scope has external linkage only if an earlier declaration says
// extern, so a new table needs one in an included header.
#define KRVN_KEY2BLOB_FUNCTIONS(name, type)                                         \
  const KRVN_DISPATCH name[] = {                                                    \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_NEWCTX, newctx),                        \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_FREECTX, freectx),                      \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_DOES_SELECTION, does_selection),        \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_ENCODE, encode<type>),                  \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_IMPORT_OBJECT, import_object<type>),    \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_FREE_OBJECT, free_object<type>),        \
      KRVN_DISPATCH_END,                                                            \
  };
KRVN_KEY2BLOB_FUNCTIONS(krvn_ec_to_blob_encoder_functions, kEc)
KRVN_KEY2BLOB_FUNCTIONS(krvn_sm2_to_blob_encoder_functions, kSm2)
#undef KRVN_KEY2BLOB_FUNCTIONS

}  // extern "C"
