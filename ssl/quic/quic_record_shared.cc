// The encryption levels of one direction of the QUIC record layer, their
// key slots and key updates, the packet-protection suites and the Initial
// secrets. Every key is derived with the TLS 1.3 HKDF-Expand-Label of the
// key schedule.
#include "include/internal/quic_record_shared.h"

#include <cstring>

#include "include/internal/err.h"
#include "include/korvane/core_names.h"
#include "include/korvane/params.h"
#include "ssl/ssl_keysched.h"

namespace {

// One row per suite. In each row secret_len is the output size of the digest, 32 for SHA256 and 48
// for SHA384, and neither key_len nor hp_key_len exceeds it. Buffers sized for the largest secret
// therefore also hold either key, which a new row has to preserve.
struct Suite {
  uint32_t id;
  const char *cipher_name;
  const char *md_name;
  uint32_t secret_len;
  uint32_t key_len;
  uint32_t iv_len;
  uint32_t tag_len;
  uint32_t hp_key_len;
  uint32_t hp_cipher_id;
  // Packets that may be protected under one key. The functions below only report this limit and
  // the next one; they don't compare them with any counter.
  uint64_t max_pkt;
  uint64_t max_forged_pkt;
};

// The confidentiality and integrity limits of RFC 9001 section 6.6.
constexpr Suite kSuites[] = {
    {KRVN_QRL_SUITE_AES128GCM, "AES-128-GCM", "SHA256", 32, 16, 12, 16, 16, KRVN_QUIC_HDR_PROT_CIPHER_AES_128,
     uint64_t{1} << 23, uint64_t{1} << 52},
    {KRVN_QRL_SUITE_AES256GCM, "AES-256-GCM", "SHA384", 48, 32, 12, 16, 32, KRVN_QUIC_HDR_PROT_CIPHER_AES_256,
     uint64_t{1} << 23, uint64_t{1} << 52},
    {KRVN_QRL_SUITE_CHACHA20POLY1305, "ChaCha20-Poly1305", "SHA256", 32, 32, 12, 16, 32,
     KRVN_QUIC_HDR_PROT_CIPHER_CHACHA, UINT64_MAX - 1, uint64_t{1} << 36},
};

// What an unknown suite answers: no names, no lengths, no limit.
constexpr Suite kNoSuite = {0, nullptr, nullptr, 0, 0, 0, 0, 0, 0, UINT64_MAX, UINT64_MAX};

// Never fails: an id outside the table gets kNoSuite, so callers detect it by the null
// cipher_name. The reference is to static data and stays valid.
const Suite &suite(uint32_t id) {
  for (const Suite &s : kSuites)
    if (s.id == id) return s;
  return kNoSuite;
}

// The labels of RFC 9001 sections 5.1, 5.2 and 6.1.
constexpr char kQuicKey[] = "quic key";
constexpr char kQuicIv[] = "quic iv";
constexpr char kQuicHp[] = "quic hp";
constexpr char kQuicKu[] = "quic ku";
constexpr char kClientIn[] = "client in";
constexpr char kServerIn[] = "server in";

// HKDF-Expand-Label with an empty context; a failure leaves the key
// schedule's error.
template <size_t N>
bool expand_label(KRVN_LIB_CTX *libctx, const char *propq, const EVP_MD *md, const unsigned char *secret,
                  const char (&label)[N], unsigned char *out, size_t out_len) {
  // N counts the terminating NUL, which is not part of the label: "quic key" is an array of 9 and
  // is passed as 8 bytes.
  return tls13_hkdf_expand_ex(libctx, propq, md, secret, reinterpret_cast<const unsigned char *>(label), N - 1, nullptr,
                              0, out, out_len, 1) != 0;
}

// Takes the library context, property query and digest from the level, so those fields must be set
// before the first call for that level.
template <size_t N>
bool expand(const QRL_ENC_LEVEL *el, const unsigned char *secret, const char (&label)[N], unsigned char *out,
            size_t out_len) {
  return expand_label(el->libctx, el->propq, el->md, secret, label, out, out_len);
}

// A range test, so it depends on the numeric order of the states: READY, UPDATING and COOLDOWN
// must stay together, with NONE and DISCARDED outside them.
bool in_keyed_state(uint8_t state) { return state >= EL_STATE_READY && state <= EL_STATE_COOLDOWN; }

// Frees a slot's context and wipes its IV; only a slot live in the level's
// state holds them.
void el_teardown_keyslot(QRL_ENC_LEVEL_SET *els, uint32_t enc_level, size_t keyslot) {
  QRL_ENC_LEVEL *el = &els->el[enc_level];
  // Liveness is judged by the level's present state, so callers tear down first and change the
  // state afterwards. In the opposite order the slot would count as dead and its key would stay in
  // memory.
  if (!krvn_qrl_enc_level_set_has_keyslot(els, enc_level, el->state, keyslot)) return;
  EVP_CIPHER_CTX_free(el->cctx[keyslot]);
  el->cctx[keyslot] = nullptr;
  KORVANE_cleanse(el->iv[keyslot], sizeof el->iv[keyslot]);
}

// The same for a slot set up by a call that then failed, before the level
// took the state under which the slot would be live.
void release_keyslot(QRL_ENC_LEVEL *el, size_t keyslot) {
  EVP_CIPHER_CTX_free(el->cctx[keyslot]);
  el->cctx[keyslot] = nullptr;
  KORVANE_cleanse(el->iv[keyslot], sizeof el->iv[keyslot]);
}

// The 1-RTT level, the only one with key updates; func is the caller.
QRL_ENC_LEVEL *one_rtt(QRL_ENC_LEVEL_SET *els, uint32_t enc_level, const char *func) {
  // Raising under the caller's name makes the error point at the public function instead of this
  // helper. Callers just return 0 on null.
  KRVN_RAISE_FOR_RETURN_IF(enc_level != KRVN_QUIC_ENC_LEVEL_1RTT, func, ERR_LIB_SSL, ERR_R_PASSED_INVALID_ARGUMENT,
                           nullptr);
  return &els->el[enc_level];
}

// Derives the IV and packet key from secret and puts a ready cipher context in the slot. tgt_state
// is the state the level is about to have, not the one it is in, which lets a slot be filled
// before the transition. The slot must be empty, because its context pointer is overwritten
// without being freed. On failure that pointer is untouched and the IV is wiped.
int el_setup_keyslot(QRL_ENC_LEVEL_SET *els, uint32_t enc_level, unsigned char tgt_state, size_t keyslot,
                     const unsigned char *secret, size_t secret_len) {
  QRL_ENC_LEVEL *el = krvn_qrl_enc_level_set_get(els, enc_level, 0);
  KRVN_RAISE_RETURN_IF(
      el == nullptr || keyslot > 1 || !krvn_qrl_enc_level_set_has_keyslot(els, enc_level, tgt_state, keyslot),
      ERR_LIB_SSL, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  const Suite &s = suite(el->suite_id);
  // The derivations take no secret length, so it is checked here. The upper bound also covers the
  // key buffer below, since no suite has a key longer than its secret.
  KRVN_RAISE_RETURN_IF(s.cipher_name == nullptr || secret_len != s.secret_len || secret_len > KRVN_QRL_MAX_SECRET_LEN,
                       ERR_LIB_SSL, ERR_R_INTERNAL_ERROR, 0);
  unsigned char key[KRVN_QRL_MAX_SECRET_LEN];
  EVP_CIPHER *cipher = nullptr;
  EVP_CIPHER_CTX *cctx = nullptr;
  // The IV goes straight into the slot, as each nonce is later built from it. The key exists only
  // on the stack until the cipher context has taken it.
  bool ok = expand(el, secret, kQuicIv, el->iv[keyslot], s.iv_len) && expand(el, secret, kQuicKey, key, s.key_len);
  if (ok) {
    cipher = EVP_CIPHER_fetch(el->libctx, s.cipher_name, el->propq);
    cctx = cipher != nullptr ? EVP_CIPHER_CTX_new() : nullptr;
    ok = cctx != nullptr;
    if (!ok) {
      ERR_raise(ERR_LIB_SSL, ERR_R_EVP_LIB);
    } else if (static_cast<uint32_t>(EVP_CIPHER_get_iv_length(cipher)) != s.iv_len ||
               static_cast<uint32_t>(EVP_CIPHER_get_key_length(cipher)) != s.key_len) {
      ERR_raise(ERR_LIB_SSL, ERR_R_INTERNAL_ERROR);
      ok = false;
    } else if (!EVP_CipherInit_ex2(cctx, cipher, key, el->iv[keyslot], 0, nullptr)) {
      // Each packet sets its own nonce and direction later.
      ERR_raise(ERR_LIB_SSL, ERR_R_EVP_LIB);
      ok = false;
    }
  }
  KORVANE_cleanse(key, sizeof key);
  // An initialised context holds its own reference to the cipher, so this one can go on success as
  // well as on failure.
  EVP_CIPHER_free(cipher);
  if (!ok) {
    EVP_CIPHER_CTX_free(cctx);
    KORVANE_cleanse(el->iv[keyslot], sizeof el->iv[keyslot]);
    return 0;
  }
  el->cctx[keyslot] = cctx;
  return 1;
}

}  // namespace

// Null for an unknown suite. The length accessors below answer 0 in that case.
const char *krvn_qrl_get_suite_cipher_name(uint32_t suite_id) { return suite(suite_id).cipher_name; }
const char *krvn_qrl_get_suite_md_name(uint32_t suite_id) { return suite(suite_id).md_name; }
uint32_t krvn_qrl_get_suite_secret_len(uint32_t suite_id) { return suite(suite_id).secret_len; }
uint32_t krvn_qrl_get_suite_cipher_key_len(uint32_t suite_id) { return suite(suite_id).key_len; }
uint32_t krvn_qrl_get_suite_cipher_iv_len(uint32_t suite_id) { return suite(suite_id).iv_len; }
uint32_t krvn_qrl_get_suite_cipher_tag_len(uint32_t suite_id) { return suite(suite_id).tag_len; }
uint32_t krvn_qrl_get_suite_hdr_prot_key_len(uint32_t suite_id) { return suite(suite_id).hp_key_len; }
uint32_t krvn_qrl_get_suite_hdr_prot_cipher_id(uint32_t suite_id) { return suite(suite_id).hp_cipher_id; }
// An unknown suite yields UINT64_MAX here, not 0, so this value can't be used to tell whether a
// suite exists.
uint64_t krvn_qrl_get_suite_max_pkt(uint32_t suite_id) { return suite(suite_id).max_pkt; }
uint64_t krvn_qrl_get_suite_max_forged_pkt(uint32_t suite_id) { return suite(suite_id).max_forged_pkt; }

// Returns a pointer into the set, or null without raising an error. With require_ready, a level
// that has no keys yet or was discarded is also refused.
QRL_ENC_LEVEL *krvn_qrl_enc_level_set_get(QRL_ENC_LEVEL_SET *els, uint32_t enc_level, int require_ready) {
  if (enc_level >= KRVN_QUIC_ENC_LEVEL_NUM) return nullptr;
  QRL_ENC_LEVEL *el = &els->el[enc_level];
  if (require_ready && !in_keyed_state(el->state)) return nullptr;
  return el;
}

// Three answers: 1 for keys present, 0 for none yet or a level out of range, -1 for discarded. As
// -1 counts as true, compare the result with 1 to test for keys.
int krvn_qrl_enc_level_set_have_el(QRL_ENC_LEVEL_SET *els, uint32_t enc_level) {
  const QRL_ENC_LEVEL *el = krvn_qrl_enc_level_set_get(els, enc_level, 0);
  if (el == nullptr || el->state == EL_STATE_NONE) return 0;
  return el->state == EL_STATE_DISCARDED ? -1 : 1;
}

// Tells whether a slot would be live if the level were in tgt_state, which need not be its current
// state. Setup asks about the coming state and teardown about the present one.
int krvn_qrl_enc_level_set_has_keyslot(QRL_ENC_LEVEL_SET *els, uint32_t enc_level, unsigned char tgt_state,
                                       size_t keyslot) {
  const QRL_ENC_LEVEL *el = krvn_qrl_enc_level_set_get(els, enc_level, 0);
  if (el == nullptr) return 0;
  switch (tgt_state) {
    case EL_STATE_READY:
    case EL_STATE_UPDATING: return enc_level == KRVN_QUIC_ENC_LEVEL_1RTT ? keyslot < 2 : keyslot == 0;
    // Only the current key remains in cooldown, in the slot given by the low bit of the epoch: at
    // epoch 5 slot 1 is live and slot 0 is empty.
    case EL_STATE_COOLDOWN: return keyslot == (el->key_epoch & 1);
    default: return 0;
  }
}

// Takes a level from NONE to READY. On success the level owns the reference in md, whether passed
// in or fetched here, and discarding frees it. On failure the caller still owns what it passed.
// libctx and propq are kept as plain pointers and must outlive the level's use.
int krvn_qrl_enc_level_set_provide_secret(QRL_ENC_LEVEL_SET *els, KRVN_LIB_CTX *libctx, const char *propq,
                                          uint32_t enc_level, uint32_t suite_id, EVP_MD *md,
                                          const unsigned char *secret, size_t secret_len,
                                          unsigned char init_key_phase_bit, int is_tx) {
  QRL_ENC_LEVEL *el = krvn_qrl_enc_level_set_get(els, enc_level, 0);
  const Suite &s = suite(suite_id);
  if (el == nullptr || s.cipher_name == nullptr || init_key_phase_bit > 1 || is_tx < 0 || is_tx > 1 ||
      (init_key_phase_bit > 0 && enc_level != KRVN_QUIC_ENC_LEVEL_1RTT)) {
    KRVN_RAISE_RETURN(ERR_LIB_SSL, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  }
  // A Retry makes the client derive its Initial keys once more.
  if (enc_level == KRVN_QUIC_ENC_LEVEL_INITIAL && el->state == EL_STATE_READY) {
    // Discarding frees the old keys and digest but ends in a state that accepts no new secret,
    // hence the reset to NONE. An Initial level that was already discarded does not come this way
    // and stays closed.
    krvn_qrl_enc_level_set_discard(els, enc_level);
    el->state = EL_STATE_NONE;
  }
  // Every derivation below reads secret_len bytes of the secret.
  KRVN_RAISE_RETURN_IF(el->state != EL_STATE_NONE || s.hp_key_len == 0 || secret_len != s.secret_len, ERR_LIB_SSL,
                       ERR_R_INTERNAL_ERROR, 0);
  EVP_MD *fetched = nullptr;
  if (md == nullptr) {
    md = fetched = EVP_MD_fetch(libctx, s.md_name, propq);
    KRVN_RAISE_RETURN_IF(md == nullptr, ERR_LIB_SSL, ERR_R_EVP_LIB, 0);
  }
  // These fields come before any derivation, because expand and el_setup_keyslot read the digest,
  // suite and contexts from the level.
  el->libctx = libctx;
  el->propq = propq;
  el->md = md;
  el->suite_id = suite_id;
  el->tag_len = s.tag_len;
  el->key_epoch = init_key_phase_bit;
  el->op_count = 0;
  el->is_tx = static_cast<uint8_t>(is_tx);

  // Sending starts in slot 0; receiving in the slot of the initial phase,
  // with the next key pre-derived into the other.
  const size_t first_slot = is_tx ? 0 : init_key_phase_bit;
  unsigned char hpr_key[KRVN_QRL_MAX_SECRET_LEN];
  unsigned char next[KRVN_QRL_MAX_SECRET_LEN];
  bool have_first = false, have_other = false;
  bool ok = expand(el, secret, kQuicHp, hpr_key, s.hp_key_len) &&
            (have_first = el_setup_keyslot(els, enc_level, EL_STATE_READY, first_slot, secret, secret_len) != 0);
  // ku holds the secret of the first generation that has no slot yet. A sender with generation 0
  // in its slot keeps secret 1 there; a receiver with generations 0 and 1 in its slots keeps
  // secret 2.
  if (ok && enc_level == KRVN_QUIC_ENC_LEVEL_1RTT) {
    if (is_tx) {
      ok = expand(el, secret, kQuicKu, el->ku, secret_len);
    } else {
      ok = expand(el, secret, kQuicKu, next, secret_len) &&
           (have_other = el_setup_keyslot(els, enc_level, EL_STATE_READY, !first_slot, next, secret_len) != 0) &&
           expand(el, next, kQuicKu, el->ku, secret_len);
    }
  }
  // Set up last, so that the failure path below never has a header protector to clean up. Key
  // updates leave it as it is.
  ok = ok && krvn_quic_hdr_protector_init(&el->hpr, libctx, propq, s.hp_cipher_id, hpr_key, s.hp_key_len) != 0;
  KORVANE_cleanse(hpr_key, sizeof hpr_key);
  KORVANE_cleanse(next, sizeof next);
  if (ok) {
    el->state = EL_STATE_READY;
    return 1;
  }
  // Cleared without a free, since the level never took ownership. Only a digest fetched by this
  // call is released, further down.
  el->md = nullptr;
  el->suite_id = 0;
  KORVANE_cleanse(el->ku, sizeof el->ku);
  // The state is still NONE, under which no slot counts as live, so el_teardown_keyslot would do
  // nothing here.
  if (have_first) release_keyslot(el, first_slot);
  if (have_other) release_keyslot(el, !first_slot);
  EVP_MD_free(fetched);
  return 0;
}

// Moves to the next key generation. A receiver only switches epoch and keeps both keys: from epoch
// 0 it goes to epoch 1 with slot 1 current and slot 0 still able to open late packets. A sender
// replaces the key in slot 0 and stays READY.
int krvn_qrl_enc_level_set_key_update(QRL_ENC_LEVEL_SET *els, uint32_t enc_level) {
  QRL_ENC_LEVEL *el = one_rtt(els, enc_level, __func__);
  if (el == nullptr) return 0;
  KRVN_RAISE_RETURN_IF(el->state != EL_STATE_READY, ERR_LIB_SSL, ERR_R_INTERNAL_ERROR, 0);
  if (!el->is_tx) {
    // The next key already waits in the other slot.
    el->state = EL_STATE_UPDATING;
    ++el->key_epoch;
    return 1;
  }
  const size_t secret_len = suite(el->suite_id).secret_len;
  unsigned char after_next[KRVN_QRL_MAX_SECRET_LEN];
  // Derived before the current key is touched, so a failure here leaves the level as it was and
  // still usable.
  if (!expand(el, el->ku, kQuicKu, after_next, secret_len)) return 0;
  // Setup overwrites the context pointer, so the old context has to be freed first.
  el_teardown_keyslot(els, enc_level, 0);
  const bool ok = el_setup_keyslot(els, enc_level, EL_STATE_READY, 0, el->ku, secret_len) != 0;
  if (ok) {
    ++el->key_epoch;
    // The count belongs to a single key and starts again with the new one.
    el->op_count = 0;
    std::memcpy(el->ku, after_next, secret_len);
  }
  KORVANE_cleanse(after_next, sizeof after_next);
  return ok ? 1 : 0;
}

// Ends the overlap by dropping the key of the other phase. Repeating the call during cooldown
// changes nothing and succeeds.
int krvn_qrl_enc_level_set_key_update_done(QRL_ENC_LEVEL_SET *els, uint32_t enc_level) {
  QRL_ENC_LEVEL *el = one_rtt(els, enc_level, __func__);
  if (el == nullptr) return 0;
  // A level without keys, or discarded for good, has no update to end.
  KRVN_RAISE_RETURN_IF(!in_keyed_state(el->state), ERR_LIB_SSL, ERR_R_INTERNAL_ERROR, 0);
  // Must precede the state change: under COOLDOWN only the current slot counts as live, and this
  // teardown would be skipped. After an update from epoch 0 to 1, ~1 & 1 selects slot 0, the old
  // key.
  if (el->state != EL_STATE_COOLDOWN) el_teardown_keyslot(els, enc_level, ~el->key_epoch & 1);
  el->state = EL_STATE_COOLDOWN;
  return 1;
}

// Refills the empty slot with the following key so that another update can begin. Continuing from
// epoch 1, slot 0 receives generation 2 and ku moves on to secret 3.
int krvn_qrl_enc_level_set_key_cooldown_done(QRL_ENC_LEVEL_SET *els, uint32_t enc_level) {
  QRL_ENC_LEVEL *el = one_rtt(els, enc_level, __func__);
  if (el == nullptr) return 0;
  // A level still in its update is first taken through the end of it, so callers may skip that
  // separate call.
  KRVN_RAISE_RETURN_IF(el->state == EL_STATE_UPDATING && !krvn_qrl_enc_level_set_key_update_done(els, enc_level),
                       ERR_LIB_SSL, ERR_R_INTERNAL_ERROR, 0);
  KRVN_RAISE_RETURN_IF(el->state != EL_STATE_COOLDOWN, ERR_LIB_SSL, ERR_R_INTERNAL_ERROR, 0);
  const size_t secret_len = suite(el->suite_id).secret_len;
  const size_t slot = ~el->key_epoch & 1;
  // On failure the state remains COOLDOWN and ku is unchanged, so the call can be made again.
  if (!el_setup_keyslot(els, enc_level, EL_STATE_READY, slot, el->ku, secret_len)) return 0;
  unsigned char after[KRVN_QRL_MAX_SECRET_LEN];
  const bool ok = expand(el, el->ku, kQuicKu, after, secret_len);
  if (ok) {
    std::memcpy(el->ku, after, secret_len);
    el->state = EL_STATE_READY;
  } else {
    // The level is still in COOLDOWN, where this slot is not live, so the state-checked teardown
    // would leave the new key behind.
    release_keyslot(el, slot);
  }
  KORVANE_cleanse(after, sizeof after);
  return ok ? 1 : 0;
}

// Final for the level: even one that never had keys refuses a secret afterwards. A second call has
// no effect.
void krvn_qrl_enc_level_set_discard(QRL_ENC_LEVEL_SET *els, uint32_t enc_level) {
  QRL_ENC_LEVEL *el = krvn_qrl_enc_level_set_get(els, enc_level, 0);
  if (el == nullptr || el->state == EL_STATE_DISCARDED) return;
  // The header protector exists only in these states. The state itself is changed at the end,
  // because the teardowns consult it to find the live slots.
  if (in_keyed_state(el->state)) {
    krvn_quic_hdr_protector_cleanup(&el->hpr);
    el_teardown_keyslot(els, enc_level, 0);
    el_teardown_keyslot(els, enc_level, 1);
  }
  // The next generation's secret must not outlive the keys.
  KORVANE_cleanse(el->ku, sizeof el->ku);
  EVP_MD_free(el->md);
  el->md = nullptr;
  el->state = EL_STATE_DISCARDED;
}

// Runs only the extract step of HKDF and returns 1 or 0. It raises no error of its own.
int krvn_quic_hkdf_extract(KRVN_LIB_CTX *libctx, const char *propq, const EVP_MD *md, const unsigned char *salt,
                           size_t salt_len, const unsigned char *ikm, size_t ikm_len, unsigned char *out,
                           size_t out_len) {
  const char *md_name = EVP_MD_get0_name(md);
  if (md_name == nullptr) return 0;
  EVP_KDF *kdf = EVP_KDF_fetch(libctx, "HKDF", propq);
  EVP_KDF_CTX *kctx = kdf != nullptr ? EVP_KDF_CTX_new(kdf) : nullptr;
  int mode = 1;  // extract only
  // The entries point at the caller's buffers and the local mode, so the array is only usable
  // while those live. The casts satisfy the constructors; the values are inputs.
  KRVN_PARAM params[] = {
      KRVN_PARAM_construct_int(KRVN_KDF_PARAM_MODE, &mode),
      KRVN_PARAM_construct_utf8_string(KRVN_KDF_PARAM_DIGEST, const_cast<char *>(md_name), 0),
      KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_SALT, const_cast<unsigned char *>(salt), salt_len),
      KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_KEY, const_cast<unsigned char *>(ikm), ikm_len),
      KRVN_PARAM_construct_end(),
  };
  const int ok = kctx != nullptr && EVP_KDF_derive(kctx, out, out_len, params) > 0;
  EVP_KDF_CTX_free(kctx);
  EVP_KDF_free(kdf);
  return ok;
}

