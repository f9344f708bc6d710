// The per-version operations records the method rows point to, the TLS
// version state of the TLS rows and the alert mappings of the records.
#include "runtime/runtime.h"
#include "ssl/ssl_keysched.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/statem_local.h"

namespace {

using krvn::ssl::undefined;
// The placeholder function for an operations slot, chosen by the slot's member pointer.
#define KRVN_UNBUILT(slot) krvn::ssl::unbuilt<&ssl_enc_method_st::slot>

constexpr char kClientFinished[] = "client finished";
constexpr char kServerFinished[] = "server finished";
// Both labels have 15 characters, so one length, without the terminating null, serves both. A
// label of another size would need a length of its own.
constexpr uint32_t kFinishedLen = sizeof(kClientFinished) - 1;

// The initializer is positional, so its order must follow the fields of SSL_ENC_METHOD. The DTLS,
// TLS 1.3 and version-3 builders start from this record and overwrite only the slots in which they
// differ.
constexpr SSL_ENC_METHOD tls_record(int (*alert)(int), uint32_t flags) {
  return {tls1_setup_key_block,
          tls1_generate_master_secret,
          tls1_change_cipher_state,
          tls1_final_finish_mac,
          kClientFinished,
          kFinishedLen,
          kServerFinished,
          kFinishedLen,
          alert,
          tls1_export_keying_material,
          flags,
          ssl3_set_handshake_header,
          tls_close_construct_packet,
          ssl3_handshake_write};
}

// DTLS frames handshake messages its own way.
constexpr SSL_ENC_METHOD dtls_record(uint32_t flags) {
  // Key derivation, Finished labels and alert mapping stay those of TLS; just the three
  // handshake-message slots change.
  SSL_ENC_METHOD m = tls_record(tls1_alert_code, flags);
  m.set_handshake_header = dtls1_set_handshake_header;
  m.close_construct_packet = dtls1_close_construct_packet;
  m.do_write = dtls1_handshake_write;
  return m;
}

// TLS 1.3 derives its keys by HKDF rather than the PRF.
constexpr SSL_ENC_METHOD tls13_record() {
  // Slots not set below, among them the Finished labels and the handshake framing, stay as
  // tls_record filled them.
  SSL_ENC_METHOD m = tls_record(tls13_alert_code, SSL_ENC_FLAG_SIGALGS | SSL_ENC_FLAG_SHA256_PRF);
  m.setup_key_block = tls13_setup_key_block;
  m.generate_master_secret = tls13_generate_master_secret;
  m.change_cipher_state = tls13_change_cipher_state;
  m.final_finish_mac = tls13_final_finish_mac;
  m.export_keying_material = tls13_export_keying_material;
  return m;
}

constexpr SSL_ENC_METHOD version3_record() {
  SSL_ENC_METHOD m = tls_record(ssl3_alert_code, 0);
  m.setup_key_block = ssl3_setup_key_block;
  m.generate_master_secret = ssl3_generate_master_secret;
  m.change_cipher_state = ssl3_change_cipher_state;
  m.final_finish_mac = ssl3_final_finish_mac;
  // The version-3 protocol has no exporter.
  m.export_keying_material = KRVN_UNBUILT(export_keying_material);
  // Each length must be changed together with its label, as nothing here measures the string.
  m.client_finished_label = "CLNT";
  m.client_finished_label_len = 4;
  m.server_finished_label = "SRVR";
  m.server_finished_label_len = 4;
  return m;
}

constexpr SSL_ENC_METHOD undefined_record() {
  // Value initialization leaves the slots not named below null or zero, among them the labels and
  // the handshake framing.
  SSL_ENC_METHOD m{};
  // decltype gives each placeholder the exact signature of its slot.
  m.setup_key_block = undefined<decltype(m.setup_key_block)>;
  m.generate_master_secret = undefined<decltype(m.generate_master_secret)>;
  m.change_cipher_state = undefined<decltype(m.change_cipher_state)>;
  m.final_finish_mac = undefined<decltype(m.final_finish_mac)>;
  m.alert_value = undefined<decltype(m.alert_value)>;
  m.export_keying_material = undefined<decltype(m.export_keying_material)>;
  return m;
}

#undef KRVN_UNBUILT

}  // namespace

