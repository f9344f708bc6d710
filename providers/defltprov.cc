// The default provider: the general algorithm set, activated as fallback
// when nothing else was loaded. Its algorithm tables fill as the
// implementations arrive; every table is cacheable.

#include "runtime/runtime.h"
#include "include/internal/dispatch_fn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "providers/builtin_inits.h"
#include "providers/common/bio_prov.h"
#include "providers/common/core_prov_ctx.h"
#include "providers/common/provider_util.h"
#include "providers/common/seeding.h"
#include "providers/implementations/asymciphers/asymciphers.h"
#include "providers/implementations/ciphers/ciphers.h"
#include "providers/implementations/digests/digests.h"
#include "providers/implementations/encode_decode/decoders.h"
#include "providers/implementations/encode_decode/encoders.h"
#include "providers/implementations/macs/macs.h"
#include "providers/implementations/exchange/exchanges.h"
#include "providers/implementations/kdfs/kdfs.h"
#include "providers/implementations/kem/kems.h"
#include "providers/implementations/keymgmt/keymgmts.h"
#include "providers/implementations/rands/rands.h"
#include "providers/implementations/signature/signatures.h"
#include "providers/implementations/storemgmt/storemgmt.h"

namespace {

constexpr const char *kDefault = "provider=default";
constexpr KRVN_ALGORITHM kRands[] = {
    {"CTR-DRBG", kDefault, krvn_drbg_ctr_functions, nullptr},
    {"HASH-DRBG", kDefault, krvn_drbg_hash_functions, nullptr},
    {"HMAC-DRBG", kDefault, krvn_drbg_hmac_functions, nullptr},
    {"SEED-SRC", kDefault, krvn_seed_src_functions, nullptr},
    {"TEST-RAND", kDefault, krvn_test_rng_functions, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};
constexpr KRVN_ALGORITHM kStore[] = {
    {"file", "provider=default,fips=yes", krvn_file_store_functions, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

// What the provider offers of its cipher rows (a row whose capability
// function answers 0 on this machine is not offered), filled at the first
// init in each opener. The fill runs under the opener's run-once: inits in
// other tasks wait for the whole table instead of seeing its first row set
// and its later rows still zero, which would end the table early for good.
struct ExportedCiphers {
  KRVN_ALGORITHM rows[KRVN_DEFAULT_CIPHER_ALGS_SIZE];
};
KRVN_GLOBAL(static, ExportedCiphers, exported_ciphers, {});
KRVN_GLOBAL(static, CRYPTO_ONCE, exported_ciphers_once, CRYPTO_ONCE_STATIC_INIT);

void fill_exported_ciphers() {
  krvn_prov_cache_exported_algorithms(krvn_default_cipher_algs, KRVN_G(exported_ciphers).rows);
}

const KRVN_ALGORITHM *deflt_query(void *, int operation_id, int *no_cache) {
  *no_cache = 0;
  switch (operation_id) {
    case KRVN_OP_DIGEST: return krvn_default_digest_algs;
    case KRVN_OP_CIPHER: return KRVN_G(exported_ciphers).rows;
    case KRVN_OP_MAC: return krvn_default_mac_algs;
    case KRVN_OP_KDF: return krvn_default_kdf_algs;
    case KRVN_OP_RAND: return kRands;
    case KRVN_OP_KEYMGMT: return krvn_default_keymgmt_algs;
    case KRVN_OP_KEYEXCH: return krvn_default_keyexch_algs;
    case KRVN_OP_SIGNATURE: return krvn_default_signature_algs;
    case KRVN_OP_ASYM_CIPHER: return krvn_default_asym_cipher_algs;
    case KRVN_OP_KEM: return krvn_default_kem_algs;
    case KRVN_OP_ENCODER: return krvn_default_encoder_algs;
    case KRVN_OP_DECODER: return krvn_default_decoder_algs;
    case KRVN_OP_STORE: return kStore;
    default: return nullptr;
  }
}

int deflt_get_params(void *, KRVN_PARAM params[]) { return krvn_prov_get_params(params, "Korvane Default Provider"); }

// Parked digest contexts go with the provider.
void deflt_teardown(void *provctx) {
  krvn_digest_ctx_drain();
  krvn_prov_ctx_teardown_core(provctx);
}

const KRVN_DISPATCH kDispatch[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_TEARDOWN, deflt_teardown),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_GETTABLE_PARAMS, krvn_prov_gettable_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_GET_PARAMS, deflt_get_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_QUERY_OPERATION, deflt_query),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_PROVIDER_GET_CAPABILITIES, krvn_prov_get_capabilities),
    KRVN_DISPATCH_END,
};

}  // namespace

extern "C" int krvn_default_provider_init(const KRVN_CORE_HANDLE *handle, const KRVN_DISPATCH *in,
                                          const KRVN_DISPATCH **out, void **provctx) {
  if (!krvn_prov_bio_from_dispatch(in) || !krvn_prov_seeding_from_dispatch(in)) return 0;
  // Ahead of the context, so that a refusal leaves nothing to free.
  if (CRYPTO_THREAD_run_once(&KRVN_G(exported_ciphers_once), fill_exported_ciphers) == 0) return 0;
  if (!krvn_prov_ctx_from_core(handle, in, provctx)) return 0;
  *out = kDispatch;
  return 1;
}
