// The handshake driver: both roles' handshakes as one loop that alternates
// a write sub-machine (which message next, build it, send it) and a read
// sub-machine (read one message, may it come now, process it). All that
// tells the roles apart is in their role functions; the driver keeps the
// sub-states that let a non-blocking caller come back where it left off,
// and sees to it that every failure ends in one fatal alert.
#include "include/internal/buf_mem.h"
#include "include/korvane/buffer.h"
#include "runtime/runtime.h"
#include "ssl/d1_local.h"
#include "ssl/statem/statem_local.h"

namespace {

using krvn::ssl::info_callback_of;
using krvn::ssl::is_dtls_connection;

int role_event(const SSL_CONNECTION *s, int what) { return (s->server != 0 ? KRVN_ST_ACCEPT : KRVN_ST_CONNECT) | what; }

void tell(const SSL_CONNECTION *s, krvn_ssl_info_cb cb, int type, int val) {
  if (cb != nullptr) krvn_call(cb, static_cast<const SSL *>(s->user_ssl), type, val);
}

// A role function failed: its fatal error must be pending, or the failure
// would pass without an alert.
void check_fatal(SSL_CONNECTION *s) {
  if (s->statem.in_init != 0 && s->statem.state == KRVN_FLOW_ERROR) return;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_MISSING_FATAL);
}

// What a work step's value asks of its sub-machine: a failure (its fatal
// error checked), a wait (the caller comes back, the value resumes the
// step), the end of the flight or handshake, the next state, or nothing.
enum class Work { failed, wait, stop, next, again };
Work take_work(SSL_CONNECTION *s, int w) {
  if (w == KRVN_WORK_ERROR) {
    check_fatal(s);
    return Work::failed;
  }
  if (w == KRVN_WORK_MORE_A || w == KRVN_WORK_MORE_B || w == KRVN_WORK_MORE_C) return Work::wait;
  if (w == KRVN_WORK_DONE_STOP) return Work::stop;
  return w == KRVN_WORK_DONE_CONTINUE ? Work::next : Work::again;
}

// A ChangeCipherSpec goes out as its own record type.
bool writes_ccs(const SSL_CONNECTION *s) {
  const int hs = s->statem.hand_state;
  return hs == KRVN_HS_CW_CHANGE_CIPHER_SPEC || hs == KRVN_HS_SW_CHANGE_CIPHER_SPEC;
}

// Builds the message of the state just entered in init_buf. SUB_FINISHED
// to send it, SUB_END_HANDSHAKE when nothing is to be sent (the state
// moved to post-work), SUB_ERROR.
int build_message(SSL_CONNECTION *s, const krvn_statem_roles *roles) {
  HANDSHAKE_STATEM *st = &s->statem;
  krvn_construct_fn confunc = nullptr;
  int mt = 0;
  if (roles->construct_message(s, &confunc, &mt) == 0) return KRVN_SUB_ERROR;
  if (mt == KRVN_MT_DUMMY) {
    st->write_state = KRVN_WRITE_POST_WORK;
    st->write_state_work = KRVN_WORK_MORE_A;
    return KRVN_SUB_END_HANDSHAKE;
  }
  const SSL_ENC_METHOD *enc = krvn::ssl::method_of(s)->ssl3_enc;
  WPACKET pkt;
  if (wpacket_init(&pkt, s->init_buf) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return KRVN_SUB_ERROR;
  }
  if (krvn_call(enc->set_handshake_header, s, &pkt, mt) == 0) {
    wpacket_cleanup(&pkt);
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return KRVN_SUB_ERROR;
  }
  if (confunc != nullptr) {
    const int ret = krvn_call(confunc, s, &pkt);
    if (ret == KRVN_CONSTRUCT_ERROR) {
      wpacket_cleanup(&pkt);
      check_fatal(s);
      return KRVN_SUB_ERROR;
    }
    if (ret == KRVN_CONSTRUCT_DONT_SEND) {
      wpacket_cleanup(&pkt);
      st->write_state = KRVN_WRITE_POST_WORK;
      st->write_state_work = KRVN_WORK_MORE_A;
      return KRVN_SUB_END_HANDSHAKE;
    }
  }
  if (krvn_call(enc->close_construct_packet, s, &pkt, mt) == 0 || wpacket_finish(&pkt) == 0) {
    wpacket_cleanup(&pkt);
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return KRVN_SUB_ERROR;
  }
  return KRVN_SUB_FINISHED;
}

