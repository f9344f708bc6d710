// The QUIC port: its network BIOs and poll descriptors, the datagram
// routing to channels by connection ID and stateless reset token, the
// adoption of new connections by a waiting server channel, and the tick
// of all its channels.
#include "include/internal/quic_port.h"

#include "include/internal/err.h"
#include "include/internal/quic_channel.h"
#include "include/internal/quic_dlist.h"
#include "include/internal/quic_engine.h"
#include "include/korvane/crypto.h"
#include "include/korvane/sslerr.h"
#include "ssl/ssl_local.h"

namespace {

// Local IDs have 8 bytes on a port with many connections. Any other port uses empty IDs, which
// cannot tell connections apart.
constexpr uint8_t kMultiConnDcidLen = 8;
// Eight bytes is the least RFC 9000 allows for a client's first destination ID.
constexpr uint8_t kInitDcidLen = 8;
// The shortest datagram that can end in a reset token: a first byte, a
// connection ID's worth of room and the 16-byte token (RFC 9000, 10.3).
constexpr size_t kMinStatelessResetLen = 21;
// The options a QUIC connection keeps on its inner TLS object.
constexpr uint64_t kQuicInnerTlsOptions = 0x3DF6FFB85ull;

bool has(const QUIC_PORT *port, uint32_t flag) { return (port->flags & flag) != 0; }

// Given to the demultiplexer as its clock, so it runs on the same time as the engine.
KRVN_TIME port_get_time(void *arg) { return krvn_quic_port_get_time(static_cast<QUIC_PORT *>(arg)); }

// Compares the datagram's last 16 bytes with the registered tokens. In a 21-byte datagram the
// token is bytes 5 to 20. The first byte must have the 0x40 bit set, as a reset is made to look
// like an ordinary short-header packet.
bool port_try_stateless_reset(QUIC_PORT *port, const QUIC_RX_DATAGRAM *e) {
  if (e->data_len < kMinStatelessResetLen || (e->data()[0] & 0x40) == 0) return false;
  const unsigned char *token = e->data() + e->data_len - KRVN_QUIC_STATELESS_RESET_TOKEN_LEN;
  bool matched = false;
  void *opaque = nullptr;
  // One token may be registered by several channels: every one is reset.
  for (size_t idx = 0; krvn_quic_srtm_lookup(port->srtm, token, idx, &opaque, nullptr); idx++) {
    krvn_quic_channel_on_stateless_reset(static_cast<QUIC_CHANNEL *>(opaque));
    matched = true;
  }
  return matched;
}

// A datagram that may open a new connection: at least 1200 bytes, its
// first packet a version 1 Initial.
bool port_is_new_conn_initial(QUIC_PORT *port, const QUIC_RX_DATAGRAM *e, QUIC_PKT_HDR *hdr) {
  // Two cheap tests before any parsing: the size, and the 0x80 bit that marks a long header, which
  // an Initial has.
  if (e->data_len < KRVN_QUIC_MIN_INITIAL_DGRAM_LEN || (e->data()[0] & 0x80) == 0) return false;
  PACKET pkt;
  if (!packet_buf_init(&pkt, e->data(), e->data_len)) return false;
  // The packet is still under header protection, so only the fields readable without keys are
  // decoded. That is enough for the version, type and both connection IDs.
  if (!krvn_quic_wire_decode_pkt_hdr(&pkt, port->rx_short_dcid_len, 1, 1, hdr, nullptr)) return false;
  return hdr->version == KRVN_QUIC_VERSION_1 && hdr->type() == KRVN_QUIC_PKT_TYPE_INITIAL;
}

// Takes each datagram through reset token, known connection ID and new connection, in that order.
// Each path either hands the datagram on to a channel or its receiver, or gives it back to the
// demultiplexer, so it must not be touched after that.
void port_default_packet_handler(QUIC_RX_DATAGRAM *e, void *arg, const QUIC_CONN_ID *dcid) {
  auto *port = static_cast<QUIC_PORT *>(arg);
  if (!krvn_quic_port_is_running(port) || port_try_stateless_reset(port, e))
    return krvn_quic_demux_release_datagram(port->demux, e);
  void *opaque = nullptr;
  if (dcid != nullptr && krvn_quic_lcidm_lookup(port->lcidm, dcid, nullptr, &opaque))
    return krvn_quic_channel_inject(static_cast<QUIC_CHANNEL *>(opaque), e);
  // Null when no server channel is waiting, and then a datagram for an unknown ID is dropped.
  QUIC_CHANNEL *ch = port->tserver_ch;
  QUIC_PKT_HDR hdr{};
  if (ch == nullptr || !port_is_new_conn_initial(port, e, &hdr) ||
      !krvn_quic_channel_on_new_conn(ch, &e->peer, &hdr.src_conn_id, &hdr.dst_conn_id))
    return krvn_quic_demux_release_datagram(port->demux, e);
  // The channel now belongs to this client, so a later Initial with an unknown ID cannot be given
  // to it as a new connection.
  port->tserver_ch = nullptr;
  // The client's first destination ID is registered nowhere yet.
  krvn_qrx_inject_urxe(ch->qrx, e);
}

// Also serves a port whose setup stopped halfway. The list flag tells whether the engine's list
// holds the port; a port that never joined it must not be unlinked, and may not even have an
// engine.
void port_cleanup(QUIC_PORT *port) {
  krvn_quic_demux_free(port->demux);
  krvn_quic_srtm_free(port->srtm);
  krvn_quic_lcidm_free(port->lcidm);
  KRVN_ERR_STATE_free(port->err_state);
  if (has(port, KRVN_QUIC_PORT_ON_ENGINE_LIST)) {
    krvn_quic_dlist_unlink(&port->engine->port_list, port);
    port->flags &= ~KRVN_QUIC_PORT_ON_ENGINE_LIST;
  }
}

// Leaves whatever it built in the port when it fails; the caller then runs the cleanup.
int port_init(QUIC_PORT *port) {
  if (port->engine == nullptr || port->channel_ctx == nullptr) return 0;
  if ((port->err_state = KRVN_ERR_STATE_new()) == nullptr) return 0;
  // This one length goes to the demultiplexer, the ID manager and the receivers. A short header
  // does not state its ID's length, so all of them must agree on it or packets would be cut in the
  // wrong place.
  const uint8_t dcid_len = has(port, KRVN_QUIC_PORT_IS_MULTI_CONN) ? kMultiConnDcidLen : 0;
  // Starts without a BIO; setting the port's read BIO supplies it later.
  if ((port->demux = krvn_quic_demux_new(nullptr, dcid_len, port_get_time, port)) == nullptr) return 0;
  krvn_quic_demux_set_default_handler(port->demux, port_default_packet_handler, port);
  KRVN_LIB_CTX *libctx = port->engine->args.libctx;
  if ((port->srtm = krvn_quic_srtm_new(libctx, port->engine->args.propq)) == nullptr) return 0;
  if ((port->lcidm = krvn_quic_lcidm_new(libctx, dcid_len)) == nullptr) return 0;
  port->rx_short_dcid_len = dcid_len;
  port->tx_init_dcid_len = kInitDcidLen;
  return 1;
}

// Uses the caller's TLS object, or makes one when given null. On failure only an object made here
// is freed; the caller's stays with the caller.
QUIC_CHANNEL *port_make_channel(QUIC_PORT *port, SSL *tls, int is_server) {
  SSL *made = nullptr;
  if (tls == nullptr && (tls = made = krvn_ssl_connection_new_int(port->channel_ctx, nullptr,
                                                                    TLS_any_version_method())) == nullptr)
    return nullptr;
  SSL_CONNECTION *sc = krvn::ssl::connection_of(tls);
  if (sc == nullptr) {
    SSL_free(made);
    return nullptr;
  }
  // The connection must be marked and restricted before the channel is built on it. Post-handshake
  // authentication is turned off because QUIC forbids it.
  sc->s3.flags |= TLS1_FLAGS_QUIC;
  sc->pha_enabled = 0;
  // Clears every option outside the mask, including ones inherited from the context.
  sc->options &= kQuicInnerTlsOptions;
  QUIC_CHANNEL_ARGS args{};
  args.port = port;
  args.lcidm = port->lcidm;
  args.srtm = port->srtm;
  args.is_server = is_server;
  args.tls = tls;
  QUIC_CHANNEL *ch = krvn_quic_channel_new(&args);
  if (ch == nullptr) SSL_free(made);
  // A connection made here has no other owner.
  else if (made != nullptr)
    ch->owns_tls = 1;
  return ch;
}

// The descriptor of a BIO that has one must be one a wait can watch.
int validate_poll_descriptor(QUIC_PORT *port, BIO *bio, int for_write) {
  BIO_POLL_DESCRIPTOR d{};
  d.type = BIO_POLL_DESCRIPTOR_TYPE_NONE;
  // No BIO, or one that reports no descriptor, counts as kind none and is accepted.
  if (bio != nullptr && !(for_write ? BIO_get_wpoll_descriptor(bio, &d) : BIO_get_rpoll_descriptor(bio, &d)))
    d.type = BIO_POLL_DESCRIPTOR_TYPE_NONE;
  KRVN_RAISE_RETURN_IF(d.type == BIO_POLL_DESCRIPTOR_TYPE_SOCK_FD && d.value.fd < 0, ERR_LIB_SSL,
                       ERR_R_PASSED_INVALID_ARGUMENT, 0);
  // Reached only by an accepted descriptor, so after a refusal the reactor goes on watching the
  // previous one.
  QUIC_REACTOR *rtor = krvn_quic_port_get0_reactor(port);
  if (for_write)
    krvn_quic_reactor_set_poll_w(rtor, &d);
  else
    krvn_quic_reactor_set_poll_r(rtor, &d);
  return 1;
}

}  // namespace

