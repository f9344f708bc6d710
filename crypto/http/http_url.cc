// The HTTP client's texts: which proxy a connection takes, and URLs split
// into their parts.
#include <cstring>

#include "crypto/http/http_local.h"
#include "include/internal/err.h"
#include "include/internal/safe_getenv.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"

namespace {

// The environment's proxy variable that holds a value, or null.
const char *proxy_variable(int use_ssl) {
  // The lower-case name wins when both are set. The name is returned rather than the value, so
  // that KRVN_HTTP_adapt_proxy can look the value up again.
  const char *lower = use_ssl != 0 ? "https_proxy" : "http_proxy";
  const char *upper = use_ssl != 0 ? "HTTPS_PROXY" : "HTTP_PROXY";
  if (krvn_safe_getenv(lower) != nullptr) return lower;
  if (krvn_safe_getenv(upper) != nullptr) return upper;
  return nullptr;
}

// A hit counts only as a whole entry: at the start or after white space or
// a comma, and at the end or before one of those.
bool listed(const char *list, const char *host) {
  const size_t n = std::strlen(host);
  // strstr also finds hits inside longer names, so a rejected hit only moves the search one byte
  // on. With the list "xbox,box" and the host "box", the hit at index 1 follows an "x" and fails,
  // while the one at index 5 follows the comma, ends the list and counts.
  for (const char *p = std::strstr(list, host); p != nullptr; p = std::strstr(p + 1, host)) {
    const bool starts = p == list || krvn::http::is_space(p[-1]) || p[-1] == ',';
    const char after = p[n];
    if (starts && (after == '\0' || krvn::http::is_space(after) || after == ',')) return true;
    // An empty host matches even at the terminator, and stepping on from there would read past the
    // list.
    if (*p == '\0') break;
  }
  return false;
}

// A stretch of the caller's URL, neither owned nor terminated. The default is empty text, so a
// part the URL lacks is copied out as "" and not as null.
struct span {
  const char *p = "";
  size_t n = 0;
};

span between(const char *from, const char *to) { return span{from, static_cast<size_t>(to - from)}; }

// A null out means the caller does not want this part, which counts as success.
bool copy_out(char **out, span s) {
  if (out == nullptr) return true;
  *out = KRVN_strndup(s.p, s.n);
  return *out != nullptr;
}

void free_out(char **out) {
  if (out == nullptr) return;
  KRVN_free(*out);
  *out = nullptr;
}

}  // namespace

