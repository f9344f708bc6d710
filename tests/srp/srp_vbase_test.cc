// Verifiers and their texts, verifier files loaded into a base, lookups and
// fake users.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "crypto/srp/srp_local.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/srp.h"
#include "platform/dos/dos.h"
#include "tests/support/temp_folder.h"
#include "tests/bn/bn_support.h"

namespace {

using bntest::Bn;
using bntest::text;

// Owns the two texts SRP_create_verifier hands out. Both start null, which asks for a fresh salt;
// a salt set beforehand is used instead and must come from CRYPTO_malloc, as the destructor
// releases it with CRYPTO_free.
struct Texts {
  char *salt = nullptr;
  char *verifier = nullptr;
  ~Texts() {
    CRYPTO_free(salt, __FILE__, __LINE__);
    CRYPTO_free(verifier, __FILE__, __LINE__);
  }
};

// Frees the base at the end of the scope, and with it the users it holds, so pointers from
// SRP_VBASE_get_by_user are good only until then.
struct Base {
  explicit Base(const char *seed = nullptr) : vb(SRP_VBASE_new(const_cast<char *>(seed))) {}
  ~Base() { SRP_VBASE_free(vb); }
  SRP_VBASE *vb;
};

// For records the test owns: new ones and those from SRP_VBASE_get1_by_user. A record from
// SRP_VBASE_get_by_user belongs to its base and must not be wrapped.
struct User {
  explicit User(SRP_user_pwd *p) : u(p) {}
  ~User() { SRP_user_pwd_free(u); }
  SRP_user_pwd *u;
};

// v = g^x for x from the record's salt and the password.
void expect_verifier_of(const SRP_user_pwd *u, const char *password) {
  // A failed ASSERT leaves this helper only; the calling test goes on.
  ASSERT_NE(u, nullptr);
  // The name is part of x, so the record's id must be the name its verifier was made for.
  Bn x(SRP_Calc_x(u->s, u->id, password));
  Bn v = bntest::make();
  bntest::Ctx ctx(BN_CTX_new());
  ASSERT_EQ(BN_mod_exp(v.get(), u->g, x.get(), u->N, ctx.get()), 1);
  EXPECT_EQ(BN_cmp(v.get(), u->v), 0) << u->id;
}

// Gives each test a folder of its own, reached through the volume name "Quorix:", so that
// "Quorix:tpasswd" is the file tpasswd in that folder.
class SrpFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    qx_dos_set_volumes(("Quorix=" + folder_.path().string() + "/").c_str());
  }
  void TearDown() override { qx_dos_set_volumes(nullptr); }

  int load(SRP_VBASE *vb, const std::string &contents) {
    // The stream is a temporary and closes at the end of this statement, so the contents are on
    // disk before the base reads them. A second load in the same test replaces the file.
    std::ofstream(folder_.path() / "tpasswd", std::ios::binary) << contents;
    return SRP_VBASE_init(vb, const_cast<char *>("Quorix:tpasswd"));
  }

  // A user line with a verifier made here for the password.
  static std::string user_line(const char *user, const char *password, const char *group,
                               const char *N_text = nullptr, const char *g_text = nullptr) {
    Texts t;
    // The last argument has two meanings: the generator's text when N is given, a group id when it
    // is not.
    const char *id = SRP_create_verifier(user, password, &t.salt, &t.verifier, N_text,
                                         N_text != nullptr ? g_text : group);
    EXPECT_NE(id, nullptr);
    // Six fields parted by tabs: type, verifier, salt, user, group, info. The group is written
    // from the parameter, since the returned id is "*" when N was given as text.
    return std::string("V\t") + t.verifier + "\t" + t.salt + "\t" + user + "\t" + group + "\tinfo of " +
           user + "\n";
  }

  qtest::TempFolder folder_{"qx_srp"};
};

// The SRP base64 text of a number.
std::string b64(const BIGNUM *bn) {
  std::string bytes(static_cast<size_t>(BN_num_bytes(bn)), '\0');
  const int n = BN_bn2bin(bn, reinterpret_cast<unsigned char *>(bytes.data()));
  std::string out(krvn_srp_b64_size(n), '\0');
  EXPECT_EQ(krvn_srp_tob64(out.data(), reinterpret_cast<unsigned char *>(bytes.data()), n), 1);
  // Returning through c_str drops whatever follows the text's NUL in the buffer.
  return out.c_str();
}

