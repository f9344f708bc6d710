// Timestamps and logs built from the base64 fields in which logs publish
// them.
#include <cstring>

#include "include/internal/ct.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"

namespace {

// The toolkit's common "CT library" reason: making the record failed.
constexpr int kReasonCtLib = static_cast<int>(ERR_LIB_CT | ERR_RFLAG_COMMON);

// Frees a decoded buffer on every way out.
struct Decoded {
  unsigned char *data = nullptr;
  ~Decoded() { KRVN_free(data); }
};

}  // namespace

// Returns the number of decoded bytes in a new buffer that the caller frees, 0 with a null buffer
// for empty text, or -1 with *out left unchanged. The text itself must not be null.
int ct_base64_decode(const char *in, unsigned char **out) {
  const size_t in_len = std::strlen(in);
  if (in_len == 0) {
    *out = nullptr;
    return 0;
  }
  // A block decoder counts each "=" as a zero byte; more than two of them
  // cannot end a base64 text.
  size_t padding = 0;
  while (padding < in_len && in[in_len - 1 - padding] == '=') ++padding;
  KRVN_RAISE_RETURN_IF(padding > 2 || in_len > 0x7FFFFFFFu, ERR_LIB_CT, CT_R_BASE64_DECODE_ERROR, -1);
  // Four characters give three bytes. "TWE=" has length 4 and one padding sign: out_len is 3, the
  // block decoder reports 3, and the result is 3 - 1 = 2 bytes.
  const size_t out_len = in_len / 4 * 3;
  unsigned char *buf = static_cast<unsigned char *>(KRVN_malloc(out_len > 0 ? out_len : 1));
  if (buf == nullptr) return -1;
  const int decoded = EVP_DecodeBlock(buf, reinterpret_cast<const unsigned char *>(in), static_cast<int>(in_len));
  // A decoded length shorter than the padding would make the returned length negative, which
  // callers read as an error while a buffer was handed out.
  if (decoded < 0 || static_cast<size_t>(decoded) < padding) {
    KRVN_free(buf);
    KRVN_RAISE_RETURN(ERR_LIB_CT, CT_R_BASE64_DECODE_ERROR, -1);
  }
  *out = buf;
  return decoded - static_cast<int>(padding);
}

// Builds the record step by step; the holder frees it on each early return. The version comes
// first, so an unsupported one is refused before anything is decoded.
extern "C" SCT *SCT_new_from_base64(unsigned char version, const char *logid_base64, ct_log_entry_type_t entry_type,
                                    uint64_t timestamp, const char *extensions_base64, const char *signature_base64) {
  krvn::Owned<SCT, SCT_free> sct(SCT_new());
  KRVN_RAISE_RETURN_IF(!sct, ERR_LIB_CT, kReasonCtLib, nullptr);
  KRVN_RAISE_RETURN_IF(!SCT_set_version(sct.get(), static_cast<sct_version_t>(version)), ERR_LIB_CT,
                       CT_R_SCT_UNSUPPORTED_VERSION, nullptr);
  unsigned char *bytes = nullptr;
  int len = ct_base64_decode(logid_base64, &bytes);
  if (len < 0) return nullptr;
  // On success the SCT owns the buffer; on failure it is still ours to free.
  if (!SCT_set0_log_id(sct.get(), bytes, static_cast<size_t>(len))) {
    KRVN_free(bytes);
    return nullptr;
  }
  len = ct_base64_decode(extensions_base64, &bytes);
  if (len < 0) return nullptr;
  // The extensions buffer is handed over as well. Empty text is allowed and passes a null buffer
  // with length 0.
  SCT_set0_extensions(sct.get(), bytes, static_cast<size_t>(len));
  Decoded sig;
  len = ct_base64_decode(signature_base64, &sig.data);
  if (len < 0) return nullptr;
  // Parsing advances p, so sig keeps the start of the buffer and frees it on return. Unlike the
  // log id and the extensions, this buffer is not handed to the SCT.
  const unsigned char *p = sig.data;
  if (o2i_SCT_signature(sct.get(), &p, static_cast<size_t>(len)) <= 0) return nullptr;
  SCT_set_timestamp(sct.get(), timestamp);
  if (!SCT_set_log_entry_type(sct.get(), entry_type)) return nullptr;
  return sct.release();
}

// Decodes the key from base64 to DER, parses it and builds a log around it. Returns 1 on success;
// *ct_log is left untouched if the key cannot be decoded or parsed, and is null if only the log
// could not be made.
extern "C" int CTLOG_new_from_base64_ex(CTLOG **ct_log, const char *pkey_base64, const char *name, KRVN_LIB_CTX *libctx,
                                        const char *propq) {
  KRVN_RAISE_RETURN_IF(ct_log == nullptr, ERR_LIB_CT, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  Decoded der;
  const int der_len = ct_base64_decode(pkey_base64, &der.data);
  KRVN_RAISE_RETURN_IF(der_len < 0, ERR_LIB_CT, CT_R_LOG_CONF_INVALID_KEY, 0);
  const unsigned char *p = der.data;
  EVP_PKEY *pkey = d2i_PublicKeyInfo_ex(nullptr, &p, der_len, libctx, propq);
  KRVN_RAISE_RETURN_IF(pkey == nullptr, ERR_LIB_CT, CT_R_LOG_CONF_INVALID_KEY, 0);
  *ct_log = CTLOG_new_ex(pkey, name, libctx, propq);
  if (*ct_log == nullptr) {
    // The log takes over the key only when it was created, so here the key must be freed.
    EVP_PKEY_free(pkey);
    return 0;
  }
  return 1;
}

// Null for both the library context and the property query selects the defaults.
extern "C" int CTLOG_new_from_base64(CTLOG **ct_log, const char *pkey_base64, const char *name) {
  return CTLOG_new_from_base64_ex(ct_log, pkey_base64, name, nullptr, nullptr);
}
