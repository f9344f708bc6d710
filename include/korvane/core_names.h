/* The names of the parameters that the core, the envelope and the
 * providers exchange. Each block is the parameters of one kind of
 * algorithm. */
#ifndef KORVANE_CORE_NAMES_H
#define KORVANE_CORE_NAMES_H

/* Digests: the algorithm's fixed answers, then a context's settings. */
#define KRVN_DIGEST_PARAM_BLOCK_SIZE "blocksize"
#define KRVN_DIGEST_PARAM_SIZE "size"
#define KRVN_DIGEST_PARAM_XOF "xof"
#define KRVN_DIGEST_PARAM_ALGID_ABSENT "algid-absent"
#define KRVN_DIGEST_PARAM_XOFLEN "xoflen"
#define KRVN_DIGEST_PARAM_SSL3_MS "ssl3-ms"
#define KRVN_DIGEST_PARAM_PAD_TYPE "pad-type"
#define KRVN_DIGEST_PARAM_MICALG "micalg"

/* MACs: the algorithm's fixed answers, then a context's settings. */
#define KRVN_MAC_PARAM_KEY "key"
#define KRVN_MAC_PARAM_IV "iv"
#define KRVN_MAC_PARAM_CUSTOM "custom"
#define KRVN_MAC_PARAM_SALT "salt"
#define KRVN_MAC_PARAM_XOF "xof"
#define KRVN_MAC_PARAM_DIGEST_NOINIT "digest-noinit"
#define KRVN_MAC_PARAM_DIGEST_ONESHOT "digest-oneshot"
#define KRVN_MAC_PARAM_C_ROUNDS "c-rounds"
#define KRVN_MAC_PARAM_D_ROUNDS "d-rounds"
#define KRVN_MAC_PARAM_CIPHER "cipher"
#define KRVN_MAC_PARAM_DIGEST "digest"
#define KRVN_MAC_PARAM_PROPERTIES "properties"
#define KRVN_MAC_PARAM_ENGINE "engine"
#define KRVN_MAC_PARAM_SIZE "size"
#define KRVN_MAC_PARAM_BLOCK_SIZE "block-size"
#define KRVN_MAC_PARAM_TLS_DATA_SIZE "tls-data-size"

/* What a MAC holder loads besides the MAC parameters. */
#define KRVN_ALG_PARAM_MAC "mac"

#endif
