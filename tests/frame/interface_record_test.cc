// The interface record a program sees (include/interfaces/quorix.h) against
// the vector table the frame builds: every member sits where its slot's
// vector does, and a function's member has the type of the slot's entry.
#include <cstddef>
#include <type_traits>

#include "frame/interface_main.h"
#include "frame/manifest_decls.h"
#include "frame/slot_entry.h"
#include "interfaces/quorix.h"

namespace {

constexpr size_t slot_offset(unsigned slot) { return sizeof(Interface) + slot * sizeof(APTR); }

// The member a slot entry calls for: the entry's type with the record as
// its first argument. A member may carry more (a no-return attribute), so
// it must convert to this type, which only the same call does.
template <class T>
struct AsMember;
template <class R, class... A>
struct AsMember<R (*)(Interface *, A...)> {
  using type = R (*)(QuorixIFace *, A...);
};
template <class R, class... A>
struct AsMember<R (*)(Interface *, A..., ...)> {
  using type = R (*)(QuorixIFace *, A..., ...);
};
template <class Member, class Entry>
constexpr bool kSameCall = std::is_convertible_v<Member, typename AsMember<Entry>::type>;

#define QX_AT(member, n) static_assert(offsetof(QuorixIFace, member) == slot_offset(n), #member " sits in slot " #n);
#define QX_FRAME(n, entry, name)
#define QX_EMPTY(n)
#define QX_DIRECT(n, fn) \
  QX_AT(fn, n)           \
  static_assert(kSameCall<decltype(QuorixIFace::fn), decltype(&frame::slot::Direct<&fn>::entry)>, #fn);
#define QX_ADAPTER(n, entry, name, m68k)
#define QX_PENDING(n, name, m68k) QX_AT(Reserved##n, n)
#define QX_PLACEHOLDER(n) QX_AT(Reserved##n, n)
#define QX_UNASSIGNED(n) QX_AT(Reserved##n, n)
#include "frame/slot_manifest.inc"
#include "frame/manifest_undef.inc"

static_assert(sizeof(QuorixIFace) == slot_offset(frame::kMainSlots), "one member per slot");
static_assert(offsetof(QuorixIFace, Data) == 0);

// The standard vectors and the frame's own slots.
QX_AT(Obtain, 0)
QX_AT(Release, 1)
QX_AT(Expunge, 2)
QX_AT(Clone, 3)
QX_AT(Reserved4, 4)
QX_AT(frame_task_init, 5)
QX_AT(frame_task_init_tags, 6)
QX_AT(frame_task_cleanup, 7)
QX_AT(frame_task_cleanup_tags, 8)
static_assert(kSameCall<decltype(QuorixIFace::frame_task_init), decltype(&frame::task::init_entry)>);
static_assert(kSameCall<decltype(QuorixIFace::frame_task_init_tags), decltype(&frame::task::init_tags_entry)>);
static_assert(kSameCall<decltype(QuorixIFace::frame_task_cleanup), decltype(&frame::task::cleanup_entry)>);
static_assert(kSameCall<decltype(QuorixIFace::frame_task_cleanup_tags), decltype(&frame::task::cleanup_tags_entry)>);

// One adapter of each form: variable arguments, a record returned by value,
// and the macro forms with a fixed class, fixed options and a fixed site.
QX_AT(BIO_printf, 351)
static_assert(kSameCall<decltype(QuorixIFace::BIO_printf), decltype(&krvn::bio::slot_printf)>);
QX_AT(ERR_set_error, 5667)
static_assert(kSameCall<decltype(QuorixIFace::ERR_set_error), decltype(&krvn::err::slot_set_error)>);
QX_AT(KRVN_PARAM_construct_int, 5554)
static_assert(kSameCall<decltype(QuorixIFace::KRVN_PARAM_construct_int),
                        decltype(&frame::adapt::ReturnByValue<&KRVN_PARAM_construct_int>::entry)>);
QX_AT(CRYPTO_get_ex_new_index_class12, 283)
static_assert(kSameCall<decltype(QuorixIFace::CRYPTO_get_ex_new_index_class12),
                        decltype(&frame::macro::ex_new_index_entry<12>)>);
QX_AT(KORVANE_init_crypto_opts0x80, 491)
static_assert(kSameCall<decltype(QuorixIFace::KORVANE_init_crypto_opts0x80),
                        decltype(&frame::macro::init_crypto_entry<0x80>)>);
QX_AT(LIB_OBSOLETE_ERR_put_error, 661)
static_assert(kSameCall<decltype(QuorixIFace::LIB_OBSOLETE_ERR_put_error), decltype(&frame::macro::put_error_entry)>);
QX_AT(CRYPTO_strdup_line2846, 470)
static_assert(kSameCall<decltype(QuorixIFace::CRYPTO_strdup_line2846), decltype(&frame::macro::strdup_entry)>);
QX_AT(EVP_CIPHER_CTX_flags, 3425)
static_assert(kSameCall<decltype(QuorixIFace::EVP_CIPHER_CTX_flags), decltype(&frame::macro::cipher_ctx_flags_entry)>);
QX_AT(RSA_X931_derive_ex_caller, 5384)
static_assert(kSameCall<decltype(QuorixIFace::RSA_X931_derive_ex_caller),
                        decltype(&frame::adapt::ArgBlock<&RSA_X931_derive_ex, 6>::Pair::call)>);
QX_AT(RSA_X931_derive_ex_builder, 5385)
static_assert(kSameCall<decltype(QuorixIFace::RSA_X931_derive_ex_builder),
                        decltype(&frame::adapt::ArgBlock<&RSA_X931_derive_ex, 6>::Pair::build)>);

// The HTTP client's macro forms and argument-block pairs.
#define QX_FORM_AT(member, n, entry) \
  QX_AT(member, n)                   \
  static_assert(kSameCall<decltype(QuorixIFace::member), decltype(&entry)>, #member);
QX_FORM_AT(KRVN_HTTP_parse_url_host_port_path, 987, frame::http::parse_url_entry)
QX_FORM_AT(KRVN_HTTP_REQ_CTX_ocsp_request_line, 3976, frame::http::ocsp_request_line_entry)
QX_FORM_AT(KRVN_HTTP_REQ_CTX_set1_req_ocsp, 3977, frame::http::ocsp_request_entry)
QX_FORM_AT(KRVN_HTTP_get_caller, 5897, frame::http::GetBlock::Pair::call)
QX_FORM_AT(KRVN_HTTP_get_builder, 5898, frame::http::GetBlock::Pair::build)
QX_FORM_AT(KRVN_HTTP_transfer_caller, 5899, frame::http::TransferBlock::Pair::call)
QX_FORM_AT(KRVN_HTTP_transfer_builder, 5900, frame::http::TransferBlock::Pair::build)
#undef QX_FORM_AT

#undef QX_AT

}  // namespace
