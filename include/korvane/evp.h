/* The envelope: algorithms fetched by name from a library context's
 * providers, and the context's default property query. */
#ifndef KORVANE_EVP_H
#define KORVANE_EVP_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include "korvane/engine.h"
#include "korvane/params.h"
#include "korvane/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The default query belongs to one library context and is combined with the query given to a
   fetch, so a change here affects later fetches from libctx but not methods that were already
   fetched. */
int EVP_set_default_properties(KRVN_LIB_CTX *libctx, const char *propq);
int EVP_default_properties_is_fips_enabled(KRVN_LIB_CTX *libctx);
/* Changes just the FIPS part of the default query, with enable as a yes or no, while
   EVP_set_default_properties replaces the whole text and with it what was switched on here. */
int EVP_default_properties_enable_fips(KRVN_LIB_CTX *libctx, int enable);


/* Digests: method objects (built-in records, application-built records and
 * fetched provider implementations) and the contexts that compute them. */
#define EVP_MAX_MD_SIZE 64

/* Bits of the unsigned long that EVP_MD_get_flags returns and EVP_MD_meth_set_flags takes. They
   describe the algorithm and are unrelated to the EVP_MD_CTX_FLAG_ bits of a running context,
   where 0x0002 has another meaning. */
#define EVP_MD_FLAG_XOF 0x0002
#define EVP_MD_FLAG_DIGALGID_ABSENT 0x0008

/* Where a method record came from. These are exclusive values, so compare with == instead of
   masking. EVP_ORIG_DYNAMIC is 0, which means a record that was just zeroed already reads as that
   origin, and testing for it with AND can never succeed. */
#define EVP_ORIG_DYNAMIC 0
#define EVP_ORIG_GLOBAL 1
#define EVP_ORIG_METH 2

/* Single bits of a context's own flag word, handled by EVP_MD_CTX_set_flags, _clear_flags and
   _test_flags. ONESHOT with NO_INIT, for instance, is 0x0101. */
#define EVP_MD_CTX_FLAG_ONESHOT 0x0001
#define EVP_MD_CTX_FLAG_CLEANED 0x0002
#define EVP_MD_CTX_FLAG_REUSE 0x0004
#define EVP_MD_CTX_FLAG_NO_INIT 0x0100
#define EVP_MD_CTX_FLAG_FINALISE 0x0200
#define EVP_MD_CTX_FLAG_KEEP_PKEY_CTX 0x0400
/* Differs by one letter from EVP_MD_CTX_FLAG_FINALISE (0x0200). They are separate bits, and
   mistaking one for the other compiles without complaint. */
#define EVP_MD_CTX_FLAG_FINALISED 0x0800

/* Codes for the cmd argument of EVP_MD_CTX_ctrl. They are plain numbers and not bits, so they
   cannot be combined: 0x2 | 0x3 is simply 0x3. */
#define EVP_MD_CTRL_MICALG 0x2
#define EVP_MD_CTRL_XOF_LEN 0x3
#define EVP_MD_CTRL_SSL3_MASTER_SECRET 0x1d

EVP_MD_CTX *EVP_MD_CTX_new(void);
/* Clears the context for a new computation but leaves the object itself allocated, so it still
   needs EVP_MD_CTX_free in the end. */
int EVP_MD_CTX_reset(EVP_MD_CTX *ctx);
void EVP_MD_CTX_free(EVP_MD_CTX *ctx);
/* The destination comes first and must already exist. Copying a running digest forks it: after
   hashing a common prefix once, the copy and the original can go on with different endings.
   EVP_MD_CTX_dup does the same into a context it allocates, and returns null on failure. */
int EVP_MD_CTX_copy_ex(EVP_MD_CTX *out, const EVP_MD_CTX *in);
int EVP_MD_CTX_copy(EVP_MD_CTX *out, const EVP_MD_CTX *in);
EVP_MD_CTX *EVP_MD_CTX_dup(const EVP_MD_CTX *in);
/* The three starting calls differ in what travels with the digest: an engine here, a parameter
   list in EVP_DigestInit_ex2 and neither in EVP_DigestInit. */
int EVP_DigestInit_ex(EVP_MD_CTX *ctx, const EVP_MD *type, ENGINE *impl);
int EVP_DigestInit_ex2(EVP_MD_CTX *ctx, const EVP_MD *type, const KRVN_PARAM *params);
int EVP_DigestInit(EVP_MD_CTX *ctx, const EVP_MD *type);
/* May be called any number of times between init and final. The split does not matter to the
   result: "ab" then "c" gives the digest of "abc". */
int EVP_DigestUpdate(EVP_MD_CTX *ctx, const void *d, size_t cnt);
/* There is no argument for the size of md, so it must have room for the whole digest;
   EVP_MAX_MD_SIZE (64 bytes, as SHA-512 needs) covers the fixed-size digests. The length comes
   back through an unsigned int, not a size_t. */
int EVP_DigestFinal_ex(EVP_MD_CTX *ctx, unsigned char *md, unsigned int *s);
int EVP_DigestFinal(EVP_MD_CTX *ctx, unsigned char *md, unsigned int *s);
/* outlen is the length the caller wants and not room to be reported on, so the 64 bytes of
   EVP_MAX_MD_SIZE are no bound for out. It ends the computation. */
int EVP_DigestFinalXOF(EVP_MD_CTX *ctx, unsigned char *out, size_t outlen);
/* Unlike EVP_DigestFinalXOF it can be repeated, and each call goes on where the last one stopped:
   two squeezes of 16 bytes give the same 32 bytes as one. No more input can be added once
   squeezing has begun. */
int EVP_DigestSqueeze(EVP_MD_CTX *ctx, unsigned char *out, size_t outlen);
int EVP_MD_CTX_ctrl(EVP_MD_CTX *ctx, int cmd, int p1, void *p2);
/* The list is const here because it is read. EVP_MD_CTX_get_params takes a writable one, since the
   caller names the wanted parameters with room for them and the answers are written into that
   list. The same pattern holds for the other object kinds in this header. */
int EVP_MD_CTX_set_params(EVP_MD_CTX *ctx, const KRVN_PARAM *params);
int EVP_MD_CTX_get_params(EVP_MD_CTX *ctx, KRVN_PARAM *params);
const KRVN_PARAM *EVP_MD_CTX_settable_params(EVP_MD_CTX *ctx);
const KRVN_PARAM *EVP_MD_CTX_gettable_params(EVP_MD_CTX *ctx);
int EVP_MD_get_params(const EVP_MD *digest, KRVN_PARAM *params);
const KRVN_PARAM *EVP_MD_gettable_params(const EVP_MD *digest);
/* Answers from the method alone what a context of it will accept, so it can be asked before a
   context exists. The forms taking an EVP_MD_CTX ask about one that is already there. */
const KRVN_PARAM *EVP_MD_settable_ctx_params(const EVP_MD *md);
const KRVN_PARAM *EVP_MD_gettable_ctx_params(const EVP_MD *md);
/* Init, update and final in one call for data that is all in memory. The size comes back as an
   unsigned int. */
int EVP_Digest(const void *data, size_t count, unsigned char *md, unsigned int *size, const EVP_MD *type,
               ENGINE *impl);
/* Takes the digest by name, so the caller neither fetches nor frees a method. mdlen is a size_t
   here, while EVP_Digest uses an unsigned int; passing one's pointer to the other would write the
   wrong number of bytes where the types differ in size. */
int EVP_Q_digest(KRVN_LIB_CTX *libctx, const char *name, const char *propq, const void *data, size_t datalen,
                 unsigned char *md, size_t *mdlen);
/* The result is a counted object which the caller gives back with EVP_MD_free, in contrast to the
   const records of the built-in getters such as EVP_sha256. A fetch searches the providers, so
   code that hashes often should fetch once and keep the object. */
EVP_MD *EVP_MD_fetch(KRVN_LIB_CTX *ctx, const char *algorithm, const char *properties);
int EVP_MD_up_ref(EVP_MD *md);
void EVP_MD_free(EVP_MD *md);
/* The md passed to fn is lent for the length of the callback. One that is to outlive it needs
   EVP_MD_up_ref. */
void EVP_MD_do_all_provided(KRVN_LIB_CTX *libctx, void (*fn)(EVP_MD *md, void *arg), void *arg);

/* Digest accessors. */
int EVP_MD_get_type(const EVP_MD *md);
int EVP_MD_get_pkey_type(const EVP_MD *md);
/* In bytes, as an int so that an error can be reported as a value that is not positive; check it
   before using it as a size. */
int EVP_MD_get_size(const EVP_MD *md);
int EVP_MD_get_block_size(const EVP_MD *md);
unsigned long EVP_MD_get_flags(const EVP_MD *md);
int EVP_MD_is_xof(const EVP_MD *md);
const char *EVP_MD_get0_name(const EVP_MD *md);
const char *EVP_MD_get0_description(const EVP_MD *md);
const KRVN_PROVIDER *EVP_MD_get0_provider(const EVP_MD *md);
/* The right way to ask which algorithm this is. An implementation can go by several names, as
   EVP_MD_names_do_all shows, and EVP_MD_get0_name gives back just one, so comparing that text can
   miss a match. */
int EVP_MD_is_a(const EVP_MD *md, const char *name);
int EVP_MD_names_do_all(const EVP_MD *md, void (*fn)(const char *name, void *data), void *data);
const EVP_MD *EVP_MD_CTX_get0_md(const EVP_MD_CTX *ctx);
const EVP_MD *EVP_MD_CTX_md(const EVP_MD_CTX *ctx);
/* Hands out a reference of the caller's own, to be freed with EVP_MD_free. The get0 form above
   merely lends the record, which then lasts no longer than the context keeps it. */
EVP_MD *EVP_MD_CTX_get1_md(EVP_MD_CTX *ctx);
EVP_PKEY_CTX *EVP_MD_CTX_get_pkey_ctx(const EVP_MD_CTX *ctx);
void EVP_MD_CTX_set_pkey_ctx(EVP_MD_CTX *ctx, EVP_PKEY_CTX *pctx);
/* The running state that a method's callbacks work on. For a record built by the application its
   size is what EVP_MD_meth_set_app_datasize gave. */
void *EVP_MD_CTX_get0_md_data(const EVP_MD_CTX *ctx);
/* Read from the inside out: a function that takes a context and returns a pointer to its update
   function, of the type int (EVP_MD_CTX *, const void *, size_t). */
int (*EVP_MD_CTX_update_fn(EVP_MD_CTX *ctx))(EVP_MD_CTX *ctx, const void *data, size_t count);
void EVP_MD_CTX_set_update_fn(EVP_MD_CTX *ctx, int (*update)(EVP_MD_CTX *ctx, const void *data, size_t count));
void EVP_MD_CTX_set_flags(EVP_MD_CTX *ctx, int flags);
void EVP_MD_CTX_clear_flags(EVP_MD_CTX *ctx, int flags);
/* Treat the answer as zero or non-zero. With several flags in one call a non-zero answer shows
   that at least one is set, not that all are. */
int EVP_MD_CTX_test_flags(const EVP_MD_CTX *ctx, int flags);
int EVP_MD_CTX_get_size_ex(const EVP_MD_CTX *ctx);

/* Built-in digest records. */
const EVP_MD *EVP_md_null(void);
/* Each of these getters takes no argument and returns a const record, so there is nothing to
   release afterwards. */
const EVP_MD *EVP_md2(void);
const EVP_MD *EVP_md4(void);
const EVP_MD *EVP_md5(void);
/* MD5 and SHA-1 of the same input side by side, 16 + 20 = 36 bytes, as the older TLS versions sign
   them. */
const EVP_MD *EVP_md5_sha1(void);
const EVP_MD *EVP_mdc2(void);
const EVP_MD *EVP_ripemd160(void);
const EVP_MD *EVP_sha1(void);
const EVP_MD *EVP_sha224(void);
const EVP_MD *EVP_sha256(void);
const EVP_MD *EVP_sha384(void);
const EVP_MD *EVP_sha512(void);
/* SHA-512 with different starting values and its output cut to 28 or 32 bytes. The lengths equal
   those of SHA-224 and SHA-256 but the digests do not, so the pairs cannot stand in for each
   other. */
const EVP_MD *EVP_sha512_224(void);
const EVP_MD *EVP_sha512_256(void);
const EVP_MD *EVP_sha3_224(void);
const EVP_MD *EVP_sha3_256(void);
const EVP_MD *EVP_sha3_384(void);
const EVP_MD *EVP_sha3_512(void);
/* The SHAKE functions have no output length of their own. Ask for the length you need with
   EVP_DigestFinalXOF or EVP_DigestSqueeze; the number in the name is a strength and not an output
   size. */
const EVP_MD *EVP_shake128(void);
const EVP_MD *EVP_shake256(void);
const EVP_MD *EVP_whirlpool(void);
const EVP_MD *EVP_blake2b512(void);
const EVP_MD *EVP_blake2s256(void);
const EVP_MD *EVP_sm3(void);

/* Names of the built-in digests (and, once they exist, ciphers). */
int EVP_add_digest(const EVP_MD *digest);
/* Finds a built-in record and returns it const, so the caller has nothing to free; a null result
   has to be handled for a name that is not known. EVP_MD_fetch is the call that reaches provider
   implementations by name. */
const EVP_MD *EVP_get_digestbyname(const char *name);
/* from is the name being listed and to the name it stands for when it is an alias. The same
   algorithm can therefore come up more than once. */
void EVP_MD_do_all(void (*fn)(const EVP_MD *md, const char *from, const char *to, void *x), void *arg);
void EVP_MD_do_all_sorted(void (*fn)(const EVP_MD *md, const char *from, const char *to, void *x), void *arg);

/* Digest records built by the application. */
EVP_MD *EVP_MD_meth_new(int md_type, int pkey_type);
/* Makes a changeable copy of a const record, the way to start from an existing digest and replace
   a few of its functions. */
EVP_MD *EVP_MD_meth_dup(const EVP_MD *md);
void EVP_MD_meth_free(EVP_MD *md);
int EVP_MD_meth_set_input_blocksize(EVP_MD *md, int blocksize);
int EVP_MD_meth_set_result_size(EVP_MD *md, int resultsize);
/* The bytes of private state set aside for each context. The callbacks find them through
   EVP_MD_CTX_get0_md_data, so a size too small for the state would let them write beyond it. */
int EVP_MD_meth_set_app_datasize(EVP_MD *md, int datasize);
int EVP_MD_meth_set_flags(EVP_MD *md, unsigned long flags);
int EVP_MD_meth_set_init(EVP_MD *md, int (*init)(EVP_MD_CTX *ctx));
int EVP_MD_meth_set_update(EVP_MD *md, int (*update)(EVP_MD_CTX *ctx, const void *data, size_t count));
/* The callback gets no length, so it has to write exactly the number of bytes that
   EVP_MD_meth_set_result_size announced. */
int EVP_MD_meth_set_final(EVP_MD *md, int (*final)(EVP_MD_CTX *ctx, unsigned char *md));
/* Needed when the private state holds pointers: copying its bytes alone would leave two contexts
   sharing what one of them later frees. */
int EVP_MD_meth_set_copy(EVP_MD *md, int (*copy)(EVP_MD_CTX *to, const EVP_MD_CTX *from));
int EVP_MD_meth_set_cleanup(EVP_MD *md, int (*cleanup)(EVP_MD_CTX *ctx));
int EVP_MD_meth_set_ctrl(EVP_MD *md, int (*ctrl)(EVP_MD_CTX *ctx, int cmd, int p1, void *p2));
int EVP_MD_meth_get_input_blocksize(const EVP_MD *md);
int EVP_MD_meth_get_result_size(const EVP_MD *md);
int EVP_MD_meth_get_app_datasize(const EVP_MD *md);
unsigned long EVP_MD_meth_get_flags(const EVP_MD *md);
/* From here the getters return function pointers. Each declaration reads as a function of one
   const record whose result has the same type as the argument of the matching setter. */
int (*EVP_MD_meth_get_init(const EVP_MD *md))(EVP_MD_CTX *ctx);
int (*EVP_MD_meth_get_update(const EVP_MD *md))(EVP_MD_CTX *ctx, const void *data, size_t count);
int (*EVP_MD_meth_get_final(const EVP_MD *md))(EVP_MD_CTX *ctx, unsigned char *md);
int (*EVP_MD_meth_get_copy(const EVP_MD *md))(EVP_MD_CTX *to, const EVP_MD_CTX *from);
int (*EVP_MD_meth_get_cleanup(const EVP_MD *md))(EVP_MD_CTX *ctx);
int (*EVP_MD_meth_get_ctrl(const EVP_MD *md))(EVP_MD_CTX *ctx, int cmd, int p1, void *p2);

/* MACs: method objects fetched from providers, their contexts and the
 * one-shot. */
EVP_MAC *EVP_MAC_fetch(KRVN_LIB_CTX *libctx, const char *algorithm, const char *properties);
/* Adds a reference to the method object and makes no copy; each one taken needs its own
   EVP_MAC_free. */
int EVP_MAC_up_ref(EVP_MAC *mac);
void EVP_MAC_free(EVP_MAC *mac);
const KRVN_PROVIDER *EVP_MAC_get0_provider(const EVP_MAC *mac);
const char *EVP_MAC_get0_name(const EVP_MAC *mac);
const char *EVP_MAC_get0_description(const EVP_MAC *mac);
int EVP_MAC_is_a(const EVP_MAC *mac, const char *name);
int EVP_MAC_names_do_all(const EVP_MAC *mac, void (*fn)(const char *name, void *data), void *data);
void EVP_MAC_do_all_provided(KRVN_LIB_CTX *libctx, void (*fn)(EVP_MAC *mac, void *arg), void *arg);
int EVP_MAC_get_params(EVP_MAC *mac, KRVN_PARAM *params);
const KRVN_PARAM *EVP_MAC_gettable_params(const EVP_MAC *mac);
const KRVN_PARAM *EVP_MAC_gettable_ctx_params(const EVP_MAC *mac);
const KRVN_PARAM *EVP_MAC_settable_ctx_params(const EVP_MAC *mac);
/* Binds the context to one MAC algorithm. Key and settings follow with EVP_MAC_init. */
EVP_MAC_CTX *EVP_MAC_CTX_new(EVP_MAC *mac);
void EVP_MAC_CTX_free(EVP_MAC_CTX *ctx);
/* Copies the state as it stands, key included, so several messages with a common beginning can be
   authenticated without processing that beginning again. */
EVP_MAC_CTX *EVP_MAC_CTX_dup(const EVP_MAC_CTX *src);
EVP_MAC *EVP_MAC_CTX_get0_mac(EVP_MAC_CTX *ctx);
int EVP_MAC_CTX_get_params(EVP_MAC_CTX *ctx, KRVN_PARAM *params);
int EVP_MAC_CTX_set_params(EVP_MAC_CTX *ctx, const KRVN_PARAM *params);
const KRVN_PARAM *EVP_MAC_CTX_gettable_params(EVP_MAC_CTX *ctx);
const KRVN_PARAM *EVP_MAC_CTX_settable_params(EVP_MAC_CTX *ctx);
/* The length of the finished MAC. It can depend on settings such as the underlying digest or a
   chosen output size, so ask after those are in place. */
size_t EVP_MAC_CTX_get_mac_size(EVP_MAC_CTX *ctx);
size_t EVP_MAC_CTX_get_block_size(EVP_MAC_CTX *ctx);
/* params is applied with the key, which matters for a MAC that cannot start without knowing its
   digest or cipher. Run it again for every new message: a finished context does not go on. */