int send_message(SSL_CONNECTION *s) {
  const bool dtls = is_dtls_connection(s);
  if (dtls && s->statem.use_timer != 0) dtls1_start_timer(s);
  if (writes_ccs(s))
    return dtls ? dtls1_do_write(s, SSL3_RT_CHANGE_CIPHER_SPEC) : ssl3_do_write(s, SSL3_RT_CHANGE_CIPHER_SPEC);
  return krvn_call(krvn::ssl::method_of(s)->ssl3_enc->do_write, s);
}

int write_state_machine(SSL_CONNECTION *s, const krvn_statem_roles *roles, krvn_ssl_info_cb cb) {
  HANDSHAKE_STATEM *st = &s->statem;
  for (;;) {
    switch (st->write_state) {
      case KRVN_WRITE_TRANSITION: {
        tell(s, cb, role_event(s, KRVN_CB_LOOP), 1);
        const int ret = roles->write_transition(s);
        if (ret == KRVN_WTRAN_CONTINUE) {
          st->write_state = KRVN_WRITE_PRE_WORK;
          st->write_state_work = KRVN_WORK_MORE_A;
          break;
        }
        if (ret == KRVN_WTRAN_FINISHED) return KRVN_SUB_FINISHED;
        check_fatal(s);
        return KRVN_SUB_ERROR;
      }
      case KRVN_WRITE_PRE_WORK: {
        st->write_state_work = roles->pre_work(s, st->write_state_work);
        const Work w = take_work(s, st->write_state_work);
        if (w == Work::failed || w == Work::wait) return KRVN_SUB_ERROR;
        if (w == Work::stop) return KRVN_SUB_END_HANDSHAKE;
        if (w == Work::again) break;
        st->write_state = KRVN_WRITE_SEND;
        const int built = build_message(s, roles);
        if (built == KRVN_SUB_ERROR) return KRVN_SUB_ERROR;
        if (built == KRVN_SUB_END_HANDSHAKE) break;
        [[fallthrough]];
      }
      case KRVN_WRITE_SEND:
        if (send_message(s) <= 0) return KRVN_SUB_ERROR;
        st->write_state = KRVN_WRITE_POST_WORK;
        st->write_state_work = KRVN_WORK_MORE_A;
        [[fallthrough]];
      case KRVN_WRITE_POST_WORK: {
        st->write_state_work = roles->post_work(s, st->write_state_work);
        const Work w = take_work(s, st->write_state_work);
        if (w == Work::failed || w == Work::wait) return KRVN_SUB_ERROR;
        if (w == Work::stop) return KRVN_SUB_END_HANDSHAKE;
        if (w == Work::next) st->write_state = KRVN_WRITE_TRANSITION;
        break;
      }
      default:
        KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
        return KRVN_SUB_ERROR;
    }
  }
}

// Header in, allowed now, not too long: the buffer is made ready for the
// body. 1, or 0 to stop (would block, or a fatal error is pending).
int take_header(SSL_CONNECTION *s, const krvn_statem_roles *roles, krvn_ssl_info_cb cb) {
  const bool dtls = is_dtls_connection(s);
  int mt = 0;
  if ((dtls ? dtls_get_message(s, &mt) : tls_get_message_header(s, &mt)) == 0) return 0;
  tell(s, cb, role_event(s, KRVN_CB_LOOP), 1);
  if (roles->read_transition(s, mt) == 0) return 0;
  if (s->message_size > roles->max_message_size(s)) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_EXCESSIVE_MESSAGE_SIZE);
    return 0;
  }
  if (!dtls && s->message_size > 0) {
    // Growing may move the buffer: the body stays at its offset. The body
    // is read over whatever the buffer held, so nothing is cleared for it;
    // a block that moves is wiped.
    const auto *start = reinterpret_cast<unsigned char *>(s->init_buf->data);
    const size_t offset = static_cast<size_t>(static_cast<unsigned char *>(s->init_msg) - start);
    const size_t want = s->message_size + SSL3_HM_HEADER_LENGTH;
    if (want > UINT32_MAX || krvn_buf_mem_reserve(s->init_buf, static_cast<uint32_t>(want)) == 0 || want < offset) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_BUF_LIB);
      return 0;
    }
    s->init_msg = s->init_buf->data + offset;
  }
  return 1;
}