namespace krvn::ssl {

const SSL_ENC_METHOD tls13_enc_method = tls13_record();
// The flags also steer code outside key derivation: tls1_save_sigalgs reads SSL_ENC_FLAG_SIGALGS
// and ignores a peer's schemes when a record lacks it.
const SSL_ENC_METHOD tls12_enc_method =
    tls_record(tls1_alert_code, SSL_ENC_FLAG_SIGALGS | SSL_ENC_FLAG_SHA256_PRF | SSL_ENC_FLAG_TLS1_2_CIPHERS);
const SSL_ENC_METHOD tls11_enc_method = tls_record(tls1_alert_code, 0);
const SSL_ENC_METHOD tls1_enc_method = tls_record(tls1_alert_code, 0);
const SSL_ENC_METHOD dtls12_enc_method = dtls_record(SSL_ENC_FLAG_SIGALGS | SSL_ENC_FLAG_SHA256_PRF | SSL_ENC_FLAG_DTLS |
                                                     SSL_ENC_FLAG_TLS1_2_CIPHERS);
const SSL_ENC_METHOD dtls1_enc_method = dtls_record(SSL_ENC_FLAG_DTLS);
const SSL_ENC_METHOD ssl3_enc_method = version3_record();
const SSL_ENC_METHOD undefined_enc_method = undefined_record();

}  // namespace krvn::ssl

namespace {

// Alert descriptions by what each mapping does with them.
struct AlertMap {
  uint8_t code;
  int8_t wire;  // -1: the version has no such alert
};

// A code with no row gives -1, so a new alert stays unmapped until a table lists it. Code 100, for
// example, has a row in the TLS table but none in the version-3 table, and gives -1 there.
int map_alert(const AlertMap *rows, size_t n, int code) {
  for (size_t i = 0; i < n; ++i)
    if (rows[i].code == code) return rows[i].wire;
  return -1;
}

// Codes map to themselves except 109 and 116, which become 40 because they are defined only from
// TLS 1.3 on. tls13_alert_code catches those two before this table is read.
constexpr AlertMap kTls1Alerts[] = {
    {0, 0},     {10, 10},   {20, 20},   {21, 21},   {22, 22},   {30, 30},   {40, 40},   {42, 42},
    {43, 43},   {44, 44},   {45, 45},   {46, 46},   {47, 47},   {48, 48},   {49, 49},   {50, 50},
    {51, 51},   {60, 60},   {70, 70},   {71, 71},   {80, 80},   {86, 86},   {90, 90},   {100, 100},
    {109, 40},  {110, 110}, {111, 111}, {112, 112}, {113, 113}, {114, 114}, {115, 115}, {116, 40},
    {120, 120},
};

// The version-3 protocol knew fewer alerts: the rest fold into the
// nearest it has.
constexpr AlertMap kSsl3Alerts[] = {
    {0, 0},    {10, 10},  {30, 30},  {41, 41},  {43, 43},  {44, 44},  {45, 45},  {46, 46},  {47, 47},
    {86, 86},  {115, 115}, {120, 120}, {20, 20}, {21, 20}, {22, 20}, {42, 42}, {48, 42},  {40, 40},
    {49, 40},  {50, 40},  {51, 40},  {60, 40},  {70, 40},  {71, 40},  {80, 40},  {90, 40},  {109, 40},
    {110, 40}, {111, 40}, {112, 40}, {113, 40}, {114, 40}, {116, 40},
};

}  // namespace

extern "C" {

int tls1_alert_code(int code) { return map_alert(kTls1Alerts, sizeof kTls1Alerts / sizeof kTls1Alerts[0], code); }

int tls13_alert_code(int code) {
  if (code == SSL_AD_MISSING_EXTENSION || code == SSL_AD_CERTIFICATE_REQUIRED) return code;
  return tls1_alert_code(code);
}

// Several codes can share one result: 48 becomes 42, while 21 and 22 both become 20.
int ssl3_alert_code(int code) { return map_alert(kSsl3Alerts, sizeof kSsl3Alerts / sizeof kSsl3Alerts[0], code); }

int tls1_new(SSL *s) {
  // ssl3_new must come first, as ssl_clear works on the state it makes. The clear goes through the
  // method table, so each method runs its own; if it fails, nothing is freed here.
  if (ssl3_new(s) == 0) return 0;
  return krvn_call(s->method->ssl_clear, s) != 0 ? 1 : 0;
}

void tls1_free(SSL *s) {
  if (krvn::ssl::connection_of(s) == nullptr) return;
  ssl3_free(s);
}

int tls1_clear(SSL *s) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  if (sc == nullptr || ssl3_clear(s) == 0) return 0;
  const SSL_METHOD *m = krvn::ssl::method_of(sc);
  // A version-flexible method has no version of its own yet and starts from TLS 1.3; a fixed one
  // starts from the version in its method row.
  sc->version = m->version == TLS_ANY_VERSION ? TLS1_3_VERSION : static_cast<int>(m->version);
  return 1;
}

// Two hours in nanoseconds. Both factors are 64-bit because the product, 7.2 * 10^12, does not fit
// in 32 bits.
KRVN_TIME tls1_default_timeout(void) { return UINT64_C(7200) * UINT64_C(1000000000); }

}  // extern "C"