namespace {

// The QUIC version 1 Initial salt (RFC 9001 section 5.2).
constexpr unsigned char kInitialSalt[20] = {0x38, 0x76, 0x2c, 0xf7, 0xf5, 0x59, 0x34, 0xb3, 0x4d, 0x17,
                                            0x9a, 0xe6, 0xa4, 0xc8, 0x0c, 0xad, 0xcc, 0xbb, 0x7f, 0x0a};
// The SHA-256 output size, which must also equal the AES-128-GCM suite's secret_len, or the level
// would refuse the secret.
constexpr size_t kInitialSecretLen = 32;

}  // namespace

// Derives the Initial secrets from the connection ID and hands them to whichever layers are given.
// Either may be null; with both null there is nothing to do and the call succeeds. Both endpoints
// must use the same connection ID to arrive at matching keys.
int krvn_quic_provide_initial_secret(KRVN_LIB_CTX *libctx, const char *propq, const QUIC_CONN_ID *dst_conn_id,
                                     int is_server, QRL_SECRET_SINK *qrx, QRL_SECRET_SINK *qtx) {
  if (qrx == nullptr && qtx == nullptr) return 1;
  EVP_MD *sha256 = EVP_MD_fetch(libctx, "SHA256", propq);
  KRVN_RAISE_RETURN_IF(sha256 == nullptr, ERR_LIB_SSL, ERR_R_EVP_LIB, 0);
  unsigned char initial[kInitialSecretLen], client[kInitialSecretLen], server[kInitialSecretLen];
  // A client receives with the server's secret and sends with its own.
  unsigned char *rx_secret = is_server ? client : server;
  unsigned char *tx_secret = is_server ? server : client;
  // Skips the derivation nobody will use. A client with only qtx needs the client secret, so the
  // server secret is never computed.
  auto needed = [&](const unsigned char *s) {
    return (qrx != nullptr && rx_secret == s) || (qtx != nullptr && tx_secret == s);
  };

  bool ok = krvn_quic_hkdf_extract(libctx, propq, sha256, kInitialSalt, sizeof kInitialSalt, dst_conn_id->id,
                                   dst_conn_id->id_len, initial, sizeof initial) != 0 &&
            (!needed(client) || expand_label(libctx, propq, sha256, initial, kClientIn, client, sizeof client)) &&
            (!needed(server) || expand_label(libctx, propq, sha256, initial, kServerIn, server, sizeof server));

  // The reference each layer takes over; the one still held is freed.
  EVP_MD *held = sha256;
  if (ok && qrx != nullptr) {
    ok = qrx->provide_secret(qrx, KRVN_QUIC_ENC_LEVEL_INITIAL, KRVN_QRL_SUITE_AES128GCM, held, rx_secret,
                             kInitialSecretLen) != 0;
    // On success the layer owns the reference, so it must not be freed here too.
    if (ok) held = nullptr;
  }
  if (ok && qtx != nullptr) {
    if (held == nullptr) {
      // qrx has taken the only reference, so qtx needs another. When qrx is null, the original one
      // passes directly to qtx.
      ok = EVP_MD_up_ref(sha256) != 0;
      if (ok) held = sha256;
    }
    ok = ok && qtx->provide_secret(qtx, KRVN_QUIC_ENC_LEVEL_INITIAL, KRVN_QRL_SUITE_AES128GCM, held, tx_secret,
                                   kInitialSecretLen) != 0;
    if (ok) held = nullptr;
  }
  // Releases a reference that no layer accepted, after a failed derivation or a refused secret;
  // once handed over, held is null.
  EVP_MD_free(held);
  KORVANE_cleanse(initial, sizeof initial);
  KORVANE_cleanse(client, sizeof client);
  KORVANE_cleanse(server, sizeof server);
  return ok ? 1 : 0;
}