int EVP_MAC_init(EVP_MAC_CTX *ctx, const unsigned char *key, size_t keylen, const KRVN_PARAM *params);
int EVP_MAC_update(EVP_MAC_CTX *ctx, const unsigned char *data, size_t datalen);
/* outsize is the room at out and *outl receives the bytes written. With a null out the call just
   reports the length needed. */
int EVP_MAC_final(EVP_MAC_CTX *ctx, unsigned char *out, size_t *outl, size_t outsize);
/* No length comes back: outsize is itself the length to produce, which the MAC must know before it
   finishes. For KMAC this gives a result different from the fixed-length form. */
int EVP_MAC_finalXOF(EVP_MAC_CTX *ctx, unsigned char *out, size_t outsize);
/* subalg names the digest or cipher beneath the MAC, for instance the digest of an HMAC. The
   result is a pointer, null on failure, so it must not be compared with 1 like most results here. */
unsigned char *EVP_Q_mac(KRVN_LIB_CTX *libctx, const char *name, const char *propq, const char *subalg,
                         const KRVN_PARAM *params, const void *key, size_t keylen, const unsigned char *data,
                         size_t datalen, unsigned char *out, size_t outsize, size_t *outlen);

/* Ciphers: method records (built-in, application-built and fetched), their
 * flag word and control codes. */
#define EVP_MAX_KEY_LENGTH 64
/* These maxima size fixed buffers in callers, so raising one changes the layout of code compiled
   against this header. The 64 key bytes above leave room for AES-256-XTS, whose key is two AES-256
   keys of 32 bytes. */
#define EVP_MAX_IV_LENGTH 16
#define EVP_MAX_BLOCK_LENGTH 32

/* Zero, so a cipher without any mode bits counts as a stream cipher. It cannot be tested with AND;
   compare the masked mode with it. */
#define EVP_CIPH_STREAM_CIPHER 0x0
#define EVP_CIPH_ECB_MODE 0x1
#define EVP_CIPH_CBC_MODE 0x2
#define EVP_CIPH_CFB_MODE 0x3
#define EVP_CIPH_OFB_MODE 0x4
#define EVP_CIPH_CTR_MODE 0x5
#define EVP_CIPH_GCM_MODE 0x6
#define EVP_CIPH_CCM_MODE 0x7
/* Modes 0 to 7 use up the low three bits, so the later modes add bit 16. Their low bits repeat
   earlier ones: 0x10001 & 0x7 is 1, which would read as ECB. The whole EVP_CIPH_MODE mask is
   therefore needed to tell them apart. */
#define EVP_CIPH_XTS_MODE 0x10001
#define EVP_CIPH_WRAP_MODE 0x10002
#define EVP_CIPH_OCB_MODE 0x10003
#define EVP_CIPH_SIV_MODE 0x10004
#define EVP_CIPH_GCM_SIV_MODE 0x10005
/* Covers bits 0 to 2 and 16 to 19, which none of the flags below touch. A flag word of 0x210013
   masks to 0x10003, OCB mode, leaving out the AEAD and custom-IV flags. A new flag must stay clear
   of these bits. */
#define EVP_CIPH_MODE 0xF0007

/* From here on each flag is one bit outside the mode mask, so a record's word is its mode OR any
   of these. */
#define EVP_CIPH_VARIABLE_LENGTH 0x8
#define EVP_CIPH_CUSTOM_IV 0x10
#define EVP_CIPH_ALWAYS_CALL_INIT 0x20
/* Several flags announce that a method wants a control call: this one EVP_CTRL_INIT,
   CUSTOM_KEY_LENGTH the key-length control, RAND_KEY the random-key control and CUSTOM_COPY
   EVP_CTRL_COPY. A record that sets one of them has to supply a control function that answers it. */
#define EVP_CIPH_CTRL_INIT 0x40
#define EVP_CIPH_CUSTOM_KEY_LENGTH 0x80
#define EVP_CIPH_NO_PADDING 0x100
#define EVP_CIPH_RAND_KEY 0x200
#define EVP_CIPH_CUSTOM_COPY 0x400
#define EVP_CIPH_CUSTOM_IV_LENGTH 0x800
/* Makes the length given to the cipher count bits and not bytes, which matters for one-bit CFB.
   With this flag a length of 12 means one and a half bytes. */
#define EVP_CIPH_FLAG_LENGTH_BITS 0x2000
#define EVP_CIPH_FLAG_CTS 0x4000
/* Changes what the do_cipher callback returns: the number of bytes written, or a negative value on
   failure, instead of a plain success flag. The method also handles its own buffering and final
   step. Setting the flag on a callback that returns 1 for success would be taken as one byte of
   output. */
#define EVP_CIPH_FLAG_CUSTOM_CIPHER 0x100000
/* Marks a cipher that authenticates as well as encrypts. Its tag does not travel in the output but
   through EVP_CTRL_AEAD_GET_TAG and EVP_CTRL_AEAD_SET_TAG. */
#define EVP_CIPH_FLAG_AEAD_CIPHER 0x200000
#define EVP_CIPH_FLAG_TLS1_1_MULTIBLOCK 0x400000
#define EVP_CIPH_FLAG_PIPELINE 0x800000
#define EVP_CIPH_FLAG_CUSTOM_ASN1 0x1000000
#define EVP_CIPH_FLAG_CIPHER_WITH_MAC 0x2000000
#define EVP_CIPH_FLAG_GET_WRAP_CIPHER 0x4000000

/* A flag of the context and not of the cipher; in a cipher's flag word 0x1 would mean ECB mode.
   Give it to EVP_CIPHER_CTX_set_flags before initialising a key-wrap cipher, which is refused
   otherwise. */
#define EVP_CIPHER_CTX_FLAG_WRAP_ALLOW 0x1

/* Codes for the type argument of EVP_CIPHER_CTX_ctrl, with arg and ptr used as each code requires.
   They are numbers and not bits, written in hexadecimal, and the sequence goes from 0x9 straight
   to 0x10, which is 16. */
#define EVP_CTRL_INIT 0x0
#define EVP_CTRL_SET_KEY_LENGTH 0x1
#define EVP_CTRL_GET_RC2_KEY_BITS 0x2
#define EVP_CTRL_SET_RC2_KEY_BITS 0x3
#define EVP_CTRL_GET_RC5_ROUNDS 0x4
#define EVP_CTRL_SET_RC5_ROUNDS 0x5
#define EVP_CTRL_RAND_KEY 0x6
#define EVP_CTRL_PBE_PRF_NID 0x7
#define EVP_CTRL_COPY 0x8
/* Changes the IV length of an authenticated cipher. It has to come after the cipher is chosen but
   before the IV is given, since the IV is read with the length then in force. */
#define EVP_CTRL_AEAD_SET_IVLEN 0x9
/* Valid after a successful encrypting final, because the tag covers all the data. arg is the
   number of tag bytes wanted and ptr the buffer for them. */
#define EVP_CTRL_AEAD_GET_TAG 0x10
/* When decrypting, the expected tag has to be in place before the final call, which does the
   comparison. For CCM it is needed earlier, before the data, as that mode checks the tag in the
   update. */
#define EVP_CTRL_AEAD_SET_TAG 0x11
#define EVP_CTRL_AEAD_SET_IV_FIXED 0x12
#define EVP_CTRL_GCM_IV_GEN 0x13
/* L is the number of bytes that hold the message length; the nonce gets the other 15 - L. L = 2
   gives a 13-byte nonce and messages below 65536 bytes, L = 8 a 7-byte nonce. */
#define EVP_CTRL_CCM_SET_L 0x14
/* Code 22 in decimal. It passes the header of a TLS record to the cipher before the record's data;
   the next code, 23, installs the MAC key for the ciphers that combine the two. */
#define EVP_CTRL_AEAD_TLS1_AAD 0x16
#define EVP_CTRL_AEAD_SET_MAC_KEY 0x17
#define EVP_CTRL_GCM_SET_IV_INV 0x18
/* The three multi-block controls work together, and the size question (0x1c) tells how large the
   output buffer must be before anything is encrypted. */
#define EVP_CTRL_TLS1_1_MULTIBLOCK_AAD 0x19
#define EVP_CTRL_TLS1_1_MULTIBLOCK_ENCRYPT 0x1a
#define EVP_CTRL_TLS1_1_MULTIBLOCK_MAX_BUFSIZE 0x1c
/* The outputs, inputs and input lengths of a pipeline are three parallel arrays given by three
   controls. Entry n of each belongs to the same piece of data, so they must have the same count. */
#define EVP_CTRL_SET_PIPELINE_OUTPUT_BUFS 0x22
#define EVP_CTRL_SET_PIPELINE_INPUT_BUFS 0x23
#define EVP_CTRL_SET_PIPELINE_INPUT_LENS 0x24
#define EVP_CTRL_GET_IVLEN 0x25
#define EVP_CTRL_SET_SPEED 0x27
#define EVP_CTRL_PROCESS_UNPROTECTED 0x28
#define EVP_CTRL_GET_WRAP_CIPHER 0x29
#define EVP_CTRL_TLSTREE 0x2a

/* The record of the multi-record controls. */
typedef struct {
  /* The struct carries bare pointers without sizes of their own beyond len, so both buffers stay
     the caller's and must remain valid during the control call that receives the struct. */
  unsigned char *out;
  const unsigned char *inp;
  size_t len;
  unsigned int interleave;
} EVP_CTRL_TLS1_1_MULTIBLOCK_PARAM;

/* Cipher method records: fetch and life, provider questions, accessors of
 * records and contexts, and the records an application builds. */
EVP_CIPHER *EVP_CIPHER_fetch(KRVN_LIB_CTX *ctx, const char *algorithm, const char *properties);
/* Counts a reference on a fetched cipher, to be matched by EVP_CIPHER_free. */
int EVP_CIPHER_up_ref(EVP_CIPHER *cipher);
void EVP_CIPHER_free(EVP_CIPHER *cipher);
void EVP_CIPHER_do_all_provided(KRVN_LIB_CTX *libctx, void (*fn)(EVP_CIPHER *cipher, void *arg), void *arg);
int EVP_CIPHER_get_params(EVP_CIPHER *cipher, KRVN_PARAM *params);
const KRVN_PARAM *EVP_CIPHER_gettable_params(const EVP_CIPHER *cipher);
const KRVN_PARAM *EVP_CIPHER_gettable_ctx_params(const EVP_CIPHER *cipher);
const KRVN_PARAM *EVP_CIPHER_settable_ctx_params(const EVP_CIPHER *cipher);
/* One word holding both mode and flags. Mask it with EVP_CIPH_MODE for the mode, which is what
   EVP_CIPHER_get_mode answers. */
unsigned long EVP_CIPHER_get_flags(const EVP_CIPHER *cipher);
int EVP_CIPHER_get_nid(const EVP_CIPHER *cipher);
/* 1 for stream ciphers and for modes that work like one, such as CTR, even though the cipher
   beneath has 16-byte blocks. Callers use it to size the output of an update. */
int EVP_CIPHER_get_block_size(const EVP_CIPHER *cipher);
int EVP_CIPHER_get_iv_length(const EVP_CIPHER *cipher);
/* The default key length in bytes. A cipher with variable keys can be set to another on a context,
   and then EVP_CIPHER_CTX_get_key_length is the one to ask. */
int EVP_CIPHER_get_key_length(const EVP_CIPHER *cipher);
int EVP_CIPHER_impl_ctx_size(const EVP_CIPHER *cipher);
int EVP_CIPHER_get_mode(const EVP_CIPHER *cipher);
int EVP_CIPHER_get_type(const EVP_CIPHER *cipher);
const char *EVP_CIPHER_get0_name(const EVP_CIPHER *cipher);
const char *EVP_CIPHER_get0_description(const EVP_CIPHER *cipher);
const KRVN_PROVIDER *EVP_CIPHER_get0_provider(const EVP_CIPHER *cipher);
int EVP_CIPHER_is_a(const EVP_CIPHER *cipher, const char *name);
int EVP_CIPHER_names_do_all(const EVP_CIPHER *cipher, void (*fn)(const char *name, void *data), void *data);
const EVP_CIPHER *EVP_CIPHER_CTX_get0_cipher(const EVP_CIPHER_CTX *ctx);
const EVP_CIPHER *EVP_CIPHER_CTX_cipher(const EVP_CIPHER_CTX *ctx);
/* Adds a reference the caller releases with EVP_CIPHER_free, while the two getters above lend the
   context's cipher. */
EVP_CIPHER *EVP_CIPHER_CTX_get1_cipher(EVP_CIPHER_CTX *ctx);
int EVP_CIPHER_CTX_get_nid(const EVP_CIPHER_CTX *ctx);
/* Non-zero for encryption. The direction was set at initialisation, so the answer means something
   just after one. */
int EVP_CIPHER_CTX_is_encrypting(const EVP_CIPHER_CTX *ctx);
int EVP_CIPHER_CTX_get_tag_length(const EVP_CIPHER_CTX *ctx);
void *EVP_CIPHER_CTX_get_app_data(const EVP_CIPHER_CTX *ctx);
/* A pointer for the application's use, apart from the cipher's working data that
   EVP_CIPHER_CTX_get_cipher_data returns. */
void EVP_CIPHER_CTX_set_app_data(EVP_CIPHER_CTX *ctx, void *data);
void *EVP_CIPHER_CTX_get_cipher_data(const EVP_CIPHER_CTX *ctx);
/* Returns the pointer it replaces, so that the caller can still release it. */
void *EVP_CIPHER_CTX_set_cipher_data(EVP_CIPHER_CTX *ctx, void *cipher_data);
const unsigned char *EVP_CIPHER_CTX_initial_iv(const EVP_CIPHER_CTX *ctx);
/* The working IV, which moves on as data is processed; in CBC encryption it becomes the last
   ciphertext block. The initial IV above stays as it was given, and that is the one to store with
   a message. */
const unsigned char *EVP_CIPHER_CTX_iv(const EVP_CIPHER_CTX *ctx);
unsigned char *EVP_CIPHER_CTX_iv_noconst(EVP_CIPHER_CTX *ctx);
/* Copies the IV out, with len as the room at buf, so the caller does not depend on a pointer into
   the context as with the getters above. */
int EVP_CIPHER_CTX_get_updated_iv(EVP_CIPHER_CTX *ctx, void *buf, size_t len);
int EVP_CIPHER_CTX_get_initial_iv(EVP_CIPHER_CTX *ctx, void *buf, size_t len);
unsigned char *EVP_CIPHER_CTX_buf_noconst(EVP_CIPHER_CTX *ctx);
/* How far into the current keystream block the CFB, OFB and CTR modes have come. After 5 bytes
   with a 16-byte block it is 5, and the next 11 bytes use up the rest of that block. */
int EVP_CIPHER_CTX_get_num(const EVP_CIPHER_CTX *ctx);
int EVP_CIPHER_CTX_set_num(EVP_CIPHER_CTX *ctx, int num);
/* The type, block size and key length are fixed here; the IV length, flags, state size and
   callbacks follow through the setters and should be complete before a context uses the record. */
EVP_CIPHER *EVP_CIPHER_meth_new(int cipher_type, int block_size, int key_len);
EVP_CIPHER *EVP_CIPHER_meth_dup(const EVP_CIPHER *cipher);
void EVP_CIPHER_meth_free(EVP_CIPHER *cipher);
int EVP_CIPHER_meth_set_iv_length(EVP_CIPHER *cipher, int iv_len);
int EVP_CIPHER_meth_set_flags(EVP_CIPHER *cipher, unsigned long flags);
/* The size of the per-context state that the callbacks reach with EVP_CIPHER_CTX_get_cipher_data. */
int EVP_CIPHER_meth_set_impl_ctx_size(EVP_CIPHER *cipher, int ctx_size);
/* enc tells the callback the direction, 1 for encryption. The key or the IV may be null when a
   caller supplies them in separate initialisations, so the callback has to cope with either alone. */
int EVP_CIPHER_meth_set_init(EVP_CIPHER *cipher,
                             int (*init)(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *iv,
                                         int enc));
/* Returns success or, for a record with EVP_CIPH_FLAG_CUSTOM_CIPHER, a byte count. Without that
   flag it is handed whole blocks, so inl is a multiple of the block size. */
int EVP_CIPHER_meth_set_do_cipher(EVP_CIPHER *cipher, int (*do_cipher)(EVP_CIPHER_CTX *ctx, unsigned char *out,
                                                                       const unsigned char *in, size_t inl));
int EVP_CIPHER_meth_set_cleanup(EVP_CIPHER *cipher, int (*cleanup)(EVP_CIPHER_CTX *ctx));
/* The name doubles "set" because the method being installed is itself a setter: it writes the
   cipher's parameters into an ASN1_TYPE. Its counterpart, which reads them back, is installed by
   the function below. */
int EVP_CIPHER_meth_set_set_asn1_params(EVP_CIPHER *cipher,
                                        int (*set_asn1_parameters)(EVP_CIPHER_CTX *ctx, ASN1_TYPE *type));
int EVP_CIPHER_meth_set_get_asn1_params(EVP_CIPHER *cipher,
                                        int (*get_asn1_parameters)(EVP_CIPHER_CTX *ctx, ASN1_TYPE *type));
int EVP_CIPHER_meth_set_ctrl(EVP_CIPHER *cipher, int (*ctrl)(EVP_CIPHER_CTX *ctx, int type, int arg, void *ptr));
/* As with the digest records, the result is a pointer of the same type as the matching setter's
   callback argument. */
int (*EVP_CIPHER_meth_get_init(const EVP_CIPHER *cipher))(EVP_CIPHER_CTX *ctx, const unsigned char *key,
                                                           const unsigned char *iv, int enc);
int (*EVP_CIPHER_meth_get_do_cipher(const EVP_CIPHER *cipher))(EVP_CIPHER_CTX *ctx, unsigned char *out,
                                                                const unsigned char *in, size_t inl);
int (*EVP_CIPHER_meth_get_cleanup(const EVP_CIPHER *cipher))(EVP_CIPHER_CTX *ctx);
/* "get_set" here and "get_get" below are no slips: they fetch the callback that writes, and the
   callback that reads, the ASN.1 parameters. */
int (*EVP_CIPHER_meth_get_set_asn1_params(const EVP_CIPHER *cipher))(EVP_CIPHER_CTX *ctx, ASN1_TYPE *type);
int (*EVP_CIPHER_meth_get_get_asn1_params(const EVP_CIPHER *cipher))(EVP_CIPHER_CTX *ctx, ASN1_TYPE *type);
int (*EVP_CIPHER_meth_get_ctrl(const EVP_CIPHER *cipher))(EVP_CIPHER_CTX *ctx, int type, int arg, void *ptr);

/* Cipher contexts: life, initialisation, update and final in both
 * directions, the raw step, controls and context parameters. */
EVP_CIPHER_CTX *EVP_CIPHER_CTX_new(void);
/* Drops the cipher, key and settings but keeps the object, so the next use starts from nothing and
   has to choose a cipher again. */
int EVP_CIPHER_CTX_reset(EVP_CIPHER_CTX *ctx);
void EVP_CIPHER_CTX_free(EVP_CIPHER_CTX *ctx);
/* The destination must exist already. A cipher whose state holds pointers needs
   EVP_CIPH_CUSTOM_COPY, or both contexts would share that state. */
int EVP_CIPHER_CTX_copy(EVP_CIPHER_CTX *out, const EVP_CIPHER_CTX *in);
EVP_CIPHER_CTX *EVP_CIPHER_CTX_dup(const EVP_CIPHER_CTX *in);
/* Cipher, key and IV may come in separate calls, with null for what is not yet or no longer to be
   changed and enc -1 to keep the direction. Changing the IV length needs this: choose the cipher,
   send EVP_CTRL_AEAD_SET_IVLEN, then give key and IV. */