// The two empty fields at the end bring the line to the six that a user line also has.
std::string group_line(const char *id, const SRP_gN *gN) {
  return "I\t" + b64(gN->N) + "\t" + b64(gN->g) + "\t" + id + "\t\t\n";
}

TEST(SrpVerifier, TextFormsAndGroupIds) {
  Texts t;
  // With neither N nor a group id, the 8192-bit group is taken and its id returned.
  EXPECT_STREQ(SRP_create_verifier("alice", "pw", &t.salt, &t.verifier, nullptr, nullptr), "8192");
  ASSERT_NE(t.salt, nullptr);
  ASSERT_NE(t.verifier, nullptr);

  // The same salt text gives the same verifier text again.
  Texts again;
  again.salt = static_cast<char *>(CRYPTO_malloc(std::strlen(t.salt) + 1, __FILE__, __LINE__));
  std::strcpy(again.salt, t.salt);
  // Kept to show that the call leaves the pointer itself alone, not merely the text behind it.
  char *given_salt = again.salt;
  EXPECT_STREQ(SRP_create_verifier("alice", "pw", &again.salt, &again.verifier, nullptr, "8192"),
               "8192");
  EXPECT_EQ(again.salt, given_salt) << "a given salt text is not replaced";
  EXPECT_STREQ(again.verifier, t.verifier);

  // The group given by its numbers' texts is "*", and gives the same text.
  const SRP_gN *gN = SRP_get_default_gN("8192");
  Texts given;
  given.salt = static_cast<char *>(CRYPTO_malloc(std::strlen(t.salt) + 1, __FILE__, __LINE__));
  std::strcpy(given.salt, t.salt);
  EXPECT_STREQ(SRP_create_verifier("alice", "pw", &given.salt, &given.verifier, b64(gN->N).c_str(),
                                   b64(gN->g).c_str()),
               "*");
  EXPECT_STREQ(given.verifier, t.verifier);

  // With a null N the third column is a group id, so "1000" is looked up as a group; with an N it
  // is the generator's text.
  const struct {
    const char *user, *N, *g;
  } refused[] = {
      {"alice", nullptr, "1000"},  // no such group
      {"alice", "", "2"},          // N must decode to at least one byte
      {"alice", "5", ""},
      {"alice", "5", nullptr},
      {nullptr, nullptr, nullptr},
  };
  for (const auto &r : refused) {
    Texts bad;
    EXPECT_EQ(SRP_create_verifier(r.user, "pw", &bad.salt, &bad.verifier, r.N, r.g), nullptr);
    // A refusal leaves both outputs null, even though a salt was asked for.
    EXPECT_EQ(bad.verifier, nullptr);
    EXPECT_EQ(bad.salt, nullptr);
  }
}

TEST(SrpVerifier, FreshSaltsAreTwentyBytesAndHandedOut) {
  const SRP_gN *gN = SRP_get_default_gN("1024");
  BIGNUM *s = nullptr, *v = nullptr;
  ASSERT_EQ(SRP_create_verifier_BN("alice", "pw", &s, &v, gN->N, gN->g), 1);
  User u(SRP_user_pwd_new());
  // The record takes g before N. Both come from the table of known groups, and expect_verifier_of
  // needs them set.
  SRP_user_pwd_set_gN(u.u, gN->g, gN->N);
  ASSERT_EQ(SRP_user_pwd_set1_ids(u.u, "alice", nullptr), 1);
  // The record takes over s and v and frees them; the checks below only borrow them.
  ASSERT_EQ(SRP_user_pwd_set0_sv(u.u, s, v), 1);
  // A random salt may begin with zero bytes, which the number drops, so 20 is a ceiling. Ten bytes
  // or fewer would need the top 80 of 160 bits to be zero.
  EXPECT_LE(BN_num_bytes(s), 20);
  EXPECT_GT(BN_num_bytes(s), 10);
  expect_verifier_of(u.u, "pw");
  BIGNUM *s2 = nullptr, *v2 = nullptr;
  ASSERT_EQ(SRP_create_verifier_BN("alice", "pw", &s2, &v2, gN->N, gN->g), 1);
  EXPECT_NE(BN_cmp(s, s2), 0);
  BN_free(s2);
  BN_free(v2);
  EXPECT_EQ(SRP_create_verifier_BN("alice", "pw", &s2, nullptr, gN->N, gN->g), 0);
}

