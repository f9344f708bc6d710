// The application's own extensions: registration on a context (the
// current form, and the older client-only and server-only form adapted
// through three wrappers), writing them ahead of the built-in ones,
// finding their slots in a received block and handing them to the
// application's parse callback. The list lives in the certificate record
// and travels with it into every connection.
#include "include/korvane/crypto_str.h"
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/extensions.h"

namespace {

// The older form's calls lack the message context, the certificate and
// its place in the chain; a missing add or parse function means "send it
// empty" or "accept it".
int custom_ext_add_old_cb_wrap(SSL *s, unsigned int ext_type, unsigned int, const unsigned char **out, size_t *outlen,
                               X509 *, size_t, int *al, void *add_arg) {
  const auto *w = static_cast<const custom_ext_add_fn_wrap *>(add_arg);
  // With no add function, the return of 1 leaves the output pointer null and the length 0, as
  // custom_ext_add set them, so an extension with an empty body goes out. This holds in a
  // ServerHello too, where an entry of the current form without an add callback is skipped
  // instead.
  if (w->add_cb == nullptr) return 1;
  return krvn_call(w->add_cb, s, ext_type, out, outlen, al, w->add_arg);
}

// Installed for every older-form entry, even when the application gave no free function.
// release_data sees this wrapper's address, which isn't null, so the test for a missing function
// has to be made here.
void custom_ext_free_old_cb_wrap(SSL *s, unsigned int ext_type, unsigned int, const unsigned char *out,
                                 void *add_arg) {
  const auto *w = static_cast<const custom_ext_add_fn_wrap *>(add_arg);
  if (w->free_cb != nullptr) krvn_call(w->free_cb, s, ext_type, out, w->add_arg);
}

int custom_ext_parse_old_cb_wrap(SSL *s, unsigned int ext_type, unsigned int, const unsigned char *in, size_t inlen,
                                 X509 *, size_t, int *al, void *parse_arg) {
  const auto *w = static_cast<const custom_ext_parse_fn_wrap *>(parse_arg);
  // Accepting without a function still leaves EXT_FLAG_RECEIVED set by custom_ext_parse, so a
  // server goes on to answer the extension.
  if (w->parse_cb == nullptr) return 1;
  return krvn_call(w->parse_cb, s, ext_type, in, inlen, al, w->parse_arg);
}

// The add wrapper's address is the mark of an older-form entry. add_old_custom_ext installs it
// even when the application passes no add function, so the mark doesn't depend on what was
// registered. Any other entry holds the application's own argument pointers, which the list must
// neither duplicate nor free.
bool owns_wrappers(const CUSTOM_EXT_METHOD &meth) { return meth.add_cb == custom_ext_add_old_cb_wrap; }

// The older form never reaches TLS 1.3 messages and is ignored on
// resumption.
constexpr unsigned int kOldFormContexts =
    EXT_CTX_TLS1_2_AND_BELOW_ONLY | EXT_CTX_CLIENT_HELLO | EXT_CTX_TLS1_2_SERVER_HELLO | EXT_CTX_IGNORE_ON_RESUMPTION;
static_assert(kOldFormContexts == 0x1d0);

// Messages that answer: they carry only what the peer's message had.
constexpr unsigned int kAnswering = EXT_CTX_TLS1_2_SERVER_HELLO | EXT_CTX_TLS1_3_SERVER_HELLO |
                                    EXT_CTX_TLS1_3_ENCRYPTED_EXTENSIONS | EXT_CTX_TLS1_3_HELLO_RETRY_REQUEST |
                                    EXT_CTX_TLS1_3_CERTIFICATE | EXT_CTX_TLS1_3_RAW_PUBLIC_KEY;
static_assert(kAnswering == 0x11f00);

// Called both after a successful write and after a failed one. add_custom_ext_intern refuses a
// free callback without an add callback, so the free callback isn't run for an entry whose data no
// add callback had a chance to set.
void release_data(SSL_CONNECTION *s, const CUSTOM_EXT_METHOD &meth, unsigned int context, const unsigned char *out) {
  if (meth.free_cb != nullptr) krvn_call(meth.free_cb, s->user_ssl, meth.ext_type, context, out, meth.add_arg);
}

bool write_one(WPACKET *pkt, unsigned int type, const unsigned char *out, size_t outlen) {
  // The two-byte length is filled in when the sub-packet closes. Type 0x1234 with three bytes of
  // data becomes 12 34 00 03 and the data, seven bytes in all; with no data it is the four bytes
  // 12 34 00 00, and the copy from a possibly null pointer is skipped.
  return wpacket_put_bytes(pkt, type, 2) && wpacket_start_sub_packet_len(pkt, 2) &&
         (outlen == 0 || wpacket_memcpy(pkt, out, outlen)) && wpacket_close(pkt);
}

}  // namespace