// After a message or a post-processing step that ends the flight.
int finished_reading(SSL_CONNECTION *s) {
  if (is_dtls_connection(s)) dtls1_stop_timer(s);
  return KRVN_SUB_FINISHED;
}

int read_state_machine(SSL_CONNECTION *s, const krvn_statem_roles *roles, krvn_ssl_info_cb cb) {
  HANDSHAKE_STATEM *st = &s->statem;
  if (st->read_state_first_init != 0) {
    s->first_packet = 1;
    st->read_state_first_init = 0;
  }
  for (;;) {
    switch (st->read_state) {
      case KRVN_READ_HEADER:
        if (take_header(s, roles, cb) == 0) return KRVN_SUB_ERROR;
        st->read_state = KRVN_READ_BODY;
        [[fallthrough]];
      case KRVN_READ_BODY: {
        size_t len = 0;
        const int got = is_dtls_connection(s) ? dtls_get_message_body(s, &len) : tls_get_message_body(s, &len);
        if (got == 0) return KRVN_SUB_ERROR;
        s->first_packet = 0;
        if (len > static_cast<size_t>(INT32_MAX)) {
          KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
          return KRVN_SUB_ERROR;
        }
        PACKET pkt;
        packet_buf_init(&pkt, static_cast<const unsigned char *>(s->init_msg), len);
        const int ret = roles->process_message(s, &pkt);
        s->init_num = 0;
        if (ret == KRVN_PROCESS_ERROR) {
          check_fatal(s);
          return KRVN_SUB_ERROR;
        }
        if (ret == KRVN_PROCESS_FINISHED_READING) return finished_reading(s);
        if (ret != KRVN_PROCESS_CONTINUE_PROCESSING) {
          st->read_state = KRVN_READ_HEADER;
          break;
        }
        st->read_state = KRVN_READ_POST_PROCESS;
        st->read_state_work = KRVN_WORK_MORE_A;
        [[fallthrough]];
      }
      case KRVN_READ_POST_PROCESS: {
        st->read_state_work = roles->post_process_message(s, st->read_state_work);
        const Work w = take_work(s, st->read_state_work);
        if (w == Work::failed || w == Work::wait) return KRVN_SUB_ERROR;
        if (w == Work::stop) return finished_reading(s);
        if (w == Work::next) st->read_state = KRVN_READ_HEADER;
        break;
      }
      default:
        KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
        return KRVN_SUB_ERROR;
    }
  }
}

bool version_fits_protocol(const SSL_CONNECTION *s) {
  const int high = s->version >> 8;
  if (is_dtls_connection(s)) return high == 0xFE || (s->server == 0 && s->version == DTLS1_BAD_VER);
  return high == 3;
}