int EVP_CipherInit_ex(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, ENGINE *impl, const unsigned char *key,
                      const unsigned char *iv, int enc);
int EVP_CipherInit(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, const unsigned char *key, const unsigned char *iv,
                   int enc);
/* Takes a parameter list in place of the engine, so settings such as padding can be given together
   with the key. */
int EVP_CipherInit_ex2(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, const unsigned char *key,
                       const unsigned char *iv, int enc, const KRVN_PARAM *params);
/* The Encrypt and Decrypt forms fix the direction and have no enc argument; the rest is as in the
   Cipher forms. */
int EVP_EncryptInit_ex(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, ENGINE *impl, const unsigned char *key,
                       const unsigned char *iv);
int EVP_DecryptInit_ex(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, ENGINE *impl, const unsigned char *key,
                       const unsigned char *iv);
int EVP_EncryptInit_ex2(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, const unsigned char *key,
                        const unsigned char *iv, const KRVN_PARAM *params);
int EVP_DecryptInit_ex2(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, const unsigned char *key,
                        const unsigned char *iv, const KRVN_PARAM *params);
int EVP_EncryptInit(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, const unsigned char *key,
                    const unsigned char *iv);
int EVP_DecryptInit(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *cipher, const unsigned char *key,
                    const unsigned char *iv);
/* The out buffer of an update needs room for inl bytes plus one block (inl
 * alone for a cipher of block size 1); a key-wrap cipher (mode
 * EVP_CIPH_WRAP_MODE) needs inl + 16 whatever its block size, since a
 * padded wrap and the triple-DES wrap grow a key by more than their 8-byte
 * block. The out buffer of a final needs room for one block. */
int EVP_EncryptUpdate(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl, const unsigned char *in, int inl);
/* With padding on, the last full block is held back, since it may be the one with the padding.
   Decrypting 32 bytes of AES-CBC in one call gives 16 here, and the final gives what is left of
   the other 16 after the padding is removed. */
int EVP_DecryptUpdate(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl, const unsigned char *in, int inl);
/* Follows the direction given at initialisation. *outl is set to the bytes written by this call,
   which can be 0, so a caller adds them up to know where the next output goes. */
int EVP_CipherUpdate(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl, const unsigned char *in, int inl);
/* Writes the padded last block. For 20 bytes of AES-CBC the update gives 16 and this gives 16
   more, 32 in all; an input that already fills its blocks still gains a whole block of padding. */
int EVP_EncryptFinal_ex(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl);
/* Fails on wrong padding and, for authenticated ciphers, on a wrong tag. The output of the earlier
   updates is unverified until this succeeds, so for those ciphers nothing should act on it before. */
int EVP_DecryptFinal_ex(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl);
int EVP_CipherFinal_ex(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl);
int EVP_EncryptFinal(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl);
int EVP_DecryptFinal(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl);
int EVP_CipherFinal(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl);
/* Works on the data directly, without the buffering and padding of the update and final calls, so
   the caller has to supply whole blocks. Its result has more than one meaning and depends on the
   kind of cipher, so do not treat it as a plain 1 or 0. */
int EVP_Cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, unsigned int inl);
/* With pad 0 the total length must be a multiple of the block size, otherwise the final fails,
   because nothing fills up the last block. */
int EVP_CIPHER_CTX_set_padding(EVP_CIPHER_CTX *ctx, int pad);
/* Must come before the key, since initialisation reads as many bytes as the length then in force.
   It is meant for ciphers with variable keys, such as RC4, Blowfish and CAST5. */
int EVP_CIPHER_CTX_set_key_length(EVP_CIPHER_CTX *ctx, int keylen);
/* key must have room for the context's current key length. Using this instead of plain random
   bytes lets a cipher with EVP_CIPH_RAND_KEY form the key in its own way. */
int EVP_CIPHER_CTX_rand_key(EVP_CIPHER_CTX *ctx, unsigned char *key);
/* type is one of the EVP_CTRL_ codes. Some failures are reported as negative values, so test for a
   result above 0 and not merely for non-zero. */
int EVP_CIPHER_CTX_ctrl(EVP_CIPHER_CTX *ctx, int type, int arg, void *ptr);
int EVP_CIPHER_CTX_set_params(EVP_CIPHER_CTX *ctx, const KRVN_PARAM *params);
int EVP_CIPHER_CTX_get_params(EVP_CIPHER_CTX *ctx, KRVN_PARAM *params);
const KRVN_PARAM *EVP_CIPHER_CTX_settable_params(EVP_CIPHER_CTX *ctx);
const KRVN_PARAM *EVP_CIPHER_CTX_gettable_params(EVP_CIPHER_CTX *ctx);
int EVP_CIPHER_CTX_get_block_size(const EVP_CIPHER_CTX *ctx);
/* The length in force for this context, which can differ from the cipher's default after a
   key-length or IV-length change; use it and not the cipher's answer when filling buffers. */
int EVP_CIPHER_CTX_get_key_length(const EVP_CIPHER_CTX *ctx);
int EVP_CIPHER_CTX_get_iv_length(const EVP_CIPHER_CTX *ctx);
/* Flags of the context, such as EVP_CIPHER_CTX_FLAG_WRAP_ALLOW, not the cipher's EVP_CIPH_ word. */
void EVP_CIPHER_CTX_set_flags(EVP_CIPHER_CTX *ctx, int flags);
void EVP_CIPHER_CTX_clear_flags(EVP_CIPHER_CTX *ctx, int flags);
int EVP_CIPHER_CTX_test_flags(const EVP_CIPHER_CTX *ctx, int flags);

/* The built-in AES records: classic modes, XTS and key wrap. The four
 * AES-CBC-HMAC getters return null: no such record exists here. */
const EVP_CIPHER *EVP_aes_128_ecb(void);
/* The number in an AES name is the key size in bits, 16, 24 or 32 bytes; the block is 16 bytes for
   all three. */
const EVP_CIPHER *EVP_aes_128_cbc(void);
/* The number after cfb is how many bits are fed back at a time. The three widths give different
   ciphertext for the same key and IV, so both sides must use the same one. Width 1 runs the block
   cipher once for every bit, 128 times as often as cfb128. */
const EVP_CIPHER *EVP_aes_128_cfb1(void);
const EVP_CIPHER *EVP_aes_128_cfb8(void);
const EVP_CIPHER *EVP_aes_128_cfb128(void);
const EVP_CIPHER *EVP_aes_128_ofb(void);
const EVP_CIPHER *EVP_aes_128_ctr(void);
/* XTS uses two AES keys, so this one takes 32 key bytes and the 256 form 64. There is no 192 form.
   The IV is the 16-byte tweak, usually the sector number. */
const EVP_CIPHER *EVP_aes_128_xts(void);
/* Wraps keys and no general data: the input is a multiple of 8 bytes and the output 8 bytes
   longer, so a 16-byte key becomes 24. The context needs EVP_CIPHER_CTX_FLAG_WRAP_ALLOW. */
const EVP_CIPHER *EVP_aes_128_wrap(void);
/* The padded form accepts lengths that are no multiple of 8: 20 bytes are padded to 24 and wrapped
   to 32. That growth by 12 is more than one 8-byte block and explains the 16 spare bytes asked for
   at the update calls. */
const EVP_CIPHER *EVP_aes_128_wrap_pad(void);
const EVP_CIPHER *EVP_aes_192_ecb(void);
const EVP_CIPHER *EVP_aes_192_cbc(void);
const EVP_CIPHER *EVP_aes_192_cfb1(void);
const EVP_CIPHER *EVP_aes_192_cfb8(void);
const EVP_CIPHER *EVP_aes_192_cfb128(void);
const EVP_CIPHER *EVP_aes_192_ofb(void);
const EVP_CIPHER *EVP_aes_192_ctr(void);
const EVP_CIPHER *EVP_aes_192_wrap(void);
const EVP_CIPHER *EVP_aes_192_wrap_pad(void);
const EVP_CIPHER *EVP_aes_256_ecb(void);
const EVP_CIPHER *EVP_aes_256_cbc(void);
const EVP_CIPHER *EVP_aes_256_cfb1(void);
const EVP_CIPHER *EVP_aes_256_cfb8(void);
const EVP_CIPHER *EVP_aes_256_cfb128(void);
const EVP_CIPHER *EVP_aes_256_ofb(void);
const EVP_CIPHER *EVP_aes_256_ctr(void);
const EVP_CIPHER *EVP_aes_256_xts(void);
const EVP_CIPHER *EVP_aes_256_wrap(void);
const EVP_CIPHER *EVP_aes_256_wrap_pad(void);
/* With these four a caller has to be ready for null and fall back to a plain cipher with a
   separate MAC. */
const EVP_CIPHER *EVP_aes_128_cbc_hmac_sha1(void);
const EVP_CIPHER *EVP_aes_256_cbc_hmac_sha1(void);
const EVP_CIPHER *EVP_aes_128_cbc_hmac_sha256(void);
const EVP_CIPHER *EVP_aes_256_cbc_hmac_sha256(void);
/* Takes a 32-byte key and a 16-byte IV, of which the first 4 bytes are the starting block counter,
   least significant byte first, and the other 12 the nonce. It has no tag and protects against no
   change to the data. */
const EVP_CIPHER *EVP_chacha20(void);

/* The built-in ARIA and Camellia records of the classic modes. */
const EVP_CIPHER *EVP_aria_128_ecb(void);
/* ARIA has the same block size (16 bytes) and key sizes as AES, so the same buffer sizes apply to
   the same mode. */
const EVP_CIPHER *EVP_aria_128_cbc(void);
const EVP_CIPHER *EVP_aria_128_cfb1(void);
const EVP_CIPHER *EVP_aria_128_cfb8(void);
const EVP_CIPHER *EVP_aria_128_cfb128(void);
const EVP_CIPHER *EVP_aria_128_ofb(void);
const EVP_CIPHER *EVP_aria_128_ctr(void);
const EVP_CIPHER *EVP_aria_192_ecb(void);
const EVP_CIPHER *EVP_aria_192_cbc(void);
const EVP_CIPHER *EVP_aria_192_cfb1(void);
const EVP_CIPHER *EVP_aria_192_cfb8(void);
const EVP_CIPHER *EVP_aria_192_cfb128(void);
const EVP_CIPHER *EVP_aria_192_ofb(void);
const EVP_CIPHER *EVP_aria_192_ctr(void);
const EVP_CIPHER *EVP_aria_256_ecb(void);
const EVP_CIPHER *EVP_aria_256_cbc(void);
const EVP_CIPHER *EVP_aria_256_cfb1(void);
const EVP_CIPHER *EVP_aria_256_cfb8(void);
const EVP_CIPHER *EVP_aria_256_cfb128(void);
const EVP_CIPHER *EVP_aria_256_ofb(void);
const EVP_CIPHER *EVP_aria_256_ctr(void);
/* The built-in ARIA records of the authenticated modes. */
const EVP_CIPHER *EVP_aria_128_gcm(void);
/* GCM accepts the data in pieces. A repeated IV under one key breaks both secrecy and
   authentication, so each message needs a fresh one. */
const EVP_CIPHER *EVP_aria_192_gcm(void);
const EVP_CIPHER *EVP_aria_256_gcm(void);
/* CCM puts the message length into its first block, so it must be known before the data: give the
   total length through an update with null buffers if there is additional data, then the whole
   message in one update. */
const EVP_CIPHER *EVP_aria_128_ccm(void);
const EVP_CIPHER *EVP_aria_192_ccm(void);
const EVP_CIPHER *EVP_aria_256_ccm(void);
/* Camellia too has 16-byte blocks and keys of 16, 24 or 32 bytes. */
const EVP_CIPHER *EVP_camellia_128_ecb(void);
const EVP_CIPHER *EVP_camellia_128_cbc(void);
const EVP_CIPHER *EVP_camellia_128_cfb1(void);
const EVP_CIPHER *EVP_camellia_128_cfb8(void);
const EVP_CIPHER *EVP_camellia_128_cfb128(void);
const EVP_CIPHER *EVP_camellia_128_ofb(void);
const EVP_CIPHER *EVP_camellia_128_ctr(void);
const EVP_CIPHER *EVP_camellia_192_ecb(void);
const EVP_CIPHER *EVP_camellia_192_cbc(void);
const EVP_CIPHER *EVP_camellia_192_cfb1(void);
const EVP_CIPHER *EVP_camellia_192_cfb8(void);
const EVP_CIPHER *EVP_camellia_192_cfb128(void);
const EVP_CIPHER *EVP_camellia_192_ofb(void);
const EVP_CIPHER *EVP_camellia_192_ctr(void);
const EVP_CIPHER *EVP_camellia_256_ecb(void);
const EVP_CIPHER *EVP_camellia_256_cbc(void);
const EVP_CIPHER *EVP_camellia_256_cfb1(void);
const EVP_CIPHER *EVP_camellia_256_cfb8(void);
const EVP_CIPHER *EVP_camellia_256_cfb128(void);
const EVP_CIPHER *EVP_camellia_256_ofb(void);
const EVP_CIPHER *EVP_camellia_256_ctr(void);
/* The built-in DES, triple-DES (two- and three-key), DESX and triple-DES
 * key-wrap records. Keys are taken as given, without parity or weak-key
 * checks. */
const EVP_CIPHER *EVP_des_ecb(void);
/* Without a mode in the name this is ECB, the same mode as EVP_des_ede_ecb. "ede" takes two keys,
   16 bytes, with the first one used again for the third step; "ede3" takes three, 24 bytes. */
const EVP_CIPHER *EVP_des_ede(void);
const EVP_CIPHER *EVP_des_ede3(void);
const EVP_CIPHER *EVP_des_ede_ecb(void);
const EVP_CIPHER *EVP_des_ede3_ecb(void);
/* DES has 8-byte blocks, so cfb64 is the full-block form, the counterpart of cfb128 for AES. */
const EVP_CIPHER *EVP_des_cfb64(void);
const EVP_CIPHER *EVP_des_cfb1(void);
const EVP_CIPHER *EVP_des_cfb8(void);
const EVP_CIPHER *EVP_des_ede_cfb64(void);
const EVP_CIPHER *EVP_des_ede3_cfb64(void);
const EVP_CIPHER *EVP_des_ede3_cfb1(void);
const EVP_CIPHER *EVP_des_ede3_cfb8(void);
const EVP_CIPHER *EVP_des_ofb(void);
const EVP_CIPHER *EVP_des_ede_ofb(void);
const EVP_CIPHER *EVP_des_ede3_ofb(void);
const EVP_CIPHER *EVP_des_cbc(void);
const EVP_CIPHER *EVP_des_ede_cbc(void);
const EVP_CIPHER *EVP_des_ede3_cbc(void);
/* DESX adds two 8-byte values, mixed in before and after a single DES, to the DES key, which makes
   24 key bytes. */
const EVP_CIPHER *EVP_desx_cbc(void);
/* Adds an 8-byte IV and an 8-byte checksum to the wrapped key, so 24 bytes become 40. It takes no
   IV from the caller when wrapping, as it makes a random one. */
const EVP_CIPHER *EVP_des_ede3_wrap(void);

/* The built-in Blowfish, CAST5 (variable key lengths), IDEA, SEED and SM4
 * records, and the null cipher, which passes data unchanged. */
const EVP_CIPHER *EVP_bf_ecb(void);
/* Blowfish, CAST5 and IDEA have 8-byte blocks; SEED and SM4 have 16-byte blocks, which is why
   their full-block feedback records are called cfb128 and not cfb64. */
const EVP_CIPHER *EVP_bf_cbc(void);
const EVP_CIPHER *EVP_bf_cfb64(void);
const EVP_CIPHER *EVP_bf_ofb(void);
const EVP_CIPHER *EVP_cast5_ecb(void);
const EVP_CIPHER *EVP_cast5_cbc(void);
const EVP_CIPHER *EVP_cast5_cfb64(void);
const EVP_CIPHER *EVP_cast5_ofb(void);
const EVP_CIPHER *EVP_idea_ecb(void);
const EVP_CIPHER *EVP_idea_cfb64(void);
const EVP_CIPHER *EVP_idea_ofb(void);
const EVP_CIPHER *EVP_idea_cbc(void);
const EVP_CIPHER *EVP_seed_ofb(void);
const EVP_CIPHER *EVP_seed_cbc(void);
const EVP_CIPHER *EVP_seed_ecb(void);
const EVP_CIPHER *EVP_seed_cfb128(void);
const EVP_CIPHER *EVP_sm4_ctr(void);
const EVP_CIPHER *EVP_sm4_cbc(void);
const EVP_CIPHER *EVP_sm4_ofb(void);
const EVP_CIPHER *EVP_sm4_ecb(void);
const EVP_CIPHER *EVP_sm4_cfb128(void);
/* Takes no key and no IV and has block size 1. It lets code that expects a cipher run without
   encrypting, so check that it is not chosen by accident. */
const EVP_CIPHER *EVP_enc_null(void);

/* The built-in RC2 (effective key bits through controls 2 and 3, RFC 2268
 * parameters), RC4, RC4-HMAC-MD5 (TLS records through controls 22 and 23)
 * and RC5-32 (12 rounds unless control 5 sets 8 or 16) records. */
const EVP_CIPHER *EVP_rc2_ecb(void);
const EVP_CIPHER *EVP_rc2_cbc(void);
/* The 40 and 64 are key bits, 5 and 8 bytes. They name the same algorithm as EVP_rc2_cbc with
   other lengths, so data from one can be read with the other once key length and effective bits
   agree. */
const EVP_CIPHER *EVP_rc2_40_cbc(void);
const EVP_CIPHER *EVP_rc2_64_cbc(void);
const EVP_CIPHER *EVP_rc2_cfb64(void);
const EVP_CIPHER *EVP_rc2_ofb(void);
/* A stream cipher without an IV: the same key gives the same keystream, so a key must not serve
   two messages. */
const EVP_CIPHER *EVP_rc4(void);
const EVP_CIPHER *EVP_rc4_40(void);
const EVP_CIPHER *EVP_rc4_hmac_md5(void);
/* The name gives the parameters: 32-bit words, 12 rounds and a 16-byte key. Two words make the
   block, 8 bytes. */
const EVP_CIPHER *EVP_rc5_32_12_16_ecb(void);
const EVP_CIPHER *EVP_rc5_32_12_16_cbc(void);
const EVP_CIPHER *EVP_rc5_32_12_16_cfb64(void);
const EVP_CIPHER *EVP_rc5_32_12_16_ofb(void);

/* Ciphers by name: the built-in records under their identifiers' names and
 * aliases, and the names a provider knows. */
int EVP_add_cipher(const EVP_CIPHER *cipher);
/* The result is const and needs no free; null means the name is not known. A provider-only
   implementation is reached with EVP_CIPHER_fetch. */
const EVP_CIPHER *EVP_get_cipherbyname(const char *name);
/* As with the digests, from is the listed name and to the one an alias stands for; the sorted form
   visits them in name order. */
void EVP_CIPHER_do_all(void (*fn)(const EVP_CIPHER *ciph, const char *from, const char *to, void *x), void *arg);
void EVP_CIPHER_do_all_sorted(void (*fn)(const EVP_CIPHER *ciph, const char *from, const char *to, void *x),
                              void *arg);

/* ---- cipher parameters as ASN.1 values ---- */

struct X509_algor_st;

/* 1 or more on success; 0 or -1 on failure ("unsupported cipher" for the
 * modes with no parameter form of their own). */