extern "C" {

CUSTOM_EXT_METHOD *custom_ext_find(const CUSTOM_EXT_METHODS *exts, ENDPOINT role, unsigned int ext_type,
                                   size_t *idx) {
  for (size_t i = 0; i < exts->meths_count; i++) {
    CUSTOM_EXT_METHOD *meth = &exts->meths[i];
    if (meth->ext_type != ext_type) continue;
    // A query for EXT_ROLE_BOTH matches an entry of whatever role, and an entry registered for
    // both matches whatever role is asked for. A client query therefore misses only server
    // entries. The first match in registration order wins.
    if (role == EXT_ROLE_BOTH || meth->role == role || meth->role == EXT_ROLE_BOTH) {
      if (idx != nullptr) *idx = i;
      return meth;
    }
  }
  return nullptr;
}

// Forgets what was sent and received. Without this before a further ClientHello, custom_ext_add
// would find EXT_FLAG_SENT left from the earlier one and end the handshake.
void custom_ext_init(CUSTOM_EXT_METHODS *meths) {
  for (size_t i = 0; i < meths->meths_count; i++) meths->meths[i].ext_flags = 0;
}

int custom_ext_add(SSL_CONNECTION *s, int context_in, WPACKET *pkt, X509 *x, size_t chainidx, int maxversion) {
  const auto context = static_cast<unsigned int>(context_in);
  // For a compressed certificate message, failures are reported by the return value alone; no
  // fatal alert is raised here, and the caller has to deal with the 0.
  const bool quiet = (context & EXT_CTX_TLS1_3_CERTIFICATE_COMPRESSION) != 0;
  CUSTOM_EXT_METHODS *exts = &s->cert->custext;
  for (size_t i = 0; i < exts->meths_count; i++) {
    CUSTOM_EXT_METHOD &meth = exts->meths[i];
    if (!should_add_extension(s, meth.context, context, maxversion)) continue;
    // EXT_FLAG_RECEIVED is set by custom_ext_parse, so the peer's message must have been parsed
    // against this same list before an answering message is built.
    if ((context & kAnswering) != 0 && (meth.ext_flags & EXT_FLAG_RECEIVED) == 0) continue;
    // In a ClientHello a missing add callback still announces the extension with an empty body; in
    // other messages the entry is left out.
    if ((context & EXT_CTX_CLIENT_HELLO) == 0 && meth.add_cb == nullptr) continue;
    const unsigned char *out = nullptr;
    size_t outlen = 0;
    if (meth.add_cb != nullptr) {
      // An add callback that fails without choosing an alert still ends
      // the handshake with a meaningful one.
      int al = SSL_AD_INTERNAL_ERROR;
      const int cb_retval =
          krvn_call(meth.add_cb, s->user_ssl, meth.ext_type, context, &out, &outlen, x, chainidx, &al, meth.add_arg);
      if (cb_retval < 0) {
        if (!quiet) KRVN_SSLFATAL(s, al, SSL_R_CALLBACK_FAILED);
        return 0;
      }
      // Zero means the callback declines: nothing is written, the free callback isn't called, and
      // EXT_FLAG_SENT stays clear, so custom_ext_parse will refuse a server that answers this type
      // anyway.
      if (cb_retval == 0) continue;
    }
    // The flag is read before it is set below, so a second ClientHello written without
    // custom_ext_init in between counts as a duplicate. The test is applied after the callback has
    // run, which is why that path releases the data as well.
    const bool duplicate = (context & EXT_CTX_CLIENT_HELLO) != 0 && (meth.ext_flags & EXT_FLAG_SENT) != 0;
    if (!write_one(pkt, meth.ext_type, out, outlen) || duplicate) {
      release_data(s, meth, context, out);
      if (!quiet) KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return 0;
    }
    if ((context & EXT_CTX_CLIENT_HELLO) != 0) meth.ext_flags |= EXT_FLAG_SENT;
    release_data(s, meth, context, out);
  }
  return 1;
}

int custom_ext_parse(SSL_CONNECTION *s, unsigned int context, unsigned int ext_type, const unsigned char *ext_data,
                     size_t ext_size, X509 *x, size_t chainidx) {
  // Client and server entries of one type may have different callbacks, so in these two messages
  // this side's role picks between them. In other messages the first entry of that type is taken,
  // whatever its role.
  ENDPOINT role = EXT_ROLE_BOTH;
  if ((context & (EXT_CTX_CLIENT_HELLO | EXT_CTX_TLS1_2_SERVER_HELLO)) != 0)
    role = s->server ? EXT_ROLE_SERVER : EXT_ROLE_CLIENT;
  CUSTOM_EXT_METHOD *meth = custom_ext_find(&s->cert->custext, role, ext_type, nullptr);
  // A type nobody registered, or one not meant for this message or protocol version, is ignored
  // rather than refused.
  if (meth == nullptr || !extension_is_relevant(s, meth->context, context)) return 1;
  constexpr unsigned int kServerAnswers =
      EXT_CTX_TLS1_2_SERVER_HELLO | EXT_CTX_TLS1_3_SERVER_HELLO | EXT_CTX_TLS1_3_ENCRYPTED_EXTENSIONS;
  // A server may only answer what the ClientHello offered. An entry whose add callback returned 0
  // was not offered, so an answer to it fails here before the application sees its data.
  if ((context & kServerAnswers) != 0 && (meth->ext_flags & EXT_FLAG_SENT) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_UNSUPPORTED_EXTENSION, SSL_R_BAD_EXTENSION);
    return 0;
  }
  // These two messages are the ones that ask; the mark lets custom_ext_add answer them later. It
  // is set before the parse callback runs, so it is also there for entries without one.
  if ((context & (EXT_CTX_CLIENT_HELLO | EXT_CTX_TLS1_3_CERTIFICATE_REQUEST)) != 0)
    meth->ext_flags |= EXT_FLAG_RECEIVED;
  if (meth->parse_cb == nullptr) return 1;
  // As with the add callback: a refusal that names no alert still ends the
  // handshake with a fatal one, not a close_notify.
  int al = SSL_AD_INTERNAL_ERROR;
  if (krvn_call(meth->parse_cb, s->user_ssl, meth->ext_type, context, ext_data, ext_size, x, chainidx, &al,
                meth->parse_arg) <= 0) {
    KRVN_SSLFATAL(s, al, SSL_R_BAD_EXTENSION);
    return 0;
  }
  return 1;
}

