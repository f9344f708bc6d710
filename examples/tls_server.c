/* A TLS server of one's own against quorix_v341.library: it listens on
 * 127.0.0.1:PORT with the certificate chain of CERTFILE and the key of
 * KEYFILE, takes one client, asks it for a certificate that verifies
 * against the CA certificates of CAFILE, and echoes the first line the
 * client sends. It prints the server name the client asked for, the
 * client's certificate and what the handshake settled.
 *
 * A client without a certificate that verifies is refused: the program
 * prints the reason and exits with 1.
 *
 * usage: quorix_tls_server PORT CERTFILE KEYFILE CAFILE */
#include "program_task.h"

#include <stdio.h>
#include <string.h>

/* Called during the handshake with the name the client sent, before the
 * certificate goes out: a server of several names would choose its
 * context here. */
static int servername(SSL *ssl, int *alert, void *arg) {
  const char *name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
  (void)alert;
  (void)arg;
  printf("name:     %s\n", name != NULL ? name : "(none)");
  return SSL_TLSEXT_ERR_OK;
}

static SSL_CTX *server_context(const char *certfile, const char *keyfile, const char *cafile) {
  KORVANE_STACK_OF(X509_NAME) *ca_names;
  SSL_CTX *ctx = SSL_CTX_new(TLS_any_version_server_method());
  if (ctx == NULL) return NULL;
  if (SSL_CTX_use_certificate_chain_file(ctx, certfile) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, keyfile, SSL_FILETYPE_PEM) != 1 || SSL_CTX_check_private_key(ctx) != 1 ||
      SSL_CTX_load_verify_file(ctx, cafile) != 1 || (ca_names = SSL_load_client_CA_file(cafile)) == NULL ||
      SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_tlsext_servername_callback(ctx, servername) != 1) {
    SSL_CTX_free(ctx);
    return NULL;
  }
  /* The CA names go out in the certificate request; the list is the
   * context's now. */
  SSL_CTX_set_client_CA_list(ctx, ca_names);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, NULL);
  return ctx;
}

/* Reads up to the first line end (or 255 bytes); the length, 0 when the
 * client sent nothing before closing. */
static int read_line(SSL *ssl, char *line, int room) {
  int n = 0, got;
  while (n < room - 1 && (got = SSL_read(ssl, line + n, 1)) == 1)
    if (line[n++] == '\n') break;
  line[n] = '\0';
  return n;
}

static int serve(SSL *ssl) {
  char subject[256], line[256];
  X509 *peer;
  int n;
  if (SSL_accept(ssl) != 1) {
    printf("handshake refused: %s\n", ERR_reason_error_string(ERR_peek_last_error()));
    ERR_clear_error();
    return 1;
  }
  peer = SSL_get0_peer_certificate(ssl);
  printf("client:   %s\n", peer != NULL ? X509_NAME_oneline(X509_get0_subject_name(peer), subject, sizeof subject)
                                        : "(none)");
  printf("verify:   %s\n", X509_verify_error_text((int)SSL_get_verify_result(ssl)));
  printf("version:  %s\n", SSL_get_version(ssl));
  printf("suite:    %s\n", SSL_CIPHER_standard_name(SSL_get_current_cipher(ssl)));
  n = read_line(ssl, line, sizeof line);
  printf("read:     %s", n > 0 ? line : "(nothing)\n");
  if (n > 0 && SSL_write(ssl, line, n) != n) return 20;
  SSL_shutdown(ssl);
  return 0;
}

static int server(int argc, char **argv) {
  char address[64];
  SSL_CTX *ctx;
  SSL *ssl = NULL;
  BIO *listener = NULL, *conn = NULL;
  int rc = 20;
  if (argc != 5) {
    fprintf(stderr, "usage: %s PORT CERTFILE KEYFILE CAFILE\n", argv[0]);
    return 20;
  }
  ctx = server_context(argv[2], argv[3], argv[4]);
  snprintf(address, sizeof address, "127.0.0.1:%s", argv[1]);
  if (ctx != NULL) listener = BIO_new_accept(address);
  /* The first call binds and listens, the second waits for a client and
   * leaves its stream behind the listener. */
  if (listener != NULL && BIO_do_accept(listener) > 0) {
    printf("listening\n");
    fflush(stdout);
    if (BIO_do_accept(listener) > 0 && (conn = BIO_pop(listener)) != NULL && (ssl = SSL_new(ctx)) != NULL) {
      SSL_set_bio(ssl, conn, conn);
      conn = NULL;
      rc = serve(ssl);
    }
  }
  SSL_free(ssl);
  BIO_free(conn);
  BIO_free_all(listener);
  SSL_CTX_free(ctx);
  return rc;
}

int main(int argc, char **argv) { return run_task(server, argc, argv, 1); }
