// URLs split into their parts, the HTTP form with its default ports, and
// the proxy chosen for a server from arguments or the environment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/crypto.h"
#include "include/korvane/http.h"
#include "platform/dos/dos.h"
#include "runtime/shared_state.h"
#include "platform/common/system_libs.h"
#include "tests/support/err_records.h"
#include "tests/support/socket_task.h"

namespace {

// Compares the parts of a URL, the ports filled in for HTTP and the proxy picked for a server with
// tables of expected values. Output strings pass through take, which copies and frees them, and
// reasons empties the error queue so that no row sees the records of another. The environment test
// sets its variables through the fixture, which remembers their names and deletes them in
// TearDown.
struct Parts {
  std::string scheme, user, host, port;
  int port_num;
  std::string path, query, frag;
};

// A missing output becomes "<null>", so it cannot pass for an empty string. The argument is freed
// and must not be used again.
std::string take(char *s) {
  std::string out = s != nullptr ? s : "<null>";
  KRVN_free(s);
  return out;
}

std::vector<int> reasons() {
  std::vector<int> out;
  for (const auto &e : qtest::drain_errors()) out.push_back(ERR_GET_REASON(e.code));
  return out;
}

class Urls : public qtest::SocketTaskTest {
 protected:
  void TearDown() override {
    // A variable left behind could choose the proxy in a later test.
    for (const std::string &name : vars_) IDOS->DeleteVar(IDOS, name.c_str(), GVF_LOCAL_ONLY);
    qtest::SocketTaskTest::TearDown();
  }
  void setenv(const std::string &name, const std::string &value) {
    // The -1 says that the value ends at its NUL. The assertion leaves only this helper, and a
    // name is remembered only once its variable is set.
    ASSERT_NE(IDOS->SetVar(IDOS, name.c_str(), value.c_str(), -1, GVF_LOCAL_ONLY), DOSFALSE);
    vars_.push_back(name);
  }
  std::vector<std::string> vars_;
};

TEST_F(Urls, TheSplitterGivesEveryPart) {
  struct Case {
    // A part the URL lacks comes back as an empty string, except the port, "0", and the path, "/".
    // The user part keeps its password, and an IPv6 host keeps its brackets.
    const char *url;
    Parts want;
  } cases[] = {
      {"http://host:8080/a?b#c", {"http", "", "host", "8080", 8080, "/a", "b", "c"}},
      {"host", {"", "", "host", "0", 0, "/", "", ""}},
      {"https://[::1]/", {"https", "", "[::1]", "0", 0, "/", "", ""}},
      {"http://user@h/p", {"http", "user", "h", "0", 0, "/p", "", ""}},
      {"http://u:pw@h:1/", {"http", "u:pw", "h", "1", 1, "/", "", ""}},
      {"http://h?q", {"http", "", "h", "0", 0, "/", "q", ""}},
      {"http://h#f", {"http", "", "h", "0", 0, "/", "", "f"}},
      {"http://h/p?q#f?g", {"http", "", "h", "0", 0, "/p", "q", "f?g"}},
      {"http://h:65535", {"http", "", "h", "65535", 65535, "/", "", ""}},
      // An "@" past the authority is part of the path, not user information.
      {"http://good/x@evil/", {"http", "", "good", "0", 0, "/x@evil/", "", ""}},
      {"http://good?x@evil", {"http", "", "good", "0", 0, "/", "x@evil", ""}},
      // A colon in the path does not end the host.
      {"http://h/a:1", {"http", "", "h", "0", 0, "/a:1", "", ""}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.url);
    char *s, *u, *h, *p, *path, *q, *f;
    // Starting at -1 shows that a port number of 0 was really written.
    int n = -1;
    ASSERT_EQ(KRVN_parse_url(c.url, &s, &u, &h, &p, &n, &path, &q, &f), 1);
    // The order has to follow the fields of Parts, as the values are assigned by position.
    const Parts got{take(s), take(u), take(h), take(p), n, take(path), take(q), take(f)};
    EXPECT_EQ(got.scheme, c.want.scheme);
    EXPECT_EQ(got.user, c.want.user);
    EXPECT_EQ(got.host, c.want.host);
    EXPECT_EQ(got.port, c.want.port);
    EXPECT_EQ(got.port_num, c.want.port_num);
    EXPECT_EQ(got.path, c.want.path);
    EXPECT_EQ(got.query, c.want.query);
    EXPECT_EQ(got.frag, c.want.frag);
    EXPECT_TRUE(reasons().empty());
  }
  // Without a query output the query stays in the path.
  char *path = nullptr;
  char *frag = nullptr;
  ASSERT_EQ(KRVN_parse_url("http://host:8080/a?b#c", nullptr, nullptr, nullptr, nullptr, nullptr, &path, nullptr, &frag), 1);
  EXPECT_EQ(take(path), "/a?b");
  EXPECT_EQ(take(frag), "c");
}

TEST_F(Urls, AMalformedUrlLeavesNoOutput) {
  struct Case {
    const char *url;
    // Each row lists its records in order. In "h:80x" the port ends after 80 and the x cannot
    // begin a path, which gives two records; 99999 exceeds 65535 and gives one.
    std::vector<int> reasons;
    const char *data;
  } cases[] = {
      {"http://h:99999/", {HTTP_R_INVALID_PORT_NUMBER}, "99999"},
      {"http://h:/", {HTTP_R_INVALID_PORT_NUMBER}, ""},
      {"http://h:-1/", {HTTP_R_INVALID_PORT_NUMBER}, "-1"},
      {"http://h:80x/", {HTTP_R_INVALID_URL_PATH, HTTP_R_ERROR_PARSING_URL}, ""},
      {"://h", {HTTP_R_ERROR_PARSING_URL}, ""},
      {"http://[::1/", {HTTP_R_ERROR_PARSING_URL}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.url);
    char *s = nullptr, *h = nullptr, *path = nullptr;
    // The 7 lets the check below see that a failed call resets the number to 0.
    int n = 7;
    EXPECT_EQ(KRVN_parse_url(c.url, &s, nullptr, &h, nullptr, &n, &path, nullptr, nullptr), 0);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(path, nullptr);
    EXPECT_EQ(n, 0);
    const auto errs = qtest::drain_errors();
    ASSERT_EQ(errs.size(), c.reasons.size());
    // The whole code is compared, so the library has to be HTTP as well as the reason right.
    for (size_t i = 0; i < errs.size(); ++i) EXPECT_EQ(errs[i].code, ERR_PACK(ERR_LIB_HTTP, 0, c.reasons[i]));
    EXPECT_EQ(errs[0].data, c.data);
  }
  EXPECT_EQ(KRVN_parse_url(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(reasons(), std::vector<int>{ERR_R_PASSED_NULL_PARAMETER});
}

TEST_F(Urls, TheHttpFormKnowsTwoSchemesAndTheirPorts) {
  struct Case {
    const char *url;
    int ssl;
    const char *host, *port;
    int port_num;
  } cases[] = {
      {"host", 0, "host", "80", 80},
      {"http://h/", 0, "h", "80", 80},
      {"https://[::1]/", 1, "[::1]", "443", 443},
      {"https://h:8443/x", 1, "h", "8443", 8443},
      {"http://h:0/", 0, "h", "80", 80},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.url);
    int ssl = -1, n = -1;
    char *h, *p;
    ASSERT_EQ(KRVN_HTTP_parse_url(c.url, &ssl, nullptr, &h, &p, &n, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(ssl, c.ssl);
    EXPECT_EQ(take(h), c.host);
    EXPECT_EQ(take(p), c.port);
    EXPECT_EQ(n, c.port_num);
  }
  // The scheme is compared with regard to case, so "HTTP" is refused like "ftp". The ssl output is
  // still reset to 0.
  for (const char *url : {"ftp://h/", "HTTP://h/"}) {
    SCOPED_TRACE(url);
    int ssl = -1;
    char *h = nullptr, *p = nullptr;
    EXPECT_EQ(KRVN_HTTP_parse_url(url, &ssl, nullptr, &h, &p, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ssl, 0);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(reasons(), std::vector<int>{HTTP_R_INVALID_URL_SCHEME});
  }
}

TEST_F(Urls, TheNoProxyListNamesWholeHosts) {
  struct Case {
    // The list is split at commas and spaces, and a name has to match completely and in the same
    // case: neither "localhost2" nor "oth" is exempt. Brackets around the server are ignored, so
    // "[other]" matches "other".
    const char *server;
    bool direct;
  } cases[] = {
      {"localhost", true},   {"localhost2", false}, {"other", true}, {"[other]", true},
      {"host", false},       {"Localhost", false},  {"oth", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.server);
    const char *got = KRVN_HTTP_adapt_proxy("proxy:3128", "localhost, other", c.server, 0);
    if (c.direct)
      EXPECT_EQ(got, nullptr);
    else
      EXPECT_STREQ(got, "proxy:3128");
  }
  // An empty proxy name means no proxy, and without a server there is nothing to choose one for.
  EXPECT_EQ(KRVN_HTTP_adapt_proxy("", nullptr, "h", 0), nullptr);
  EXPECT_EQ(KRVN_HTTP_adapt_proxy("p", nullptr, nullptr, 0), nullptr);
}

TEST_F(Urls, TheEnvironmentNamesTheProxy) {
  // This needs an environment that names no HTTPS proxy before the test sets one.
  EXPECT_EQ(KRVN_HTTP_adapt_proxy(nullptr, nullptr, "h", 1), nullptr);
  setenv("HTTPS_PROXY", "upper:1");
  setenv("http_proxy", "plain:2");
  // The last argument, 1, selects the HTTPS variables. Only the upper-case one is set so far, so
  // it is used.
  EXPECT_STREQ(KRVN_HTTP_adapt_proxy(nullptr, nullptr, "h", 1), "upper:1");
  setenv("no_proxy", "h");
  EXPECT_STREQ(KRVN_HTTP_adapt_proxy(nullptr, nullptr, "h2", 0), "plain:2")
      << "the proxy text outlives the look-up of the no-proxy list";
  EXPECT_EQ(KRVN_HTTP_adapt_proxy(nullptr, nullptr, "h", 0), nullptr);
  EXPECT_STREQ(KRVN_HTTP_adapt_proxy(nullptr, "x", "h", 0), "plain:2") << "an argument list stands for the variable";
  // Set but empty, the lower-case variable ends the search.
  setenv("https_proxy", "");
  // HTTPS_PROXY still holds "upper:1" here, but it is not consulted.
  EXPECT_EQ(KRVN_HTTP_adapt_proxy(nullptr, nullptr, "h2", 1), nullptr);
}

}  // namespace
