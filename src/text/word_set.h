// A small fixed set of short texts, each packed into a word, that a word
// is looked up in by one multiply, one shift and one compare, where a
// loop over the set would test them in turn and mispredict its exit. The
// factor is searched for at compile time, so that no two members share a
// slot.
#ifndef CTYCONV_TEXT_WORD_SET_H_
#define CTYCONV_TEXT_WORD_SET_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// `text`'s characters as a word, the first in the lowest byte, as an
// 8-byte load of them gives on a little-endian processor.
constexpr std::uint64_t PackedText(std::string_view text) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < text.size() && i < 8; ++i) {
    word |= std::uint64_t{static_cast<unsigned char>(text[i])} << 8 * i;
  }
  return word;
}

template <unsigned kSlotBits>
struct WordSet {
  std::uint64_t Factor;
  std::array<std::uint64_t, std::size_t{1} << kSlotBits> Slots;

  static constexpr unsigned Slot(std::uint64_t word, std::uint64_t factor) {
    return static_cast<unsigned>(word * factor >> (64 - kSlotBits));
  }

  constexpr bool Contains(std::uint64_t word) const { return Slots[Slot(word, Factor)] == word; }
};

// The set of `words`. A slot no member takes holds a member of another
// slot: a word equal to it is in the set, so the one compare is right for
// every word.
template <unsigned kSlotBits, std::size_t kCount>
constexpr WordSet<kSlotBits> MakeWordSet(const std::array<std::uint64_t, kCount>& words) {
  static_assert(kCount > 0 && kCount <= (std::size_t{1} << kSlotBits));
  using Set = WordSet<kSlotBits>;
  // Odd factors along a Weyl sequence; a set of a few words in twice as
  // many slots takes a few dozen tries.
  for (std::uint64_t factor = 0x9E3779B97F4A7C15;; factor += 0x9E3779B97F4A7C16) {
    Set set{factor, {}};
    std::array<bool, std::size_t{1} << kSlotBits> taken{};
    bool clash = false;
    for (const std::uint64_t word : words) {
      const unsigned slot = Set::Slot(word, factor);
      clash = clash || taken[slot];
      taken[slot] = true;
      set.Slots[slot] = word;
    }
    if (clash) continue;
    for (std::size_t slot = 0; slot < set.Slots.size(); ++slot) {
      if (!taken[slot]) set.Slots[slot] = words[0];
    }
    return set;
  }
}

#endif  // CTYCONV_TEXT_WORD_SET_H_
