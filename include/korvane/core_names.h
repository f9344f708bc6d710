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

/* Ciphers: the algorithm's fixed answers, then a context's settings and
 * readings, then the AEAD and TLS record settings and the multi-record
 * encryption exchange. */
#define KRVN_CIPHER_PARAM_BLOCK_SIZE "blocksize"
#define KRVN_CIPHER_PARAM_IVLEN "ivlen"
#define KRVN_CIPHER_PARAM_KEYLEN "keylen"
#define KRVN_CIPHER_PARAM_MODE "mode"
#define KRVN_CIPHER_PARAM_AEAD "aead"
#define KRVN_CIPHER_PARAM_CUSTOM_IV "custom-iv"
#define KRVN_CIPHER_PARAM_CTS "cts"
#define KRVN_CIPHER_PARAM_CTS_MODE "cts_mode"
#define KRVN_CIPHER_PARAM_XTS_STANDARD "xts_standard"
#define KRVN_CIPHER_PARAM_TLS1_MULTIBLOCK "tls-multi"
#define KRVN_CIPHER_PARAM_HAS_RAND_KEY "has-randkey"
#define KRVN_CIPHER_PARAM_DECRYPT_ONLY "decrypt-only"
#define KRVN_CIPHER_PARAM_ALGORITHM_ID "algorithm-id"
#define KRVN_CIPHER_PARAM_ALGORITHM_ID_PARAMS "algorithm-id-params"
#define KRVN_CIPHER_PARAM_ALGORITHM_ID_PARAMS_OLD "alg_id_param"
#define KRVN_CIPHER_PARAM_IV "iv"
#define KRVN_CIPHER_PARAM_UPDATED_IV "updated-iv"
#define KRVN_CIPHER_PARAM_NUM "num"
#define KRVN_CIPHER_PARAM_PADDING "padding"
#define KRVN_CIPHER_PARAM_USE_BITS "use-bits"
#define KRVN_CIPHER_PARAM_RANDOM_KEY "randkey"
#define KRVN_CIPHER_PARAM_RC2_KEYBITS "keybits"
#define KRVN_CIPHER_PARAM_ROUNDS "rounds"
#define KRVN_CIPHER_PARAM_SPEED "speed"
#define KRVN_CIPHER_PARAM_TLS_VERSION "tls-version"
#define KRVN_CIPHER_PARAM_TLS_MAC "tls-mac"
#define KRVN_CIPHER_PARAM_TLS_MAC_SIZE "tls-mac-size"
#define KRVN_CIPHER_PARAM_AEAD_TAG "tag"
#define KRVN_CIPHER_PARAM_AEAD_TAGLEN "taglen"
#define KRVN_CIPHER_PARAM_AEAD_IV_GENERATED "iv-generated"
#define KRVN_CIPHER_PARAM_AEAD_TLS1_AAD "tlsaad"
#define KRVN_CIPHER_PARAM_AEAD_TLS1_AAD_PAD "tlsaadpad"
#define KRVN_CIPHER_PARAM_AEAD_TLS1_IV_FIXED "tlsivfixed"
#define KRVN_CIPHER_PARAM_AEAD_TLS1_GET_IV_GEN "tlsivgen"
#define KRVN_CIPHER_PARAM_AEAD_TLS1_SET_IV_INV "tlsivinv"
#define KRVN_CIPHER_PARAM_AEAD_MAC_KEY "mackey"
#define KRVN_CIPHER_PARAM_TLS1_MULTIBLOCK_MAX_SEND_FRAGMENT "tls1multi_maxsndfrag"
#define KRVN_CIPHER_PARAM_TLS1_MULTIBLOCK_MAX_BUFSIZE "tls1multi_maxbufsz"
#define KRVN_CIPHER_PARAM_TLS1_MULTIBLOCK_INTERLEAVE "tls1multi_interleave"
#define KRVN_CIPHER_PARAM_TLS1_MULTIBLOCK_AAD "tls1multi_aad"
#define KRVN_CIPHER_PARAM_TLS1_MULTIBLOCK_AAD_PACKLEN "tls1multi_aadpacklen"
#define KRVN_CIPHER_PARAM_TLS1_MULTIBLOCK_ENC "tls1multi_enc"
#define KRVN_CIPHER_PARAM_TLS1_MULTIBLOCK_ENC_IN "tls1multi_encin"
#define KRVN_CIPHER_PARAM_TLS1_MULTIBLOCK_ENC_LEN "tls1multi_enclen"

/* What a MAC holder loads besides the MAC parameters. */
#define KRVN_ALG_PARAM_MAC "mac"

/* What every key derivation answers, and the inputs the derivations
 * share. */
#define KRVN_KDF_PARAM_SIZE "size"
#define KRVN_KDF_PARAM_MODE "mode"
#define KRVN_KDF_PARAM_PROPERTIES "properties"
#define KRVN_KDF_PARAM_DIGEST "digest"
#define KRVN_KDF_PARAM_KEY "key"
#define KRVN_KDF_PARAM_SALT "salt"
#define KRVN_KDF_PARAM_INFO "info"
#define KRVN_KDF_PARAM_PREFIX "prefix"
#define KRVN_KDF_PARAM_LABEL "label"
#define KRVN_KDF_PARAM_DATA "data"
#define KRVN_KDF_PARAM_PASSWORD "pass"
#define KRVN_KDF_PARAM_ITER "iter"
#define KRVN_KDF_PARAM_PKCS5 "pkcs5"
#define KRVN_KDF_PARAM_SECRET "secret"
#define KRVN_KDF_PARAM_SEED "seed"
#define KRVN_KDF_PARAM_SCRYPT_N "n"
#define KRVN_KDF_PARAM_SCRYPT_R "r"
#define KRVN_KDF_PARAM_SCRYPT_P "p"
#define KRVN_KDF_PARAM_SCRYPT_MAXMEM "maxmem_bytes"