int EVP_CIPHER_param_to_asn1(EVP_CIPHER_CTX *c, ASN1_TYPE *type);
/* The reverse of EVP_CIPHER_param_to_asn1: reads the parameters, typically the IV, from an
   AlgorithmIdentifier into a context whose cipher is already chosen. A result of -1 counts as true
   in C, so compare with 0. */
int EVP_CIPHER_asn1_to_param(EVP_CIPHER_CTX *c, ASN1_TYPE *type);
/* The initial IV as an OCTET STRING: 1, or 0 (also for a null value). */
int EVP_CIPHER_set_asn1_iv(EVP_CIPHER_CTX *c, ASN1_TYPE *type);
/* An OCTET STRING of exactly the IV length becomes the context's IV: the
 * IV length, 0 for a null value, -1 on failure. */
int EVP_CIPHER_get_asn1_iv(EVP_CIPHER_CTX *c, ASN1_TYPE *type);
/* The provider's DER encoding of the identifier's parameter, both ways;
 * get_algor gives -2 when the provider has no whole identifier. */
int EVP_CIPHER_CTX_set_algor_params(EVP_CIPHER_CTX *ctx, const struct X509_algor_st *alg);
int EVP_CIPHER_CTX_get_algor_params(EVP_CIPHER_CTX *ctx, struct X509_algor_st *alg);
/* Takes a pointer to the pointer because it can hand out a whole new identifier, while the call
   above fills in the parameter part of one that the caller has. */
int EVP_CIPHER_CTX_get_algor(EVP_CIPHER_CTX *ctx, struct X509_algor_st **alg);

/* Key derivations: method objects fetched from providers and their
 * contexts. */
EVP_KDF *EVP_KDF_fetch(KRVN_LIB_CTX *libctx, const char *algorithm, const char *properties);
/* Counts a reference, matched by EVP_KDF_free. The method objects of this header follow the same
   fetch, up_ref and free scheme. */
int EVP_KDF_up_ref(EVP_KDF *kdf);
void EVP_KDF_free(EVP_KDF *kdf);
const KRVN_PROVIDER *EVP_KDF_get0_provider(const EVP_KDF *kdf);
const char *EVP_KDF_get0_name(const EVP_KDF *kdf);
const char *EVP_KDF_get0_description(const EVP_KDF *kdf);
int EVP_KDF_is_a(const EVP_KDF *kdf, const char *name);
int EVP_KDF_names_do_all(const EVP_KDF *kdf, void (*fn)(const char *name, void *data), void *data);
void EVP_KDF_do_all_provided(KRVN_LIB_CTX *libctx, void (*fn)(EVP_KDF *kdf, void *arg), void *arg);
int EVP_KDF_get_params(EVP_KDF *kdf, KRVN_PARAM *params);
const KRVN_PARAM *EVP_KDF_gettable_params(const EVP_KDF *kdf);
const KRVN_PARAM *EVP_KDF_gettable_ctx_params(const EVP_KDF *kdf);
const KRVN_PARAM *EVP_KDF_settable_ctx_params(const EVP_KDF *kdf);
EVP_KDF_CTX *EVP_KDF_CTX_new(EVP_KDF *kdf);
void EVP_KDF_CTX_free(EVP_KDF_CTX *ctx);
EVP_KDF_CTX *EVP_KDF_CTX_dup(const EVP_KDF_CTX *src);
const EVP_KDF *EVP_KDF_CTX_get0_kdf(EVP_KDF_CTX *ctx);
/* Clears the inputs of the previous derivation but keeps the algorithm, so one context can serve
   several unrelated derivations without a value carrying over. */
void EVP_KDF_CTX_reset(EVP_KDF_CTX *ctx);
/* The fixed output length, or the largest size_t when the length is free. A caller must not
   allocate by this value without checking for that case. */
size_t EVP_KDF_CTX_get_kdf_size(EVP_KDF_CTX *ctx);
/* keylen is the number of bytes to produce, not a limit. params is applied before deriving, so
   everything can be given in this one call, without EVP_KDF_CTX_set_params. */
int EVP_KDF_derive(EVP_KDF_CTX *ctx, unsigned char *key, size_t keylen, const KRVN_PARAM *params);
int EVP_KDF_CTX_get_params(EVP_KDF_CTX *ctx, KRVN_PARAM *params);
int EVP_KDF_CTX_set_params(EVP_KDF_CTX *ctx, const KRVN_PARAM *params);
const KRVN_PARAM *EVP_KDF_CTX_gettable_params(EVP_KDF_CTX *ctx);
const KRVN_PARAM *EVP_KDF_CTX_settable_params(EVP_KDF_CTX *ctx);

/* Password-based key derivation in one call: PBKDF2-HMAC (any salt length,
 * iteration count and key length) and scrypt. Without a key buffer scrypt
 * only checks its costs. */
int PKCS5_PBKDF2_HMAC(const char *pass, int passlen, const unsigned char *salt, int saltlen, int iter,
                      const EVP_MD *digest, int keylen, unsigned char *out);
/* PBKDF2 with SHA-1 fixed, hence no digest argument. Output is made in blocks of the digest's size
   and each block costs iter rounds: 32 bytes with the 20-byte SHA-1 take two blocks, the second
   cut to 12. */
int PKCS5_PBKDF2_HMAC_SHA1(const char *pass, int passlen, const unsigned char *salt, int saltlen, int iter,
                           int keylen, unsigned char *out);
/* N must be a power of two above 1. The large table needs 128 * N * r bytes, so N = 16384 with r =
   8 takes 16 MiB; maxmem bounds the memory and the call fails when the costs exceed it. */
int EVP_PBE_scrypt(const char *pass, size_t passlen, const unsigned char *salt, size_t saltlen, uint64_t N,
                   uint64_t r, uint64_t p, uint64_t maxmem, unsigned char *key, size_t keylen);
/* The same derivation with the library context and property query that decide which provider
   supplies it. */
int EVP_PBE_scrypt_ex(const char *pass, size_t passlen, const unsigned char *salt, size_t saltlen, uint64_t N,
                      uint64_t r, uint64_t p, uint64_t maxmem, unsigned char *key, size_t keylen,
                      KRVN_LIB_CTX *ctx, const char *propq);

/* ---- ChaCha20-Poly1305 ---- */

/* The built-in ChaCha20-Poly1305 record (RFC 8439), with the one-call TLS
 * record protection of RFC 7905. */
const EVP_CIPHER *EVP_chacha20_poly1305(void);

/* The built-in AES records of the authenticated modes: GCM, CCM, OCB. */
const EVP_CIPHER *EVP_aes_128_gcm(void);
/* The authenticated records differ from the classic ones in that a message is complete only with
   its tag, which is read or set by a control and not part of the output. */
const EVP_CIPHER *EVP_aes_192_gcm(void);
const EVP_CIPHER *EVP_aes_256_gcm(void);
/* CCM must be told the message length in advance, unlike GCM and OCB, so it does not suit data
   that arrives as a stream of unknown length. */
const EVP_CIPHER *EVP_aes_128_ccm(void);
const EVP_CIPHER *EVP_aes_192_ccm(void);
const EVP_CIPHER *EVP_aes_256_ccm(void);
const EVP_CIPHER *EVP_aes_128_ocb(void);
const EVP_CIPHER *EVP_aes_192_ocb(void);
const EVP_CIPHER *EVP_aes_256_ocb(void);

/* ---- random generators: method objects and instances ---- */

/* Values of an instance's "state" parameter. */
#define EVP_RAND_STATE_UNINITIALISED 0
/* Exclusive values, as returned by EVP_RAND_get_state. An instance in the error state has to be
   uninstantiated and instantiated again before it is of use. */
#define EVP_RAND_STATE_READY 1
#define EVP_RAND_STATE_ERROR 2

EVP_RAND *EVP_RAND_fetch(KRVN_LIB_CTX *libctx, const char *algorithm, const char *properties);
/* Counts the method object. Running generators are EVP_RAND_CTX objects with counts of their own. */
int EVP_RAND_up_ref(EVP_RAND *rand);
void EVP_RAND_free(EVP_RAND *rand);
const KRVN_PROVIDER *EVP_RAND_get0_provider(const EVP_RAND *rand);
const char *EVP_RAND_get0_name(const EVP_RAND *rand);
const char *EVP_RAND_get0_description(const EVP_RAND *rand);
int EVP_RAND_is_a(const EVP_RAND *rand, const char *name);
int EVP_RAND_names_do_all(const EVP_RAND *rand, void (*fn)(const char *name, void *data), void *data);
void EVP_RAND_do_all_provided(KRVN_LIB_CTX *libctx, void (*fn)(EVP_RAND *rand, void *arg), void *arg);
int EVP_RAND_get_params(EVP_RAND *rand, KRVN_PARAM *params);
const KRVN_PARAM *EVP_RAND_gettable_params(const EVP_RAND *rand);
const KRVN_PARAM *EVP_RAND_gettable_ctx_params(const EVP_RAND *rand);
const KRVN_PARAM *EVP_RAND_settable_ctx_params(const EVP_RAND *rand);

/* An instance holds a reference on its method and on its parent, so a
 * parent lives as long as any of its children. */
EVP_RAND_CTX *EVP_RAND_CTX_new(EVP_RAND *rand, EVP_RAND_CTX *parent);
/* Drops one reference. As a child holds a reference on its parent, the parent can go away with the
   last child, after the application has given up its own. */
void EVP_RAND_CTX_free(EVP_RAND_CTX *ctx);
int EVP_RAND_CTX_up_ref(EVP_RAND_CTX *ctx);
EVP_RAND *EVP_RAND_CTX_get0_rand(EVP_RAND_CTX *ctx);
const KRVN_PARAM *EVP_RAND_CTX_gettable_params(EVP_RAND_CTX *ctx);
const KRVN_PARAM *EVP_RAND_CTX_settable_params(EVP_RAND_CTX *ctx);
int EVP_RAND_CTX_get_params(EVP_RAND_CTX *ctx, KRVN_PARAM *params);
int EVP_RAND_CTX_set_params(EVP_RAND_CTX *ctx, const KRVN_PARAM *params);

/* Has to come before generating. pstr is a personalisation string that sets this instance apart
   from others; it need not be secret and does not replace entropy. strength is in bits. */
int EVP_RAND_instantiate(EVP_RAND_CTX *ctx, unsigned int strength, int prediction_resistance,
                         const unsigned char *pstr, size_t pstr_len, const KRVN_PARAM *params);
/* Ends the instance's working state but not the object, which can be instantiated again or freed. */
int EVP_RAND_uninstantiate(EVP_RAND_CTX *ctx);
/* Requests longer than the provider's "max_request" are split, all under
 * one lock hold; prediction resistance applies to the first piece only. */
int EVP_RAND_generate(EVP_RAND_CTX *ctx, unsigned char *out, size_t outlen, unsigned int strength,
                      int prediction_resistance, const unsigned char *addin, size_t addin_len);
/* ent is entropy from the caller and addin additional input; either may be left out. Asking for
   prediction resistance makes the generator draw fresh entropy from its source. */
int EVP_RAND_reseed(EVP_RAND_CTX *ctx, int prediction_resistance, const unsigned char *ent, size_t ent_len,
                    const unsigned char *addin, size_t addin_len);
int EVP_RAND_nonce(EVP_RAND_CTX *ctx, unsigned char *out, size_t outlen);
/* An instance used by several threads, or as the parent of instances in several threads, needs
   this first, while just one thread has it. */
int EVP_RAND_enable_locking(EVP_RAND_CTX *ctx);
int EVP_RAND_verify_zeroization(EVP_RAND_CTX *ctx);
unsigned int EVP_RAND_get_strength(EVP_RAND_CTX *ctx);
/* One of the EVP_RAND_STATE_ values. READY is 1, but ERROR is 2 and so also counts as true;
   compare with READY. */
int EVP_RAND_get_state(EVP_RAND_CTX *ctx);

/* Base64: a streaming encoder and decoder on a caller-owned context, and
 * one-shot block forms without line handling. */
typedef struct evp_Encode_Ctx_st EVP_ENCODE_CTX;
EVP_ENCODE_CTX *EVP_ENCODE_CTX_new(void);
/* Releases the object itself. Since the struct is incomplete here, contexts come from
   EVP_ENCODE_CTX_new and cannot be declared as local variables. */
void EVP_ENCODE_CTX_free(EVP_ENCODE_CTX *ctx);
int EVP_ENCODE_CTX_copy(EVP_ENCODE_CTX *dctx, const EVP_ENCODE_CTX *sctx);
/* The number of input bytes waiting in the context that have not yet filled a line. */
int EVP_ENCODE_CTX_num(EVP_ENCODE_CTX *ctx);
void EVP_EncodeInit(EVP_ENCODE_CTX *ctx);
/* Collects input into lines: 48 bytes become 64 characters and a newline, 65 in all, so *outl
   stays 0 until a line is full. The rest comes out in EVP_EncodeFinal, which must follow. */
int EVP_EncodeUpdate(EVP_ENCODE_CTX *ctx, unsigned char *out, int *outl, const unsigned char *in, int inl);
void EVP_EncodeFinal(EVP_ENCODE_CTX *ctx, unsigned char *out, int *outl);
/* Writes 4 characters for every 3 bytes begun, then a terminating zero that the result does not
   count. For n = 5 it returns 8 and needs 9 bytes at t. */
int EVP_EncodeBlock(unsigned char *t, const unsigned char *f, int n);
void EVP_DecodeInit(EVP_ENCODE_CTX *ctx);
/* Returns 1 when more input may follow, 0 at the end of the data and -1 on an error, so 0 is no
   failure here. */
int EVP_DecodeUpdate(EVP_ENCODE_CTX *ctx, unsigned char *out, int *outl, const unsigned char *in, int inl);
int EVP_DecodeFinal(EVP_ENCODE_CTX *ctx, unsigned char *out, int *outl);
/* Returns 3 bytes for every 4 characters and counts padding as zero bytes: "TQ==" gives 3 although
   it encodes one byte. The caller has to subtract one for each trailing "=". */
int EVP_DecodeBlock(unsigned char *t, const unsigned char *f, int n);

/* ---- password-based encryption ---- */

#define EVP_PBE_TYPE_OUTER 0x0
/* A kind of entry, not a bit. An algorithm is found by kind and identifier together, so the same
   identifier may exist under two kinds. */
#define EVP_PBE_TYPE_PRF 0x1
#define EVP_PBE_TYPE_KDF 0x2

/* A function type and not a pointer type, so users write EVP_PBE_KEYGEN * and the lookups, which
   return one through an argument, EVP_PBE_KEYGEN **. Such a function turns the password and param
   into a key and IV and starts ctx with them; en_de is the direction. */
typedef int EVP_PBE_KEYGEN(EVP_CIPHER_CTX *ctx, const char *pass, int passlen, ASN1_TYPE *param,
                           const EVP_CIPHER *cipher, const EVP_MD *md, int en_de);
/* Adds the library context and query so that digests and ciphers are fetched from the right
   providers. The two types cannot be exchanged, which is why EVP_PBE_find_ex reports both. */
typedef int EVP_PBE_KEYGEN_EX(EVP_CIPHER_CTX *ctx, const char *pass, int passlen, ASN1_TYPE *param,
                              const EVP_CIPHER *cipher, const EVP_MD *md, int en_de, KRVN_LIB_CTX *libctx,
                              const char *propq);

int EVP_PBE_CipherInit_ex(ASN1_OBJECT *pbe_obj, const char *pass, int passlen, ASN1_TYPE *param,
                          EVP_CIPHER_CTX *ctx, int en_de, KRVN_LIB_CTX *libctx, const char *propq);
/* Looks up pbe_obj and lets the generator found there start ctx. On success ctx holds key and IV
   and is ready for EVP_CipherUpdate, with no further init needed. */
int EVP_PBE_CipherInit(ASN1_OBJECT *pbe_obj, const char *pass, int passlen, ASN1_TYPE *param,
                       EVP_CIPHER_CTX *ctx, int en_de);
/* Gives the cipher and digest identifiers and the generators of an entry, with type being one of
   EVP_PBE_TYPE_. EVP_PBE_find is the shorter form without the extended generator. */
int EVP_PBE_find_ex(int type, int pbe_nid, int *pcnid, int *pmnid, EVP_PBE_KEYGEN **pkeygen,
                    EVP_PBE_KEYGEN_EX **pkeygen_ex);
int EVP_PBE_find(int type, int pbe_nid, int *pcnid, int *pmnid, EVP_PBE_KEYGEN **pkeygen);
/* Registers by identifiers, with the kind chosen by the caller. EVP_PBE_alg_add below takes the
   cipher and digest as records and has no kind argument. */
int EVP_PBE_alg_add_type(int pbe_type, int pbe_nid, int cipher_nid, int md_nid, EVP_PBE_KEYGEN *keygen);
int EVP_PBE_alg_add(int nid, const EVP_CIPHER *cipher, const EVP_MD *md, EVP_PBE_KEYGEN *keygen);
/* Walks the table by position: start num at 0 and go up until the call returns 0. */
int EVP_PBE_get(int *ptype, int *ppbe_nid, size_t num);
void EVP_PBE_cleanup(void);
void PKCS5_PBE_add(void);

/* No context is passed, so the prompt is shared by the whole program; set it before threads start
   asking for passwords. */
void EVP_set_pw_prompt(const char *prompt);
char *EVP_get_pw_prompt(void);
/* length is the size of buf, including the terminating zero. With verify set the user types the
   password twice and a difference is an error. */
int EVP_read_pw_string(char *buf, int length, const char *prompt, int verify);
/* minlen is the shortest password accepted; the form above has no such argument. */
int EVP_read_pw_string_min(char *buf, int minlen, int maxlen, const char *prompt, int verify);

/* Hashes data and salt repeatedly, feeding each digest into the next, until key and IV are filled:
   32 + 16 bytes for AES-256-CBC take three 16-byte MD5 results. It returns the key length and not
   1, and 0 on failure. salt is 8 bytes or null. */
int EVP_BytesToKey(const EVP_CIPHER *type, const EVP_MD *md, const unsigned char *salt,
                   const unsigned char *data, int datal, int count, unsigned char *key, unsigned char *iv);

/* The signature matches EVP_PBE_KEYGEN_EX and that of the shorter form below EVP_PBE_KEYGEN, so
   both can stand in the password-based table; changing either signature breaks that. */
int PKCS5_PBE_keyivgen_ex(EVP_CIPHER_CTX *ctx, const char *pass, int passlen, ASN1_TYPE *param,
                          const EVP_CIPHER *cipher, const EVP_MD *md, int en_de, KRVN_LIB_CTX *libctx,
                          const char *propq);
int PKCS5_PBE_keyivgen(EVP_CIPHER_CTX *ctx, const char *pass, int passlen, ASN1_TYPE *param,
                       const EVP_CIPHER *cipher, const EVP_MD *md, int en_de);
/* The PBES2 form: the derivation, its salt and count, and the cipher with its IV are read from
   param. In the older scheme above, cipher and digest follow from the algorithm identifier itself. */
int PKCS5_v2_PBE_keyivgen_ex(EVP_CIPHER_CTX *ctx, const char *pass, int passlen, ASN1_TYPE *param,
                             const EVP_CIPHER *cipher, const EVP_MD *md, int en_de, KRVN_LIB_CTX *libctx,
                             const char *propq);
int PKCS5_v2_PBE_keyivgen(EVP_CIPHER_CTX *ctx, const char *pass, int passlen, ASN1_TYPE *param,
                          const EVP_CIPHER *cipher, const EVP_MD *md, int en_de);
