// The timestamp record and its fields. A field changed after verification
// would leave a status that no longer describes it, so every setter clears
// the status.
#include "include/internal/ct.h"

#include <cstring>

#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

// Creates, fills, reads and frees the timestamp record that the encoder, the parser and the
// printer share. Setters named set0 take over the caller's buffer and those named set1 copy it,
// both through two common helpers, while get0 readers lend a pointer that stays the record's. The
// version decides how the rest is read: signature algorithms are recognised only under version 1,
// and any other set version is represented by its raw bytes alone. SCT_is_complete brings these
// rules together and is what the encoder asks before writing.
constexpr int kNidSha256WithRsa = 668;
constexpr int kNidEcdsaWithSha256 = 794;
constexpr unsigned char kHashSha256 = 4;
constexpr unsigned char kSigRsa = 1;
constexpr unsigned char kSigEcdsa = 3;
constexpr size_t kV1LogIdLength = 32;

// Replaces a field by a copy of `data` (cleared for null or empty data).
int set1_bytes(unsigned char **field, size_t *field_len, const unsigned char *data, size_t len) {
  unsigned char *copy = nullptr;
  // The copy is made before the old field is freed, so a failed allocation leaves the field as it
  // was, and the source may even be the field's present content.
  if (data != nullptr && len > 0) {
    copy = static_cast<unsigned char *>(KRVN_malloc(len));
    if (copy == nullptr) return 0;
    std::memcpy(copy, data, len);
  } else {
    len = 0;
  }
  KRVN_free(*field);
  *field = copy;
  *field_len = len;
  return 1;
}

// The record owns the buffer from here on and releases it with KRVN_free, so it must come from the
// matching allocator.
void set0_bytes(unsigned char **field, size_t *field_len, unsigned char *data, size_t len) {
  KRVN_free(*field);
  *field = data;
  *field_len = data != nullptr ? len : 0;
}

size_t get0_bytes(unsigned char *field, size_t field_len, unsigned char **out) {
  *out = field;
  return field_len;
}

// The length is checked only once the version is 1; an ID set earlier passes at any length. Under
// version 1 a length of 0 is refused too.
int log_id_length_fits(const SCT *sct, size_t len) {
  KRVN_RAISE_RETURN_IF(sct->version == SCT_VERSION_V1 && len != kV1LogIdLength, ERR_LIB_CT, CT_R_INVALID_LOG_ID_LENGTH,
                       0);
  return 1;
}

}  // namespace

extern "C" SCT *SCT_new(void) {
  SCT *sct = static_cast<SCT *>(KRVN_zalloc(sizeof(SCT)));
  if (sct == nullptr) return nullptr;
  // Version 1 is 0 on the wire, so a merely zeroed record would pass for one whose version had
  // been chosen.
  sct->version = SCT_VERSION_NOT_SET;
  sct->entry_type = CT_LOG_ENTRY_TYPE_NOT_SET;
  return sct;
}

extern "C" void SCT_free(SCT *sct) {
  if (sct == nullptr) return;
  KRVN_free(sct->log_id);
  KRVN_free(sct->ext);
  KRVN_free(sct->sig);
  KRVN_free(sct->sct);
  KRVN_free(sct);
}

extern "C" void SCT_LIST_free(KORVANE_STACK_OF(SCT) * a) { sk_SCT_pop_free(a, SCT_free); }

extern "C" int SCT_set_version(SCT *sct, sct_version_t version) {
  KRVN_RAISE_RETURN_IF(version != SCT_VERSION_V1, ERR_LIB_CT, CT_R_UNSUPPORTED_VERSION, 0);
  sct->version = version;
  sct->validation_status = SCT_VALIDATION_STATUS_NOT_SET;
  return 1;
}

extern "C" sct_version_t SCT_get_version(const SCT *sct) { return static_cast<sct_version_t>(sct->version); }

extern "C" int SCT_set_log_entry_type(SCT *sct, ct_log_entry_type_t entry_type) {
  // Cleared before the check, so a refused entry type still costs the record its status, though
  // the former type stays.
  sct->validation_status = SCT_VALIDATION_STATUS_NOT_SET;
  KRVN_RAISE_RETURN_IF(entry_type != CT_LOG_ENTRY_TYPE_X509 && entry_type != CT_LOG_ENTRY_TYPE_PRECERT, ERR_LIB_CT,
                       CT_R_UNSUPPORTED_ENTRY_TYPE, 0);
  sct->entry_type = entry_type;
  return 1;
}

extern "C" ct_log_entry_type_t SCT_get_log_entry_type(const SCT *sct) {
  return static_cast<ct_log_entry_type_t>(sct->entry_type);
}

extern "C" int SCT_set0_log_id(SCT *sct, unsigned char *log_id, size_t log_id_len) {
  // On this failure nothing was taken over, and the caller still has to free its buffer.
  if (!log_id_length_fits(sct, log_id_len)) return 0;
  set0_bytes(&sct->log_id, &sct->log_id_len, log_id, log_id_len);
  sct->validation_status = SCT_VALIDATION_STATUS_NOT_SET;
  return 1;
}

