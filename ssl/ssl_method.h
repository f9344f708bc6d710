// The protocol method row and the per-version operations record it points
// to. A row is constant: the 25 of them are one table (ssl/methods.cc) built
// from two slot sets, one for TLS and one for DTLS, that differ in nine
// slots; rows differ from their set only in version, flags, mask, the
// operations record and the role (accept or connect undefined). A slot
// whose operation is not built yet holds a typed undefined operation, which
// records "called a function you should not call" like the slots a row does
// not support, so every slot can be called and fails cleanly until it is
// filled.
#ifndef QUORIX_SSL_SSL_METHOD_H
#define QUORIX_SSL_SSL_METHOD_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "include/internal/time.h"
#include "include/internal/wpacket.h"
#include "include/korvane/err.h"
#include "include/korvane/ssl.h"

typedef struct ssl_connection_st SSL_CONNECTION;
typedef struct ssl_enc_method_st SSL_ENC_METHOD;

// enc_flags of an operations record.
constexpr uint32_t SSL_ENC_FLAG_SIGALGS = 0x2;
constexpr uint32_t SSL_ENC_FLAG_SHA256_PRF = 0x4;
constexpr uint32_t SSL_ENC_FLAG_DTLS = 0x8;
constexpr uint32_t SSL_ENC_FLAG_TLS1_2_CIPHERS = 0x10;

// Message type of a ChangeCipherSpec in the handshake framing.
constexpr int SSL3_MT_CHANGE_CIPHER_SPEC = 0x0101;

// Record content types.
constexpr uint8_t SSL3_RT_CHANGE_CIPHER_SPEC = 20;
constexpr uint8_t SSL3_RT_ALERT = 21;
constexpr uint8_t SSL3_RT_HANDSHAKE = 22;
constexpr uint8_t SSL3_RT_APPLICATION_DATA = 23;

struct ssl_enc_method_st {
  int (*setup_key_block)(SSL_CONNECTION *s);
  int (*generate_master_secret)(SSL_CONNECTION *s, unsigned char *out, unsigned char *p, size_t len,
                                size_t *secret_size);
  int (*change_cipher_state)(SSL_CONNECTION *s, int which);
  size_t (*final_finish_mac)(SSL_CONNECTION *s, const char *str, size_t slen, unsigned char *p);
  const char *client_finished_label;
  uint32_t client_finished_label_len;
  const char *server_finished_label;
  uint32_t server_finished_label_len;
  int (*alert_value)(int code);
  int (*export_keying_material)(SSL_CONNECTION *s, unsigned char *out, size_t olen, const char *label,
                                size_t llen, const unsigned char *context, size_t contextlen, int use_context);
  uint32_t enc_flags;
  int (*set_handshake_header)(SSL_CONNECTION *s, WPACKET *pkt, int htype);
  int (*close_construct_packet)(SSL_CONNECTION *s, WPACKET *pkt, int htype);
  int (*do_write)(SSL_CONNECTION *s);
};

// The 29 slots, in the row's order. Every slot takes the public object;
// the operation finds the connection behind it.
struct ssl_method_st {
  uint32_t version;
  uint32_t flags;
  uint64_t mask;
  SSL *(*ssl_new)(SSL_CTX *ctx);
  void (*ssl_free)(SSL *s);
  int (*ssl_reset)(SSL *s);
  int (*ssl_init)(SSL *s);
  int (*ssl_clear)(SSL *s);
  void (*ssl_deinit)(SSL *s);
  int (*ssl_accept)(SSL *s);
  int (*ssl_connect)(SSL *s);
  int (*ssl_read)(SSL *s, void *buf, size_t len, size_t *readbytes);
  int (*ssl_peek)(SSL *s, void *buf, size_t len, size_t *readbytes);
  int (*ssl_write)(SSL *s, const void *buf, size_t len, size_t *written);
  int (*ssl_shutdown)(SSL *s);
  int (*ssl_renegotiate)(SSL *s);
  int (*ssl_renegotiate_check)(SSL *s, int initok);
  int (*ssl_read_bytes)(SSL *s, uint8_t type, uint8_t *recvd_type, unsigned char *buf, size_t len, int peek,
                        size_t *readbytes);
  int (*ssl_write_bytes)(SSL *s, uint8_t type, const void *buf, size_t len, size_t *written);
  int (*ssl_dispatch_alert)(SSL *s);
  long (*ssl_ctrl)(SSL *s, int cmd, long larg, void *parg);
  long (*ssl_ctx_ctrl)(SSL_CTX *ctx, int cmd, long larg, void *parg);
  const SSL_CIPHER *(*get_cipher_by_char)(const unsigned char *ptr);
  int (*put_cipher_by_char)(const SSL_CIPHER *cipher, WPACKET *pkt, size_t *len);
  size_t (*ssl_pending)(const SSL *s);
  int (*num_ciphers)(void);
  const SSL_CIPHER *(*get_cipher)(unsigned int ncipher);
  KRVN_TIME (*get_timeout)(void);
  const SSL_ENC_METHOD *ssl3_enc;
  void *(*ssl_version)(void);
  long (*ssl_callback_ctrl)(SSL *s, int cb_id, void (*fp)(void));
  long (*ssl_ctx_callback_ctrl)(SSL_CTX *ctx, int cb_id, void (*fp)(void));
};