/* The same place in PBES2 for scrypt, whose parameter carries the salt and the cost values. Those
   come with the data, so a file can ask for much memory and time. */
int PKCS5_v2_scrypt_keyivgen_ex(EVP_CIPHER_CTX *ctx, const char *pass, int passlen, ASN1_TYPE *param,
                                const EVP_CIPHER *cipher, const EVP_MD *md, int en_de, KRVN_LIB_CTX *libctx,
                                const char *propq);
int PKCS5_v2_scrypt_keyivgen(EVP_CIPHER_CTX *ctx, const char *pass, int passlen, ASN1_TYPE *param,
                             const EVP_CIPHER *cipher, const EVP_MD *md, int en_de);

/* ---- key-method registry ---- */

#define ASN1_PKEY_ALIAS 0x1
/* Marks a method made at run time, which EVP_PKEY_asn1_free may release, as opposed to a constant
   one. These are bits, reported together through ppkey_flags of EVP_PKEY_asn1_get0_info. */
#define ASN1_PKEY_DYNAMIC 0x2
#define ASN1_PKEY_SIGPARAM_NULL 0x4

/* The controls a key method's control function is asked: its part in
 * PKCS #7 and CMS signing and enveloping (the argument 0 to sign or
 * encrypt, 1 to verify or decrypt), its default digest, the encoded public
 * key, and which kind of CMS recipient it is and takes. */
#define ASN1_PKEY_CTRL_PKCS7_SIGN 0x1
/* These are values of op for an EVP_PKEY_ASN1_CTRL_FN, a numbering separate from the
   EVP_PKEY_CTRL_ codes below: PKCS #7 signing is 0x1 here and 5 there. Using the wrong family
   compiles but asks another question. */
#define ASN1_PKEY_CTRL_PKCS7_ENCRYPT 0x2
#define ASN1_PKEY_CTRL_DEFAULT_MD_NID 0x3
#define ASN1_PKEY_CTRL_CMS_SIGN 0x5
#define ASN1_PKEY_CTRL_CMS_ENVELOPE 0x7
#define ASN1_PKEY_CTRL_CMS_RI_TYPE 0x8
#define ASN1_PKEY_CTRL_SET1_TLS_ENCPT 0x9
#define ASN1_PKEY_CTRL_GET1_TLS_ENCPT 0xa
#define ASN1_PKEY_CTRL_CMS_IS_RI_TYPE_SUPPORTED 0xb

/* Like the password generators these are function types, so the setters below take them with a
   star. A decoder fills the key from the encoded structure and an encoder the reverse; in both the
   first argument is the one written. */
typedef int EVP_PKEY_ASN1_PUB_DECODE_FN(EVP_PKEY *pk, const X509_PUBKEY *pub);
typedef int EVP_PKEY_ASN1_PUB_ENCODE_FN(X509_PUBKEY *pub, const EVP_PKEY *pk);
typedef int EVP_PKEY_ASN1_CMP_FN(const EVP_PKEY *a, const EVP_PKEY *b);
typedef int EVP_PKEY_ASN1_PRINT_FN(BIO *out, const EVP_PKEY *pkey, int indent, ASN1_PCTX *pctx);
typedef int EVP_PKEY_ASN1_PRIV_DECODE_FN(EVP_PKEY *pk, const PKCS8_PRIV_KEY_INFO *p8inf);
/* Adds the library context and query to the private decoder, so that the key it builds can belong
   to a given context. */
typedef int EVP_PKEY_ASN1_PRIV_DECODE_EX_FN(EVP_PKEY *pk, const PKCS8_PRIV_KEY_INFO *p8inf, KRVN_LIB_CTX *libctx,
                                            const char *propq);
typedef int EVP_PKEY_ASN1_PRIV_ENCODE_FN(PKCS8_PRIV_KEY_INFO *p8, const EVP_PKEY *pk);
/* One type for many questions: size, bits, security bits, absent parameters and the three key
   checks. The compiler cannot tell when two of them are passed in the wrong order, so take care
   with the argument order of EVP_PKEY_asn1_set_public, where size and bits stand side by side. */
typedef int EVP_PKEY_ASN1_SIZE_FN(const EVP_PKEY *pk);
/* pder is a pointer to the read position, which the decoder moves past the bytes it used, so
   further data behind them can be read next. */
typedef int EVP_PKEY_ASN1_DER_DECODE_FN(EVP_PKEY *pkey, const unsigned char **pder, int derlen);
typedef int EVP_PKEY_ASN1_DER_ENCODE_FN(const EVP_PKEY *pkey, unsigned char **pder);
typedef int EVP_PKEY_ASN1_COPY_FN(EVP_PKEY *to, const EVP_PKEY *from);
typedef int EVP_PKEY_ASN1_SIG_PRINT_FN(BIO *out, const X509_ALGOR *sigalg, const ASN1_STRING *sig, int indent,
                                       ASN1_PCTX *pctx);
typedef void EVP_PKEY_ASN1_FREE_FN(EVP_PKEY *pkey);
typedef int EVP_PKEY_ASN1_CTRL_FN(EVP_PKEY *pkey, int op, long arg1, void *arg2);
typedef int EVP_PKEY_ASN1_ITEM_VERIFY_FN(EVP_MD_CTX *ctx, const ASN1_ITEM *it, const void *data,
                                         const X509_ALGOR *a, const ASN1_STRING *sig, EVP_PKEY *pkey);
/* There are two algorithm arguments because a signed certificate names its signature algorithm
   twice, inside the signed part and next to the signature, and both must agree. */
typedef int EVP_PKEY_ASN1_ITEM_SIGN_FN(EVP_MD_CTX *ctx, const ASN1_ITEM *it, const void *data, X509_ALGOR *alg1,
                                       X509_ALGOR *alg2, ASN1_STRING *sig);
typedef int EVP_PKEY_ASN1_SIGINF_FN(X509_SIG_INFO *siginf, const X509_ALGOR *alg, const ASN1_STRING *sig);
typedef int EVP_PKEY_ASN1_SET_RAW_FN(EVP_PKEY *pk, const unsigned char *key, size_t len);
/* len goes both ways: the room at key on entry and the key's length on return. With a null key
   just the length is wanted. */
typedef int EVP_PKEY_ASN1_GET_RAW_FN(const EVP_PKEY *pk, unsigned char *key, size_t *len);

int EVP_PKEY_asn1_get_count(void);
/* idx runs from 0 to EVP_PKEY_asn1_get_count() - 1 and is a position, not a key type; adding a
   method can move the ones behind it. Use EVP_PKEY_asn1_find for a type. */
const EVP_PKEY_ASN1_METHOD *EVP_PKEY_asn1_get0(int idx);
/* pe receives the engine that supplied the method, if any, so the caller can hold on to it while
   it uses the method; pass null to leave engines out of the search. */
const EVP_PKEY_ASN1_METHOD *EVP_PKEY_asn1_find(ENGINE **pe, int type);
const EVP_PKEY_ASN1_METHOD *EVP_PKEY_asn1_find_str(ENGINE **pe, const char *str, int len);
int EVP_PKEY_asn1_add0(const EVP_PKEY_ASN1_METHOD *ameth);
/* The existing type comes first and the new name for it second: after the call, looking up from
   finds the method of to. */
int EVP_PKEY_asn1_add_alias(int to, int from);
EVP_PKEY_ASN1_METHOD *EVP_PKEY_asn1_new(int id, int flags, const char *pem_str, const char *info);
/* Copies the functions of src but not its identity: dst keeps the identifier, flags and names it
   was created with. */
void EVP_PKEY_asn1_copy(EVP_PKEY_ASN1_METHOD *dst, const EVP_PKEY_ASN1_METHOD *src);
void EVP_PKEY_asn1_free(EVP_PKEY_ASN1_METHOD *ameth);
/* The identifier and the base identifier differ for an alias, where the base is the type it stands
   for. An output that is not wanted may be null. */
int EVP_PKEY_asn1_get0_info(int *ppkey_id, int *pkey_base_id, int *ppkey_flags, const char **pinfo,
                            const char **ppem_str, const EVP_PKEY_ASN1_METHOD *ameth);
void EVP_PKEY_asn1_set_public(EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_PUB_DECODE_FN *pub_decode,
                              EVP_PKEY_ASN1_PUB_ENCODE_FN *pub_encode, EVP_PKEY_ASN1_CMP_FN *pub_cmp,
                              EVP_PKEY_ASN1_PRINT_FN *pub_print, EVP_PKEY_ASN1_SIZE_FN *pkey_size,
                              EVP_PKEY_ASN1_SIZE_FN *pkey_bits);
void EVP_PKEY_asn1_set_private(EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_PRIV_DECODE_FN *priv_decode,
                               EVP_PKEY_ASN1_PRIV_ENCODE_FN *priv_encode, EVP_PKEY_ASN1_PRINT_FN *priv_print);
/* param_missing answers non-zero when a key lacks its parameters. That is the opposite sense to
   the functions that return 1 for success. */
void EVP_PKEY_asn1_set_param(EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_DER_DECODE_FN *param_decode,
                             EVP_PKEY_ASN1_DER_ENCODE_FN *param_encode, EVP_PKEY_ASN1_SIZE_FN *param_missing,
                             EVP_PKEY_ASN1_COPY_FN *param_copy, EVP_PKEY_ASN1_CMP_FN *param_cmp,
                             EVP_PKEY_ASN1_PRINT_FN *param_print);
void EVP_PKEY_asn1_set_free(EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_FREE_FN *pkey_free);
void EVP_PKEY_asn1_set_ctrl(EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_CTRL_FN *pkey_ctrl);
void EVP_PKEY_asn1_set_security_bits(EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_SIZE_FN *pkey_security_bits);
void EVP_PKEY_asn1_set_item(EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_ITEM_VERIFY_FN *item_verify,
                            EVP_PKEY_ASN1_ITEM_SIGN_FN *item_sign);
void EVP_PKEY_asn1_set_siginf(EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_SIGINF_FN *siginf_set);
/* This check is for the whole key; the public part and the parameters have setters of their own,
   so a type can support some checks and not others. */
void EVP_PKEY_asn1_set_check(EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_SIZE_FN *pkey_check);
void EVP_PKEY_asn1_set_public_check(EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_SIZE_FN *pkey_pub_check);
void EVP_PKEY_asn1_set_param_check(EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_SIZE_FN *pkey_param_check);
void EVP_PKEY_asn1_set_set_priv_key(EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_SET_RAW_FN *set_priv_key);
void EVP_PKEY_asn1_set_set_pub_key(EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_SET_RAW_FN *set_pub_key);
void EVP_PKEY_asn1_set_get_priv_key(EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_GET_RAW_FN *get_priv_key);
void EVP_PKEY_asn1_set_get_pub_key(EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_GET_RAW_FN *get_pub_key);

/* ---- key objects ---- */

/* The key types a key object names itself (object identifiers); 0 is a
 * blank key and -1 a provider key without a legacy type. */
#define EVP_PKEY_NONE 0
/* The key types are object identifiers, the same numbers that identify the algorithm in
   certificates and key files, so they can be compared with such an identifier directly. */
#define EVP_PKEY_RSA 6
/* A type of its own and not a flag on RSA: code that compares with EVP_PKEY_RSA alone passes these
   keys by. The same holds for SM2 beside EC and DHX beside DH. */
#define EVP_PKEY_RSA_PSS 912
#define EVP_PKEY_EC 408
#define EVP_PKEY_SM2 1172
#define EVP_PKEY_DH 28
#define EVP_PKEY_DHX 920
#define EVP_PKEY_DSA 116
#define EVP_PKEY_X25519 1034
#define EVP_PKEY_X448 1035
#define EVP_PKEY_ED25519 1087
#define EVP_PKEY_ED448 1088
/* HMAC, Poly1305 and SipHash are types here so that a MAC can go through the signing calls; the
   "key" is then a secret shared by both sides. */
#define EVP_PKEY_HMAC 855
#define EVP_PKEY_POLY1305 1061
#define EVP_PKEY_SIPHASH 1062

EVP_PKEY *EVP_PKEY_new(void);
/* Takes a further reference to the same key. A change made through one holder is seen by the
   others; EVP_PKEY_dup gives a separate key. */
int EVP_PKEY_up_ref(EVP_PKEY *pkey);
void EVP_PKEY_free(EVP_PKEY *x);
EVP_PKEY *EVP_PKEY_dup(EVP_PKEY *key);
int EVP_PKEY_set_type(EVP_PKEY *pkey, int type);
/* len -1 stands for a zero-terminated str. The name is the PEM name of a type, such as "RSA". */
int EVP_PKEY_set_type_str(EVP_PKEY *pkey, const char *str, int len);
int EVP_PKEY_set_type_by_keymgmt(EVP_PKEY *pkey, EVP_KEYMGMT *keymgmt);
/* Gives -1 for a provider key without a legacy type, so a switch over the EVP_PKEY_ numbers cannot
   recognise every key; EVP_PKEY_is_a works for both kinds. */
int EVP_PKEY_get_id(const EVP_PKEY *pkey);
/* Resolves an alias to the type behind it. EVP_PKEY_type does the same for a bare number, without
   a key. */
int EVP_PKEY_get_base_id(const EVP_PKEY *pkey);
int EVP_PKEY_type(int type);
int EVP_PKEY_is_a(const EVP_PKEY *pkey, const char *name);
int EVP_PKEY_type_names_do_all(const EVP_PKEY *pkey, void (*fn)(const char *name, void *data), void *data);
const char *EVP_PKEY_get0_description(const EVP_PKEY *pkey);
const char *EVP_PKEY_get0_type_name(const EVP_PKEY *key);
const KRVN_PROVIDER *EVP_PKEY_get0_provider(const EVP_PKEY *key);
/* The key's attribute list: -1 counts a key without one; an add creates
 * it and refuses a kind the key already holds. */
int EVP_PKEY_get_attr_count(const EVP_PKEY *key);
/* The search starts after lastpos, so begin with -1 and pass the previous result to find the next
   match; a negative result ends the loop. Position 0 is a valid hit, so do not test for non-zero. */
int EVP_PKEY_get_attr_by_NID(const EVP_PKEY *key, int nid, int lastpos);
int EVP_PKEY_get_attr_by_OBJ(const EVP_PKEY *key, const ASN1_OBJECT *obj, int lastpos);
X509_ATTRIBUTE *EVP_PKEY_get_attr(const EVP_PKEY *key, int loc);
/* Takes the attribute out of the list and hands it to the caller, who then frees it. Those behind
   it move down by one, so a loop that deletes should run from the end. */
X509_ATTRIBUTE *EVP_PKEY_delete_attr(EVP_PKEY *key, int loc);
/* The attribute passed in stays the caller's. The three forms below build one from an identifier
   and raw bytes, and differ just in how the kind is named. */
int EVP_PKEY_add1_attr(EVP_PKEY *key, X509_ATTRIBUTE *attr);
int EVP_PKEY_add1_attr_by_OBJ(EVP_PKEY *key, const ASN1_OBJECT *obj, int type, const unsigned char *bytes, int len);
int EVP_PKEY_add1_attr_by_NID(EVP_PKEY *key, int nid, int type, const unsigned char *bytes, int len);
int EVP_PKEY_add1_attr_by_txt(EVP_PKEY *key, const char *attrname, int type, const unsigned char *bytes, int len);

/* Keys from and to DER. Each reader takes *a to fill when given and moves
 * *pp past what it read; the private-key readers try the provider
 * decoders first, then the key type's own method. */
EVP_PKEY *d2i_KeyParams(int type, EVP_PKEY **a, const unsigned char **pp, long length);
EVP_PKEY *d2i_KeyParams_bio(int type, EVP_PKEY **a, BIO *in);
/* The type is stated by the caller. The Auto forms below work it out from the data and suit input
   whose key type is not known. */
EVP_PKEY *d2i_PrivateKey_ex(int type, EVP_PKEY **a, const unsigned char **pp, long length, KRVN_LIB_CTX *libctx,
                            const char *propq);
EVP_PKEY *d2i_PrivateKey(int type, EVP_PKEY **a, const unsigned char **pp, long length);
EVP_PKEY *d2i_AutoPrivateKey_ex(EVP_PKEY **a, const unsigned char **pp, long length, KRVN_LIB_CTX *libctx,
                                const char *propq);
EVP_PKEY *d2i_AutoPrivateKey(EVP_PKEY **a, const unsigned char **pp, long length);
/* The data holds the bare key and no algorithm identifier, so type must be right, and a type with
   separate parameters, such as EC, needs *a to carry them already. */
EVP_PKEY *d2i_PublicKey(int type, EVP_PKEY **a, const unsigned char **pp, long length);
int i2d_KeyParams(const EVP_PKEY *a, unsigned char **pp);
int i2d_KeyParams_bio(BIO *bp, const EVP_PKEY *pkey);
/* Returns the length. With a null pp that is all; with a pointer to a buffer it writes there and
   moves *pp past the end, so keep a copy of the start. If *pp is null a buffer is allocated for
   the caller to free. */
int i2d_PrivateKey(const EVP_PKEY *a, unsigned char **pp);
int i2d_PublicKey(const EVP_PKEY *a, unsigned char **pp);

const EVP_PKEY_ASN1_METHOD *EVP_PKEY_get0_asn1(const EVP_PKEY *pkey);
/* On success pkey owns key and frees it later; on failure it still belongs to the caller. The set1
   functions further down take a reference of their own instead. key is untyped, so the compiler
   does not check it against type. */
int EVP_PKEY_assign(EVP_PKEY *pkey, int type, void *key);
/* A bare pointer to the legacy key structure, lent by pkey. The typed getters such as
   EVP_PKEY_get0_RSA check the key's type first. */
void *EVP_PKEY_get0(const EVP_PKEY *pkey);
int EVP_PKEY_get_bits(const EVP_PKEY *pkey);
/* Strength and length are different measures: an RSA key of 2048 bits has 112 bits of security and
   a size of 256 bytes. EVP_PKEY_get_size is the one for sizing signature and encryption buffers. */
int EVP_PKEY_get_security_bits(const EVP_PKEY *pkey);
int EVP_PKEY_get_size(const EVP_PKEY *pkey);
int EVP_PKEY_set_ex_data(EVP_PKEY *key, int idx, void *arg);
void *EVP_PKEY_get_ex_data(const EVP_PKEY *key, int idx);
int EVP_PKEY_set1_engine(EVP_PKEY *pkey, ENGINE *e);
ENGINE *EVP_PKEY_get0_engine(const EVP_PKEY *pkey);
int EVP_PKEY_export(const EVP_PKEY *pkey, int selection, KRVN_CALLBACK *export_cb, void *export_cbarg);
/* Allocates the parameter array for the caller to free, while EVP_PKEY_export passes the
   parameters to a callback. selection says which parts are wanted: parameters, public key, private
   key. */
int EVP_PKEY_todata(const EVP_PKEY *pkey, int selection, KRVN_PARAM **params);
/* 1 means equal, 0 different, and negative results mean that the types differ or the comparison is
   not supported. As -1 is true in C, compare with 1. It looks at the public part, so a private key
   equals its public key. */
int EVP_PKEY_eq(const EVP_PKEY *a, const EVP_PKEY *b);
int EVP_PKEY_cmp(const EVP_PKEY *a, const EVP_PKEY *b);
int EVP_PKEY_parameters_eq(const EVP_PKEY *a, const EVP_PKEY *b);
int EVP_PKEY_cmp_parameters(const EVP_PKEY *a, const EVP_PKEY *b);
/* The target comes first. It is used for key types whose parameters may be left out of an encoded
   key, such as DSA. */