QUIC_PORT *krvn_quic_port_new(const QUIC_PORT_ARGS *args) {
  auto *port = static_cast<QUIC_PORT *>(KRVN_zalloc(sizeof(QUIC_PORT)));
  if (port == nullptr) return nullptr;
  port->engine = args->engine;
  port->channel_ctx = args->channel_ctx;
  if ((args->flags & KRVN_QUIC_PORT_FLAG_MULTI_CONN) != 0) port->flags |= KRVN_QUIC_PORT_IS_MULTI_CONN;
  if (!port_init(port)) {
    port_cleanup(port);
    KRVN_free(port);
    return nullptr;
  }
  // Joins the engine's list only when complete, so the engine never finds a half-built port there.
  krvn_quic_dlist_push_tail(&port->engine->port_list, port);
  port->flags |= KRVN_QUIC_PORT_ON_ENGINE_LIST;
  return port;
}

void krvn_quic_port_free(QUIC_PORT *port) {
  if (port == nullptr) return;
  port_cleanup(port);
  KRVN_free(port);
}

QUIC_CHANNEL *krvn_quic_port_create_outgoing(QUIC_PORT *port, SSL *tls) { return port_make_channel(port, tls, 0); }

QUIC_CHANNEL *krvn_quic_port_create_incoming(QUIC_PORT *port, SSL *tls) {
  QUIC_CHANNEL *ch = port_make_channel(port, tls, 1);
  // This channel is what the packet handler offers to the first new client. The flag below lets
  // the port read from the network before it has sent anything, as a server must.
  port->tserver_ch = ch;
  port->flags |= KRVN_QUIC_PORT_ALLOW_INCOMING;
  return ch;
}

