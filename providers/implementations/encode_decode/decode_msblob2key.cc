// The decoders of key BLOBs (RSA and DSA, public or private, never
// encrypted). A blob of the other algorithm, or one that does not parse,
// is not this decoder's input: it answers 1 without a key.
#include "providers/implementations/encode_decode/decoders.h"

#include "include/internal/dispatch_fn.h"
#include "include/internal/dsa.h"
#include "include/internal/err.h"
#include "include/internal/key_blob.h"
#include "include/internal/owned.h"
#include "include/internal/rsa.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/dsa.h"
#include "include/korvane/err.h"
#include "include/korvane/rsa.h"
#include "providers/common/bio_prov.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/encode_decode/endecoder_common.h"
#include "providers/implementations/keymgmt/keymgmts.h"

namespace {

// Turns a key blob from the core's stream into an RSA or DSA key object. read_msblob wraps the
// stream in a BIO; read_key takes a 16-byte header, then a body whose length is worked out from
// that header, and passes it to the reader in the Desc row. Both rows run the same code. The
// header has to come first, since it alone gives the algorithm, the size and whether the key is
// public.
constexpr int kSelPrivate = 0x01;
constexpr int kSelPublic = 0x02;
constexpr unsigned int kHeaderLen = 16;
constexpr uint64_t kMaxBody = 102400;

using Reader = void *(*)(const unsigned char **in, unsigned int bitlen, int ispub);
using Adjust = void (*)(void *key, PROV_CTX *provctx);
using Free = void (*)(void *key);

struct Desc {
  int type;
  const char *name;
  const KRVN_DISPATCH *keymgmt;
  int selection_mask;
  Reader read_private;
  Reader read_public;
  Adjust adjust;
  Free free;
  const char *data_type(const void *) const { return name; }
};

using Ctx = krvn::prov::KeyDecoderCtx<Desc>;

void *read_rsa(const unsigned char **in, unsigned int bitlen, int ispub) {
  return krvn_b2i_RSA_after_header(in, bitlen, ispub);
}
void *read_dsa(const unsigned char **in, unsigned int bitlen, int ispub) {
  return krvn_b2i_DSA_after_header(in, bitlen, ispub);
}
void adjust_rsa(void *key, PROV_CTX *provctx) {
  krvn_rsa_set0_libctx(static_cast<RSA *>(key), krvn_prov_ctx_get0_libctx(provctx));
}
void free_rsa(void *key) { RSA_free(static_cast<RSA *>(key)); }
void free_dsa(void *key) { DSA_free(static_cast<DSA *>(key)); }

constexpr int kSelKeys = kSelPrivate | kSelPublic;
// One reader fills both slots, as its ispub argument tells it which form the body has. With a null
// adjust, read_key returns a DSA key just as the reader made it.
constexpr Desc kDsa{116, "DSA", krvn_dsa_keymgmt_functions, kSelKeys, read_dsa, read_dsa, nullptr, free_dsa};
constexpr Desc kRsa{6, "RSA", krvn_rsa_keymgmt_functions, kSelKeys, read_rsa, read_rsa, adjust_rsa, free_rsa};

// The key of the blob, or null for input that is not this row's.
void *read_key(Ctx *ctx, BIO *in, int selection) {
  const Desc *d = ctx->desc;
  unsigned char hdr[kHeaderLen];
  KRVN_RAISE_FOR_RETURN_IF(BIO_read(in, hdr, kHeaderLen) != static_cast<int>(kHeaderLen), "msblob2key_decode",
                           ERR_LIB_PEM, PEM_R_KEYBLOB_TOO_SHORT, nullptr);
  const unsigned char *p = hdr;
  unsigned int magic = 0, bitlen = 0;
  int isdss = -1, ispub = -1;
  // The mark takes back errors from the header parse, so input that is no blob leaves none from
  // it. A short read, by contrast, leaves its error queued.
  ERR_set_mark();
  const int parsed = krvn_do_blob_header(&p, kHeaderLen, &magic, &bitlen, &isdss, &ispub);
  ERR_pop_to_mark();
  if (parsed <= 0) return nullptr;
  ctx->selection = selection;
  // An RSA blob (isdss 0) under kDsa compares false with true and is turned away; under kRsa it
  // compares false with false and goes on.
  if ((isdss != 0) != (d->type == 116)) return nullptr;
  const uint64_t length = krvn_blob_length(bitlen, isdss, ispub);
  // The length follows from the blob's own bitlen, so it is capped before the allocation. The cap
  // also lets the cast to int in the read below keep its value.
  KRVN_RAISE_FOR_RETURN_IF(length > kMaxBody, "msblob2key_decode", ERR_LIB_PEM, PEM_R_HEADER_TOO_LONG, nullptr);
  // A private body is the key itself.
  krvn::SecretBytes body(static_cast<unsigned char *>(KRVN_malloc(length)), length);
  if (body.get() == nullptr) return nullptr;
  KRVN_RAISE_FOR_RETURN_IF(BIO_read(in, body.get(), static_cast<int>(length)) != static_cast<int>(length),
                           "msblob2key_decode", ERR_LIB_PEM, PEM_R_KEYBLOB_TOO_SHORT, nullptr);
  void *key = nullptr;
  p = body.get();
  // A selection of 0 takes either form. With selection 0x01 and a public blob, this test fails on
  // ispub and the next on 0x01 & 0x02 = 0, so key stays null.
  if ((selection == 0 || (selection & kSelPrivate) != 0) && ispub == 0 && d->read_private != nullptr) {
    key = d->read_private(&p, bitlen, 0);
    if (key == nullptr && selection != 0) return nullptr;
  }
  if (key == nullptr && (selection == 0 || (selection & kSelPublic) != 0) && ispub == 1 && d->read_public != nullptr)
    key = d->read_public(&p, bitlen, 1);
  if (key != nullptr && d->adjust != nullptr) d->adjust(key, ctx->provctx);
  return key;
}

int read_msblob(Ctx *ctx, KRVN_CORE_BIO *cin, int selection, KRVN_PASSPHRASE_CALLBACK *, void *, void **key) {
  krvn::Owned<BIO, BIO_free_all> in(krvn_bio_new_from_core_bio(ctx->provctx, cin));
  if (!in) return 0;
  *key = read_key(ctx, in.get(), selection);
  // A null key still answers 1; 0 means the BIO could not be made, and *key is then left
  // unwritten.
  return 1;
}

using Frame = krvn::prov::KeyDecoder<Desc, read_msblob>;

}  // namespace

extern "C" {

#define KRVN_MSBLOB2KEY_FUNCTIONS(name, desc) \
  const KRVN_DISPATCH name[] = {KRVN_KEY_DECODER_ENTRIES(Frame, desc), KRVN_DISPATCH_END};
KRVN_MSBLOB2KEY_FUNCTIONS(krvn_msblob2key_dsa_functions, kDsa)
KRVN_MSBLOB2KEY_FUNCTIONS(krvn_msblob2key_rsa_functions, kRsa)
#undef KRVN_MSBLOB2KEY_FUNCTIONS

}  // extern "C"
