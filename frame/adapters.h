// Adapters that make a function callable through an interface slot when it
// cannot be a direct slot: too many arguments (argument-block pairs), or
// records passed or returned by value.
#ifndef QUORIX_FRAME_ADAPTERS_H
#define QUORIX_FRAME_ADAPTERS_H

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "runtime/bridge.h"
#include "runtime/library_base.h"
#include "frame/slot_entry.h"

namespace frame::adapt {

// An argument-block pair for F: the builder slot packs the arguments after
// the first `Leading` into a block of words from the C-runtime pool; the
// caller slot takes the leading arguments and the block, calls F and frees
// the block. A null block (the builder ran out of memory) fails the call.
template <auto F, size_t Leading>
struct ArgBlock;

template <class R, class... P, R (*F)(P...), size_t Leading>
struct ArgBlock<F, Leading> {
  static_assert(Leading <= sizeof...(P));
  template <size_t I>
  using Arg = std::tuple_element_t<I, std::tuple<P...>>;
  static constexpr size_t kWords = sizeof...(P) - Leading;

  template <class Lead, class Trail>
  struct Impl;
  template <size_t... I, size_t... J>
  struct Impl<std::index_sequence<I...>, std::index_sequence<J...>> {
    static QX_WORD *build(struct Interface *self, Arg<Leading + J>... trailing) {
      krvn::data::Scope scope(slot::env_of(self));
      auto *block = static_cast<QX_WORD *>(rt_malloc(kWords * sizeof(QX_WORD)));
      if (block == nullptr) return nullptr;
      ((block[J] = runtime::to_word(trailing)), ...);
      return block;
    }
    static R call(struct Interface *self, Arg<I>... leading, QX_WORD *block) {
      krvn::data::Scope scope(slot::env_of(self));
      if (block == nullptr) return R{};
      R result = F(leading..., runtime::from_word<Arg<Leading + J>>(block[J])...);
      rt_free(block);
      return result;
    }
  };
  using Pair = Impl<std::make_index_sequence<Leading>, std::make_index_sequence<kWords>>;
  static constexpr auto builder = &Pair::build;
  static constexpr auto caller = &Pair::call;
};

// A builder of an N-word block that no caller slot reads.
template <size_t N>
struct BlockBuilder {
  template <class Seq>
  struct Impl;
  template <size_t... J>
  struct Impl<std::index_sequence<J...>> {
    template <size_t>
    using Word = QX_WORD;
    static QX_WORD *build(struct Interface *self, Word<J>... words) {
      krvn::data::Scope scope(slot::env_of(self));
      auto *block = static_cast<QX_WORD *>(rt_malloc(N * sizeof(QX_WORD)));
      if (block == nullptr) return nullptr;
      ((block[J] = words), ...);
      return block;
    }
  };
  static constexpr auto builder = &Impl<std::make_index_sequence<N>>::build;
};

// F returns a record by value: the slot takes the caller's record first,
// fills it with the result and returns its address.
template <auto F>
struct ReturnByValue;

template <class R, class... P, R (*F)(P...)>
struct ReturnByValue<F> {
  static R *entry(struct Interface *self, R *out, P... args) {
    krvn::data::Scope scope(slot::env_of(self));
    *out = F(args...);
    return out;
  }
};

// F takes a record by value as its first argument: the slot takes its address.
template <auto F>
struct FirstByValue;

template <class R, class S, class... P, R (*F)(S, P...)>
struct FirstByValue<F> {
  static R entry(struct Interface *self, const S *record, P... args) {
    krvn::data::Scope scope(slot::env_of(self));
    return F(*record, args...);
  }
};

// F takes a record by value as its argument I (an HPKE suite): the slot
// takes the record's address there, the other arguments unchanged.
template <auto F, size_t I>
struct ByValueAt;

template <class R, class... P, R (*F)(P...), size_t I>
struct ByValueAt<F, I> {
  static_assert(I < sizeof...(P));
  template <size_t K>
  using Arg = std::tuple_element_t<K, std::tuple<P...>>;
  template <size_t K>
  using SlotArg = std::conditional_t<K == I, const Arg<K> *, Arg<K>>;
  template <size_t K>
  static Arg<K> pass(SlotArg<K> a) {
    if constexpr (K == I)
      return *a;
    else
      return a;
  }
  template <class Seq>
  struct Impl;
  template <size_t... K>
  struct Impl<std::index_sequence<K...>> {
    static R entry(struct Interface *self, SlotArg<K>... args) {
      krvn::data::Scope scope(slot::env_of(self));
      return F(pass<K>(args)...);
    }
  };
  using Fn = Impl<std::make_index_sequence<sizeof...(P)>>;
};

}  // namespace frame::adapt

#endif
