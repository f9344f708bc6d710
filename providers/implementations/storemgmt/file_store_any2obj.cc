// The object decoders of the "file" loader: each reads one whole object of
// its form from the stream and hands its bytes up untyped, for the store's
// result conversion to make sense of. Reading nothing is not a failure:
// the input was not this decoder's.
#include <cstdint>

#include "include/internal/dispatch_fn.h"
#include "include/internal/key_blob.h"
#include "include/korvane/bio.h"
#include "include/korvane/buffer.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "providers/common/bio_prov.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/encode_decode/endecoder_common.h"
#include "providers/implementations/storemgmt/storemgmt.h"
#include "runtime/runtime.h"

namespace {

constexpr int kObjectUnknown = 0;
constexpr int kObjectPkey = 2;
constexpr uint32_t kBlobHeaderSize = 16;
constexpr uint32_t kPvkHeaderSize = 24;

// The provider context serves as the decoder's own.
void *any2obj_newctx(void *provctx) { return provctx; }
void any2obj_freectx(void *) {}

int any2obj_decode_final(int object_type, unsigned char *data, long len, KRVN_CALLBACK *data_cb, void *data_cbarg) {
  if (data == nullptr) return 1;
  int type = object_type;
  KRVN_PARAM params[] = {KRVN_PARAM_construct_int("type", &type),
                         KRVN_PARAM_construct_octet_string("data", data, static_cast<size_t>(len)),
                         KRVN_PARAM_construct_end()};
  const int ok = krvn_call(data_cb, static_cast<const KRVN_PARAM *>(params), data_cbarg);
  // The object may be a private key.
  KRVN_clear_free(data, static_cast<size_t>(len));
  return ok;
}

int der2obj_decode(void *provctx, KRVN_CORE_BIO *cin, int, KRVN_CALLBACK *data_cb, void *data_cbarg,
                   KRVN_PASSPHRASE_CALLBACK *, void *) {
  unsigned char *data = nullptr;
  long len = 0;
  ERR_set_mark();
  if (krvn_read_der(static_cast<PROV_CTX *>(provctx), cin, &data, &len) == 0) data = nullptr;
  ERR_pop_to_mark();
  return any2obj_decode_final(kObjectUnknown, data, len, data_cb, data_cbarg);
}

// Reads n bytes at buf's offset under a mark of its own: true when all came.
bool read_part(BIO *in, BUF_MEM *buf, uint32_t offset, uint64_t n) {
  ERR_set_mark();
  size_t got = 0;
  const bool ok = BIO_read_ex(in, buf->data + offset, static_cast<size_t>(n), &got) != 0 && got == n;
  ERR_pop_to_mark();
  return ok;
}

bool grow(BUF_MEM *buf, uint64_t len) {
  if (len > 0x7fffffff || BUF_MEM_grow(buf, static_cast<uint32_t>(len)) == 0) {
    ERR_raise(ERR_LIB_PEM, ERR_R_BUF_LIB);
    return false;
  }
  return true;
}

// The length of the body after a header of the form, or false when the
// header is not one.
using BodyLength = bool (*)(const unsigned char *header, uint64_t *len);

bool blob_body(const unsigned char *header, uint64_t *len) {
  const unsigned char *p = header;
  unsigned int magic = 0;
  unsigned int bitlen = 0;
  int isdss = -1;
  int ispub = -1;
  if (krvn_do_blob_header(&p, kBlobHeaderSize, &magic, &bitlen, &isdss, &ispub) <= 0) return false;
  *len = krvn_blob_length(bitlen, isdss, ispub);
  return true;
}

bool pvk_body(const unsigned char *header, uint64_t *len) {
  const unsigned char *p = header;
  unsigned int saltlen = 0;
  unsigned int keylen = 0;
  if (krvn_do_PVK_header(&p, kPvkHeaderSize, 0, &saltlen, &keylen) == 0) return false;
  *len = uint64_t{saltlen} + keylen;
  return true;
}

// One header of its size and the body it announces, handed on whole.
int header2obj_decode(void *provctx, KRVN_CORE_BIO *cin, uint32_t header_size, BodyLength body_length,
                      KRVN_CALLBACK *data_cb, void *data_cbarg) {
  BIO *in = krvn_bio_new_from_core_bio(static_cast<PROV_CTX *>(provctx), cin);
  if (in == nullptr) return 0;
  BUF_MEM *buf = BUF_MEM_new();
  if (buf == nullptr || !grow(buf, header_size)) {
    if (buf == nullptr) ERR_raise(ERR_LIB_PEM, ERR_R_BUF_LIB);
    BUF_MEM_free(buf);
    BIO_free(in);
    return 0;
  }
  bool ok = read_part(in, buf, 0, header_size);
  uint64_t body = 0;
  if (ok) {
    ERR_set_mark();
    ok = body_length(reinterpret_cast<const unsigned char *>(buf->data), &body);
    ERR_pop_to_mark();
  }
  if (ok && !grow(buf, uint64_t{header_size} + body)) {
    BUF_MEM_free(buf);
    BIO_free(in);
    return 0;
  }
  if (ok) ok = read_part(in, buf, header_size, body);
  BIO_free(in);
  unsigned char *data = nullptr;
  long len = 0;
  if (ok) {
    data = reinterpret_cast<unsigned char *>(buf->data);
    len = static_cast<long>(header_size + body);
    buf->data = nullptr;
  }
  BUF_MEM_free(buf);
  return any2obj_decode_final(kObjectPkey, data, len, data_cb, data_cbarg);
}

int msblob2obj_decode(void *provctx, KRVN_CORE_BIO *cin, int, KRVN_CALLBACK *data_cb, void *data_cbarg,
                      KRVN_PASSPHRASE_CALLBACK *, void *) {
  return header2obj_decode(provctx, cin, kBlobHeaderSize, blob_body, data_cb, data_cbarg);
}

int pvk2obj_decode(void *provctx, KRVN_CORE_BIO *cin, int, KRVN_CALLBACK *data_cb, void *data_cbarg,
                   KRVN_PASSPHRASE_CALLBACK *, void *) {
  return header2obj_decode(provctx, cin, kPvkHeaderSize, pvk_body, data_cb, data_cbarg);
}

const KRVN_DISPATCH kMsblob2Obj[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_NEWCTX, any2obj_newctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_FREECTX, any2obj_freectx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_DECODE, msblob2obj_decode),
    KRVN_DISPATCH_END,
};

const KRVN_DISPATCH kPvk2Obj[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_NEWCTX, any2obj_newctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_FREECTX, any2obj_freectx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_DECODE, pvk2obj_decode),
    KRVN_DISPATCH_END,
};

const KRVN_DISPATCH kDer2Obj[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_NEWCTX, any2obj_newctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_FREECTX, any2obj_freectx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_DECODE, der2obj_decode),
    KRVN_DISPATCH_END,
};

}  // namespace

extern "C" {

const KRVN_ALGORITHM krvn_file_store_object_decoders[] = {
    {"obj", "input=DER", kDer2Obj, nullptr},
    {"obj", "input=MSBLOB", kMsblob2Obj, nullptr},
    {"obj", "input=PVK", kPvk2Obj, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // extern "C"