// The start of a handshake (step by step as the flow was left); 1, or 0
// after a fatal error. A buffer made here and not yet the connection's is
// left in *made.
int start_handshake(SSL_CONNECTION *s, int server, krvn_ssl_info_cb cb, BUF_MEM **made) {
  HANDSHAKE_STATEM *st = &s->statem;
  s->server = server;
  if (krvn::ssl::first_handshake(s) || !krvn::ssl::treat_as_tls13(s)) tell(s, cb, KRVN_CB_HANDSHAKE_START, 1);
  if (!version_fits_protocol(s) || ssl_security(s, SSL_SECOP_VERSION, 0, s->version, nullptr) == 0) {
    KRVN_SSLFATAL(s, -1, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  if (s->init_buf == nullptr) {
    *made = BUF_MEM_new();
    // Every message is written or read into it before it is used. Room
    // for a whole record's message is made at once, but the length covers
    // only a header to start with and grows with what is written or read,
    // so that a free wipes only that.
    if (*made == nullptr || krvn_buf_mem_make_room(*made, SSL3_RT_MAX_PLAIN_LENGTH) == 0 ||
        krvn_buf_mem_reserve(*made, static_cast<uint32_t>(krvn::ssl::dtls::kHandshakeHeader)) == 0) {
      KRVN_SSLFATAL(s, -1, ERR_R_INTERNAL_ERROR);
      return 0;
    }
    s->init_buf = *made;
    *made = nullptr;
  }
  s->init_num = 0;
  s->s3.change_cipher_spec = 0;
  if (ssl_init_wbio_buffer(s) == 0) {
    KRVN_SSLFATAL(s, -1, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  if (SSL_in_before(&s->ssl) != 0 || s->renegotiate != 0) {
    if (tls_setup_handshake(s) == 0) return 0;
    if (krvn::ssl::first_handshake(s)) st->read_state_first_init = 1;
  }
  st->state = KRVN_FLOW_WRITING;
  st->write_state = KRVN_WRITE_TRANSITION;
  return 1;
}

int run_flows(SSL_CONNECTION *s, krvn_ssl_info_cb cb) {
  HANDSHAKE_STATEM *st = &s->statem;
  for (;;) {
    const krvn_statem_roles *roles = krvn_statem_role_functions(s->server);
    switch (st->state) {
      case KRVN_FLOW_READING:
        if (read_state_machine(s, roles, cb) != KRVN_SUB_FINISHED) return -1;
        st->state = KRVN_FLOW_WRITING;
        st->write_state = KRVN_WRITE_TRANSITION;
        break;
      case KRVN_FLOW_WRITING: {
        const int ret = write_state_machine(s, roles, cb);
        if (ret == KRVN_SUB_FINISHED) {
          st->state = KRVN_FLOW_READING;
          st->read_state = KRVN_READ_HEADER;
          break;
        }
        if (ret != KRVN_SUB_END_HANDSHAKE) return -1;
        st->state = KRVN_FLOW_FINISHED;
        return 1;
      }
      case KRVN_FLOW_FINISHED:
        return 1;
      default:
        check_fatal(s);
        ERR_raise(ERR_LIB_SSL, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
        return -1;
    }
  }
}

int state_machine(SSL_CONNECTION *s, int server) {
  HANDSHAKE_STATEM *st = &s->statem;
  if (st->state == KRVN_FLOW_ERROR) return -1;
  ERR_clear_error();
  rt_set_errno(0);
  const krvn_ssl_info_cb cb = info_callback_of(s);
  st->in_handshake++;
  SSL *ssl = &s->ssl;
  if (st->in_init == 0 || SSL_in_before(ssl) != 0) {
    if ((s->s3.flags & TLS1_FLAGS_STATELESS) == 0 && SSL_clear(ssl) == 0) {
      st->in_handshake--;
      return -1;
    }
  }
  BUF_MEM *made = nullptr;
  int ret = -1;
  if (st->state == KRVN_FLOW_UNINITED) {
    st->hand_state = KRVN_HS_BEFORE;
    st->request_state = KRVN_HS_BEFORE;
  }
  if (st->state != KRVN_FLOW_UNINITED && st->state != KRVN_FLOW_FINISHED) {
    ret = run_flows(s, cb);
  } else if (start_handshake(s, server, cb, &made) != 0) {
    ret = run_flows(s, cb);
  }
  st->in_handshake--;
  krvn_buf_mem_free_used(made);
  tell(s, cb, role_event(s, KRVN_CB_EXIT), ret);
  return ret;
}

}  // namespace

extern "C" {

int krvn_statem_accept(SSL *s) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  return sc != nullptr ? state_machine(sc, 1) : -1;
}

int krvn_statem_connect(SSL *s) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  return sc != nullptr ? state_machine(sc, 0) : -1;
}

}  // extern "C"