void custom_ext_copy_flags(CUSTOM_EXT_METHODS *dst, const CUSTOM_EXT_METHODS *src) {
  for (size_t i = 0; i < src->meths_count; i++) {
    const CUSTOM_EXT_METHOD &from = src->meths[i];
    // Entries are matched by type and role, not by position, as the two lists may differ in order
    // and content. One that the destination lacks is passed over, and destination entries without
    // a counterpart keep their flags.
    CUSTOM_EXT_METHOD *to = custom_ext_find(dst, from.role, from.ext_type, nullptr);
    if (to != nullptr) to->ext_flags = from.ext_flags;
  }
}

int custom_exts_copy(CUSTOM_EXT_METHODS *dst, const CUSTOM_EXT_METHODS *src) {
  // An empty source returns before the destination is touched. The destination should hold no list
  // of its own, since its array pointer is overwritten below without being freed.
  if (src->meths_count == 0) return 1;
  dst->meths = static_cast<CUSTOM_EXT_METHOD *>(KRVN_memdup(src->meths, sizeof(CUSTOM_EXT_METHOD) * src->meths_count));
  if (dst->meths == nullptr) return 0;
  dst->meths_count = src->meths_count;
  // Every older-form entry gets records of its own, or none once a copy
  // failed: the destination never shares the source's.
  bool failed = false;
  for (size_t i = 0; i < src->meths_count; i++) {
    CUSTOM_EXT_METHOD &to = dst->meths[i];
    if (!owns_wrappers(to)) continue;
    const CUSTOM_EXT_METHOD &from = src->meths[i];
    // After the byte copy these fields still point at the source's records. The loop therefore
    // runs to the end even after a failure: if it stopped at the second of three older-form
    // entries, custom_exts_free would release the third one's records, which belong to the source.
    to.add_arg = failed ? nullptr : KRVN_memdup(from.add_arg, sizeof(custom_ext_add_fn_wrap));
    to.parse_arg = failed ? nullptr : KRVN_memdup(from.parse_arg, sizeof(custom_ext_parse_fn_wrap));
    if (to.add_arg == nullptr || to.parse_arg == nullptr) failed = true;
  }
  if (failed) {
    custom_exts_free(dst);
    return 0;
  }
  return 1;
}