int EVP_PKEY_copy_parameters(EVP_PKEY *to, const EVP_PKEY *from);
int EVP_PKEY_missing_parameters(const EVP_PKEY *pkey);
int EVP_PKEY_save_parameters(EVP_PKEY *pkey, int mode);
/* A result of 2 means the digest is required and 1 that it is a recommendation, so a caller who
   wants another digest has to look at more than success. */
int EVP_PKEY_get_default_digest_nid(EVP_PKEY *pkey, int *pnid);
int EVP_PKEY_get_default_digest_name(EVP_PKEY *pkey, char *mdname, size_t mdname_sz);
int EVP_PKEY_set_params(EVP_PKEY *pkey, KRVN_PARAM *params);
const KRVN_PARAM *EVP_PKEY_gettable_params(const EVP_PKEY *pkey);
const KRVN_PARAM *EVP_PKEY_settable_params(const EVP_PKEY *pkey);
/* The typed setters wrap one value each in a parameter and save the caller building a list. in is
   taken by value here, while the BIGNUM and string forms read through a pointer. */
int EVP_PKEY_set_int_param(EVP_PKEY *pkey, const char *key_name, int in);
int EVP_PKEY_set_size_t_param(EVP_PKEY *pkey, const char *key_name, size_t in);
int EVP_PKEY_set_bn_param(EVP_PKEY *pkey, const char *key_name, const BIGNUM *bn);
int EVP_PKEY_set_utf8_string_param(EVP_PKEY *pkey, const char *key_name, const char *str);
int EVP_PKEY_set_octet_string_param(EVP_PKEY *pkey, const char *key_name, const unsigned char *buf,
                                    size_t bsize);
/* *len is the room at priv on entry and the length written on return; with a null priv just the
   length is set. Not for types without a raw form, such as RSA. */
int EVP_PKEY_get_raw_private_key(const EVP_PKEY *pkey, unsigned char *priv, size_t *len);
int EVP_PKEY_get_raw_public_key(const EVP_PKEY *pkey, unsigned char *pub, size_t *len);
/* Lends the MAC key inside pkey, so the pointer lasts no longer than the key, and what it points
   to is secret. */
const unsigned char *EVP_PKEY_get0_hmac(const EVP_PKEY *pkey, size_t *len);
const unsigned char *EVP_PKEY_get0_poly1305(const EVP_PKEY *pkey, size_t *len);
const unsigned char *EVP_PKEY_get0_siphash(const EVP_PKEY *pkey, size_t *len);
int EVP_PKEY_print_public(BIO *out, const EVP_PKEY *pkey, int indent, ASN1_PCTX *pctx);
int EVP_PKEY_print_private(BIO *out, const EVP_PKEY *pkey, int indent, ASN1_PCTX *pctx);
int EVP_PKEY_print_params(BIO *out, const EVP_PKEY *pkey, int indent, ASN1_PCTX *pctx);

/* ---- key managers ---- */

EVP_KEYMGMT *EVP_KEYMGMT_fetch(KRVN_LIB_CTX *ctx, const char *algorithm, const char *properties);
/* Counts the key manager, the provider object that holds and generates keys of one type; keys and
   contexts using it keep it alive with references of their own. */
int EVP_KEYMGMT_up_ref(EVP_KEYMGMT *keymgmt);
void EVP_KEYMGMT_free(EVP_KEYMGMT *keymgmt);
const KRVN_PROVIDER *EVP_KEYMGMT_get0_provider(const EVP_KEYMGMT *keymgmt);
const char *EVP_KEYMGMT_get0_name(const EVP_KEYMGMT *keymgmt);
const char *EVP_KEYMGMT_get0_description(const EVP_KEYMGMT *keymgmt);
int EVP_KEYMGMT_is_a(const EVP_KEYMGMT *keymgmt, const char *name);
void EVP_KEYMGMT_do_all_provided(KRVN_LIB_CTX *libctx, void (*fn)(EVP_KEYMGMT *keymgmt, void *arg), void *arg);
int EVP_KEYMGMT_names_do_all(const EVP_KEYMGMT *keymgmt, void (*fn)(const char *name, void *data), void *data);
const KRVN_PARAM *EVP_KEYMGMT_gettable_params(const EVP_KEYMGMT *keymgmt);
const KRVN_PARAM *EVP_KEYMGMT_settable_params(const EVP_KEYMGMT *keymgmt);
/* The gen_ lists concern settings of a key about to be generated, such as its size, and the two
   above those of a finished key. */
const KRVN_PARAM *EVP_KEYMGMT_gen_gettable_params(const EVP_KEYMGMT *keymgmt);
const KRVN_PARAM *EVP_KEYMGMT_gen_settable_params(const EVP_KEYMGMT *keymgmt);

/* ---- key contexts ---- */

/* Operation codes: a key context carries at most one. */
#define EVP_PKEY_OP_UNDEFINED 0
/* The codes are single bits starting at 2, so that several can be allowed at once in the optype of
   EVP_PKEY_CTX_ctrl: SIGN | VERIFY is 0x30. A context's own operation is one of them, and 0 means
   no init call has been made yet. */
#define EVP_PKEY_OP_PARAMGEN (1 << 1)
#define EVP_PKEY_OP_KEYGEN (1 << 2)
#define EVP_PKEY_OP_FROMDATA (1 << 3)
#define EVP_PKEY_OP_SIGN (1 << 4)
#define EVP_PKEY_OP_VERIFY (1 << 5)
#define EVP_PKEY_OP_VERIFYRECOVER (1 << 6)
#define EVP_PKEY_OP_SIGNCTX (1 << 7)
#define EVP_PKEY_OP_VERIFYCTX (1 << 8)
#define EVP_PKEY_OP_ENCRYPT (1 << 9)
#define EVP_PKEY_OP_DECRYPT (1 << 10)
#define EVP_PKEY_OP_DERIVE (1 << 11)
#define EVP_PKEY_OP_ENCAPSULATE (1 << 12)
#define EVP_PKEY_OP_DECAPSULATE (1 << 13)
/* Signing a whole message and signing a digest made beforehand (EVP_PKEY_OP_SIGN) are separate
   operations; a control limited to one does not apply to the other. */
#define EVP_PKEY_OP_SIGNMSG (1 << 14)
#define EVP_PKEY_OP_VERIFYMSG (1 << 15)

/* Progress of a key or parameter generation; non-zero goes on. */
typedef int EVP_PKEY_gen_cb(EVP_PKEY_CTX *ctx);

/* Controls the context itself answers or keeps for the next operation. */
#define EVP_PKEY_CTRL_MD 1
/* The identifier controls, 15 to 17. GET1_ID_LEN comes first when reading, because GET1_ID is
   given no buffer size. */
#define EVP_PKEY_CTRL_SET1_ID 15
#define EVP_PKEY_CTRL_GET1_ID 16
#define EVP_PKEY_CTRL_GET1_ID_LEN 17

/* Sent to a key context's legacy method when a digest context it is
 * attached to starts on the legacy path; the digest context is p2. */
#define EVP_PKEY_CTRL_DIGESTINIT 7

/* Sent to a key context's legacy method by the protocols that use its
 * key: a peer key, PKCS #7 and CMS encryption, decryption and signing. */
#define EVP_PKEY_CTRL_PEER_KEY 2
/* The code numbers of legacy controls from 1 to 17 are spread over three groups in this header,
   the last being the typed setters. Look through all three before choosing a new number. */
#define EVP_PKEY_CTRL_PKCS7_ENCRYPT 3
#define EVP_PKEY_CTRL_PKCS7_DECRYPT 4
#define EVP_PKEY_CTRL_PKCS7_SIGN 5
#define EVP_PKEY_CTRL_CMS_ENCRYPT 9
#define EVP_PKEY_CTRL_CMS_DECRYPT 10
#define EVP_PKEY_CTRL_CMS_SIGN 11

EVP_PKEY_CTX *EVP_PKEY_CTX_new(EVP_PKEY *pkey, ENGINE *e);
/* For work that begins without a key, such as generating one. EVP_PKEY_CTX_new_from_name is the
   same start with a name, library context and property query in place of the number and engine. */
EVP_PKEY_CTX *EVP_PKEY_CTX_new_id(int id, ENGINE *e);
EVP_PKEY_CTX *EVP_PKEY_CTX_new_from_name(KRVN_LIB_CTX *libctx, const char *name, const char *propquery);
/* Lets the caller choose the library context and query for the operation, instead of leaving them
   to the key as EVP_PKEY_CTX_new does. */
EVP_PKEY_CTX *EVP_PKEY_CTX_new_from_pkey(KRVN_LIB_CTX *libctx, EVP_PKEY *pkey, const char *propquery);
EVP_PKEY_CTX *EVP_PKEY_CTX_dup(const EVP_PKEY_CTX *ctx);
void EVP_PKEY_CTX_free(EVP_PKEY_CTX *ctx);

KRVN_LIB_CTX *EVP_PKEY_CTX_get0_libctx(EVP_PKEY_CTX *ctx);
const char *EVP_PKEY_CTX_get0_propq(const EVP_PKEY_CTX *ctx);
const KRVN_PROVIDER *EVP_PKEY_CTX_get0_provider(const EVP_PKEY_CTX *ctx);
int EVP_PKEY_CTX_is_a(EVP_PKEY_CTX *ctx, const char *keytype);
/* One EVP_PKEY_OP_ code, or EVP_PKEY_OP_UNDEFINED before an init call. */
int EVP_PKEY_CTX_get_operation(EVP_PKEY_CTX *ctx);
EVP_PKEY *EVP_PKEY_CTX_get0_pkey(EVP_PKEY_CTX *ctx);
/* The other side's key in a key exchange, as set by EVP_PKEY_derive_set_peer; lent like the key
   above. */
EVP_PKEY *EVP_PKEY_CTX_get0_peerkey(EVP_PKEY_CTX *ctx);
/* data is for the method's own state and app_data, two functions down, for the application. An
   application that used this one would overwrite what a legacy method relies on. */
void EVP_PKEY_CTX_set_data(EVP_PKEY_CTX *ctx, void *data);
void *EVP_PKEY_CTX_get_data(const EVP_PKEY_CTX *ctx);
void EVP_PKEY_CTX_set_app_data(EVP_PKEY_CTX *ctx, void *data);
void *EVP_PKEY_CTX_get_app_data(EVP_PKEY_CTX *ctx);
/* dat is an array of progress numbers that stays the method's; a generation callback reads entry
   idx through EVP_PKEY_CTX_get_keygen_info. */
void EVP_PKEY_CTX_set0_keygen_info(EVP_PKEY_CTX *ctx, int *dat, int datlen);

int EVP_PKEY_CTX_set_params(EVP_PKEY_CTX *ctx, const KRVN_PARAM *params);
int EVP_PKEY_CTX_get_params(EVP_PKEY_CTX *ctx, KRVN_PARAM *params);
const KRVN_PARAM *EVP_PKEY_CTX_settable_params(const EVP_PKEY_CTX *ctx);
const KRVN_PARAM *EVP_PKEY_CTX_gettable_params(const EVP_PKEY_CTX *ctx);

/* Controls answer more than 0 for success, 0 for failure, -1 for a key
 * type or operation they do not apply to, -2 when not supported. */
int EVP_PKEY_CTX_ctrl(EVP_PKEY_CTX *ctx, int keytype, int optype, int cmd, int p1, void *p2);
/* For values that do not fit the int p1 of EVP_PKEY_CTX_ctrl, such as the scrypt costs. */
int EVP_PKEY_CTX_ctrl_uint64(EVP_PKEY_CTX *ctx, int keytype, int optype, int cmd, uint64_t value);
/* Both name and value are text, as from a command line or configuration, and the key type's method
   converts the value. */
int EVP_PKEY_CTX_ctrl_str(EVP_PKEY_CTX *ctx, const char *type, const char *value);
int EVP_PKEY_CTX_md(EVP_PKEY_CTX *ctx, int optype, int cmd, const char *md);
int EVP_PKEY_CTX_str2ctrl(EVP_PKEY_CTX *ctx, int cmd, const char *str);
/* str2ctrl passes the characters themselves and this the bytes they spell: "0a1b" is four bytes
   there and two here. */
int EVP_PKEY_CTX_hex2ctrl(EVP_PKEY_CTX *ctx, int cmd, const char *hex);
int EVP_PKEY_CTX_set1_id(EVP_PKEY_CTX *ctx, const void *id, int len);
/* There is no argument for the room at id, so ask EVP_PKEY_CTX_get1_id_len first and allocate that
   much. */
int EVP_PKEY_CTX_get1_id(EVP_PKEY_CTX *ctx, void *id);
int EVP_PKEY_CTX_get1_id_len(EVP_PKEY_CTX *ctx, size_t *id_len);

/* ---- key generation, keys from data and key checks ---- */

int EVP_PKEY_paramgen_init(EVP_PKEY_CTX *ctx);
/* Start with this, then set the size or group, then generate. An init call clears the operation
   before it, so settings made earlier do not count. */
int EVP_PKEY_keygen_init(EVP_PKEY_CTX *ctx);
/* Does what the init call chose, parameters or a key, while the two below insist on their own
   operation. *ppkey may be null for a new object, which the caller then frees, but ppkey itself
   must not be. */
int EVP_PKEY_generate(EVP_PKEY_CTX *ctx, EVP_PKEY **ppkey);
int EVP_PKEY_paramgen(EVP_PKEY_CTX *ctx, EVP_PKEY **ppkey);
int EVP_PKEY_keygen(EVP_PKEY_CTX *ctx, EVP_PKEY **ppkey);
/* The callback runs during a long generation and can stop it by returning 0; it reads the progress
   with EVP_PKEY_CTX_get_keygen_info. */
void EVP_PKEY_CTX_set_cb(EVP_PKEY_CTX *ctx, EVP_PKEY_gen_cb *cb);
EVP_PKEY_gen_cb *EVP_PKEY_CTX_get_cb(EVP_PKEY_CTX *ctx);
int EVP_PKEY_CTX_get_keygen_info(EVP_PKEY_CTX *ctx, int idx);
int EVP_PKEY_fromdata_init(EVP_PKEY_CTX *ctx);
/* selection says which parts params holds, parameters, public or private, and must match them. It
   needs EVP_PKEY_fromdata_init first, on a context made for the key type. */
int EVP_PKEY_fromdata(EVP_PKEY_CTX *ctx, EVP_PKEY **ppkey, int selection, KRVN_PARAM params[]);
const KRVN_PARAM *EVP_PKEY_fromdata_settable(EVP_PKEY_CTX *ctx, int selection);
/* For MAC types such as HMAC; key is copied into the new object. The raw-key form below takes a
   size_t length and covers more types. */
EVP_PKEY *EVP_PKEY_new_mac_key(int type, ENGINE *e, const unsigned char *key, int keylen);

/* Checks answer 1 passed, 0 failed, -2 no check for the key type. */
int EVP_PKEY_check(EVP_PKEY_CTX *ctx);
int EVP_PKEY_public_check(EVP_PKEY_CTX *ctx);
/* The quick forms skip the costly part of a test, such as a full group check, so a pass says less
   than one of the full form. */
int EVP_PKEY_public_check_quick(EVP_PKEY_CTX *ctx);
int EVP_PKEY_param_check(EVP_PKEY_CTX *ctx);
int EVP_PKEY_param_check_quick(EVP_PKEY_CTX *ctx);
int EVP_PKEY_private_check(EVP_PKEY_CTX *ctx);
/* Tests that private and public part belong together, which the separate checks do not show. */
int EVP_PKEY_pairwise_check(EVP_PKEY_CTX *ctx);

int EVP_PKEY_CTX_set_group_name(EVP_PKEY_CTX *ctx, const char *name);
/* namelen is the room at name including the terminating zero. */
int EVP_PKEY_CTX_get_group_name(EVP_PKEY_CTX *ctx, char *name, size_t namelen);
/* "RSA" takes the modulus size as a size_t, "EC" the group name; the
 * X25519 family and "SM2" take nothing. */
EVP_PKEY *EVP_PKEY_Q_vkeygen(KRVN_LIB_CTX *libctx, const char *propq, const char *type, va_list args);
/* The variable arguments are not converted, so the RSA size must really be a size_t: pass
   (size_t)2048, because a plain 2048 is an int and may be read with the wrong width. The caller
   owns the returned key. */
EVP_PKEY *EVP_PKEY_Q_keygen(KRVN_LIB_CTX *libctx, const char *propq, const char *type, ...);

/* The algorithm identifier's parameters are given to the operation already set up on ctx, so an
   init call has to come first. */
int EVP_PKEY_CTX_set_algor_params(EVP_PKEY_CTX *ctx, const struct X509_algor_st *alg);
int EVP_PKEY_CTX_get_algor_params(EVP_PKEY_CTX *ctx, struct X509_algor_st *alg);
int EVP_PKEY_CTX_get_algor(EVP_PKEY_CTX *ctx, struct X509_algor_st **alg);

/* For types whose key is a plain byte string, X25519 or HMAC for instance; len must be the exact
   key length where the type has one. The _ex form takes the type by name. */
EVP_PKEY *EVP_PKEY_new_raw_private_key(int type, ENGINE *e, const unsigned char *priv, size_t len);
EVP_PKEY *EVP_PKEY_new_raw_private_key_ex(KRVN_LIB_CTX *libctx, const char *keytype, const char *propq,
                                          const unsigned char *priv, size_t len);
/* The object made here has no private part, so it can verify but not sign. */
EVP_PKEY *EVP_PKEY_new_raw_public_key(int type, ENGINE *e, const unsigned char *pub, size_t len);
EVP_PKEY *EVP_PKEY_new_raw_public_key_ex(KRVN_LIB_CTX *libctx, const char *keytype, const char *propq,
                                         const unsigned char *pub, size_t len);
/* A CMAC key is incomplete without its cipher, which is why this type has a constructor of its
   own; len must fit that cipher's key length. */
EVP_PKEY *EVP_PKEY_new_CMAC_key(ENGINE *e, const unsigned char *priv, size_t len, const EVP_CIPHER *cipher);
/* Returns the length and allocates *ppub for the caller to free; 0 is failure. The encoding is the
   form key-share messages carry, such as the point of an EC key. */
size_t EVP_PKEY_get1_encoded_public_key(EVP_PKEY *pkey, unsigned char **ppub);
int EVP_PKEY_set1_encoded_public_key(EVP_PKEY *pkey, const unsigned char *pub, size_t publen);

/* ---- legacy key accessors ---- */

/* A key's legacy key of one type (a provider key's is its legacy copy,
 * made on first use and kept): get0 lends it, get1 adds a reference the
 * caller frees. The wrong type gives NULL and "expecting a(n) ... key";
 * RSA accepts RSA-PSS keys, DH accepts X9.42 DH keys, EC accepts SM2
 * keys. set1 assigns the key with a reference of the key object's own:
 * EC keys on the SM2 curve become SM2 keys, DH keys with a subgroup order
 * outside the named safe-prime groups X9.42 DH keys. */
const struct rsa_st *EVP_PKEY_get0_RSA(const EVP_PKEY *pkey);
/* pkey is not const here, unlike in the get0 form, and the result can be changed. Changes to it
   need not reach the provider's copy of the key, so do not use this to alter a provider key. */