extern "C" {

// The undefined operations: record 0xC0101 and answer 0, or null.
int ssl_undefined_function(SSL *s);
void *ssl_undefined_void_function(void);

// The internal getters, reached through the version tables of the
// handshake's version negotiation.
const SSL_METHOD *tlsv1_3_server_method(void);
const SSL_METHOD *tlsv1_2_server_method(void);
const SSL_METHOD *tlsv1_1_server_method(void);
const SSL_METHOD *tlsv1_server_method(void);
const SSL_METHOD *tlsv1_3_client_method(void);
const SSL_METHOD *tlsv1_2_client_method(void);
const SSL_METHOD *tlsv1_1_client_method(void);
const SSL_METHOD *tlsv1_client_method(void);
const SSL_METHOD *dtlsv1_server_method(void);
const SSL_METHOD *dtlsv1_2_server_method(void);
const SSL_METHOD *dtlsv1_client_method(void);
const SSL_METHOD *dtls_bad_ver_client_method(void);
const SSL_METHOD *dtlsv1_2_client_method(void);

}  // extern "C"

namespace krvn::ssl {

// A typed copy of the undefined operation, for a slot of any form: the
// slots a row does not support, the undefined operations record, and the
// slots whose operation is not built yet.
template <class R, class... A>
R undefined_op(A...) {
  ERR_raise(ERR_LIB_SSL, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
  if constexpr (!std::is_void_v<R>) return R{};
}

template <class F>
struct undefined_of;
template <class R, class... A>
struct undefined_of<R (*)(A...)> {
  static constexpr R (*fn)(A...) = &undefined_op<R, A...>;
};

// undefined<F>: the undefined operation of form F.
template <class F>
inline constexpr F undefined = undefined_of<F>::fn;

// unbuilt<&record::slot>: the slot's own undefined operation, a function
// of its own for each slot, so two slots of one form that are not built
// yet still tell apart (a connection's handshake function is known by
// which slot it came from).
template <class M>
struct member_type;
template <class C, class F>
struct member_type<F C::*> {
  using type = F;
};
template <auto Slot, class F>
struct slot_undefined;
template <auto Slot, class R, class... A>
struct slot_undefined<Slot, R (*)(A...)> {
  static R fn(A... a) { return undefined_op<R, A...>(a...); }
};
template <auto Slot>
inline constexpr auto unbuilt = &slot_undefined<Slot, typename member_type<decltype(Slot)>::type>::fn;

// The operations records of the seven versions and the undefined one.
extern const SSL_ENC_METHOD tls13_enc_method;
extern const SSL_ENC_METHOD tls12_enc_method;
extern const SSL_ENC_METHOD tls11_enc_method;
extern const SSL_ENC_METHOD tls1_enc_method;
extern const SSL_ENC_METHOD dtls12_enc_method;
extern const SSL_ENC_METHOD dtls1_enc_method;
extern const SSL_ENC_METHOD ssl3_enc_method;
extern const SSL_ENC_METHOD undefined_enc_method;

// All 25 rows in their fixed order (for the table tests and the version
// tables).
constexpr size_t kMethodRows = 25;
const SSL_METHOD *method_row(size_t index);

// The QUIC client methods (the QUIC layer's two records): their contexts
// keep their method, and their connections take no quiet shutdown,
// fragment-length mode or early-data callback from the context.
bool is_quic_client_method(const SSL_METHOD *m);

// DTLS rows are told by their operations record.
inline bool method_is_dtls(const SSL_METHOD *m) { return (m->ssl3_enc->enc_flags & SSL_ENC_FLAG_DTLS) != 0; }

}  // namespace krvn::ssl

#endif