void custom_exts_free(CUSTOM_EXT_METHODS *exts) {
  for (size_t i = 0; i < exts->meths_count; i++) {
    CUSTOM_EXT_METHOD &meth = exts->meths[i];
    if (!owns_wrappers(meth)) continue;
    KRVN_free(meth.add_arg);
    KRVN_free(meth.parse_arg);
  }
  KRVN_free(exts->meths);
  // Pointer and count are reset together, so a second call finds nothing to release and the list
  // can be added to again.
  exts->meths = nullptr;
  exts->meths_count = 0;
}

int add_custom_ext_intern(SSL_CTX *ctx, CUSTOM_EXT_METHODS *exts, ENDPOINT role, unsigned int ext_type,
                          unsigned int context, SSL_custom_ext_add_cb_ex add_cb, SSL_custom_ext_free_cb_ex free_cb,
                          void *add_arg, SSL_custom_ext_parse_cb_ex parse_cb, void *parse_arg) {
  if (add_cb == nullptr && free_cb != nullptr) return 0;
  // The context is needed only when no list is given; with an explicit list it may be null, and
  // the transparency check below then doesn't apply.
  if (exts == nullptr) exts = &ctx->cert->custext;
  // A certificate-transparency callback needs the SCT extension for itself.
  if (ext_type == TLSEXT_TYPE_signed_certificate_timestamp && (context & EXT_CTX_CLIENT_HELLO) != 0 &&
      ctx != nullptr && SSL_CTX_ct_is_enabled(ctx))
    return 0;
  // Types the library handles itself can't be registered, except the SCT extension, which an
  // application may supply as long as the check above lets it.
  if (ext_type != TLSEXT_TYPE_signed_certificate_timestamp && SSL_extension_supported(ext_type)) return 0;
  // The type is stored in 16 bits. Without this limit 65552 would pass the check above and be
  // stored as 16, a type the library handles itself.
  if (ext_type > 0xFFFF) return 0;
  // A client entry and a server entry of the same type can stand side by side, but an entry for
  // both roles excludes either one, and the other way round.
  if (custom_ext_find(exts, role, ext_type, nullptr) != nullptr) return 0;
  auto *grown = static_cast<CUSTOM_EXT_METHOD *>(
      KRVN_realloc(exts->meths, (exts->meths_count + 1) * sizeof(CUSTOM_EXT_METHOD)));
  if (grown == nullptr) return 0;
  // Growing may move the array, so pointers obtained earlier from custom_ext_find no longer hold.
  // With two entries the new one goes to index 2, and the count becomes 3 only once it is filled
  // in.
  exts->meths = grown;
  CUSTOM_EXT_METHOD &meth = grown[exts->meths_count];
  meth = CUSTOM_EXT_METHOD{};
  meth.ext_type = static_cast<uint16_t>(ext_type);
  meth.role = role;
  meth.context = context;
  meth.add_cb = add_cb;
  meth.free_cb = free_cb;
  meth.add_arg = add_arg;
  meth.parse_cb = parse_cb;
  meth.parse_arg = parse_arg;
  exts->meths_count++;
  return 1;
}