extern "C" int SCT_set1_log_id(SCT *sct, const unsigned char *log_id, size_t log_id_len) {
  if (!log_id_length_fits(sct, log_id_len)) return 0;
  // The status goes first: if the copy then fails, the old ID remains but has to be verified
  // again.
  sct->validation_status = SCT_VALIDATION_STATUS_NOT_SET;
  return set1_bytes(&sct->log_id, &sct->log_id_len, log_id, log_id_len);
}

extern "C" size_t SCT_get0_log_id(const SCT *sct, unsigned char **log_id) {
  return get0_bytes(sct->log_id, sct->log_id_len, log_id);
}

extern "C" void SCT_set_timestamp(SCT *sct, uint64_t timestamp) {
  sct->timestamp = timestamp;
  sct->validation_status = SCT_VALIDATION_STATUS_NOT_SET;
}

extern "C" uint64_t SCT_get_timestamp(const SCT *sct) { return sct->timestamp; }

extern "C" int SCT_set_signature_nid(SCT *sct, int nid) {
  unsigned char sig_alg = 0;
  if (nid == kNidSha256WithRsa) {
    sig_alg = kSigRsa;
  } else if (nid == kNidEcdsaWithSha256) {
    sig_alg = kSigEcdsa;
  } else {
    KRVN_RAISE_RETURN(ERR_LIB_CT, CT_R_UNRECOGNIZED_SIGNATURE_NID, 0);
  }
  // Hash and signature bytes are set together, after the identifier was recognised, so a refused
  // one changes nothing.
  sct->hash_alg = kHashSha256;
  sct->sig_alg = sig_alg;
  sct->validation_status = SCT_VALIDATION_STATUS_NOT_SET;
  return 1;
}

extern "C" int SCT_get_signature_nid(const SCT *sct) {
  // Algorithms set before the version read as 0 until the version is 1. After that, hash 4 with
  // signature 1 gives 668, hash 4 with signature 3 gives 794, and other pairs give 0.
  if (sct->version != SCT_VERSION_V1 || sct->hash_alg != kHashSha256) return 0;
  if (sct->sig_alg == kSigRsa) return kNidSha256WithRsa;
  if (sct->sig_alg == kSigEcdsa) return kNidEcdsaWithSha256;
  return 0;
}

extern "C" void SCT_set0_extensions(SCT *sct, unsigned char *ext, size_t ext_len) {
  set0_bytes(&sct->ext, &sct->ext_len, ext, ext_len);
  sct->validation_status = SCT_VALIDATION_STATUS_NOT_SET;
}

extern "C" int SCT_set1_extensions(SCT *sct, const unsigned char *ext, size_t ext_len) {
  sct->validation_status = SCT_VALIDATION_STATUS_NOT_SET;
  return set1_bytes(&sct->ext, &sct->ext_len, ext, ext_len);
}

extern "C" size_t SCT_get0_extensions(const SCT *sct, unsigned char **ext) {
  return get0_bytes(sct->ext, sct->ext_len, ext);
}

extern "C" void SCT_set0_signature(SCT *sct, unsigned char *sig, size_t sig_len) {
  set0_bytes(&sct->sig, &sct->sig_len, sig, sig_len);
  sct->validation_status = SCT_VALIDATION_STATUS_NOT_SET;
}

extern "C" int SCT_set1_signature(SCT *sct, const unsigned char *sig, size_t sig_len) {
  sct->validation_status = SCT_VALIDATION_STATUS_NOT_SET;
  return set1_bytes(&sct->sig, &sct->sig_len, sig, sig_len);
}

extern "C" size_t SCT_get0_signature(const SCT *sct, unsigned char **sig) {
  return get0_bytes(sct->sig, sct->sig_len, sig);
}

// The source also settles the entry type. A timestamp embedded in a certificate was issued before
// that certificate existed, over its precertificate; one delivered by TLS or a stapled response
// covers the final certificate.
extern "C" int SCT_set_source(SCT *sct, sct_source_t source) {
  sct->source = source;
  sct->validation_status = SCT_VALIDATION_STATUS_NOT_SET;
  switch (source) {
    case SCT_SOURCE_TLS_EXTENSION:
    case SCT_SOURCE_OCSP_STAPLED_RESPONSE:
      return SCT_set_log_entry_type(sct, CT_LOG_ENTRY_TYPE_X509);
    case SCT_SOURCE_X509V3_EXTENSION:
      return SCT_set_log_entry_type(sct, CT_LOG_ENTRY_TYPE_PRECERT);
    default:
      // Other sources say nothing about the entry type, so an earlier one is kept.
      return 1;
  }
}

extern "C" sct_source_t SCT_get_source(const SCT *sct) { return static_cast<sct_source_t>(sct->source); }

extern "C" sct_validation_status_t SCT_get_validation_status(const SCT *sct) { return sct->validation_status; }

int SCT_signature_is_complete(const SCT *sct) {
  return SCT_get_signature_nid(sct) != 0 && sct->sig != nullptr && sct->sig_len > 0;
}

// For version 1 an ID and a usable signature are required; timestamp and extensions are not looked
// at, as zero and empty are values they may hold. The ID's length is left to the encoder.
int SCT_is_complete(const SCT *sct) {
  switch (sct->version) {
    case SCT_VERSION_NOT_SET:
      return 0;
    case SCT_VERSION_V1:
      return sct->log_id != nullptr && SCT_signature_is_complete(sct);
    default:
      return sct->sct != nullptr;
  }
}
