// The 25 protocol method rows, their getters and the undefined operations.
// Each row is one of two slot sets (TLS, DTLS) with its version, flags,
// mask, operations record and role; a role the row does not take has
// ssl_undefined_function in its handshake slot.
#include "ssl/d1_local.h"
#include "ssl/ssl_local.h"

namespace {

// The slot of an operation that is not built yet.
#define KRVN_UNBUILT(slot) krvn::ssl::unbuilt<&ssl_method_st::slot>

// The initialisers are positional and must follow the member order of SSL_METHOD. The three
// leading zeros and the null are filled in by row(), so this set is not usable as a method by
// itself.
constexpr SSL_METHOD kTlsSlots = {
    0,
    0,
    0,
    krvn_ssl_connection_new,
    krvn_ssl_connection_free,
    krvn_ssl_connection_reset,
    tls1_new,
    tls1_clear,
    tls1_free,
    krvn_statem_accept,
    krvn_statem_connect,
    ssl3_read,
    ssl3_peek,
    ssl3_write,
    ssl3_shutdown,
    ssl3_renegotiate,
    ssl3_renegotiate_check,
    ssl3_read_bytes,
    ssl3_write_bytes,
    ssl3_dispatch_alert,
    ssl3_ctrl,
    ssl3_ctx_ctrl,
    ssl3_get_cipher_by_char,
    ssl3_put_cipher_by_char,
    ssl3_pending,
    ssl3_num_ciphers,
    ssl3_get_cipher,
    tls1_default_timeout,
    nullptr,
    ssl_undefined_void_function,
    ssl3_callback_ctrl,
    ssl3_ctx_callback_ctrl,
};

// The DTLS set differs in the version state, shutdown, the record reads
// and writes, alert dispatch, control and the session lifetime.
constexpr SSL_METHOD dtls_slots() {
  // Starts from a copy, so a slot not reassigned below is shared with TLS: the handshake
  // functions, ssl3_read and ssl3_write, for instance. A new TLS slot reaches DTLS too unless it
  // is overridden here.
  SSL_METHOD m = kTlsSlots;
  m.ssl_init = dtls1_new;
  m.ssl_clear = dtls1_clear;
  m.ssl_deinit = dtls1_free;
  m.ssl_shutdown = dtls1_shutdown;
  m.ssl_read_bytes = dtls1_read_bytes;
  m.ssl_write_bytes = dtls1_write_app_data_bytes;
  m.ssl_dispatch_alert = dtls1_dispatch_alert;
  m.ssl_ctrl = dtls1_ctrl;
  m.get_timeout = dtls1_default_timeout;
  return m;
}
constexpr SSL_METHOD kDtlsSlots = dtls_slots();

// Which handshake directions a row accepts; row() turns it into function slots, and the finished
// method does not store it.
enum class Role { both, server, client };

// Builds a row by value from a slot set, leaving the set itself unchanged, so one set can serve
// many rows. Being constexpr, it lets the table be computed at compile time.
constexpr SSL_METHOD row(const SSL_METHOD &slots, uint32_t version, uint32_t flags, uint64_t mask,
                         const SSL_ENC_METHOD *enc, Role role) {
  SSL_METHOD m = slots;
  m.version = version;
  m.flags = flags;
  m.mask = mask;
  m.ssl3_enc = enc;
  // A server row cannot connect and a client row cannot accept: the blocked call queues an error
  // and returns 0. Role::both leaves the two slots as they were.
  if (role == Role::server) m.ssl_connect = ssl_undefined_function;
  if (role == Role::client) m.ssl_accept = ssl_undefined_function;
  return m;
}

// The disabling option bits.
constexpr uint64_t kNoTls1 = 0x04000000;
constexpr uint64_t kNoTls1_2 = 0x08000000;
constexpr uint64_t kNoTls1_1 = 0x10000000;
constexpr uint64_t kNoTls1_3 = 0x20000000;
// Marks the older versions.
constexpr uint32_t kOld = 2;

using namespace krvn::ssl;

// Binds the TLS slots, so that a table entry cannot pair a TLS version with the DTLS record
// functions by a slip in the first argument.
constexpr SSL_METHOD tls_row(uint32_t v, uint32_t f, uint64_t m, const SSL_ENC_METHOD *e, Role r) {
  return row(kTlsSlots, v, f, m, e, r);
}
constexpr SSL_METHOD dtls_row(uint32_t v, uint32_t f, uint64_t m, const SSL_ENC_METHOD *e, Role r) {
  return row(kDtlsSlots, v, f, m, e, r);
}

// The getters below use fixed positions, so the order is part of the contract. TLS has five rows
// per role (any, 1.3, 1.2, 1.1, 1.0) for both, server and client, starting at 0, 5 and 10; the TLS
// 1.2 client is thus 10 + 2 = 12. DTLS starts at 15, with its groups at 15, 18 and 21. A row
// inserted in the middle shifts all getters after it, and too few rows for kMethodRows would leave
// zeroed ones at the end without a compile error.
const SSL_METHOD kRows[kMethodRows] = {
    tls_row(TLS_ANY_VERSION, 0, 0, &tls12_enc_method, Role::both),
    tls_row(TLS1_3_VERSION, 0, kNoTls1_3, &tls13_enc_method, Role::both),
    tls_row(TLS1_2_VERSION, 0, kNoTls1_2, &tls12_enc_method, Role::both),
    tls_row(TLS1_1_VERSION, kOld, kNoTls1_1, &tls11_enc_method, Role::both),
    tls_row(TLS1_VERSION, kOld, kNoTls1, &tls1_enc_method, Role::both),
    tls_row(TLS_ANY_VERSION, 0, 0, &tls12_enc_method, Role::server),
    tls_row(TLS1_3_VERSION, 0, kNoTls1_3, &tls13_enc_method, Role::server),
    tls_row(TLS1_2_VERSION, 0, kNoTls1_2, &tls12_enc_method, Role::server),
    tls_row(TLS1_1_VERSION, kOld, kNoTls1_1, &tls11_enc_method, Role::server),
    tls_row(TLS1_VERSION, kOld, kNoTls1, &tls1_enc_method, Role::server),
    tls_row(TLS_ANY_VERSION, 0, 0, &tls12_enc_method, Role::client),
    tls_row(TLS1_3_VERSION, 0, kNoTls1_3, &tls13_enc_method, Role::client),
    tls_row(TLS1_2_VERSION, 0, kNoTls1_2, &tls12_enc_method, Role::client),
    tls_row(TLS1_1_VERSION, kOld, kNoTls1_1, &tls11_enc_method, Role::client),
    tls_row(TLS1_VERSION, kOld, kNoTls1, &tls1_enc_method, Role::client),
    dtls_row(DTLS1_VERSION, kOld, kNoTls1, &dtls1_enc_method, Role::both),
    dtls_row(DTLS1_2_VERSION, 0, kNoTls1_2, &dtls12_enc_method, Role::both),
    dtls_row(DTLS_ANY_VERSION, 0, 0, &dtls12_enc_method, Role::both),
    dtls_row(DTLS1_VERSION, kOld, kNoTls1, &dtls1_enc_method, Role::server),
    dtls_row(DTLS1_2_VERSION, 0, kNoTls1_2, &dtls12_enc_method, Role::server),
    dtls_row(DTLS_ANY_VERSION, 0, 0, &dtls12_enc_method, Role::server),
    dtls_row(DTLS1_VERSION, kOld, kNoTls1, &dtls1_enc_method, Role::client),
    dtls_row(DTLS1_BAD_VER, kOld, kNoTls1, &dtls1_enc_method, Role::client),
    dtls_row(DTLS1_2_VERSION, 0, kNoTls1_2, &dtls12_enc_method, Role::client),
    dtls_row(DTLS_ANY_VERSION, 0, 0, &dtls12_enc_method, Role::client),
};

#undef KRVN_UNBUILT

}  // namespace