int add_old_custom_ext(SSL_CTX *ctx, ENDPOINT role, unsigned int ext_type, unsigned int context,
                       custom_ext_add_cb add_cb, custom_ext_free_cb free_cb, void *add_arg,
                       custom_ext_parse_cb parse_cb, void *parse_arg) {
  auto *add_wrap = static_cast<custom_ext_add_fn_wrap *>(KRVN_malloc(sizeof(custom_ext_add_fn_wrap)));
  auto *parse_wrap = static_cast<custom_ext_parse_fn_wrap *>(KRVN_malloc(sizeof(custom_ext_parse_fn_wrap)));
  if (add_wrap != nullptr && parse_wrap != nullptr) {
    *add_wrap = custom_ext_add_fn_wrap{add_arg, add_cb, free_cb};
    *parse_wrap = custom_ext_parse_fn_wrap{parse_arg, parse_cb};
    // On success the list owns both records and custom_exts_free releases them. On failure nothing
    // was stored, so they are freed below; the application's own arguments inside them are left
    // alone.
    if (add_custom_ext_intern(ctx, nullptr, role, ext_type, context, custom_ext_add_old_cb_wrap,
                              custom_ext_free_old_cb_wrap, add_wrap, custom_ext_parse_old_cb_wrap, parse_wrap))
      return 1;
  }
  KRVN_free(add_wrap);
  KRVN_free(parse_wrap);
  return 0;
}

int SSL_CTX_add_custom_ext(SSL_CTX *ctx, unsigned int ext_type, unsigned int context, SSL_custom_ext_add_cb_ex add_cb,
                           SSL_custom_ext_free_cb_ex free_cb, void *add_arg, SSL_custom_ext_parse_cb_ex parse_cb,
                           void *parse_arg) {
  return add_custom_ext_intern(ctx, nullptr, EXT_ROLE_BOTH, ext_type, context, add_cb, free_cb, add_arg, parse_cb,
                               parse_arg);
}

int SSL_CTX_add_client_custom_ext(SSL_CTX *ctx, unsigned int ext_type, custom_ext_add_cb add_cb,
                                  custom_ext_free_cb free_cb, void *add_arg, custom_ext_parse_cb parse_cb,
                                  void *parse_arg) {
  return add_old_custom_ext(ctx, EXT_ROLE_CLIENT, ext_type, kOldFormContexts, add_cb, free_cb, add_arg, parse_cb,
                            parse_arg);
}

int SSL_CTX_add_server_custom_ext(SSL_CTX *ctx, unsigned int ext_type, custom_ext_add_cb add_cb,
                                  custom_ext_free_cb free_cb, void *add_arg, custom_ext_parse_cb parse_cb,
                                  void *parse_arg) {
  return add_old_custom_ext(ctx, EXT_ROLE_SERVER, ext_type, kOldFormContexts, add_cb, free_cb, add_arg, parse_cb,
                            parse_arg);
}

int SSL_CTX_has_client_custom_ext(const SSL_CTX *ctx, unsigned int ext_type) {
  // Entries registered for both roles count too; those for the server alone don't.
  return custom_ext_find(&ctx->cert->custext, EXT_ROLE_CLIENT, ext_type, nullptr) != nullptr ? 1 : 0;
}

int SSL_extension_supported(unsigned int ext_type) {
  switch (ext_type) {
    case TLSEXT_TYPE_server_name:
    case TLSEXT_TYPE_max_fragment_length:
    case TLSEXT_TYPE_status_request:
    case TLSEXT_TYPE_supported_groups:
    case TLSEXT_TYPE_ec_point_formats:
    case TLSEXT_TYPE_srp:
    case TLSEXT_TYPE_signature_algorithms:
    case TLSEXT_TYPE_use_srtp:
    case TLSEXT_TYPE_application_layer_protocol_negotiation:
    case TLSEXT_TYPE_signed_certificate_timestamp:
    case TLSEXT_TYPE_client_cert_type:
    case TLSEXT_TYPE_server_cert_type:
    case TLSEXT_TYPE_padding:
    case TLSEXT_TYPE_encrypt_then_mac:
    case TLSEXT_TYPE_extended_master_secret:
    case TLSEXT_TYPE_compress_certificate:
    case TLSEXT_TYPE_session_ticket:
    case TLSEXT_TYPE_psk:
    case TLSEXT_TYPE_early_data:
    case TLSEXT_TYPE_supported_versions:
    case TLSEXT_TYPE_cookie:
    case TLSEXT_TYPE_psk_kex_modes:
    case TLSEXT_TYPE_certificate_authorities:
    case TLSEXT_TYPE_post_handshake_auth:
    case TLSEXT_TYPE_key_share:
    case TLSEXT_TYPE_next_proto_neg:
    case TLSEXT_TYPE_renegotiate:
      return 1;
    default:
      return 0;
  }
}

}  // extern "C"
