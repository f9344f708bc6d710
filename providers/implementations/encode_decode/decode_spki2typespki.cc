// The decoder that names the key type of a SubjectPublicKeyInfo, so that
// the chain can choose the type's own DER-to-key decoder. The whole
// structure goes on unchanged.
#include "include/internal/dispatch_fn.h"
#include "include/internal/ec.h"
#include "include/internal/objects.h"
#include "include/internal/x509_pubkey.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/encode_decode/decoders.h"
#include "providers/implementations/encode_decode/endecoder_common.h"
#include "runtime/runtime.h"

namespace {

constexpr int kObjectPkey = 2;
constexpr int kNidEc = 408;
constexpr int kTypeNameSize = 50;

using Ctx = krvn::prov::DecoderCtx;

// The key type's name: "SM2" for an EC key on the SM2 curve, else the
// algorithm's name, in buf where it is not a known name's own text; null
// when it has none to write.
const char *type_name(const X509_PUBKEY *pub, char *buf, int size) {
  X509_ALGOR *alg = nullptr;
  X509_PUBKEY_get0_parts(nullptr, nullptr, nullptr, &alg, pub);
  const ASN1_OBJECT *obj = nullptr;
  X509_ALGOR_get0(&obj, nullptr, nullptr, alg);
  const int nid = OBJ_obj2nid(obj);
  if (nid == kNidEc && krvn_x509_algor_is_sm2(alg) != 0) return "SM2";
  return krvn_obj_name_text(obj, nid, buf, size);
}

// Whether the bytes cannot open a SubjectPublicKeyInfo: its SEQUENCE's
// first field is the algorithm's SEQUENCE, where a private key's structures
// have their version's INTEGER. The chain offers every input to this
// decoder, and a full parse of a private key would only fail after its
// allocations and errors. Only a plain answer counts: a header this does not
// read is left to the parse.
bool cannot_be_spki(const unsigned char *der, size_t len) {
  constexpr unsigned char kSequence = 0x30;
  if (len < 2) return false;
  if (der[0] != kSequence) return true;
  size_t at = 2;
  const unsigned char first = der[1];
  // Long form of up to four length bytes; 0x80 is the indefinite form.
  if (first > 0x80) {
    if (first > 0x84) return false;
    at += first & 0x7fu;
  }
  return at < len && der[at] != kSequence;
}

int decode(void *vctx, KRVN_CORE_BIO *cin, int, KRVN_CALLBACK *data_cb, void *data_cbarg,
           KRVN_PASSPHRASE_CALLBACK *, void *) {
  auto *ctx = static_cast<Ctx *>(vctx);
  const unsigned char *der = nullptr;
  unsigned char *copy = nullptr;
  long len = 0;
  if (krvn_read_der_view(ctx->provctx, cin, &der, &len, &copy) == 0) return 1;
  const auto size = static_cast<size_t>(len);
  const X509_PUBKEY *lent = krvn_x509_pubkey_borrow(der, size);
  X509_PUBKEY *pub = nullptr;
  if (lent == nullptr && !cannot_be_spki(der, size)) {
    const unsigned char *p = der;
    pub = x509_pubkey_internal_d2i(&p, len, krvn_prov_ctx_get0_libctx(ctx->provctx), ctx->propq);
  }
  // The chain may hand any object to this decoder, a decrypted private
  // key among them, so a copy of what was read is wiped; the stream's own
  // bytes are its owner's to wipe.
  if (lent == nullptr && pub == nullptr) {
    KRVN_clear_free(copy, size);
    return 1;
  }
  char buf[kTypeNameSize];
  int ret = 0;
  if (const char *type = type_name(lent != nullptr ? lent : pub, buf, sizeof buf)) {
    // The type's own decoder reads the same bytes: it takes this record.
    krvn_spki_loan loan;
    const int own_loan = pub != nullptr ? krvn_x509_pubkey_lend(&loan, pub, der, size) : 0;
    ret = krvn_prov_pass_der(type, "SubjectPublicKeyInfo", der, size, kObjectPkey, data_cb, data_cbarg);
    if (own_loan != 0) krvn_x509_pubkey_end_loan(&loan);
  }
  x509_pubkey_internal_free(pub);
  KRVN_clear_free(copy, size);
  return ret;
}

}  // namespace

extern "C" {

const KRVN_DISPATCH krvn_spki_to_typed_spki_decoder_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_NEWCTX, krvn::prov::decoder_newctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_FREECTX, krvn::prov::decoder_freectx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_DECODE, decode),
    KRVN_DECODER_PROPERTY_ENTRIES(Ctx),
    KRVN_DISPATCH_END,
};

}  // extern "C"