// Combines the slot's static IV with the packet number, leaving the stored IV unchanged. The slot
// must be live, since the length is read from its cipher context.
int krvn_qrl_enc_level_nonce(const QRL_ENC_LEVEL *el, size_t keyslot, uint64_t pn,
                             unsigned char nonce[KRVN_QRL_MAX_IV_LEN]) {
  const int iv_len = EVP_CIPHER_CTX_get_iv_length(el->cctx[keyslot]);
  // The packet number fills eight bytes, so a shorter IV would make the loop index before the
  // buffer, and a longer one would overrun it.
  if (iv_len < 8 || iv_len > KRVN_QRL_MAX_IV_LEN) return 0;
  std::memcpy(nonce, el->iv[keyslot], static_cast<size_t>(iv_len));
  // XORs the number in big-endian order into the last eight bytes. With a 12-byte IV and pn
  // 0x1234, byte 11 takes 0x34 and byte 10 takes 0x12, while the others keep their IV value.
  for (int i = 0; i < 8; ++i) nonce[iv_len - 1 - i] ^= static_cast<unsigned char>(pn >> (8 * i));
  return 1;
}

// Returns -1 for a type with no encryption level, so check the sign before using the result as an
// unsigned level.
int krvn_qrl_enc_level_of_pkt_type(unsigned int pkt_type) {
  switch (pkt_type) {
    case KRVN_QUIC_PKT_TYPE_INITIAL:
      return KRVN_QUIC_ENC_LEVEL_INITIAL;
    case KRVN_QUIC_PKT_TYPE_HANDSHAKE:
      return KRVN_QUIC_ENC_LEVEL_HANDSHAKE;
    case KRVN_QUIC_PKT_TYPE_0RTT:
      return KRVN_QUIC_ENC_LEVEL_0RTT;
    case KRVN_QUIC_PKT_TYPE_1RTT:
      return KRVN_QUIC_ENC_LEVEL_1RTT;
    default:
      return -1;
  }
}