int krvn_quic_port_set_net_rbio(QUIC_PORT *port, BIO *net_rbio) {
  if (port->net_rbio == net_rbio) return 1;
  // Checked before the demultiplexer or the port is changed, so a refused BIO leaves the old one
  // in use.
  if (!validate_poll_descriptor(port, net_rbio, 0)) return 0;
  krvn_quic_demux_set_bio(port->demux, net_rbio);
  port->net_rbio = net_rbio;
  return 1;
}

int krvn_quic_port_set_net_wbio(QUIC_PORT *port, BIO *net_wbio) {
  if (port->net_wbio == net_wbio) return 1;
  if (!validate_poll_descriptor(port, net_wbio, 1)) return 0;
  // Existing channels each hold the write BIO in their own transmitter, so all of them must be
  // switched along with the port.
  for (QUIC_CHANNEL *ch = port->channel_list.head; ch != nullptr; ch = ch->next) krvn_qtx_set_bio(ch->qtx, net_wbio);
  port->net_wbio = net_wbio;
  return 1;
}

// Needed when a BIO stays the same but its descriptor changes, since setting the same BIO again
// returns early. Both sides are refreshed even if the first fails.
int krvn_quic_port_update_poll_descriptors(QUIC_PORT *port) {
  const int r = validate_poll_descriptor(port, port->net_rbio, 0);
  const int w = validate_poll_descriptor(port, port->net_wbio, 1);
  return r && w;
}