extern "C" {

// Null means no proxy. Any other answer is the caller's own string or the environment's, not a
// copy to free. An empty proxy argument gives null without a look at the environment.
const char *KRVN_HTTP_adapt_proxy(const char *proxy, const char *no_proxy, const char *server,
                                  int use_ssl) {
  const char *variable = nullptr;
  if (proxy == nullptr) {
    variable = proxy_variable(use_ssl);
    if (variable != nullptr) proxy = krvn_safe_getenv(variable);
  }
  if (proxy == nullptr || *proxy == '\0' || server == nullptr) return nullptr;

  // The environment's answer lives only until the next look-up, and the
  // no-proxy list may be one: the proxy is read again once decided.
  const size_t sl = std::strlen(server);
  char inner[255];
  // Brackets are dropped before the list is searched. "[::1]" has sl 5, so a size of 4 copies
  // "::1" and its terminator; at 256 the text just fits inner.
  if (sl >= 2 && sl <= 256 && server[0] == '[' && server[sl - 1] == ']') {
    KORVANE_strlcpy(inner, server + 1, sl - 1 > sizeof inner ? sizeof inner : sl - 1);
    server = inner;
  }
  if (no_proxy == nullptr) {
    no_proxy = krvn_safe_getenv("no_proxy");
    if (no_proxy == nullptr) no_proxy = krvn_safe_getenv("NO_PROXY");
  }
  if (no_proxy != nullptr && listed(no_proxy, server)) return nullptr;
  return variable != nullptr ? krvn_safe_getenv(variable) : proxy;
}

// Marks the parts as spans first and copies them only once the whole URL has passed.
// "box:8080/a?b#c" gives host "box", port "8080", path "/a", query "b" and fragment "c", with
// scheme and user empty. The caller owns the copies; on failure they are all null.
int KRVN_parse_url(const char *url, char **pscheme, char **puser, char **phost, char **pport,
                   int *pport_num, char **ppath, char **pquery, char **pfrag) {
  // Cleared before the first check, so that the failure exit finds in each slot either null or a
  // copy to free.
  char **outs[] = {pscheme, puser, phost, pport, ppath, pquery, pfrag};
  for (char **o : outs)
    if (o != nullptr) *o = nullptr;
  if (pport_num != nullptr) *pport_num = 0;
  KRVN_RAISE_RETURN_IF(url == nullptr, ERR_LIB_HTTP, ERR_R_PASSED_NULL_PARAMETER, 0);

  span scheme, user, host, port{"0", 1}, path, query, frag;
  const char *rest = url;
  if (const char *sep = std::strstr(url, "://")) {
    if (sep == url) goto malformed;
    scheme = between(url, sep);
    rest = sep + 3;
  }
  {
    // User information belongs to the authority alone: an "@" further on
    // is part of the path and must not move the connection elsewhere.
    const char *authority_end = rest + std::strcspn(rest, "/?#");
    const char *host_start = rest;
    if (const auto *at = static_cast<const char *>(std::memchr(rest, '@', static_cast<size_t>(authority_end - rest)))) {
      user = between(rest, at);
      host_start = at + 1;
    }
    const char *p;
    // Colons inside brackets belong to the address, so the closing bracket ends the host and stays
    // part of it: "[::1]:80" gives "[::1]" and port 80.
    if (*host_start == '[') {
      p = std::strchr(host_start, ']');
      if (p == nullptr) goto malformed;
      ++p;
    } else {
      p = host_start + std::strcspn(host_start, ":/?#");
    }
    host = between(host_start, p);

    unsigned long port_num = 0;
    if (*p == ':') {
      // The loop stops once the value passes 65535, so a long run of digits cannot overflow it. A
      // colon with no digit after it is refused too. Nothing has been copied yet, so the plain
      // return leaks nothing.
      const char *digits = ++p;
      while (krvn_ascii_isdigit(*p) && port_num <= 65535) port_num = port_num * 10 + static_cast<unsigned long>(*p++ - '0');
      if (p == digits || port_num > 65535) {
        ERR_raise_data(ERR_LIB_HTTP, HTTP_R_INVALID_PORT_NUMBER, "%.*s",
                       static_cast<int>(std::strcspn(digits, "/?#")), digits);
        return 0;
      }
      port = between(digits, p);
    }
    if (*p != '\0' && *p != '/' && *p != '?' && *p != '#') {
      ERR_raise(ERR_LIB_HTTP, HTTP_R_INVALID_URL_PATH);
      goto malformed;
    }

    const char *end = p + std::strlen(p);
    const char *path_end = end;
    const char *frag_from = p;
    // The query is split off only for a caller that asks for it; otherwise "/a?b" stays whole as
    // the path.
    if (pquery != nullptr) {
      if (const char *q = std::strchr(p, '?')) {
        path_end = q;
        query = between(q + 1, end);
        frag_from = q + 1;
      }
    }
    if (const char *f = std::strchr(frag_from, '#')) {
      // frag_from has moved off p only if a query was found; the fragment then cuts the query
      // short, otherwise the path.
      if (frag_from != p)
        query = between(query.p, f);
      else
        path_end = f;
      frag = between(f + 1, end);
    }
    path = between(p, path_end);

    char *with_slash = nullptr;
    if (!copy_out(pscheme, scheme) || !copy_out(phost, host) || !copy_out(pport, port) ||
        !copy_out(puser, user) || !copy_out(pquery, query) || !copy_out(pfrag, frag))
      goto failed;
    if (pport_num != nullptr) *pport_num = static_cast<int>(port_num);
    if (ppath != nullptr) {
      if (path.n != 0 && path.p[0] == '/') {
        if (!copy_out(ppath, path)) goto failed;
      } else {
        // An absent path becomes "/", and an unsplit "?b" becomes "/?b". The two extra bytes are
        // the slash and the terminator.
        with_slash = static_cast<char *>(KRVN_malloc(path.n + 2));
        if (with_slash == nullptr) goto failed;
        with_slash[0] = '/';
        std::memcpy(with_slash + 1, path.p, path.n);
        with_slash[path.n + 1] = '\0';
        *ppath = with_slash;
      }
    }
    return 1;
  }

failed:
  for (char **o : outs) free_out(o);
  if (pport_num != nullptr) *pport_num = 0;
  return 0;

malformed:
  ERR_raise(ERR_LIB_HTTP, HTTP_R_ERROR_PARSING_URL);
  goto failed;
}

int KRVN_HTTP_parse_url(const char *url, int *pssl, char **puser, char **phost, char **pport,
                        int *pport_num, char **ppath, char **pquery, char **pfrag) {
  // These two are cleared here because KRVN_parse_url is handed local variables in their place.
  if (pport != nullptr) *pport = nullptr;
  if (pssl != nullptr) *pssl = 0;
  char *scheme = nullptr;
  char *port = nullptr;
  int port_num = 0;
  if (KRVN_parse_url(url, &scheme, puser, phost, &port, &port_num, ppath, pquery, pfrag) == 0) return 0;

  // Scheme and port are missing from this list because they sit in locals and are freed by name.
  char **outs[] = {puser, phost, ppath, pquery, pfrag};
  int use_ssl = 0;
  if (std::strcmp(scheme, "https") == 0) {
    use_ssl = 1;
  } else if (scheme[0] != '\0' && std::strcmp(scheme, "http") != 0) {
    ERR_raise(ERR_LIB_HTTP, HTTP_R_INVALID_URL_SCHEME);
    KRVN_free(scheme);
    KRVN_free(port);
    for (char **o : outs) free_out(o);
    if (pport_num != nullptr) *pport_num = 0;
    return 0;
  }
  KRVN_free(scheme);
  if (pssl != nullptr) *pssl = use_ssl;

  // "0" is what KRVN_parse_url leaves when the URL names no port; "box/a" has no scheme either and
  // gets 80.
  if (std::strcmp(port, "0") == 0) {
    KRVN_free(port);
    const char *def = use_ssl != 0 ? "443" : "80";
    port_num = use_ssl != 0 ? 443 : 80;
    // Reset because the old text is already freed and the end of the function frees port again
    // when pport is null.
    port = nullptr;
    if (pport != nullptr && (port = KRVN_strdup(def)) == nullptr) {
      for (char **o : outs) free_out(o);
      if (pport_num != nullptr) *pport_num = 0;
      return 0;
    }
  }
  if (pport_num != nullptr) *pport_num = port_num;
  if (pport != nullptr)
    *pport = port;
  else
    KRVN_free(port);
  return 1;
}

}  // extern "C"