struct rsa_st *EVP_PKEY_get1_RSA(EVP_PKEY *pkey);
/* The caller keeps its own reference to key and still frees it, unlike with EVP_PKEY_assign. */
int EVP_PKEY_set1_RSA(EVP_PKEY *pkey, struct rsa_st *key);
const struct dsa_st *EVP_PKEY_get0_DSA(const EVP_PKEY *pkey);
struct dsa_st *EVP_PKEY_get1_DSA(EVP_PKEY *pkey);
int EVP_PKEY_set1_DSA(EVP_PKEY *pkey, struct dsa_st *key);
const struct dh_st *EVP_PKEY_get0_DH(const EVP_PKEY *pkey);
struct dh_st *EVP_PKEY_get1_DH(EVP_PKEY *pkey);
int EVP_PKEY_set1_DH(EVP_PKEY *pkey, struct dh_st *key);
const struct ec_key_st *EVP_PKEY_get0_EC_KEY(const EVP_PKEY *pkey);
struct ec_key_st *EVP_PKEY_get1_EC_KEY(EVP_PKEY *pkey);
int EVP_PKEY_set1_EC_KEY(EVP_PKEY *pkey, struct ec_key_st *key);

/* ---- the control-to-parameter bridge ---- */

/* Reading a key by parameter name: provider keys through their key
 * manager, legacy keys from their key structure. */
int EVP_PKEY_get_params(const EVP_PKEY *pkey, KRVN_PARAM params[]);
/* The typed readers put one parameter list together around key_name and out. The result says
   whether the key has the value, so out is meaningful only on success. */
int EVP_PKEY_get_int_param(const EVP_PKEY *pkey, const char *key_name, int *out);
int EVP_PKEY_get_size_t_param(const EVP_PKEY *pkey, const char *key_name, size_t *out);
/* With *bn null a number is allocated for the caller to free; otherwise the given one is filled. */
int EVP_PKEY_get_bn_param(const EVP_PKEY *pkey, const char *key_name, BIGNUM **bn);
/* max_buf_sz counts the terminating zero, while *out_len does not. A null str asks for the length
   alone. */
int EVP_PKEY_get_utf8_string_param(const EVP_PKEY *pkey, const char *key_name, char *str, size_t max_buf_sz,
                                   size_t *out_len);
int EVP_PKEY_get_octet_string_param(const EVP_PKEY *pkey, const char *key_name, unsigned char *buf,
                                    size_t max_buf_sz, size_t *out_len);
/* An EC key's group name ("group"), its point conversion form (2
 * compressed, 4 uncompressed, 6 hybrid) and its field type (406 prime,
 * 407 characteristic two); 0 for a key without them. */
int EVP_PKEY_get_group_name(const EVP_PKEY *pkey, char *name, size_t name_sz, size_t *gname_len);
int EVP_PKEY_get_ec_point_conv_form(const EVP_PKEY *pkey);
/* The two values are object identifiers of the field types, to be compared by number, and 0 covers
   keys that are not on a curve. */
int EVP_PKEY_get_field_type(const EVP_PKEY *pkey);

/* ---- typed key-context setters ---- */

/* Numbered controls of the generic key-context settings (the integer and
 * pointer arguments each takes are those of the setter that sends it; the
 * signature digest is EVP_PKEY_CTRL_MD above). Controls of the typed
 * setters: begin. */
#define EVP_PKEY_CTRL_SET_MAC_KEY 6
/* 6, 12, 13 and 14 fall between the numbers of the earlier groups, so with them 1 to 17 are taken
   except 8. */
#define EVP_PKEY_CTRL_CIPHER 12
#define EVP_PKEY_CTRL_GET_MD 13
#define EVP_PKEY_CTRL_SET_DIGEST_SIZE 14
/* The algorithm's own controls begin at 4096 (0x1000), well above the shared ones, and run without
   a gap to 4109. */
#define EVP_PKEY_CTRL_TLS_MD 4096
#define EVP_PKEY_CTRL_TLS_SECRET 4097
#define EVP_PKEY_CTRL_TLS_SEED 4098
#define EVP_PKEY_CTRL_HKDF_MD 4099
#define EVP_PKEY_CTRL_HKDF_SALT 4100
#define EVP_PKEY_CTRL_HKDF_KEY 4101
#define EVP_PKEY_CTRL_HKDF_INFO 4102
#define EVP_PKEY_CTRL_HKDF_MODE 4103
#define EVP_PKEY_CTRL_PASS 4104
#define EVP_PKEY_CTRL_SCRYPT_SALT 4105
#define EVP_PKEY_CTRL_SCRYPT_N 4106
#define EVP_PKEY_CTRL_SCRYPT_R 4107
#define EVP_PKEY_CTRL_SCRYPT_P 4108
#define EVP_PKEY_CTRL_SCRYPT_MAXMEM_BYTES 4109
/* Controls of the typed setters: end. */

/* Each answers above 0 on success, 0 on failure, -1 for a context of
 * another key type and -2 for an operation that does not take the value. */
int EVP_PKEY_CTX_set_mac_key(EVP_PKEY_CTX *ctx, const unsigned char *key, int keylen);
/* "set1" means the bytes are copied, so the caller may clear its buffer afterwards. It replaces an
   earlier salt. */
int EVP_PKEY_CTX_set1_scrypt_salt(EVP_PKEY_CTX *ctx, const unsigned char *salt, int saltlen);
int EVP_PKEY_CTX_set1_pbe_pass(EVP_PKEY_CTX *ctx, const char *pass, int passlen);
int EVP_PKEY_CTX_set1_hkdf_key(EVP_PKEY_CTX *ctx, const unsigned char *key, int keylen);
int EVP_PKEY_CTX_set1_hkdf_salt(EVP_PKEY_CTX *ctx, const unsigned char *salt, int saltlen);
/* "add1" appends: TLS builds its seed from a label and two random values, and three calls in that
   order have the same effect as one with all of it. A wrong order gives another key without any
   error. */
int EVP_PKEY_CTX_add1_tls1_prf_seed(EVP_PKEY_CTX *ctx, const unsigned char *seed, int seedlen);
int EVP_PKEY_CTX_set1_tls1_prf_secret(EVP_PKEY_CTX *ctx, const unsigned char *secret, int secretlen);
/* The digest must be set before deriving, as HKDF has no default here to rely on; its output size
   limits the result to 255 times that many bytes. */
int EVP_PKEY_CTX_set_hkdf_md(EVP_PKEY_CTX *ctx, const EVP_MD *md);
int EVP_PKEY_CTX_set_tls1_prf_md(EVP_PKEY_CTX *ctx, const EVP_MD *md);
int EVP_PKEY_CTX_set_signature_md(EVP_PKEY_CTX *ctx, const EVP_MD *md);
int EVP_PKEY_CTX_get_signature_md(EVP_PKEY_CTX *ctx, const EVP_MD **md);
/* The scrypt costs are 64-bit values and go through the uint64 control. The meaning and limits are
   those described at EVP_PBE_scrypt. */
int EVP_PKEY_CTX_set_scrypt_N(EVP_PKEY_CTX *ctx, uint64_t n);
int EVP_PKEY_CTX_set_scrypt_r(EVP_PKEY_CTX *ctx, uint64_t r);
int EVP_PKEY_CTX_set_scrypt_p(EVP_PKEY_CTX *ctx, uint64_t p);
int EVP_PKEY_CTX_set_scrypt_maxmem_bytes(EVP_PKEY_CTX *ctx, uint64_t maxmem_bytes);
/* Chooses between extract and expand together, extract alone and expand alone. Extract alone
   yields exactly one digest length, so the output length cannot be chosen then. */
int EVP_PKEY_CTX_set_hkdf_mode(EVP_PKEY_CTX *ctx, int mode);
/* Appends to the HKDF info of a derivation rather than replacing it. */
int evp_pkey_ctx_add1_octet_string(EVP_PKEY_CTX *ctx, const unsigned char *data, int datalen);

/* ---- legacy key-operation method records ---- */

/* Record flags: made by EVP_PKEY_meth_new (may be freed), output lengths
 * checked against the key's size, a custom signing context. */
#define EVP_PKEY_FLAG_DYNAMIC 0x1
/* Lets a method leave the checks of its output buffer to the caller: a null buffer is answered
   with the key's size and one that is too small is refused before the method runs. */
#define EVP_PKEY_FLAG_AUTOARGLEN 0x2
/* Says the method handles the digest context itself when signing, through its signctx function,
   instead of receiving a finished digest. */
#define EVP_PKEY_FLAG_SIGCTX_CUSTOM 0x4

/* The new record has no functions until the setters below fill it in. id is the key type it
   serves. */
EVP_PKEY_METHOD *EVP_PKEY_meth_new(int id, int flags);
/* Releases records made by EVP_PKEY_meth_new; the constant ones lack EVP_PKEY_FLAG_DYNAMIC and are
   left alone. */
void EVP_PKEY_meth_free(EVP_PKEY_METHOD *pmeth);
/* Takes over the functions but leaves dst its own identifier and flags, so a new type can start
   from an existing one. */
void EVP_PKEY_meth_copy(EVP_PKEY_METHOD *dst, const EVP_PKEY_METHOD *src);
void EVP_PKEY_meth_get0_info(int *ppkey_id, int *pflags, const EVP_PKEY_METHOD *meth);
/* Once added, the record belongs to the table. EVP_PKEY_meth_remove takes it out again without
   freeing it. */
int EVP_PKEY_meth_add0(const EVP_PKEY_METHOD *pmeth);
int EVP_PKEY_meth_remove(const EVP_PKEY_METHOD *pmeth);
const EVP_PKEY_METHOD *EVP_PKEY_meth_find(int type);
size_t EVP_PKEY_meth_get_count(void);
/* idx is a position below EVP_PKEY_meth_get_count(), not a key type, for which EVP_PKEY_meth_find
   exists. */
const EVP_PKEY_METHOD *EVP_PKEY_meth_get0(size_t idx);

void EVP_PKEY_meth_set_init(EVP_PKEY_METHOD *pmeth, int (*init)(EVP_PKEY_CTX *ctx));
/* Has to give dst private state of its own, since cleanup will run for both contexts and would
   otherwise free the same memory twice. */
void EVP_PKEY_meth_set_copy(EVP_PKEY_METHOD *pmeth, int (*copy)(EVP_PKEY_CTX *dst, const EVP_PKEY_CTX *src));
void EVP_PKEY_meth_set_cleanup(EVP_PKEY_METHOD *pmeth, void (*cleanup)(EVP_PKEY_CTX *ctx));
void EVP_PKEY_meth_set_paramgen(EVP_PKEY_METHOD *pmeth, int (*paramgen_init)(EVP_PKEY_CTX *ctx),
                                int (*paramgen)(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey));
void EVP_PKEY_meth_set_keygen(EVP_PKEY_METHOD *pmeth, int (*keygen_init)(EVP_PKEY_CTX *ctx),
                              int (*keygen)(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey));
/* An operation is installed as a pair: the init function, which may be null when there is nothing
   to prepare, and the function that does the work. Setting a pair replaces both halves. */
void EVP_PKEY_meth_set_sign(EVP_PKEY_METHOD *pmeth, int (*sign_init)(EVP_PKEY_CTX *ctx),
                            int (*sign)(EVP_PKEY_CTX *ctx, unsigned char *sig, size_t *siglen,
                                        const unsigned char *tbs, size_t tbslen));
void EVP_PKEY_meth_set_verify(EVP_PKEY_METHOD *pmeth, int (*verify_init)(EVP_PKEY_CTX *ctx),
                              int (*verify)(EVP_PKEY_CTX *ctx, const unsigned char *sig, size_t siglen,
                                            const unsigned char *tbs, size_t tbslen));
void EVP_PKEY_meth_set_verify_recover(EVP_PKEY_METHOD *pmeth, int (*verify_recover_init)(EVP_PKEY_CTX *ctx),
                                      int (*verify_recover)(EVP_PKEY_CTX *ctx, unsigned char *rout,
                                                            size_t *routlen, const unsigned char *sig,
                                                            size_t siglen));
/* These receive the digest context itself rather than a finished digest, so the method can add to
   the hash before closing it. */
void EVP_PKEY_meth_set_signctx(EVP_PKEY_METHOD *pmeth, int (*signctx_init)(EVP_PKEY_CTX *ctx, EVP_MD_CTX *mctx),
                               int (*signctx)(EVP_PKEY_CTX *ctx, unsigned char *sig, size_t *siglen,
                                              EVP_MD_CTX *mctx));
/* siglen is an int here, while the plain verify callback takes a size_t. A function written for
   one does not fit the other. */
void EVP_PKEY_meth_set_verifyctx(EVP_PKEY_METHOD *pmeth, int (*verifyctx_init)(EVP_PKEY_CTX *ctx, EVP_MD_CTX *mctx),
                                 int (*verifyctx)(EVP_PKEY_CTX *ctx, const unsigned char *sig, int siglen,
                                                  EVP_MD_CTX *mctx));
void EVP_PKEY_meth_set_encrypt(EVP_PKEY_METHOD *pmeth, int (*encrypt_init)(EVP_PKEY_CTX *ctx),
                               int (*encrypt)(EVP_PKEY_CTX *ctx, unsigned char *out, size_t *outlen,
                                              const unsigned char *in, size_t inlen));
void EVP_PKEY_meth_set_decrypt(EVP_PKEY_METHOD *pmeth, int (*decrypt_init)(EVP_PKEY_CTX *ctx),
                               int (*decrypt)(EVP_PKEY_CTX *ctx, unsigned char *out, size_t *outlen,
                                              const unsigned char *in, size_t inlen));
/* There is no input argument: the peer key and other inputs have been stored in ctx by controls
   beforehand. */
void EVP_PKEY_meth_set_derive(EVP_PKEY_METHOD *pmeth, int (*derive_init)(EVP_PKEY_CTX *ctx),
                              int (*derive)(EVP_PKEY_CTX *ctx, unsigned char *key, size_t *keylen));
/* ctrl_str turns a text name and value into a call of ctrl, so a method with settings usually
   supplies both. */
void EVP_PKEY_meth_set_ctrl(EVP_PKEY_METHOD *pmeth, int (*ctrl)(EVP_PKEY_CTX *ctx, int type, int p1, void *p2),
                            int (*ctrl_str)(EVP_PKEY_CTX *ctx, const char *type, const char *value));
/* Takes the digest context and the whole message in one call, for schemes that cannot work on a
   digest made beforehand, such as Ed25519. */
void EVP_PKEY_meth_set_digestsign(EVP_PKEY_METHOD *pmeth,
                                  int (*digestsign)(EVP_MD_CTX *ctx, unsigned char *sig, size_t *siglen,
                                                    const unsigned char *tbs, size_t tbslen));
void EVP_PKEY_meth_set_digestverify(EVP_PKEY_METHOD *pmeth,
                                    int (*digestverify)(EVP_MD_CTX *ctx, const unsigned char *sig, size_t siglen,
                                                        const unsigned char *tbs, size_t tbslen));
/* The checks take the key and not a context, so they cannot depend on any setting of the
   operation. */
void EVP_PKEY_meth_set_check(EVP_PKEY_METHOD *pmeth, int (*check)(EVP_PKEY *pkey));
void EVP_PKEY_meth_set_public_check(EVP_PKEY_METHOD *pmeth, int (*public_check)(EVP_PKEY *pkey));
void EVP_PKEY_meth_set_param_check(EVP_PKEY_METHOD *pmeth, int (*param_check)(EVP_PKEY *pkey));
void EVP_PKEY_meth_set_digest_custom(EVP_PKEY_METHOD *pmeth,
                                     int (*digest_custom)(EVP_PKEY_CTX *ctx, EVP_MD_CTX *mctx));

/* The getters write the stored function through their second argument, so the caller passes the
   address of a function pointer of the right type. A stored null means the method has no such
   function. */
void EVP_PKEY_meth_get_init(const EVP_PKEY_METHOD *pmeth, int (**pinit)(EVP_PKEY_CTX *ctx));
void EVP_PKEY_meth_get_copy(const EVP_PKEY_METHOD *pmeth, int (**pcopy)(EVP_PKEY_CTX *dst, const EVP_PKEY_CTX *src));
void EVP_PKEY_meth_get_cleanup(const EVP_PKEY_METHOD *pmeth, void (**pcleanup)(EVP_PKEY_CTX *ctx));
void EVP_PKEY_meth_get_paramgen(const EVP_PKEY_METHOD *pmeth, int (**pparamgen_init)(EVP_PKEY_CTX *ctx),
                                int (**pparamgen)(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey));
/* Both halves of the pair come back together, ready to be wrapped: read the original, keep it, and
   set a function of your own that calls it. */
void EVP_PKEY_meth_get_keygen(const EVP_PKEY_METHOD *pmeth, int (**pkeygen_init)(EVP_PKEY_CTX *ctx),
                              int (**pkeygen)(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey));
void EVP_PKEY_meth_get_sign(const EVP_PKEY_METHOD *pmeth, int (**psign_init)(EVP_PKEY_CTX *ctx),
                            int (**psign)(EVP_PKEY_CTX *ctx, unsigned char *sig, size_t *siglen,
                                          const unsigned char *tbs, size_t tbslen));
void EVP_PKEY_meth_get_verify(const EVP_PKEY_METHOD *pmeth, int (**pverify_init)(EVP_PKEY_CTX *ctx),
                              int (**pverify)(EVP_PKEY_CTX *ctx, const unsigned char *sig, size_t siglen,
                                              const unsigned char *tbs, size_t tbslen));
void EVP_PKEY_meth_get_verify_recover(const EVP_PKEY_METHOD *pmeth, int (**pverify_recover_init)(EVP_PKEY_CTX *ctx),
                                      int (**pverify_recover)(EVP_PKEY_CTX *ctx, unsigned char *rout,
                                                              size_t *routlen, const unsigned char *sig,
                                                              size_t siglen));
void EVP_PKEY_meth_get_signctx(const EVP_PKEY_METHOD *pmeth,
                               int (**psignctx_init)(EVP_PKEY_CTX *ctx, EVP_MD_CTX *mctx),
                               int (**psignctx)(EVP_PKEY_CTX *ctx, unsigned char *sig, size_t *siglen,
                                                EVP_MD_CTX *mctx));
/* The same int siglen as in the setter applies to the pointer type here. */
void EVP_PKEY_meth_get_verifyctx(const EVP_PKEY_METHOD *pmeth,
                                 int (**pverifyctx_init)(EVP_PKEY_CTX *ctx, EVP_MD_CTX *mctx),
                                 int (**pverifyctx)(EVP_PKEY_CTX *ctx, const unsigned char *sig, int siglen,
                                                    EVP_MD_CTX *mctx));
void EVP_PKEY_meth_get_encrypt(const EVP_PKEY_METHOD *pmeth, int (**pencrypt_init)(EVP_PKEY_CTX *ctx),
                               int (**pencryptfn)(EVP_PKEY_CTX *ctx, unsigned char *out, size_t *outlen,
                                                  const unsigned char *in, size_t inlen));
void EVP_PKEY_meth_get_decrypt(const EVP_PKEY_METHOD *pmeth, int (**pdecrypt_init)(EVP_PKEY_CTX *ctx),
                               int (**pdecrypt)(EVP_PKEY_CTX *ctx, unsigned char *out, size_t *outlen,
                                                const unsigned char *in, size_t inlen));
void EVP_PKEY_meth_get_derive(const EVP_PKEY_METHOD *pmeth, int (**pderive_init)(EVP_PKEY_CTX *ctx),
                              int (**pderive)(EVP_PKEY_CTX *ctx, unsigned char *key, size_t *keylen));
void EVP_PKEY_meth_get_ctrl(const EVP_PKEY_METHOD *pmeth, int (**pctrl)(EVP_PKEY_CTX *ctx, int type, int p1, void *p2),
                            int (**pctrl_str)(EVP_PKEY_CTX *ctx, const char *type, const char *value));
