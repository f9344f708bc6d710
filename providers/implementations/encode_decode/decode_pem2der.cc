// The decoder that takes the PEM armour off: one block read from the
// core's stream, decrypted when it carries the legacy encryption headers,
// and handed on as DER named by its label.
#include <cstring>

#include "include/internal/dispatch_fn.h"
#include "include/korvane/bio.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/pem.h"
#include "providers/common/bio_prov.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/encode_decode/decoders.h"
#include "providers/implementations/encode_decode/endecoder_common.h"
#include "runtime/runtime.h"

namespace {

constexpr int kObjectPkey = 2;
constexpr int kObjectCert = 3;
constexpr int kObjectCrl = 4;
// A header this short cannot be the Proc-Type and DEK-Info pair.
constexpr size_t kShortestEncryptionHeader = 10;

struct Label {
  const char *label;
  int object_type;
  const char *data_type;  // null: the structure names its own type
  const char *data_structure;
};

// Consulted in order; labels match exactly, case included. The SM2 row
// lets a key written type-specific under its own label read back.
constexpr Label kLabels[] = {
    {"ENCRYPTED PRIVATE KEY", kObjectPkey, nullptr, "EncryptedPrivateKeyInfo"},
    {"PRIVATE KEY", kObjectPkey, nullptr, "PrivateKeyInfo"},
    {"PUBLIC KEY", kObjectPkey, nullptr, "SubjectPublicKeyInfo"},
    {"DH PARAMETERS", kObjectPkey, "DH", "type-specific"},
    {"X9.42 DH PARAMETERS", kObjectPkey, "X9.42 DH", "type-specific"},
    {"DSA PRIVATE KEY", kObjectPkey, "DSA", "type-specific"},
    {"DSA PUBLIC KEY", kObjectPkey, "DSA", "type-specific"},
    {"DSA PARAMETERS", kObjectPkey, "DSA", "type-specific"},
    {"EC PRIVATE KEY", kObjectPkey, "EC", "type-specific"},
    {"EC PARAMETERS", kObjectPkey, "EC", "type-specific"},
    {"SM2 PARAMETERS", kObjectPkey, "SM2", "type-specific"},
    {"SM2 PRIVATE KEY", kObjectPkey, "SM2", "type-specific"},
    {"RSA PRIVATE KEY", kObjectPkey, "RSA", "type-specific"},
    {"RSA PUBLIC KEY", kObjectPkey, "RSA", "type-specific"},
    {"CERTIFICATE", kObjectCert, nullptr, "Certificate"},
    {"TRUSTED CERTIFICATE", kObjectCert, nullptr, "Certificate"},
    {"X509 CERTIFICATE", kObjectCert, nullptr, "Certificate"},
    {"X509 CRL", kObjectCrl, nullptr, "CertificateList"},
};

const Label *find_label(const char *name) {
  for (const Label &l : kLabels)
    if (strcmp(l.label, name) == 0) return &l;
  return nullptr;
}

struct Passphrase {
  KRVN_PASSPHRASE_CALLBACK *cb;
  void *cbarg;
};

// A PEM-style callback over the decoder's passphrase callback.
int pem_password(char *buf, int size, int, void *userdata) {
  const auto *pw = static_cast<const Passphrase *>(userdata);
  if (pw == nullptr || pw->cb == nullptr || size < 0) return -1;
  size_t len = 0;
  if (krvn_call_or(0, pw->cb, buf, static_cast<size_t>(size), &len, static_cast<const KRVN_PARAM *>(nullptr),
                   pw->cbarg) == 0)
    return -1;
  // An answer beyond the buffer is no passphrase the buffer holds.
  return len > static_cast<size_t>(size) ? -1 : static_cast<int>(len);
}

// One block's label, header and body; the body may be a decrypted key,
// so it is wiped over the length read.
struct Block {
  ~Block() {
    KRVN_free(name);
    KRVN_free(header);
    if (data != nullptr) KRVN_clear_free(data, static_cast<size_t>(read_len));
  }
  char *name = nullptr;
  char *header = nullptr;
  unsigned char *data = nullptr;
  long len = 0;
  long read_len = 0;
};

int decode(void *vctx, KRVN_CORE_BIO *cin, int, KRVN_CALLBACK *data_cb, void *data_cbarg,
           KRVN_PASSPHRASE_CALLBACK *pw_cb, void *pw_cbarg) {
  BIO *in = krvn_bio_new_from_core_bio(static_cast<krvn::prov::DecoderCtx *>(vctx)->provctx, cin);
  if (in == nullptr) return 1;
  Block b;
  const int read = PEM_read_bio(in, &b.name, &b.header, &b.data, &b.len);
  BIO_free(in);
  if (read <= 0) return 1;
  b.read_len = b.len;
  if (b.header != nullptr && strlen(b.header) > kShortestEncryptionHeader) {
    EVP_CIPHER_INFO cipher;
    Passphrase pw = {pw_cb, pw_cbarg};
    if (PEM_get_EVP_CIPHER_INFO(b.header, &cipher) == 0 ||
        PEM_do_header(&cipher, b.data, &b.len, pem_password, &pw) == 0)
      return 0;
  }
  const Label *l = find_label(b.name);
  if (l == nullptr) return 1;
  return krvn_prov_pass_der(l->data_type, l->data_structure, b.data, static_cast<size_t>(b.len), l->object_type,
                            data_cb, data_cbarg);
}

}  // namespace

extern "C" {

const KRVN_DISPATCH krvn_pem_to_der_decoder_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_NEWCTX, krvn::prov::decoder_newctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_FREECTX, krvn::prov::decoder_freectx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_DECODE, decode),
    KRVN_DISPATCH_END,
};

}  // extern "C"