TEST_F(SrpFile, GroupAndUserLinesLoadLaterDuplicatesWin) {
  Base base;
  ASSERT_NE(base.vb, nullptr);
  const SRP_gN *g1536 = SRP_get_default_gN("1536");
  std::string file = "# users\n";
  file += group_line("G", g1536);
  // The verifier is made from the texts of N and g, while the line names the group "G", an id that
  // only the group line above defines.
  file += user_line("frank", "frankpw", "G", b64(g1536->N).c_str(), b64(g1536->g).c_str());
  file += user_line("bob", "bobpw", "1024");
  file += user_line("alice", "first", "1024");
  file += "V\tabc\tdef\tcarol\tno such group\t\n";
  file += "R\tabc\tdef\tdave\t1024\t\n";
  // Differs from the first alice line in both password and group, so the checks can tell which
  // line was kept.
  file += user_line("alice", "second", "2048");
  ASSERT_EQ(load(base.vb, file), SRP_NO_ERROR);

  EXPECT_EQ(SRP_VBASE_get_by_user(base.vb, const_cast<char *>("carol")), nullptr)
      << "a line naming an unknown group is passed over";
  EXPECT_EQ(SRP_VBASE_get_by_user(base.vb, const_cast<char *>("dave")), nullptr)
      << "only valid-user lines make users";
  const SRP_user_pwd *alice = SRP_VBASE_get_by_user(base.vb, const_cast<char *>("alice"));
  ASSERT_NE(alice, nullptr);
  // The pointers are compared: a user of a known group shares the table's N. Frank's numbers come
  // from the file's group line, so those are compared by value.
  EXPECT_EQ(alice->N, SRP_get_default_gN("2048")->N) << "the later line wins";
  EXPECT_STREQ(alice->info, "info of alice");
  expect_verifier_of(alice, "second");
  const SRP_user_pwd *bob = SRP_VBASE_get_by_user(base.vb, const_cast<char *>("bob"));
  ASSERT_NE(bob, nullptr);
  EXPECT_EQ(bob->N, SRP_get_default_gN("1024")->N) << "a known group needs no group line";
  expect_verifier_of(bob, "bobpw");
  const SRP_user_pwd *frank = SRP_VBASE_get_by_user(base.vb, const_cast<char *>("frank"));
  ASSERT_NE(frank, nullptr);
  EXPECT_EQ(BN_cmp(frank->N, g1536->N), 0);
  EXPECT_EQ(BN_cmp(frank->g, g1536->g), 0);
  expect_verifier_of(frank, "frankpw");

  // The copy has its own salt and verifier but shares N with the base's record. It is declared
  // after the base and so is destroyed before it.
  User copy(SRP_VBASE_get1_by_user(base.vb, const_cast<char *>("bob")));
  ASSERT_NE(copy.u, nullptr);
  EXPECT_NE(copy.u, bob);
  EXPECT_NE(copy.u->v, bob->v);
  EXPECT_EQ(BN_cmp(copy.u->v, bob->v), 0);
  EXPECT_EQ(BN_cmp(copy.u->s, bob->s), 0);
  EXPECT_EQ(copy.u->N, bob->N);
  EXPECT_STREQ(copy.u->info, bob->info);
  EXPECT_EQ(User(SRP_VBASE_get1_by_user(base.vb, const_cast<char *>("eve"))).u, nullptr)
      << "no fake users without a seed key";

  SRP_user_pwd *added = SRP_user_pwd_new();
  ASSERT_EQ(SRP_user_pwd_set1_ids(added, "zed", nullptr), 1);
  // The base now owns the record, so the test does not free it; the lookup below returns the same
  // pointer.
  ASSERT_EQ(SRP_VBASE_add0_user(base.vb, added), 1);
  EXPECT_EQ(SRP_VBASE_get_by_user(base.vb, const_cast<char *>("zed")), added);
}

