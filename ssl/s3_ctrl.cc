// The version-3 control slots of every TLS and DTLS row: the commands that
// reach the version-3 state, the extensions' settings and the callbacks of
// connections and contexts. A command whose object is not built yet
// answers as a call that should not have been made.
#include <climits>

#include "include/internal/err.h"
#include "include/internal/ssl_ctrl.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/dh.h"
#include "include/korvane/ec.h"
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"
#include "ssl/ssl_sigalgs.h"
#include "ssl/t1_groups.h"

namespace c = krvn::ssl::ctrl;
using krvn::ssl::waiting_command;

namespace {

// A name of 1 to 255 bytes replaces the stored one; the old one goes
// first, so a refused name leaves none.
long replace_name(char *&stored, const char *name, int bad_reason, bool secret) {
  if (secret)
    krvn::ssl::free_secret_string(stored);
  else
    KRVN_free(stored);
  // Cleared before the checks, so that the early returns below cannot leave a pointer to released
  // memory.
  stored = nullptr;
  // A null name is a request to remove the stored one, and succeeds.
  if (name == nullptr) return 1;
  size_t len = strlen(name);
  if (len == 0 || len > 255) {
    ERR_raise(ERR_LIB_SSL, bad_reason);
    return 0;
  }
  stored = KRVN_strdup(name);
  if (stored == nullptr) {
    ERR_raise(ERR_LIB_SSL, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return 1;
}

// Writes an answer through the caller's pointer, which must point to an object of exactly type T.
// There is no null test here, so commands that allow a null parg test it first. The result is 1 so
// that a command can return the call directly.
template <class T>
long store_through(void *parg, T value) {
  *static_cast<T *>(parg) = value;
  return 1;
}

// The caller gets a reference of its own and has to release it with EVP_PKEY_free. The reference
// is taken before the pointer is stored, so on failure the caller's variable is left as it was.
long give_key(EVP_PKEY *key, bool session, void *parg) {
  if (!session || key == nullptr || EVP_PKEY_up_ref(key) == 0) return 0;
  return store_through(parg, key);
}

// The 80-byte block of commands 58 and 59: name, HMAC secret, cipher key.
constexpr long kTicketKeysLength = 80;
long ticket_keys(SSL_CTX *ctx, bool get, long larg, void *parg) {
  // A null block is a question about size. It is answered before the other checks, so it works
  // even while the secure part of the context is not built.
  if (parg == nullptr) return kTicketKeysLength;
  if (larg != kTicketKeysLength) {
    ERR_raise(ERR_LIB_SSL, SSL_R_INVALID_TICKET_KEYS_LENGTH);
    return 0;
  }
  if (ctx->ext.secure == nullptr) return waiting_command();
  auto *block = static_cast<unsigned char *>(parg);
  unsigned char *parts[3] = {ctx->ext.tick_key_name, ctx->ext.secure->tick_hmac_key, ctx->ext.secure->tick_aes_key};
  constexpr size_t sizes[3] = {16, 32, 32};
  // The parts lie back to back: name at offset 0, HMAC secret at 16, cipher key at 48, ending at
  // 80. The offset has to grow by the current part's size before the index moves on.
  for (size_t i = 0, off = 0; i < 3; off += sizes[i], ++i)
    get ? memcpy(block + off, parts[i], sizes[i]) : memcpy(parts[i], block + off, sizes[i]);
  // Runs only after a set, once all three parts hold their new values; reading the keys changes
  // nothing in the context.
  if (!get) ssl_ctx_key_ticket_crypt(ctx);
  return 1;
}

long null_parameter() {
  ERR_raise(ERR_LIB_SSL, ERR_R_PASSED_NULL_PARAMETER);
  return 0;
}

long should_not_call() {
  ERR_raise(ERR_LIB_SSL, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
  return 0;
}

// Command 3 of both kinds: the key goes to the connection's (s) or the
// context's temporary-DH setter, which takes it only when it accepts it.
long temporary_dh(SSL *s, SSL_CTX *ctx, void *parg) {
  if (parg == nullptr) return null_parameter();
  EVP_PKEY *pkey = ssl_dh_to_pkey(static_cast<DH *>(parg));
  if (pkey == nullptr) {
    ERR_raise(ERR_LIB_SSL, ERR_R_DH_LIB);
    return 0;
  }
  const int taken = s != nullptr ? SSL_set0_tmp_dh_pkey(s, pkey) : SSL_CTX_set0_tmp_dh_pkey(ctx, pkey);
  // An accepted key belongs to the setter's object from then on. A refused one still belongs to
  // this function and would leak if it were not released here. The result is folded to 1 or 0, so
  // a negative answer is not passed on.
  if (taken <= 0) EVP_PKEY_free(pkey);
  return taken > 0 ? 1 : 0;
}

// The group of TLS 1.3's key exchange once it is done, else the session's
// (none before the first handshake).
uint16_t negotiated_group(const SSL_CONNECTION *sc) {
  // Until did_kex is set, a TLS 1.3 connection also answers from its session, whose group may stem
  // from the handshake that created it. Without a session the answer is 0.
  if (krvn::ssl::treat_as_tls13(sc) && sc->s3.did_kex) return sc->s3.group_id;
  return sc->session != nullptr ? static_cast<uint16_t>(sc->session->kex_group) : 0;
}

// Command 4 of both kinds.
long temporary_ecdh(uint16_t **groups, size_t *groups_len, void *parg) {
  if (parg == nullptr) return null_parameter();
  return ssl_set_tmp_ecdh_groups(groups, groups_len, static_cast<const EC_KEY *>(parg));
}

// The certificate types a server requests: the old list goes; a new one
// of at most 255 bytes is copied.
long set_req_cert_types(CERT *c, long larg, void *parg) {
  // The old list and its length go before the new length is checked, so a refused request leaves
  // an empty list and not the earlier one.
  KRVN_free(c->ctype);
  c->ctype = nullptr;
  c->ctype_len = 0;
  // No list, or one of length 0, means clearing, which is already done and counts as success.
  if (parg == nullptr || larg == 0) return 1;
  if (larg < 0 || larg > 255) return 0;
  c->ctype = static_cast<unsigned char *>(KRVN_memdup(parg, static_cast<size_t>(larg)));
  if (c->ctype == nullptr) return 0;
  // Set only after the copy exists, so a failed allocation leaves a null pointer together with
  // length 0.
  c->ctype_len = static_cast<size_t>(larg);
  return 1;
}

// A server's current certificate becomes the one its handshake chose. A
// suite that authenticates with no certificate (anonymous, SRP) has none
// to choose, which 2 tells apart from a failure.
long current_from_handshake(SSL_CONNECTION *sc) {
  const SSL_CIPHER *suite = sc->s3.tmp.new_cipher;
  if (!sc->server || suite == nullptr) return 0;
  // Has to come before the test for a missing certificate: a suite of this kind may have none, and
  // would then be reported as a failure instead of 2.
  if ((suite->algorithm_auth & (SSL_aNULL | SSL_aSRP)) != 0) return 2;
  if (sc->s3.tmp.cert == nullptr) return 0;
  // Moves the pointer only; nothing is copied. Commands that work on the current certificate, such
  // as GET_CHAIN_CERTS, follow this pointer from now on.
  sc->cert->key = sc->s3.tmp.cert;
  return 1;
}

// The commands on the certificate record that connections and contexts
// answer alike (sc null: the context's record); false for any other.
bool cert_command(SSL_CONNECTION *sc, SSL_CTX *ctx, int cmd, long larg, void *parg, long &result) {
  // Exactly one of sc and ctx is given: ssl3_ctrl passes a null context and ssl3_ctx_ctrl a null
  // connection. Code in this function may therefore not use ctx without looking at sc first.
  CERT *cert = sc != nullptr ? sc->cert : ctx->cert;
  switch (cmd) {
    case c::CHAIN:
      // By the set0/set1 convention, a nonzero larg leaves the caller its own reference to the
      // chain, while 0 hands the caller's reference over. CHAIN_CERT below makes the same choice
      // for a single certificate.
      result = larg != 0 ? ssl_cert_set1_chain(sc, ctx, static_cast<KORVANE_STACK_OF(X509) *>(parg))
                         : ssl_cert_set0_chain(sc, ctx, static_cast<KORVANE_STACK_OF(X509) *>(parg));
      return true;
    case c::CHAIN_CERT:
      result = larg != 0 ? ssl_cert_add1_chain_cert(sc, ctx, static_cast<X509 *>(parg))
                         : ssl_cert_add0_chain_cert(sc, ctx, static_cast<X509 *>(parg));
      return true;
    case c::BUILD_CERT_CHAIN:
      result = ssl_build_cert_chain(sc, ctx, static_cast<int>(larg));
      return true;
    case c::SET_VERIFY_CERT_STORE:
    case c::SET_CHAIN_CERT_STORE:
      // One setter serves both stores: the comparison picks the chain store or the verify store,
      // and larg is passed on as the choice of reference handling.
      result = ssl_cert_set_cert_store(cert, static_cast<X509_STORE *>(parg), cmd == c::SET_CHAIN_CERT_STORE,
                                       static_cast<int>(larg));
      return true;
    case c::GET_VERIFY_CERT_STORE:
    case c::GET_CHAIN_CERT_STORE:
      result = ssl_cert_get_cert_store(cert, static_cast<X509_STORE **>(parg), cmd == c::GET_CHAIN_CERT_STORE);
      return true;
    case c::GET_CHAIN_CERTS:
      // Hands out the stored stack itself, not a copy, so the caller must not free it.
      result = store_through(parg, cert->key->chain);
      return true;
    case c::SELECT_CURRENT_CERT:
      result = ssl_cert_select_current(cert, static_cast<X509 *>(parg));
      return true;
    case c::SET_CURRENT_CERT:
      // Only a connection has a handshake to take the certificate from. For a context this value
      // of larg goes to ssl_cert_set_current like any other.
      if (larg == SSL_CERT_SET_SERVER && sc != nullptr)
        result = current_from_handshake(sc);
      else
        result = ssl_cert_set_current(cert, larg);
      return true;
    case c::SET_DH_AUTO:
      cert->dh_tmp_auto = static_cast<int>(larg);
      result = 1;
      return true;
    case c::SET_SIGALGS:
    case c::SET_CLIENT_SIGALGS:
      result = tls1_set_sigalgs(cert, static_cast<const int *>(parg), static_cast<size_t>(larg),
                                cmd == c::SET_CLIENT_SIGALGS);
      return true;
    case c::SET_SIGALGS_LIST:
    case c::SET_CLIENT_SIGALGS_LIST:
      // Here ctx is null for a connection, so the context has to come from the connection itself.
      result = tls1_set_sigalgs_list(sc != nullptr ? sc->ssl.ctx : ctx, cert, static_cast<const char *>(parg),
                                     cmd == c::SET_CLIENT_SIGALGS_LIST);
      return true;
    default:
      // False leaves the result untouched and tells the caller to try the next group of commands.
      // It does not mean that a command failed; a failure is true with a result of 0.
      return false;
  }
}

// The commands connections and contexts answer alike, on their own
// extension settings (text lists name the groups of ctx); false for any
// other command.
template <class Ext>
bool shared_command(SSL_CTX *ctx, Ext &ext, int cmd, long larg, void *parg, long &result) {
  // Ext is the extension record of either a connection or a context. The two are different types,
  // and the template relies on both having members of the same names.
  switch (cmd) {
    case c::SET_GROUPS:
      // The length counts ints, not bytes. A negative one is refused before the cast, which would
      // turn -1 into the largest size_t.
      result = larg < 0 ? 0
                        : tls1_set_groups(&ext.supportedgroups, &ext.supportedgroups_len, static_cast<const int *>(parg),
                                          static_cast<size_t>(larg));
      return true;
    case c::SET_GROUPS_LIST:
      result = tls1_set_groups_list(ctx, &ext.supportedgroups, &ext.supportedgroups_len,
                                    static_cast<const char *>(parg));
      return true;
    case c::SET_TMP_ECDH:
      result = temporary_ecdh(&ext.supportedgroups, &ext.supportedgroups_len, parg);
      return true;
    case c::SET_TMP_DH_CB:
      // The callback is a function pointer and travels through ssl3_callback_ctrl or
      // ssl3_ctx_callback_ctrl, which answer the same command number. Here the command is
      // recognised only to queue an error.
      result = should_not_call();
      return true;
    case c::SET_TLSEXT_STATUS_REQ_TYPE:
      ext.status_type = static_cast<int>(larg);
      result = 1;
      return true;
    case c::GET_TLSEXT_STATUS_REQ_TYPE:
      result = ext.status_type;
      return true;
    default:
      return false;
  }
}

}  // namespace

namespace krvn::ssl {

// The length to wipe comes from strlen, so the string must still be terminated as it was when
// stored. Null is accepted.
void free_secret_string(char *s) {
  if (s != nullptr) KRVN_clear_free(s, strlen(s));
}

// Each pointer is nulled once its object is released, so a second call finds nothing left to free.
// The response length is reset along with its pointer, as the two are read together.
void free_status_request(SSL_CONNECTION *sc) {
  sk_X509_EXTENSION_pop_free(sc->ext.ocsp.exts, X509_EXTENSION_free);
  sc->ext.ocsp.exts = nullptr;
  sk_OCSP_RESPID_pop_free(sc->ext.ocsp.ids, OCSP_RESPID_free);
  sc->ext.ocsp.ids = nullptr;
  KRVN_free(sc->ext.ocsp.resp);
  sc->ext.ocsp.resp = nullptr;
  sc->ext.ocsp.resp_len = 0;
}

}  // namespace krvn::ssl

extern "C" {

long ssl3_ctrl(SSL *s, int cmd, long larg, void *parg) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  // The range test relies on the numbering of the commands: one numbered below SET_TMP_DH or above
  // GET_CHAIN_CERT_STORE is answered 0 here, even if a case for it were added below.
  if (sc == nullptr || cmd < c::SET_TMP_DH || cmd > c::GET_CHAIN_CERT_STORE) return 0;
  auto &ext = sc->ext;
  long r = 0;
  // The certificate commands are tried first, then the shared ones, and the switch below sees only
  // what both declined. The value of r means something only when one of them returned true.
  if (cert_command(sc, nullptr, cmd, larg, parg, r) || shared_command(s->ctx, ext, cmd, larg, parg, r)) return r;
  switch (cmd) {
    case c::SET_TMP_DH:
      return temporary_dh(s, nullptr, parg);
    case c::GET_CLIENT_RENEGOTIATIONS:
      return sc->s3.num_renegotiations;
    case c::CLEAR_RENEGOTIATIONS: {
      // The count is read before it is reset, because the command answers with the old value. The
      // total is left alone.
      long r = sc->s3.num_renegotiations;
      sc->s3.num_renegotiations = 0;
      return r;
    }
    case c::GET_TOTAL_RENEGOTIATIONS:
      return sc->s3.total_renegotiations;
    case c::GET_FLAGS:
      return static_cast<long>(sc->s3.flags);
    case c::SET_MSG_CALLBACK_ARG:
      sc->msg_callback_arg = parg;
      return 1;
    case c::SET_TLSEXT_HOSTNAME:
      // For this command larg is the name type, and the host name, type 0, is the only one
      // accepted. The test comes before replace_name, so a wrong type leaves the stored name in
      // place.
      if (larg != 0) {
        ERR_raise(ERR_LIB_SSL, SSL_R_SSL3_EXT_INVALID_SERVERNAME_TYPE);
        return 0;
      }
      return replace_name(ext.hostname, static_cast<const char *>(parg), SSL_R_SSL3_EXT_INVALID_SERVERNAME, false);
    case c::SET_TLSEXT_DEBUG_ARG:
      ext.debug_arg = parg;
      return 1;
    case c::GET_TLSEXT_STATUS_REQ_EXTS:
      return store_through(parg, ext.ocsp.exts);
    case c::SET_TLSEXT_STATUS_REQ_EXTS:
      // The caller's stack is taken over, not copied: free_status_request later releases it with
      // its elements. The list of responder identifiers below is handled the same way.
      ext.ocsp.exts = static_cast<X509_EXTENSIONS *>(parg);
      return 1;
    case c::GET_TLSEXT_STATUS_REQ_IDS:
      return store_through(parg, ext.ocsp.ids);
    case c::SET_TLSEXT_STATUS_REQ_IDS:
      ext.ocsp.ids = static_cast<KORVANE_STACK_OF(OCSP_RESPID) *>(parg);
      return 1;
    case c::GET_TLSEXT_STATUS_REQ_OCSP_RESP:
      store_through(parg, ext.ocsp.resp);
      // The pointer is stored in either case, so the length is what tells whether there is a
      // response: -1 stands for an empty one and for one too long for a long.
      return ext.ocsp.resp_len > 0 && ext.ocsp.resp_len <= LONG_MAX ? static_cast<long>(ext.ocsp.resp_len) : -1;
    case c::SET_TLSEXT_STATUS_REQ_OCSP_RESP:
      // The new buffer becomes the connection's property. It has to come from the library's
      // allocator, because the next set and free_status_request release it with KRVN_free.
      KRVN_free(ext.ocsp.resp);
      ext.ocsp.resp = static_cast<unsigned char *>(parg);
      ext.ocsp.resp_len = static_cast<size_t>(larg);
      return 1;
    case c::GET_CLIENT_CERT_TYPES:
      // The list is answered on the client side only; a server gets 0, as does a client that holds
      // no list.
      if (sc->server || sc->s3.tmp.ctype == nullptr) return 0;
      // With a null parg the caller learns just the length. Otherwise it gets a pointer into the
      // connection's own storage, which it must not free.
      if (parg != nullptr) store_through(parg, static_cast<const unsigned char *>(sc->s3.tmp.ctype));
      return static_cast<long>(sc->s3.tmp.ctype_len);
    case c::SET_CLIENT_CERT_TYPES:
      // A connection must be in the server role to change the list it requests. The context's
      // version of this command makes no such test.
      if (!sc->server) return 0;
      return set_req_cert_types(sc->cert, larg, parg);
    case c::GET_PEER_TMP_KEY:
      return give_key(sc->s3.peer_tmp, sc->session != nullptr, parg);
    case c::GET_TMP_KEY:
      return give_key(sc->s3.tmp.pkey, sc->session != nullptr, parg);
    case c::GET_EC_POINT_FORMATS:
      if (ext.peer_ecpointformats == nullptr) return 0;
      store_through(parg, static_cast<const unsigned char *>(ext.peer_ecpointformats));
      return static_cast<long>(ext.peer_ecpointformats_len);
    case c::GET_GROUPS:
      if (sc->session == nullptr) return 0;
      // Meant for two calls: one with null to learn the count, then one with an array of at least
      // that many ints. The loop writes every group and has no way to check the array's size.
      if (parg != nullptr)
        for (size_t i = 0; i < ext.peer_supportedgroups_len; ++i)
          static_cast<int *>(parg)[i] = tls1_group_id2nid(ext.peer_supportedgroups[i], 1);
      return static_cast<long>(ext.peer_supportedgroups_len);
    case c::GET_SHARED_GROUP: {
      uint16_t id = tls1_shared_group(sc, static_cast<int>(larg));
      // With larg -1 the number from tls1_shared_group is returned as it is; for other values it
      // is a group identifier and is translated to a NID first.
      return larg == -1 ? id : tls1_group_id2nid(id, 1);
    }
    case c::GET_NEGOTIATED_GROUP:
      return tls1_group_id2nid(negotiated_group(sc), 1);
    case c::GET_IANA_GROUPS:
      // Unlike GET_GROUPS, this gives the 16-bit group identifiers untranslated, as a pointer into
      // the connection's own list, and works without a session.
      if (parg != nullptr) store_through(parg, static_cast<const uint16_t *>(ext.peer_supportedgroups));
      return static_cast<long>(ext.peer_supportedgroups_len);
    case c::GET_PEER_SIGNATURE_NID:
    case c::GET_SIGNATURE_NID: {
      // The two commands differ only in whose algorithm they read: the connection's own or the
      // peer's. Until one has been recorded the answer is 0 and the caller's variable is not
      // written.
      const SIGALG_LOOKUP *lu = cmd == c::GET_SIGNATURE_NID ? sc->s3.tmp.sigalg : sc->s3.tmp.peer_sigalg;
      if (lu == nullptr) return 0;
      if (parg != nullptr) *static_cast<int *>(parg) = lu->hash;
      return 1;
    }
    default:
      return 0;
  }
}

long ssl3_ctx_ctrl(SSL_CTX *ctx, int cmd, long larg, void *parg) {
  if (ctx == nullptr) return 0;
  auto &ext = ctx->ext;
  auto &srp = ctx->srp_ctx;
  long r = 0;
  // The null connection makes cert_command work on the context's certificate record. The order of
  // the three steps is the same as in ssl3_ctrl.
  if (cert_command(nullptr, ctx, cmd, larg, parg, r) || shared_command(ctx, ext, cmd, larg, parg, r)) return r;
  switch (cmd) {
    case c::SET_TMP_DH:
      return temporary_dh(nullptr, ctx, parg);
    case c::EXTRA_CHAIN_CERT:
      // The stack is created with the first certificate added, so a null pointer means that there
      // are no extra certificates.
      if (ctx->extra_certs == nullptr && (ctx->extra_certs = sk_X509_new_null()) == nullptr) {
        ERR_raise(ERR_LIB_SSL, ERR_R_CRYPTO_LIB);
        return 0;
      }
      // No reference is taken: after a successful push the certificate belongs to the context, and
      // CLEAR_EXTRA_CHAIN_CERTS frees it. After a failed push it still belongs to the caller.
      if (!sk_X509_push(ctx->extra_certs, static_cast<X509 *>(parg))) {
        ERR_raise(ERR_LIB_SSL, ERR_R_CRYPTO_LIB);
        return 0;
      }
      return 1;
    case c::SET_TLSEXT_SERVERNAME_ARG:
      ext.servername_arg = parg;
      return 1;
    case c::GET_TLSEXT_TICKET_KEYS:
    case c::SET_TLSEXT_TICKET_KEYS:
      return ticket_keys(ctx, cmd == c::GET_TLSEXT_TICKET_KEYS, larg, parg);
    case c::SET_TLSEXT_STATUS_REQ_CB_ARG:
      ext.status_arg = parg;
      return 1;
    case c::SET_SRP_ARG:
      srp.SRP_cb_arg = parg;
      // Settings made for SRP, here and in the callback commands, also set this bit in the
      // context's mask.
      srp.srp_Mask |= SSL_kSRP;
      return 1;
    case c::SET_TLS_EXT_SRP_USERNAME:
      // Set before the name is looked at, so the bit stays on even when the name is null or
      // refused.
      srp.srp_Mask |= SSL_kSRP;
      return replace_name(srp.login, static_cast<const char *>(parg), SSL_R_INVALID_SRP_USERNAME, false);
    case c::SET_TLS_EXT_SRP_STRENGTH:
      srp.strength = static_cast<int>(larg);
      return 1;
    case c::SET_TLS_EXT_SRP_PASSWORD:
      // The password is kept in info and delivered by this callback, which takes the place of one
      // installed with SET_SRP_GIVE_CLIENT_PWD_CB. Both use the same field, so the later call
      // wins.
      srp.SRP_give_srp_client_pwd_callback = srp_password_from_info_cb;
      krvn::ssl::free_secret_string(srp.info);
      srp.info = nullptr;
      // The old password is already wiped at this point. Null is an error here, unlike for the
      // user name, where it simply removes the name.
      if (parg == nullptr || (srp.info = KRVN_strdup(static_cast<const char *>(parg))) == nullptr) {
        ERR_raise(ERR_LIB_SSL, ERR_R_INTERNAL_ERROR);
        return 0;
      }
      return 1;
    case c::GET_EXTRA_CHAIN_CERTS:
      // With larg 0 a context without extra certificates answers with the current certificate's
      // chain instead. A nonzero larg asks for the extra certificates alone, and may yield null.
      if (ctx->extra_certs == nullptr && larg == 0) return store_through(parg, ctx->cert->key->chain);
      return store_through(parg, ctx->extra_certs);
    case c::CLEAR_EXTRA_CHAIN_CERTS:
      sk_X509_pop_free(ctx->extra_certs, X509_free);
      // Must be null again, as EXTRA_CHAIN_CERT creates a new stack only when it finds no pointer.
      ctx->extra_certs = nullptr;
      return 1;
    case c::GET_TLSEXT_STATUS_REQ_CB:
      return store_through(parg, ext.status_cb);
    case c::GET_TLSEXT_STATUS_REQ_CB_ARG:
      return store_through(parg, ext.status_arg);
    case c::SET_CLIENT_CERT_TYPES:
      return set_req_cert_types(ctx->cert, larg, parg);
    default:
      return 0;
  }
}

// Callbacks have an entry of their own because a function pointer need not survive a trip through
// void pointer. Each arrives as the generic type and is cast back to its real signature before it
// is stored; the number alone decides which, so the caller's function must match the command.
long ssl3_callback_ctrl(SSL *s, int cmd, void (*fp)(void)) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  if (sc == nullptr) return 0;
  switch (cmd) {
    case c::SET_TMP_DH_CB:
      sc->cert->dh_tmp_cb = reinterpret_cast<krvn_ssl_dh_cb>(fp);
      return 1;
    case c::SET_MSG_CALLBACK:
      sc->msg_callback = reinterpret_cast<krvn_ssl_msg_cb>(fp);
      return 1;
    case c::SET_TLSEXT_DEBUG_CB:
      sc->ext.debug_cb = reinterpret_cast<krvn_ssl_ext_debug_cb>(fp);
      return 1;
    case c::SET_NOT_RESUMABLE_SESS_CB:
      sc->not_resumable_session_cb = reinterpret_cast<krvn_ssl_not_resumable_cb>(fp);
      return 1;
    default:
      return 0;
  }
}

long ssl3_ctx_callback_ctrl(SSL_CTX *ctx, int cmd, void (*fp)(void)) {
  if (ctx == nullptr) return 0;
  auto &srp = ctx->srp_ctx;
  switch (cmd) {
    case c::SET_TMP_DH_CB:
      ctx->cert->dh_tmp_cb = reinterpret_cast<krvn_ssl_dh_cb>(fp);
      return 1;
    case c::SET_TLSEXT_SERVERNAME_CB:
      ctx->ext.servername_cb = reinterpret_cast<krvn_ssl_servername_cb>(fp);
      return 1;
    case c::SET_TLSEXT_STATUS_REQ_CB:
      ctx->ext.status_cb = reinterpret_cast<krvn_ssl_status_cb>(fp);
      return 1;
    case c::SET_TLSEXT_TICKET_KEY_CB:
      // Kept in its generic type, so whoever calls it has to cast it back first. The EVP form of
      // this callback has a separate field, set by SSL_CTX_set_tlsext_ticket_key_evp_cb.
      ctx->ext.ticket_key_cb = fp;
      return 1;
    case c::SET_SRP_USERNAME_CB:
      srp.srp_Mask |= SSL_kSRP;
      srp.TLS_ext_srp_username_callback = reinterpret_cast<int (*)(SSL *, int *, void *)>(fp);
      return 1;
    case c::SET_SRP_VERIFY_PARAM_CB:
      srp.srp_Mask |= SSL_kSRP;
      srp.SRP_verify_param_callback = reinterpret_cast<int (*)(SSL *, void *)>(fp);
      return 1;
    case c::SET_SRP_GIVE_CLIENT_PWD_CB:
      srp.srp_Mask |= SSL_kSRP;
      srp.SRP_give_srp_client_pwd_callback = reinterpret_cast<char *(*)(SSL *, void *)>(fp);
      return 1;
    case c::SET_NOT_RESUMABLE_SESS_CB:
      ctx->not_resumable_session_cb = reinterpret_cast<krvn_ssl_not_resumable_cb>(fp);
      return 1;
    default:
      return 0;
  }
}

int SSL_CTX_set_tlsext_ticket_key_evp_cb(SSL_CTX *ctx,
                                         int (*fp)(SSL *s, unsigned char key_name[16], unsigned char iv[16],
                                                   EVP_CIPHER_CTX *ctx, EVP_MAC_CTX *hctx, int enc)) {
  // The typed parameter lets the compiler check the caller's function, but the field holds a
  // generic pointer. A call through it must first cast back to exactly this signature.
  ctx->ext.ticket_key_evp_cb = reinterpret_cast<krvn_ssl_generic_cb>(fp);
  return 1;
}

const char *SSL_get0_group_name(SSL *s) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  if (sc == nullptr) return nullptr;
  return tls1_group_id2name(s->ctx, negotiated_group(sc));
}

const char *SSL_group_to_name(SSL *s, int id) {
  // An id with the unknown flag is not a NID but carries the group identifier in its low 16 bits:
  // the flag combined with 0x1234 gives group 0x1234. An id without the flag is translated from
  // its NID.
  uint16_t group = (id & TLSEXT_nid_unknown) != 0 ? static_cast<uint16_t>(id & 0xFFFF) : tls1_nid2group_id(id);
  return tls1_group_id2name(s->ctx, group);
}

}  // extern "C"
