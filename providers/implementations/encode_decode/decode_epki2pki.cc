// The decoder that decrypts an EncryptedPrivateKeyInfo under the caller's
// passphrase and hands the PrivateKeyInfo on, named by its algorithm. A
// plain PrivateKeyInfo passes through the same way.
#include "include/internal/asn1_read.h"
#include "include/internal/dispatch_fn.h"
#include "include/internal/err.h"
#include "include/korvane/bio.h"
#include "include/korvane/buffer.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/pkcs12.h"
#include "include/korvane/proverr.h"
#include "include/korvane/x509.h"
#include "providers/common/bio_prov.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/encode_decode/decoders.h"
#include "providers/implementations/encode_decode/endecoder_common.h"
#include "runtime/runtime.h"

namespace {

constexpr int kObjectPkey = 2;
constexpr size_t kPassSize = 1024;
constexpr int kTypeNameSize = 50;

using Ctx = krvn::prov::DecoderCtx;

// The bytes in hand: the object read, later its decryption. Either may be
// a private key, so both are wiped.
struct Der {
  ~Der() { reset(nullptr, 0, 0); }
  void reset(unsigned char *p, long n, size_t held) {
    if (data != nullptr) KRVN_clear_free(data, size);
    data = p;
    len = n;
    size = held;
  }
  unsigned char *data = nullptr;
  long len = 0;
  size_t size = 0;  // what was allocated, all of it wiped
};

struct Passphrase {
  ~Passphrase() { KORVANE_cleanse(buf, sizeof buf); }
  char buf[kPassSize];
  size_t len = 0;
};

// Decrypts the EncryptedPrivateKeyInfo in der in place of its bytes;
// false for a fatal refusal (no passphrase, failed decryption).
bool decrypt(const Ctx *ctx, const X509_SIG *sig, Der &der, KRVN_PASSPHRASE_CALLBACK *pw_cb, void *pw_cbarg) {
  Passphrase pw;
  if (pw_cb == nullptr ||
      krvn_call_or(0, pw_cb, pw.buf, sizeof pw.buf, &pw.len, static_cast<const KRVN_PARAM *>(nullptr), pw_cbarg) ==
          0 ||
      pw.len > sizeof pw.buf)
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_UNABLE_TO_GET_PASSPHRASE, false);
  const X509_ALGOR *alg = nullptr;
  const ASN1_OCTET_STRING *oct = nullptr;
  X509_SIG_get0(sig, &alg, &oct);
  unsigned char *plain = nullptr;
  int plain_len = 0;
  if (PKCS12_pbe_crypt_ex(alg, pw.buf, static_cast<int>(pw.len), ASN1_STRING_get0_data(oct),
                          ASN1_STRING_length(oct), &plain, &plain_len, 0,
                          krvn_prov_ctx_get0_libctx(ctx->provctx), ctx->propq) == nullptr)
    return false;
  der.reset(plain, plain_len, static_cast<size_t>(plain_len));
  return true;
}

int decode(void *vctx, KRVN_CORE_BIO *cin, int, KRVN_CALLBACK *data_cb, void *data_cbarg,
           KRVN_PASSPHRASE_CALLBACK *pw_cb, void *pw_cbarg) {
  auto *ctx = static_cast<Ctx *>(vctx);
  BIO *in = krvn_bio_new_from_core_bio(ctx->provctx, cin);
  if (in == nullptr) return 0;
  BUF_MEM *mem = nullptr;
  const int n = asn1_d2i_read_bio(in, &mem);
  BIO_free(in);
  if (n < 0) return 1;
  Der der;
  // What was read beyond the object is wiped with it.
  der.reset(reinterpret_cast<unsigned char *>(mem->data), n, mem->max);
  mem->data = nullptr;
  BUF_MEM_free(mem);

  bool ok = true;
  ERR_set_mark();
  const unsigned char *p = der.data;
  X509_SIG *sig = d2i_X509_SIG(nullptr, &p, der.len);
  if (sig == nullptr) {
    ERR_pop_to_mark();
  } else {
    ERR_clear_last_mark();
    ok = decrypt(ctx, sig, der, pw_cb, pw_cbarg);
    X509_SIG_free(sig);
  }

  ERR_set_mark();
  p = der.data;
  PKCS8_PRIV_KEY_INFO *p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, der.len);
  ERR_pop_to_mark();
  int ret = ok ? 1 : 0;
  const X509_ALGOR *alg = nullptr;
  if (p8 != nullptr && PKCS8_pkey_get0(nullptr, nullptr, nullptr, &alg, p8) != 0) {
    char type[kTypeNameSize];
    OBJ_obj2txt(type, sizeof type, alg->algorithm, 0);
    ret = krvn_prov_pass_der(type, "PrivateKeyInfo", der.data, static_cast<size_t>(der.len), kObjectPkey, data_cb,
                             data_cbarg);
  }
  PKCS8_PRIV_KEY_INFO_free(p8);
  return ret;
}

}  // namespace

extern "C" {

const KRVN_DISPATCH krvn_epki_to_pki_decoder_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_NEWCTX, krvn::prov::decoder_newctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_FREECTX, krvn::prov::decoder_freectx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_DECODE, decode),
    KRVN_DECODER_PROPERTY_ENTRIES(Ctx),
    KRVN_DISPATCH_END,
};

}  // extern "C"