TEST_F(SrpFile, StatusCodes) {
  const SRP_gN *gN = SRP_get_default_gN("1024");
  // "ab+d" has a character outside the SRP alphabet. "12345" has one character beyond a group of
  // four, whose 6 bits cannot fill a byte. Such a text gives a different status in a user line
  // than in a group line.
  const struct {
    const char *what;
    std::string file;
    int status;
  } cases[] = {
      {"five fields", "V\ta\tb\tc\t1024\n", SRP_ERR_VBASE_INCOMPLETE_FILE},
      {"a verifier that is no text form", "V\tab+d\tabcd\tbob\t1024\t\n", SRP_ERR_VBASE_BN_LIB},
      {"a salt that is no text form", "V\tabcd\t12345\tbob\t1024\t\n", SRP_ERR_VBASE_BN_LIB},
      {"a group number that is no text form", "I\t12345\t2\tG\t\t\n", SRP_ERR_MEMORY},
      {"an empty group number", "I\t" + b64(gN->N) + "\t\tG\t\t\n", SRP_ERR_MEMORY},
      {"nothing", "", SRP_NO_ERROR},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // A new base for each row, so nothing loaded by one row reaches the next.
    Base base;
    EXPECT_EQ(load(base.vb, c.file), c.status);
  }
  Base base;
  EXPECT_EQ(SRP_VBASE_init(base.vb, const_cast<char *>("Quorix:absent")), SRP_ERR_OPEN_FILE);
}

TEST_F(SrpFile, FakeUsersKeepTheirSaltAndChangeTheirVerifier) {
  const SRP_gN *g2048 = SRP_get_default_gN("2048");
  Base seeded("seed key");
  // The groups of the two group lines and of bob differ, so the check on the default can tell them
  // apart.
  ASSERT_EQ(load(seeded.vb, group_line("1536", SRP_get_default_gN("1536")) + group_line("H", g2048) +
                                user_line("bob", "bobpw", "1024")),
            SRP_NO_ERROR);
  EXPECT_EQ(BN_cmp(seeded.vb->default_N, g2048->N), 0) << "the last group line is the default";
  User one(SRP_VBASE_get1_by_user(seeded.vb, const_cast<char *>("mallory")));
  User two(SRP_VBASE_get1_by_user(seeded.vb, const_cast<char *>("mallory")));
  User other(SRP_VBASE_get1_by_user(seeded.vb, const_cast<char *>("trent")));
  ASSERT_TRUE(one.u != nullptr && two.u != nullptr && other.u != nullptr);
  EXPECT_STREQ(one.u->id, "mallory");
  EXPECT_EQ(one.u->info, nullptr);
  // A fake record points to the base's default N, not to a copy.
  EXPECT_EQ(one.u->N, seeded.vb->default_N);
  EXPECT_EQ(BN_cmp(one.u->s, two.u->s), 0) << "the same name keeps its salt";
  EXPECT_NE(BN_cmp(one.u->v, two.u->v), 0) << "the verifier changes on every call";
  EXPECT_NE(BN_cmp(one.u->s, other.u->s), 0);
  EXPECT_EQ(SRP_VBASE_get_by_user(seeded.vb, const_cast<char *>("mallory")), nullptr)
      << "the base's own lookup makes no fake users";
  // A seed key changes nothing for names in the file: bob still gets his real record.
  expect_verifier_of(User(SRP_VBASE_get1_by_user(seeded.vb, const_cast<char *>("bob"))).u, "bobpw");

  // Without group lines the fake users take the first known group.
  Base plain("seed key");
  ASSERT_EQ(load(plain.vb, user_line("bob", "bobpw", "1024")), SRP_NO_ERROR);
  EXPECT_EQ(plain.vb->default_N, SRP_get_default_gN(nullptr)->N);
  User again(SRP_VBASE_get1_by_user(plain.vb, const_cast<char *>("mallory")));
  ASSERT_NE(again.u, nullptr);
  // The two bases share the seed key but not the default group, so equal salts show that the group
  // plays no part.
  EXPECT_EQ(BN_cmp(again.u->s, one.u->s), 0) << "the salt depends on the seed key and the name only";
}

}  // namespace