namespace krvn::ssl {

// Null past the end lets a caller walk the table by index without knowing its size.
const SSL_METHOD *method_row(size_t index) { return index < kMethodRows ? &kRows[index] : nullptr; }

}  // namespace krvn::ssl

extern "C" {

// Fills handshake slots with a role the row does not take, so the call fails with a queued error
// instead of jumping through a null pointer.
int ssl_undefined_function(SSL *) {
  ERR_raise(ERR_LIB_SSL, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
  return 0;
}

void *ssl_undefined_void_function(void) {
  ERR_raise(ERR_LIB_SSL, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
  return nullptr;
}

// Getters by row number (1-based, as the table above counts).
const SSL_METHOD *TLS_any_version_method(void) { return &kRows[0]; }
// The subscripts count from 0: the any-version row leads each TLS group, hence 0, 5 and 10.
const SSL_METHOD *TLS_any_version_server_method(void) { return &kRows[5]; }
const SSL_METHOD *TLS_any_version_client_method(void) { return &kRows[10]; }
const SSL_METHOD *TLSv1_method(void) { return &kRows[4]; }
const SSL_METHOD *TLSv1_server_method(void) { return &kRows[9]; }
const SSL_METHOD *TLSv1_client_method(void) { return &kRows[14]; }
// In the DTLS groups the any-version row comes last. The client group has four rows instead of
// three, so the step from 20 to 24 is larger than that from 17 to 20.
const SSL_METHOD *DTLS_any_version_method(void) { return &kRows[17]; }
const SSL_METHOD *DTLS_any_version_server_method(void) { return &kRows[20]; }
const SSL_METHOD *DTLS_any_version_client_method(void) { return &kRows[24]; }

const SSL_METHOD *tlsv1_3_server_method(void) { return &kRows[6]; }
const SSL_METHOD *tlsv1_2_server_method(void) { return &kRows[7]; }
const SSL_METHOD *tlsv1_1_server_method(void) { return &kRows[8]; }
// The same row as TLSv1_server_method, so both getters return one address and methods can be
// compared by pointer.
const SSL_METHOD *tlsv1_server_method(void) { return &kRows[9]; }
const SSL_METHOD *tlsv1_3_client_method(void) { return &kRows[11]; }
const SSL_METHOD *tlsv1_2_client_method(void) { return &kRows[12]; }
const SSL_METHOD *tlsv1_1_client_method(void) { return &kRows[13]; }
const SSL_METHOD *tlsv1_client_method(void) { return &kRows[14]; }
const SSL_METHOD *dtlsv1_server_method(void) { return &kRows[18]; }
const SSL_METHOD *dtlsv1_2_server_method(void) { return &kRows[19]; }
const SSL_METHOD *dtlsv1_client_method(void) { return &kRows[21]; }
// This version exists only as a client row; there is no matching server or two-role row.
const SSL_METHOD *dtls_bad_ver_client_method(void) { return &kRows[22]; }
const SSL_METHOD *dtlsv1_2_client_method(void) { return &kRows[23]; }

}  // extern "C"
