// Texts of handshake states and of alert values, for applications and the
// library's own diagnostics.
#include "ssl/ssl_local.h"

namespace {

// Both texts are string literals, so the pointers handed to applications stay valid for the life
// of the program and must not be freed.
struct Texts {
  const char *long_text;
  const char *short_text;
};

// By handshake state number.
constexpr Texts kStates[] = {
    {"before SSL initialization", "PINIT"},
    {"SSL negotiation finished successfully", "SSLOK"},
    {"DTLS1 read hello verify request", "DRCHV"},
    {"SSLv3/TLS read server hello", "TRSH"},
    {"SSLv3/TLS read server certificate", "TRSC"},
    {"TLSv1.3 read server compressed certificate", "TRSCC"},
    {"SSLv3/TLS read certificate status", "TRCS"},
    {"SSLv3/TLS read server key exchange", "TRSKE"},
    {"SSLv3/TLS read server certificate request", "TRCR"},
    {"SSLv3/TLS read server done", "TRSD"},
    {"SSLv3/TLS read server session ticket", "TRST"},
    {"SSLv3/TLS read change cipher spec", "TRCCS"},
    {"SSLv3/TLS read finished", "TRFIN"},
    {"SSLv3/TLS write client hello", "TWCH"},
    {"SSLv3/TLS write client certificate", "TWCC"},
    {"TLSv1.3 write client compressed certificate", "TWCCC"},
    {"SSLv3/TLS write client key exchange", "TWCKE"},
    {"SSLv3/TLS write certificate verify", "TWCV"},
    {"SSLv3/TLS write change cipher spec", "TWCCS"},
    {"SSLv3/TLS write next proto", "TWNP"},
    {"SSLv3/TLS write finished", "TWFIN"},
    {"SSLv3/TLS write hello request", "TWHR"},
    {"SSLv3/TLS read client hello", "TRCH"},
    {"DTLS1 write hello verify request", "DWCHV"},
    {"SSLv3/TLS write server hello", "TWSH"},
    {"SSLv3/TLS write certificate", "TWSC"},
    {"TLSv1.3 write server compressed certificate", "TWSCC"},
    {"SSLv3/TLS write key exchange", "TWSKE"},
    {"SSLv3/TLS write certificate request", "TWCR"},
    {"SSLv3/TLS write server done", "TWSD"},
    {"SSLv3/TLS read client certificate", "TRCC"},
    {"TLSv1.3 read client compressed certificate", "TRCCC"},
    {"SSLv3/TLS read client key exchange", "TRCKE"},
    {"SSLv3/TLS read certificate verify", "TRCV"},
    {"SSLv3/TLS read next proto", "TRNP"},
    {"SSLv3/TLS read change cipher spec", "TRCCS"},
    {"SSLv3/TLS read finished", "TRFIN"},
    {"SSLv3/TLS write session ticket", "TWST"},
    {"SSLv3/TLS write certificate status", "TWCS"},
    {"SSLv3/TLS write change cipher spec", "TWCCS"},
    {"SSLv3/TLS write finished", "TWFIN"},
    {"TLSv1.3 write encrypted extensions", "TWEE"},
    {"TLSv1.3 read encrypted extensions", "TREE"},
    {"TLSv1.3 read server certificate verify", "TRSCV"},
    {"TLSv1.3 write server certificate verify", "TWSCV"},
    {"SSLv3/TLS read hello request", "TRHR"},
    {"TLSv1.3 write server key update", "TWSKU"},
    {"TLSv1.3 write client key update", "TWCKU"},
    {"TLSv1.3 read client key update", "TRCKU"},
    {"TLSv1.3 read server key update", "TRSKU"},
    {"TLSv1.3 early data", "TED"},
    {"TLSv1.3 pending early data end", "TPEDE"},
    {"TLSv1.3 write end of early data", "TWEOED"},
    {"TLSv1.3 read end of early data", "TREOED"},
};
// A row's position is its state number. This check catches a missing or surplus row but not two
// swapped ones, so a new state needs its row at exactly the index of its number.
static_assert(sizeof kStates / sizeof kStates[0] == KRVN_HS_COUNT);

// Alert numbers have gaps, such as 0, 10, 20 and then 120, so each row carries its own number and
// the table is searched rather than indexed.
struct AlertTexts {
  uint8_t desc;
  Texts texts;
};

// By description; no-application-protocol has no short text of its own.
constexpr AlertTexts kAlerts[] = {
    {0, {"close notify", "CN"}},
    {10, {"unexpected message", "UM"}},
    {20, {"bad record mac", "BM"}},
    {21, {"decryption failed", "DC"}},
    {22, {"record overflow", "RO"}},
    {30, {"decompression failure", "DF"}},
    {40, {"handshake failure", "HF"}},
    {41, {"no certificate", "NC"}},
    {42, {"bad certificate", "BC"}},
    {43, {"unsupported certificate", "UC"}},
    {44, {"certificate revoked", "CR"}},
    {45, {"certificate expired", "CE"}},
    {46, {"certificate unknown", "CU"}},
    {47, {"illegal parameter", "IP"}},
    {48, {"unknown CA", "CA"}},
    {49, {"access denied", "AD"}},
    {50, {"decode error", "DE"}},
    {51, {"decrypt error", "CY"}},
    {60, {"export restriction", "ER"}},
    {70, {"protocol version", "PV"}},
    {71, {"insufficient security", "IS"}},
    {80, {"internal error", "IE"}},
    {90, {"user canceled", "US"}},
    {100, {"no renegotiation", "NR"}},
    {110, {"unsupported extension", "UE"}},
    {111, {"certificate unobtainable", "CO"}},
    {112, {"unrecognized name", "UN"}},
    {113, {"bad certificate status response", "BR"}},
    {114, {"bad certificate hash value", "BH"}},
    {115, {"unknown PSK identity", "UP"}},
    {120, {"no application protocol", "UK"}},
};

// Serves both when no connection can be had from the object and when its state machine has failed.
constexpr Texts kNoConnection = {"error", "SSLERR"};
constexpr Texts kUnknownState = {"unknown state", "UNKWN"};
// The short text "UK" is also that of alert 120, so only the long text tells an unknown alert from
// no application protocol.
constexpr Texts kUnknownAlert = {"unknown", "UK"};

// Returns a reference to a table row or a constant with static storage, so nothing is copied and
// the result does not depend on the connection living on.
const Texts &state_texts(const SSL *s) {
  const SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  // The null test must come first because the state machine is asked through the same pointer. An
  // error hides the state number, so a failed handshake does not show the state it stopped in.
  if (sc == nullptr || krvn_statem_in_error(sc) != 0) return kNoConnection;
  const int state = krvn_statem_get_state(sc);
  // The bounds keep a negative number, or one at or past the count, from reading outside the
  // table.
  return state >= 0 && state < KRVN_HS_COUNT ? kStates[state] : kUnknownState;
}

// Accepts a bare description or a value with the level above it: 0x0228 and 0x28 both give 40,
// "handshake failure".
const Texts &alert_texts(int value) {
  const int desc = value & 0xFF;
  // The first match wins, so a second row with the same number would never be reached.
  for (const AlertTexts &a : kAlerts)
    if (a.desc == desc) return a.texts;
  return kUnknownAlert;
}

// Looks at the bits above the low byte: 0x0228 gives 2, fatal. A bare description such as 40 gives
// level 0 and so "unknown".
const Texts &level_texts(int value) {
  static constexpr Texts kWarning = {"warning", "W"};
  static constexpr Texts kFatal = {"fatal", "F"};
  static constexpr Texts kUnknown = {"unknown", "U"};
  // The shifted value is not masked, so further bits above the level, as in 0x10228, also end in
  // the default case.
  switch (value >> 8) {
    case SSL3_AL_WARNING:
      return kWarning;
    case SSL3_AL_FATAL:
      return kFatal;
    default:
      return kUnknown;
  }
}

}  // namespace

extern "C" {

const char *SSL_state_string_long(const SSL *s) { return state_texts(s).long_text; }
// Neither this text nor the long one identifies a state uniquely: "TRFIN" and "TRCCS" each stand
// in two rows, one for each side of the handshake. Code that must tell states apart needs the
// state number.
const char *SSL_state_string(const SSL *s) { return state_texts(s).short_text; }
const char *SSL_alert_type_string_long(int value) { return level_texts(value).long_text; }
const char *SSL_alert_type_string(int value) { return level_texts(value).short_text; }
// Takes the same combined value as the type functions, so a caller can pass one value to both and
// get the level and the description.
const char *SSL_alert_desc_string_long(int value) { return alert_texts(value).long_text; }
const char *SSL_alert_desc_string(int value) { return alert_texts(value).short_text; }

}  // extern "C"
