// The stand-in operation and legacy method of the translation tests.
#include <cstring>
#include <string>
#include <vector>

#include "crypto/evp/ctrl_params_local.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "recorder_support.h"

namespace rec {

namespace {

// Logs what the translation code sends to a key operation and plays back answers chosen by a test.
// ProviderCtx wires a context to the parameter callbacks and LegacyCtx wires one to legacy_ctrl;
// both sides write to and answer from this one global. A test sets the answers first, drives the
// context, then reads the log through the(). As the state is shared, reset() has to run between
// cases, or entries and answers carry over.
Recorder g_rec;
// Backs answers given as a pointer: the bytes must outlive the callback that hands out their
// address. The next such answer overwrites them, so a caller has to use them before that.
std::string g_answer_bytes;
// Owned here and only lent to the caller; it stays valid until the next identifier answer or
// reset().
ASN1_OBJECT *g_answer_obj = nullptr;

// Takes two digits per byte, so "0a1b" gives 0a and 1b. An odd last digit is dropped, and a pair
// such as "zz" makes std::stoi throw.
std::vector<unsigned char> unhex(const std::string &h) {
  std::vector<unsigned char> out;
  for (size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(static_cast<unsigned char>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return out;
}

// Every key the context table names, typed as its first row types it.
const KRVN_PARAM *descriptors() {
  // Built on the first call and not changed after it, so the returned pointer stays valid for
  // later callers.
  static std::vector<KRVN_PARAM> defs;
  if (defs.empty()) {
    using namespace krvn::xlate;
    for (size_t i = 0; i < kEvpPkeyCtxTranslationCount; ++i) {
      const ctrl_translation &row = kEvpPkeyCtxTranslations[i];
      bool seen = false;
      // The table may name a key in several rows; skipping those already listed keeps one
      // descriptor per name.
      for (const KRVN_PARAM &d : defs) seen = seen || std::strcmp(d.key, row.param_key) == 0;
      if (!seen) defs.push_back({row.param_key, static_cast<uint32_t>(row.param_data_type), nullptr, 0, 0});
    }
    defs.push_back(KRVN_PARAM_construct_end());
  }
  return defs.data();
}

// Accepts whatever it is given. Values become text at once because the data belongs to the caller
// and may be gone when the test looks; repeated calls append in order.
int set_params(void *, const KRVN_PARAM params[]) {
  for (const KRVN_PARAM *p = params; p->key != nullptr; ++p) g_rec.set.push_back({p->key, p->data_type, text_of(*p)});
  return 1;
}

// Looks up each requested name among the prepared answers and takes the first match. A name
// without an answer, or a value that cannot be written, fails the whole call, though records
// before it are already filled.
int get_params(void *, KRVN_PARAM params[]) {
  for (KRVN_PARAM *p = params; p->key != nullptr; ++p) {
    const Param *a = nullptr;
    for (const Param &x : g_rec.answers) a = a == nullptr && x.key == p->key ? &x : a;
    if (a == nullptr) return 0;
    int ok = 0;
    // The answer's type picks the writer, not the request's, so a mismatch between the two is left
    // to the KRVN_PARAM setter to accept or refuse.
    switch (a->type) {
      case KRVN_PARAM_INTEGER: ok = KRVN_PARAM_set_int(p, std::stoi(a->value)); break;
      case KRVN_PARAM_UNSIGNED_INTEGER: ok = KRVN_PARAM_set_uint(p, static_cast<unsigned>(std::stoul(a->value))); break;
      case KRVN_PARAM_UTF8_STRING: ok = KRVN_PARAM_set_utf8_string(p, a->value.c_str()); break;
      case KRVN_PARAM_OCTET_STRING: {
        const std::vector<unsigned char> b = unhex(a->value);
        ok = KRVN_PARAM_set_octet_string(p, b.data(), b.size());
        break;
      }
      case KRVN_PARAM_OCTET_PTR: {
        const std::vector<unsigned char> b = unhex(a->value);
        g_answer_bytes.assign(b.begin(), b.end());
        ok = KRVN_PARAM_set_octet_ptr(p, g_answer_bytes.data(), g_answer_bytes.size());
        break;
      }
      default: break;
    }
    if (ok == 0) return 0;
  }
  return 1;
}

const KRVN_PARAM *settable(void *, void *) { return descriptors(); }
int gen_set_params(void *genctx, const KRVN_PARAM params[]) { return set_params(genctx, params); }
int gen_get_params(void *genctx, KRVN_PARAM params[]) { return get_params(genctx, params); }
const KRVN_PARAM *gen_settable(void *, void *) { return descriptors(); }

// The derivation's keying material (control 4105 of EC and SM2 keys, 4107
// of X9.42 DH keys) is the control's to free when it accepts it, as the EC
// and DH key-operation records do.
bool takes_material(const EVP_PKEY_CTX *ctx, int cmd) {
  const int type = ctx->pmeth != nullptr ? ctx->pmeth->pkey_id : 0;
  return (cmd == 4105 && (type == EVP_PKEY_EC || type == EVP_PKEY_SM2)) || (cmd == 4107 && type == EVP_PKEY_DHX);
}

// Works in two steps: p2 is first logged as text in the form p2_kind names, then, if an answer is
// set, p2 is written through as an output pointer. The second step does not test p2 for null, so
// an answer may be set only for controls that pass a place to store it.
int legacy_ctrl(EVP_PKEY_CTX *ctx, int cmd, int p1, void *p2) {
  Ctrl c{cmd, p1, p2, {}};
  switch (g_rec.p2_kind) {
    case Answer::kMd: c.p2_text = p2 != nullptr ? EVP_MD_get0_name(static_cast<const EVP_MD *>(p2)) : ""; break;
    case Answer::kCipher:
      c.p2_text = p2 != nullptr ? EVP_CIPHER_get0_name(static_cast<const EVP_CIPHER *>(p2)) : "";
      break;
    case Answer::kOid: {
      char buf[80] = {};
      OBJ_obj2txt(buf, sizeof buf, static_cast<ASN1_OBJECT *>(p2), 1);
      c.p2_text = buf;
      ASN1_OBJECT_free(static_cast<ASN1_OBJECT *>(p2));  // the control owns what it is set
      break;
    }
    case Answer::kBytes:
      // A negative length counts as 0 and logs an empty text.
      c.p2_text = hex(p2, p1 > 0 ? static_cast<size_t>(p1) : 0);
      // Freed only after its bytes are logged, and only when the control reports success; on
      // refusal the material stays with the caller.
      if (takes_material(ctx, cmd) && g_rec.answer_ret > 0) CRYPTO_free(p2, __FILE__, __LINE__);
      break;
    case Answer::kBn: {
      // A number the control takes over, as the RSA record's exponent.
      char *dec = p2 != nullptr ? BN_bn2dec(static_cast<BIGNUM *>(p2)) : nullptr;
      c.p2_text = dec != nullptr ? dec : "";
      CRYPTO_free(dec, __FILE__, __LINE__);
      // Same rule as for keying material: a positive result takes the number over, otherwise the
      // caller still has to free it.
      if (g_rec.answer_ret > 0) BN_free(static_cast<BIGNUM *>(p2));
      break;
    }
    default: c.p2_text = p2 != nullptr ? "<set>" : ""; break;
  }
  // Logged before the result is returned, so refused controls show up too.
  g_rec.ctrls.push_back(c);
  switch (g_rec.answer) {
    case Answer::kInt: *static_cast<int *>(p2) = std::stoi(g_rec.answer_value); break;
    case Answer::kMd: *static_cast<const EVP_MD **>(p2) = EVP_get_digestbyname(g_rec.answer_value.c_str()); break;
    case Answer::kCipher:
      *static_cast<const EVP_CIPHER **>(p2) = EVP_get_cipherbyname(g_rec.answer_value.c_str());
      break;
    case Answer::kOid:
      // Releases the object lent by the previous answer, so a pointer kept from that one is no
      // longer valid.
      ASN1_OBJECT_free(g_answer_obj);
      g_answer_obj = OBJ_txt2obj(g_rec.answer_value.c_str(), 1);
      *static_cast<ASN1_OBJECT **>(p2) = g_answer_obj;
      break;
    case Answer::kBytes: {
      const std::vector<unsigned char> b = unhex(g_rec.answer_value);
      g_answer_bytes.assign(b.begin(), b.end());
      *static_cast<const void **>(p2) = g_answer_bytes.data();
      break;
    }
    default: break;
  }
  return g_rec.answer_ret;
}

// What a control may have left in the context: the cached identifier.
void release_cache(EVP_PKEY_CTX &ctx) {
  KRVN_free(ctx.cached_id);
  KRVN_free(ctx.cached_id_name);
}

}  // namespace

Recorder &the() { return g_rec; }

// Clears log and answers together. An identifier lent earlier dies here, so contexts must not use
// it afterwards.
void reset() {
  g_rec = Recorder{};
  ASN1_OBJECT_free(g_answer_obj);
  g_answer_obj = nullptr;
}

// Generation operations reach their callbacks through keymgmt and genctx, others through method
// and algctx, so only the matching pair is linked. The callbacks ignore their context argument;
// algctx merely provides an address. The type name is stored, not copied, and must outlive the
// object.
ProviderCtx::ProviderCtx(int keytype, const char *keytype_name, int operation) {
  ctx.operation = operation;
  ctx.legacy_keytype = keytype;
  ctx.keytype = const_cast<char *>(keytype_name);
  method.set_ctx_params = set_params;
  method.get_ctx_params = get_params;
  method.settable_ctx_params = settable;
  method.gettable_ctx_params = settable;
  if (krvn_pkey_op_is_gen(operation)) {
    keymgmt.gen_set_params = gen_set_params;
    keymgmt.gen_get_params = gen_get_params;
    keymgmt.gen_settable_params = gen_settable;
    keymgmt.gen_gettable_params = gen_settable;
    ctx.keymgmt = &keymgmt;
    ctx.op.genctx = &algctx;
  } else {
    ctx.op.method = &method;
    ctx.algctx = &algctx;
  }
}

ProviderCtx::~ProviderCtx() { release_cache(ctx); }

LegacyCtx::~LegacyCtx() { release_cache(ctx); }

// The context points at the pmeth beside it, so a copied or moved object would still refer to the
// old one. The type put in pkey_id is what takes_material checks.
LegacyCtx::LegacyCtx(int keytype, const char *keytype_name, int operation) {
  pmeth.pkey_id = keytype;
  pmeth.ctrl = legacy_ctrl;
  ctx.operation = operation;
  ctx.legacy_keytype = keytype;
  ctx.keytype = const_cast<char *>(keytype_name);
  ctx.pmeth = &pmeth;
}

// Gives two lower-case digits per byte, high half first: 0xA5 becomes "a5". A null pointer gives
// an empty string whatever n says.
std::string hex(const void *p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  const auto *b = static_cast<const unsigned char *>(p);
  for (size_t i = 0; b != nullptr && i < n; ++i) {
    out += digits[b[i] >> 4];
    out += digits[b[i] & 15];
  }
  return out;
}

// Gives log entries one comparable form: decimal for integers, hex for octets, text as it is. A
// "?" marks a value that could not be read or a type not handled.
std::string text_of(const KRVN_PARAM &p) {
  switch (p.data_type) {
    case KRVN_PARAM_INTEGER: {
      int v = 0;
      return KRVN_PARAM_get_int(&p, &v) != 0 ? std::to_string(v) : "?";
    }
    case KRVN_PARAM_UNSIGNED_INTEGER: {
      BIGNUM *bn = nullptr;
      // Read as a big number because an unsigned value may be wider than any built-in integer.
      if (KRVN_PARAM_get_BN(&p, &bn) == 0) return "?";
      char *dec = BN_bn2dec(bn);
      std::string out = dec != nullptr ? dec : "?";
      KRVN_free(dec);
      BN_free(bn);
      return out;
    }
    case KRVN_PARAM_UTF8_STRING: {
      const auto *s = static_cast<const char *>(p.data);
      // The text need not end in a zero byte, so the search for its end stops at data_size.
      return s != nullptr ? std::string(s, strnlen(s, p.data_size)) : "";
    }
    case KRVN_PARAM_UTF8_PTR: return *static_cast<char **>(p.data);
    case KRVN_PARAM_OCTET_STRING: return hex(p.data, p.data_size);
    // For the pointer form the length is taken from return_size, while the string form above uses
    // data_size.
    case KRVN_PARAM_OCTET_PTR: return hex(*static_cast<void **>(p.data), p.return_size);
    default: return "?";
  }
}

}  // namespace rec
