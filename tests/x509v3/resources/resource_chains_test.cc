// The resource walk over chains of resource certificates made by an
// independent encoder: every finding with its code and depth as the
// verifier would hear it, and the resource-set checks without a verifier.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/x509v3/v3_resource_path.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509v3.h"
#include "tests/support/kat_file.h"
#include "tests/x509v3/resources/resource_text.h"

namespace {

// Frees the certificates along with the stack, so a Chain holds one reference to each certificate
// it contains.
struct ChainFree {
  void operator()(KORVANE_STACK_OF(X509) *sk) const { sk_X509_pop_free(sk, X509_free); }
};
using Chain = std::unique_ptr<KORVANE_STACK_OF(X509), ChainFree>;

// Reads the certificates in the order they are named, so "leaf_wide ca_narrow anchor" puts
// leaf_wide at index 0 and anchor at index 2. A failure is recorded here and gives null, which
// callers must assert on; an empty string gives an empty chain, not null.
Chain load_chain(const std::string &names) {
  Chain chain(sk_X509_new_null());
  std::istringstream in(names);
  for (std::string name; in >> name;) {
    // A file that cannot be opened raises no exception; it leaves an empty buffer, and the parse
    // below has to turn that into a failure.
    std::ifstream f(qtest::kResourceDir + name + ".der", std::ios::binary);
    const std::vector<unsigned char> der((std::istreambuf_iterator<char>(f)),
                                         std::istreambuf_iterator<char>());
    const unsigned char *p = der.data();
    X509 *x = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    // A successful push hands x to the stack. If the push fails, x is still owned here and must be
    // freed; after a failed parse it is null and the free does nothing. Certificates pushed
    // earlier go with the chain.
    if (x == nullptr || !sk_X509_push(chain.get(), x)) {
      ADD_FAILURE() << "cannot read " << name;
      X509_free(x);
      return nullptr;
    }
  }
  return chain;
}

// Hears every finding and lets the walk go on, as a tolerant verifier does.
struct Findings {
  // Findings in the order they were heard, joined by single spaces, in the same form as the Found
  // field. It stays empty when nothing was reported, which the tests compare as "none".
  std::string seen;
  // The lambda captures nothing, so it can serve as a plain function pointer, and its state
  // travels through the last member. That member is this object's address: the Findings must stay
  // in place for as long as the reporter is used.
  krvn_resource_reporter reporter() {
    return {nullptr,
            [](void *arg, int error, int depth, X509 *) {
              auto *self = static_cast<Findings *>(arg);
              self->seen += (self->seen.empty() ? "" : " ") + std::to_string(error) + "@" +
                            std::to_string(depth);
              return 1;
            },
            this};
  }
};

// A record may name several kinds; each runs on a freshly loaded chain and must give the same
// Found.
TEST(ResourceChains, FindingsAlongTheChain) {
  for (const auto &c : qtest::read_kat(qtest::kResourceDir + "chains.txt")) {
    std::istringstream kinds(c["Kind"]);
    for (std::string kind; kinds >> kind;) {
      SCOPED_TRACE(c.where() + " " + kind);
      Chain chain = load_chain(c["Chain"]);
      ASSERT_TRUE(chain);
      const X509V3_EXT_METHOD *m = X509V3_EXT_get_nid(kind == "addr" ? 290 : 291);
      const auto text = c.get("Ext");
      // Without an Ext field the value is null and the walk gets the chain alone. The set remains
      // owned by ext, so the calls below only borrow it.
      qtest::ResourceValue ext{m, text ? qtest::resource_from_text(m, *text) : nullptr};
      if (text) {
        // A text that failed to parse would otherwise reach the walk as null and look like a
        // record without a set.
        ASSERT_NE(ext.v, nullptr);
      }
      Findings heard;
      const krvn_resource_reporter rep = heard.reporter();
      const int walked =
          kind == "addr"
              ? krvn_addr_validate_chain(&rep, chain.get(), static_cast<IPAddrBlocks *>(ext.v))
              : krvn_asid_validate_chain(&rep, chain.get(), static_cast<ASIdentifiers *>(ext.v));
      // The reporter answers 1 to each finding, so the walk is expected to succeed even for chains
      // that have findings.
      EXPECT_EQ(walked, 1);
      EXPECT_EQ(heard.seen.empty() ? "none" : heard.seen, c["Found"]);
      if (!text) continue;
      // A record that leaves out Allow passes 1, so only those that need another value have to
      // state it.
      const int allow = std::stoi(c.get("Allow").value_or("1"));
      const int result =
          kind == "addr"
              ? X509v3_addr_validate_resource_set(chain.get(), static_cast<IPAddrBlocks *>(ext.v),
                                                  allow)
              : X509v3_asid_validate_resource_set(chain.get(), static_cast<ASIdentifiers *>(ext.v),
                                                  allow);
      EXPECT_EQ(result, std::stoi(c["Result"]));
    }
  }
}

// The chain must produce at least one finding for both kinds, otherwise the zeros expected below
// would not occur.
TEST(ResourceChains, AWalkWithoutReporterEndsAtItsFirstFinding) {
  Chain chain = load_chain("leaf_wide ca_narrow anchor");
  ASSERT_TRUE(chain);
  Chain empty(sk_X509_new_null());
  EXPECT_EQ(krvn_addr_validate_chain(nullptr, chain.get(), nullptr), 0);
  EXPECT_EQ(krvn_asid_validate_chain(nullptr, chain.get(), nullptr), 0);
  // The chain is empty here and in the call further down: a null set is accepted with it, while a
  // real set is refused even with the last argument at 1.
  EXPECT_EQ(X509v3_addr_validate_resource_set(empty.get(), nullptr, 0), 1);
  const X509V3_EXT_METHOD *m = X509V3_EXT_get_nid(290);
  qtest::ResourceValue ext{m, qtest::resource_from_text(m, "IPv4:10.0.0.0/24")};
  EXPECT_EQ(X509v3_addr_validate_resource_set(empty.get(), static_cast<IPAddrBlocks *>(ext.v), 1), 0);
  // A reporter that stops the walk ends it with 0.
  struct Stop {
    // Counts the reports, to show that the walk asks no further once it has been told to stop.
    int calls = 0;
  } stop;
  const krvn_resource_reporter rep{nullptr,
                                   [](void *arg, int, int, X509 *) {
                                     ++static_cast<Stop *>(arg)->calls;
                                     return 0;
                                   },
                                   &stop};
  EXPECT_EQ(krvn_asid_validate_chain(&rep, chain.get(), nullptr), 0);
  EXPECT_EQ(stop.calls, 1);
}

// What a verification's callback heard of the walk, as "code@depth".
std::string g_heard;

// This callback gets no argument of its own, so it records into a global. Returning 1 whatever the
// first argument says lets the check go on past each finding.
int hear(int, X509_STORE_CTX *ctx) {
  g_heard += (g_heard.empty() ? "" : " ") + std::to_string(X509_STORE_CTX_error_code(ctx)) + "@" +
             std::to_string(X509_STORE_CTX_get_error_depth(ctx));
  return 1;
}

// The path checks of a verification report the same findings through the
// context's callback; a context without a chain is an unspecified error.
TEST(ResourceChains, VerificationContextHearsTheFindings) {
  // The store stays empty and is shared by the contexts: each chain is set by hand, so no path has
  // to be built from it.
  X509_STORE *store = X509_STORE_new();
  for (const auto &c : qtest::read_kat(qtest::kResourceDir + "chains.txt")) {
    // The path checks take only a context, with no place for a separate set, so records that carry
    // one are left to the first test.
    if (c.get("Ext")) continue;
    std::istringstream kinds(c["Kind"]);
    for (std::string kind; kinds >> kind;) {
      SCOPED_TRACE(c.where() + " " + kind);
      Chain chain = load_chain(c["Chain"]);
      ASSERT_TRUE(chain);
      X509_STORE_CTX *ctx = X509_STORE_CTX_new();
      ASSERT_EQ(X509_STORE_CTX_init(ctx, store, sk_X509_value(chain.get(), 0), nullptr), 1);
      // The context takes over the stack it is given, so it gets a duplicate with its own
      // references; chain and context can then each free theirs. This has to follow the init call,
      // which resets the context.
      X509_STORE_CTX_set0_verified_chain(ctx, X509_chain_dup_with_refs(chain.get()));
      X509_STORE_CTX_set_verify_callback(ctx, hear);
      // The global outlives each pass, so findings from the previous kind or record would
      // otherwise be counted again.
      g_heard.clear();
      const int r = kind == "addr" ? X509v3_addr_validate_path(ctx) : X509v3_asid_validate_path(ctx);
      EXPECT_EQ(r, 1);
      EXPECT_EQ(g_heard.empty() ? "none" : g_heard, c["Found"]);
      X509_STORE_CTX_free(ctx);
    }
  }
  X509_STORE_CTX *bare = X509_STORE_CTX_new();
  EXPECT_EQ(X509v3_addr_validate_path(bare), 0);
  EXPECT_EQ(X509_STORE_CTX_error_code(bare), X509_V_ERR_UNSPECIFIED);
  X509_STORE_CTX_free(bare);
  X509_STORE_free(store);
}

}  // namespace