void EVP_PKEY_meth_get_digestsign(const EVP_PKEY_METHOD *pmeth,
                                  int (**digestsign)(EVP_MD_CTX *ctx, unsigned char *sig, size_t *siglen,
                                                     const unsigned char *tbs, size_t tbslen));
void EVP_PKEY_meth_get_digestverify(const EVP_PKEY_METHOD *pmeth,
                                    int (**digestverify)(EVP_MD_CTX *ctx, const unsigned char *sig, size_t siglen,
                                                         const unsigned char *tbs, size_t tbslen));
void EVP_PKEY_meth_get_check(const EVP_PKEY_METHOD *pmeth, int (**pcheck)(EVP_PKEY *pkey));
void EVP_PKEY_meth_get_public_check(const EVP_PKEY_METHOD *pmeth, int (**ppublic_check)(EVP_PKEY *pkey));
void EVP_PKEY_meth_get_param_check(const EVP_PKEY_METHOD *pmeth, int (**pparam_check)(EVP_PKEY *pkey));
void EVP_PKEY_meth_get_digest_custom(const EVP_PKEY_METHOD *pmeth,
                                     int (**pdigest_custom)(EVP_PKEY_CTX *ctx, EVP_MD_CTX *mctx));

/* ---- operation method objects ---- */

/* Signatures, asymmetric ciphers, key exchanges and key encapsulations of
 * the providers, each one algorithm of one provider, fetched and counted
 * alike. The parameter lists are asked of the provider without any
 * operation state; null for a null object or a provider without them. */

EVP_SIGNATURE *EVP_SIGNATURE_fetch(KRVN_LIB_CTX *ctx, const char *algorithm, const char *properties);
/* Counted like the other fetched methods, one EVP_SIGNATURE_free for each reference. */
int EVP_SIGNATURE_up_ref(EVP_SIGNATURE *signature);
void EVP_SIGNATURE_free(EVP_SIGNATURE *signature);
const KRVN_PROVIDER *EVP_SIGNATURE_get0_provider(const EVP_SIGNATURE *signature);
const char *EVP_SIGNATURE_get0_name(const EVP_SIGNATURE *signature);
const char *EVP_SIGNATURE_get0_description(const EVP_SIGNATURE *signature);
/* Compares with all the names the provider gave the algorithm. */
int EVP_SIGNATURE_is_a(const EVP_SIGNATURE *signature, const char *name);
void EVP_SIGNATURE_do_all_provided(KRVN_LIB_CTX *libctx, void (*fn)(EVP_SIGNATURE *signature, void *arg), void *arg);
int EVP_SIGNATURE_names_do_all(const EVP_SIGNATURE *signature, void (*fn)(const char *name, void *data), void *data);
const KRVN_PARAM *EVP_SIGNATURE_gettable_ctx_params(const EVP_SIGNATURE *signature);
/* Names the settings an operation of this algorithm accepts, so a caller can test for one before
   passing it in the params of an init call. */
const KRVN_PARAM *EVP_SIGNATURE_settable_ctx_params(const EVP_SIGNATURE *signature);

/* The name is that of the key type or scheme, "RSA" for example. An operation fetches its own
   method when it starts, so a direct fetch is for asking about an algorithm or choosing one. */
EVP_ASYM_CIPHER *EVP_ASYM_CIPHER_fetch(KRVN_LIB_CTX *ctx, const char *algorithm, const char *properties);
int EVP_ASYM_CIPHER_up_ref(EVP_ASYM_CIPHER *cipher);
void EVP_ASYM_CIPHER_free(EVP_ASYM_CIPHER *cipher);
const KRVN_PROVIDER *EVP_ASYM_CIPHER_get0_provider(const EVP_ASYM_CIPHER *cipher);
const char *EVP_ASYM_CIPHER_get0_name(const EVP_ASYM_CIPHER *cipher);
const char *EVP_ASYM_CIPHER_get0_description(const EVP_ASYM_CIPHER *cipher);
int EVP_ASYM_CIPHER_is_a(const EVP_ASYM_CIPHER *cipher, const char *name);
void EVP_ASYM_CIPHER_do_all_provided(KRVN_LIB_CTX *libctx, void (*fn)(EVP_ASYM_CIPHER *cipher, void *arg), void *arg);
int EVP_ASYM_CIPHER_names_do_all(const EVP_ASYM_CIPHER *cipher, void (*fn)(const char *name, void *data), void *data);
const KRVN_PARAM *EVP_ASYM_CIPHER_gettable_ctx_params(const EVP_ASYM_CIPHER *cipher);
const KRVN_PARAM *EVP_ASYM_CIPHER_settable_ctx_params(const EVP_ASYM_CIPHER *cipher);

/* Covers key agreement, and also the key derivations offered through the derive calls, such as
   HKDF. */
EVP_KEYEXCH *EVP_KEYEXCH_fetch(KRVN_LIB_CTX *ctx, const char *algorithm, const char *properties);
int EVP_KEYEXCH_up_ref(EVP_KEYEXCH *exchange);
void EVP_KEYEXCH_free(EVP_KEYEXCH *exchange);
const KRVN_PROVIDER *EVP_KEYEXCH_get0_provider(const EVP_KEYEXCH *exchange);
const char *EVP_KEYEXCH_get0_name(const EVP_KEYEXCH *exchange);
const char *EVP_KEYEXCH_get0_description(const EVP_KEYEXCH *exchange);
int EVP_KEYEXCH_is_a(const EVP_KEYEXCH *exchange, const char *name);
void EVP_KEYEXCH_do_all_provided(KRVN_LIB_CTX *libctx, void (*fn)(EVP_KEYEXCH *exchange, void *arg), void *arg);
int EVP_KEYEXCH_names_do_all(const EVP_KEYEXCH *exchange, void (*fn)(const char *name, void *data), void *data);
const KRVN_PARAM *EVP_KEYEXCH_gettable_ctx_params(const EVP_KEYEXCH *exchange);
const KRVN_PARAM *EVP_KEYEXCH_settable_ctx_params(const EVP_KEYEXCH *exchange);

/* A key encapsulation makes the shared secret itself, whereas an asymmetric cipher encrypts bytes
   that the caller brings. */
EVP_KEM *EVP_KEM_fetch(KRVN_LIB_CTX *ctx, const char *algorithm, const char *properties);
int EVP_KEM_up_ref(EVP_KEM *kem);
void EVP_KEM_free(EVP_KEM *kem);
const KRVN_PROVIDER *EVP_KEM_get0_provider(const EVP_KEM *kem);
const char *EVP_KEM_get0_name(const EVP_KEM *kem);
const char *EVP_KEM_get0_description(const EVP_KEM *kem);
int EVP_KEM_is_a(const EVP_KEM *kem, const char *name);
void EVP_KEM_do_all_provided(KRVN_LIB_CTX *libctx, void (*fn)(EVP_KEM *kem, void *arg), void *arg);
int EVP_KEM_names_do_all(const EVP_KEM *kem, void (*fn)(const char *name, void *data), void *data);
const KRVN_PARAM *EVP_KEM_gettable_ctx_params(const EVP_KEM *kem);
const KRVN_PARAM *EVP_KEM_settable_ctx_params(const EVP_KEM *kem);

/* ---- signature operations ---- */
int EVP_PKEY_sign_init(EVP_PKEY_CTX *ctx);
/* Passes settings along with the init, so none has to be sent by a control before signing. */
int EVP_PKEY_sign_init_ex(EVP_PKEY_CTX *ctx, const KRVN_PARAM params[]);
/* algo names the full signature scheme, for example one with a digest built in, where the shorter
   forms take the scheme that goes with the key's type. */
int EVP_PKEY_sign_init_ex2(EVP_PKEY_CTX *ctx, EVP_SIGNATURE *algo, const KRVN_PARAM params[]);
/* tbs is normally a digest and not the message; the call does not hash it. With a null sig,
   *siglen gets the largest size, and the real signature can be shorter, so use the *siglen of the
   second call. */
int EVP_PKEY_sign(EVP_PKEY_CTX *ctx, unsigned char *sig, size_t *siglen, const unsigned char *tbs, size_t tbslen);
/* For signing the message itself in pieces: this, then any number of updates, then the final. It
   needs an algo that includes its own hashing. */
int EVP_PKEY_sign_message_init(EVP_PKEY_CTX *ctx, EVP_SIGNATURE *algo, const KRVN_PARAM params[]);
int EVP_PKEY_sign_message_update(EVP_PKEY_CTX *ctx, const unsigned char *in, size_t inlen);
int EVP_PKEY_sign_message_final(EVP_PKEY_CTX *ctx, unsigned char *sig, size_t *siglen);
int EVP_PKEY_verify_init(EVP_PKEY_CTX *ctx);
int EVP_PKEY_verify_init_ex(EVP_PKEY_CTX *ctx, const KRVN_PARAM params[]);
int EVP_PKEY_verify_init_ex2(EVP_PKEY_CTX *ctx, EVP_SIGNATURE *algo, const KRVN_PARAM params[]);
/* 1 means the signature is valid. 0 and negative results both mean that it must not be accepted,
   so compare with 1 and not with non-zero. */
int EVP_PKEY_verify(EVP_PKEY_CTX *ctx, const unsigned char *sig, size_t siglen, const unsigned char *tbs,
                    size_t tbslen);
int EVP_PKEY_verify_message_init(EVP_PKEY_CTX *ctx, EVP_SIGNATURE *algo, const KRVN_PARAM params[]);
int EVP_PKEY_verify_message_update(EVP_PKEY_CTX *ctx, const unsigned char *in, size_t inlen);
/* Has no signature argument: the signature must have been given with EVP_PKEY_CTX_set_signature
   before this call. */
int EVP_PKEY_verify_message_final(EVP_PKEY_CTX *ctx);
int EVP_PKEY_verify_recover_init(EVP_PKEY_CTX *ctx);
int EVP_PKEY_verify_recover_init_ex(EVP_PKEY_CTX *ctx, const KRVN_PARAM params[]);
int EVP_PKEY_verify_recover_init_ex2(EVP_PKEY_CTX *ctx, EVP_SIGNATURE *algo, const KRVN_PARAM params[]);
/* Gives back the data that was signed, which a few schemes such as RSA with PKCS #1 padding allow.
   The caller then compares it; success alone does not confirm any particular message. */
int EVP_PKEY_verify_recover(EVP_PKEY_CTX *ctx, unsigned char *rout, size_t *routlen, const unsigned char *sig,
                            size_t siglen);
int EVP_PKEY_CTX_set_signature(EVP_PKEY_CTX *ctx, const unsigned char *sig, size_t siglen);

/* ---- digest signing and verification ---- */
int EVP_DigestSignInit(EVP_MD_CTX *ctx, EVP_PKEY_CTX **pctx, const EVP_MD *type, ENGINE *e, EVP_PKEY *pkey);
/* Takes the digest by name together with a library context, where the shorter form takes a record
   and an engine. pctx, if not null, receives the key context for further settings such as the
   padding; it belongs to ctx and must not be freed. */
int EVP_DigestSignInit_ex(EVP_MD_CTX *ctx, EVP_PKEY_CTX **pctx, const char *mdname, KRVN_LIB_CTX *libctx,
                          const char *props, EVP_PKEY *pkey, const KRVN_PARAM params[]);
int EVP_DigestSignUpdate(EVP_MD_CTX *ctx, const void *data, size_t dsize);
/* A null sigret asks for the size without ending the computation, so the real call can follow at
   once. */
int EVP_DigestSignFinal(EVP_MD_CTX *ctx, unsigned char *sigret, size_t *siglen);
/* Handles the whole message at once. Schemes such as Ed25519 need the data twice and work only
   this way, without the update calls. */
int EVP_DigestSign(EVP_MD_CTX *ctx, unsigned char *sigret, size_t *siglen, const unsigned char *tbs, size_t tbslen);
int EVP_DigestVerifyInit(EVP_MD_CTX *ctx, EVP_PKEY_CTX **pctx, const EVP_MD *type, ENGINE *e, EVP_PKEY *pkey);
int EVP_DigestVerifyInit_ex(EVP_MD_CTX *ctx, EVP_PKEY_CTX **pctx, const char *mdname, KRVN_LIB_CTX *libctx,
                            const char *props, EVP_PKEY *pkey, const KRVN_PARAM params[]);
int EVP_DigestVerifyUpdate(EVP_MD_CTX *ctx, const void *data, size_t dsize);
/* Accepts just with 1; a wrong signature gives 0 and other failures may be negative. */
int EVP_DigestVerifyFinal(EVP_MD_CTX *ctx, const unsigned char *sig, size_t siglen);
/* sigret is an input here despite its name, as the const shows. */
int EVP_DigestVerify(EVP_MD_CTX *ctx, const unsigned char *sigret, size_t siglen, const unsigned char *tbs,
                     size_t tbslen);

/* ---- asymmetric encryption ---- */
int EVP_PKEY_encrypt_init(EVP_PKEY_CTX *ctx);
int EVP_PKEY_encrypt_init_ex(EVP_PKEY_CTX *ctx, const KRVN_PARAM params[]);
/* *outlen is the room at out on entry and the bytes written on return; a null out asks for the
   largest size. The input is limited by key and padding: 245 bytes for RSA-2048 with PKCS #1
   padding (256 - 11). */
int EVP_PKEY_encrypt(EVP_PKEY_CTX *ctx, unsigned char *out, size_t *outlen, const unsigned char *in, size_t inlen);
int EVP_PKEY_decrypt_init(EVP_PKEY_CTX *ctx);
int EVP_PKEY_decrypt_init_ex(EVP_PKEY_CTX *ctx, const KRVN_PARAM params[]);
/* The size reported for a null out is an upper bound; the true length of the plaintext is in
   *outlen after the real call. */
int EVP_PKEY_decrypt(EVP_PKEY_CTX *ctx, unsigned char *out, size_t *outlen, const unsigned char *in, size_t inlen);

/* ---- key exchange ---- */
int EVP_PKEY_derive_init(EVP_PKEY_CTX *ctx);
int EVP_PKEY_derive_init_ex(EVP_PKEY_CTX *ctx, const KRVN_PARAM params[]);
/* validate_peer decides whether the peer's public key is checked before use. The shorter form
   below performs the check, so choose 0 only for a key that has been checked already. */
int EVP_PKEY_derive_set_peer_ex(EVP_PKEY_CTX *ctx, EVP_PKEY *peer, int validate_peer);
int EVP_PKEY_derive_set_peer(EVP_PKEY_CTX *ctx, EVP_PKEY *peer);
/* Needs the init and then the peer key. *keylen is room on entry and length on return. The secret
   of a key agreement is not evenly random, so pass it through a key derivation before using it as
   a key. */
int EVP_PKEY_derive(EVP_PKEY_CTX *ctx, unsigned char *key, size_t *keylen);

/* ---- key encapsulation ---- */
int EVP_PKEY_encapsulate_init(EVP_PKEY_CTX *ctx, const KRVN_PARAM params[]);
/* authpriv is the sender's private key, which ties the result to the sender; the receiver uses the
   matching public key in EVP_PKEY_auth_decapsulate_init. */
int EVP_PKEY_auth_encapsulate_init(EVP_PKEY_CTX *ctx, EVP_PKEY *authpriv, const KRVN_PARAM params[]);
/* Has two outputs: wrappedkey is sent to the other side and genkey is the secret kept here. A call
   with a null wrappedkey reports both sizes. */
int EVP_PKEY_encapsulate(EVP_PKEY_CTX *ctx, unsigned char *wrappedkey, size_t *wrappedkeylen,
                         unsigned char *genkey, size_t *genkeylen);
int EVP_PKEY_decapsulate_init(EVP_PKEY_CTX *ctx, const KRVN_PARAM params[]);
int EVP_PKEY_auth_decapsulate_init(EVP_PKEY_CTX *ctx, EVP_PKEY *authpub, const KRVN_PARAM params[]);
/* Recovers the secret that genkey held on the sending side. Some schemes answer altered input with
   a different secret instead of an error, so success does not show that both sides agree. */
int EVP_PKEY_decapsulate(EVP_PKEY_CTX *ctx, unsigned char *unwrapped, size_t *unwrappedlen,
                         const unsigned char *wrapped, size_t wrappedlen);
/* Chooses the scheme by name for key types that offer more than one or have no default, as with
   RSA; it has to follow the init call. */
int EVP_PKEY_CTX_set_kem_op(EVP_PKEY_CTX *ctx, const char *op);

/* ---- envelope wrappers: sealing, opening, signing over a digest context ---- */
/* Each ek[i] has room for EVP_PKEY_get_size(pubk[i]) bytes, iv for the
 * cipher's IV length. */
int EVP_SealInit(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *type, unsigned char **ek, int *ekl, unsigned char *iv,
                 EVP_PKEY **pubk, int npubk);
/* Closes the encryption that EVP_SealInit began; the data in between goes through
   EVP_EncryptUpdate. One message key, made by EVP_SealInit, is encrypted once for each of the
   npubk recipients. */
int EVP_SealFinal(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl);
/* Undoes the sealing for one recipient: decrypts ek with priv and starts ctx with the message key.
   ek and ekl must be the entry made for this key, as the others do not decrypt with it. */
int EVP_OpenInit(EVP_CIPHER_CTX *ctx, const EVP_CIPHER *type, const unsigned char *ek, int ekl,
                 const unsigned char *iv, EVP_PKEY *priv);
int EVP_OpenFinal(EVP_CIPHER_CTX *ctx, unsigned char *out, int *outl);
/* Signs the digest collected in ctx. md receives the signature and needs EVP_PKEY_get_size(pkey)
   bytes, more than EVP_MAX_MD_SIZE for RSA, and *s its length. ctx must have been started as a
   plain digest. */
int EVP_SignFinal_ex(EVP_MD_CTX *ctx, unsigned char *md, unsigned int *s, EVP_PKEY *pkey, KRVN_LIB_CTX *libctx,
                     const char *propq);
int EVP_SignFinal(EVP_MD_CTX *ctx, unsigned char *md, unsigned int *s, EVP_PKEY *pkey);
/* The result follows EVP_PKEY_verify, so accept 1 and nothing else. */
int EVP_VerifyFinal_ex(EVP_MD_CTX *ctx, const unsigned char *sigbuf, unsigned int siglen, EVP_PKEY *pkey,
                       KRVN_LIB_CTX *libctx, const char *propq);
int EVP_VerifyFinal(EVP_MD_CTX *ctx, const unsigned char *sigbuf, unsigned int siglen, EVP_PKEY *pkey);
/* Without an argument for the room at enc_key, the caller has to provide
   EVP_PKEY_get_size(pub_key) bytes. The result is the length written, and 0 or less is failure. */
int EVP_PKEY_encrypt_old(unsigned char *enc_key, const unsigned char *key, int key_len, EVP_PKEY *pub_key);
int EVP_PKEY_decrypt_old(unsigned char *dec_key, const unsigned char *enc_key, int enc_key_len,
                         EVP_PKEY *private_key);
/* A question about the key type: X25519, for one, is for key exchange and cannot sign. */
int EVP_PKEY_can_sign(const EVP_PKEY *pkey);
/* Lets a caller test a digest name before starting, instead of finding out from a failing
   EVP_DigestSignInit_ex. */
int EVP_PKEY_digestsign_supports_digest(EVP_PKEY *pkey, KRVN_LIB_CTX *libctx, const char *name,
                                        const char *propq);

#ifdef __cplusplus
}
#endif

#endif