void krvn_quic_port_subtick(QUIC_PORT *port, QUIC_TICK_RESULT *res, uint32_t flags) {
  // The result is made valid before the early return, so an inhibited tick still reports that it
  // wants nothing.
  krvn_quic_tick_result_none(res);
  if ((port->engine->flags & KRVN_QUIC_ENGINE_INHIBIT_TICK) != 0) return;
  // A client that has sent nothing has nothing to hear.
  if (krvn_quic_port_is_running(port) &&
      (has(port, KRVN_QUIC_PORT_ALLOW_INCOMING) || has(port, KRVN_QUIC_PORT_HAVE_SENT_ANY_PKT)) &&
      krvn_quic_demux_pump(port->demux) == KRVN_QUIC_DEMUX_PUMP_RES_PERMANENT_FAIL)
    krvn_quic_port_raise_net_error(port, nullptr);
  // Runs after the pump, so channels act in this same tick on the datagrams just routed to them,
  // or on a network failure just raised. Their wishes are merged into one result for the port.
  for (QUIC_CHANNEL *ch = port->channel_list.head; ch != nullptr; ch = ch->next) {
    QUIC_TICK_RESULT sub{};
    krvn_quic_channel_subtick(ch, &sub, flags);
    krvn_quic_tick_result_merge(res, &sub);
  }
}

// Works once: later calls return at the first test. The triggering channel is told first and is
// skipped in the loop, so no channel hears of the failure twice.
void krvn_quic_port_raise_net_error(QUIC_PORT *port, QUIC_CHANNEL *triggering_ch) {
  if (!krvn_quic_port_is_running(port)) return;
  ERR_raise_data(ERR_LIB_SSL, SSL_R_QUIC_NETWORK_ERROR, "port failed due to network BIO I/O error");
  // Saved before any channel is told, so that errors the channels raise do not end up in the saved
  // state.
  KRVN_ERR_STATE_save(port->err_state);
  // Set before the channels are told, so a channel that reports the failure back to the port gets
  // an immediate return and not a loop.
  port->flags |= KRVN_QUIC_PORT_FAILED;
  if (triggering_ch != nullptr) krvn_quic_channel_raise_net_error(triggering_ch);
  for (QUIC_CHANNEL *ch = port->channel_list.head; ch != nullptr; ch = ch->next)
    if (ch != triggering_ch) krvn_quic_channel_raise_net_error(ch);
}

void krvn_quic_port_restore_err_state(const QUIC_PORT *port) {
  // Clears the current errors so that only the saved ones are seen.
  ERR_clear_error();
  KRVN_ERR_STATE_restore(port->err_state);
}

int krvn_quic_port_is_running(const QUIC_PORT *port) { return !has(port, KRVN_QUIC_PORT_FAILED); }
QUIC_ENGINE *krvn_quic_port_get0_engine(QUIC_PORT *port) { return port->engine; }
// The port has no reactor, lock or clock of its own; these come from the engine.
QUIC_REACTOR *krvn_quic_port_get0_reactor(QUIC_PORT *port) { return krvn_quic_engine_get0_reactor(port->engine); }
QUIC_DEMUX *krvn_quic_port_get0_demux(QUIC_PORT *port) { return port->demux; }
CRYPTO_MUTEX *krvn_quic_port_get0_mutex(QUIC_PORT *port) { return krvn_quic_engine_get0_mutex(port->engine); }
KRVN_TIME krvn_quic_port_get_time(QUIC_PORT *port) { return krvn_quic_engine_get_time(port->engine); }
size_t krvn_quic_port_get_rx_short_dcid_len(const QUIC_PORT *port) { return port->rx_short_dcid_len; }
size_t krvn_quic_port_get_tx_init_dcid_len(const QUIC_PORT *port) { return port->tx_init_dcid_len; }
BIO *krvn_quic_port_get_net_rbio(QUIC_PORT *port) { return port->net_rbio; }
BIO *krvn_quic_port_get_net_wbio(QUIC_PORT *port) { return port->net_wbio; }