/* Argon2's costs and extra inputs. */
#define KRVN_KDF_PARAM_THREADS "threads"
#define KRVN_KDF_PARAM_EARLY_CLEAN "early_clean"
#define KRVN_KDF_PARAM_ARGON2_AD "ad"
#define KRVN_KDF_PARAM_ARGON2_LANES "lanes"
#define KRVN_KDF_PARAM_ARGON2_MEMCOST "memcost"
#define KRVN_KDF_PARAM_ARGON2_VERSION "version"

/* The Kerberos derivation's inputs. */
#define KRVN_KDF_PARAM_CIPHER "cipher"
#define KRVN_KDF_PARAM_CONSTANT "constant"

/* The X9.42 derivation's OtherInfo fields. */
#define KRVN_KDF_PARAM_UKM "ukm"
#define KRVN_KDF_PARAM_CEK_ALG "cekalg"
#define KRVN_KDF_PARAM_X942_ACVPINFO "acvp-info"
#define KRVN_KDF_PARAM_X942_PARTYUINFO "partyu-info"
#define KRVN_KDF_PARAM_X942_PARTYVINFO "partyv-info"
#define KRVN_KDF_PARAM_X942_SUPP_PUBINFO "supp-pubinfo"
#define KRVN_KDF_PARAM_X942_SUPP_PRIVINFO "supp-privinfo"
#define KRVN_KDF_PARAM_X942_USE_KEYBITS "use-keybits"

/* The MAC-based derivations' choice of MAC and its output length, the
 * counter-mode derivation's fixed-input layout, and the SSH key
 * derivation's exchange inputs. */
#define KRVN_KDF_PARAM_MAC "mac"
#define KRVN_KDF_PARAM_MAC_SIZE "maclen"
#define KRVN_KDF_PARAM_KBKDF_USE_L "use-l"
#define KRVN_KDF_PARAM_KBKDF_USE_SEPARATOR "use-separator"
#define KRVN_KDF_PARAM_KBKDF_R "r"
#define KRVN_KDF_PARAM_SSHKDF_XCGHASH "xcghash"
#define KRVN_KDF_PARAM_SSHKDF_SESSION_ID "session_id"
#define KRVN_KDF_PARAM_SSHKDF_TYPE "type"

/* Random generators: the common state and reseed policy, each DRBG's own
 * choice of primitive, and the test generator's injected inputs. */
#define KRVN_RAND_PARAM_STATE "state"
#define KRVN_RAND_PARAM_STRENGTH "strength"
#define KRVN_RAND_PARAM_MAX_REQUEST "max_request"
#define KRVN_RAND_PARAM_TEST_ENTROPY "test_entropy"
#define KRVN_RAND_PARAM_TEST_NONCE "test_nonce"
#define KRVN_RAND_PARAM_GENERATE "generate"
#define KRVN_DRBG_PARAM_RESEED_REQUESTS "reseed_requests"
#define KRVN_DRBG_PARAM_RESEED_TIME_INTERVAL "reseed_time_interval"
#define KRVN_DRBG_PARAM_MIN_ENTROPYLEN "min_entropylen"
#define KRVN_DRBG_PARAM_MAX_ENTROPYLEN "max_entropylen"
#define KRVN_DRBG_PARAM_MIN_NONCELEN "min_noncelen"
#define KRVN_DRBG_PARAM_MAX_NONCELEN "max_noncelen"
#define KRVN_DRBG_PARAM_MAX_PERSLEN "max_perslen"
#define KRVN_DRBG_PARAM_MAX_ADINLEN "max_adinlen"
#define KRVN_DRBG_PARAM_RESEED_COUNTER "reseed_counter"
#define KRVN_DRBG_PARAM_RESEED_TIME "reseed_time"
#define KRVN_DRBG_PARAM_PROPERTIES "properties"
#define KRVN_DRBG_PARAM_DIGEST "digest"
#define KRVN_DRBG_PARAM_CIPHER "cipher"
#define KRVN_DRBG_PARAM_MAC "mac"
#define KRVN_DRBG_PARAM_USE_DF "use_derivation_function"

/* What a key manager answers about a key's sizes and digests. */
#define KRVN_PKEY_PARAM_BITS "bits"
#define KRVN_PKEY_PARAM_SECURITY_BITS "security-bits"
#define KRVN_PKEY_PARAM_MAX_SIZE "max-size"
#define KRVN_PKEY_PARAM_DEFAULT_DIGEST "default-digest"
#define KRVN_PKEY_PARAM_MANDATORY_DIGEST "mandatory-digest"

/* What a signature operation is given besides its key. */
#define KRVN_SIGNATURE_PARAM_SIGNATURE "signature"
#define KRVN_SIGNATURE_PARAM_ALGORITHM_ID "algorithm-id"
/* EdDSA: which of its forms, and the context string the forms with one
 * bind into the signature. */
#define KRVN_SIGNATURE_PARAM_INSTANCE "instance"
#define KRVN_SIGNATURE_PARAM_CONTEXT_STRING "context-string"

#endif
