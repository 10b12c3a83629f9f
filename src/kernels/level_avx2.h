// The AVX2 level's primitives: 32 bytes sorted at once by nibble lookups
// made from the prefix characters' table, the written bytes packed by one
// shuffle per 16.
#ifndef CTYCONV_KERNELS_LEVEL_AVX2_H_
#define CTYCONV_KERNELS_LEVEL_AVX2_H_

#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kernels/block_sweep.h"
#include "kernels/pack_orders.h"
#include "kernels/prefix_chars.h"
#include "target/prefix_char_table.h"

// What the AVX2 level asks of the processor, for every routine of its
// unit. Only the raw bytes cross the kernel's interface: a 256-bit value
// handed between routines compiled for different processors would change
// how it is passed.
#define CTYCONV_AVX2 gnu::target("avx2,bmi,bmi2,popcnt")

namespace chunk_avx2 {

// A byte's bits in lookup pair p are ByLow[p][its low four bits] and
// ByHigh[p][its high four bits] ANDed, each table in both 16-byte lanes.
// Each kind (bit k of the prefix characters' table) takes one bit for
// each set of low nibbles that its bytes have under some high nibble:
// those highs by those lows, a rectangle. A byte is of the kind when any
// of its bits is set. Each pair holds two kinds, one in its top bits and
// one in its bottom bits, so that each is told by one add, the bottom one
// after a shift up (KindMask).
struct alignas(32) NibbleLookups {
  std::uint8_t ByLow[2][32];
  std::uint8_t ByHigh[2][32];
  // The byte that kind k's test adds, in every byte.
  std::uint8_t KindAdd[4][32];
  std::uint8_t LowNibbles[32];  // 0x0F
  std::uint8_t AnyBit[32];      // 0x7F
  unsigned Pair[4];             // of kind k
  bool Bottom[4];               // whether kind k has the bottom bits of its pair
  unsigned Bits[4];             // how many
  // Whether the opening and closing kinds fill a pair between them, so
  // that any bit of it tells a bracket.
  bool BracketPair;
};

constexpr NibbleLookups MakeNibbleLookups(const PrefixCharTable& chars) {
  NibbleLookups lookups{};
  unsigned lows[4][8] = {};  // the low nibbles of each kind, by high nibble
  for (unsigned kind = 0; kind < 4; ++kind) {
    for (unsigned byte = 0; byte < 0x80; ++byte) {
      if ((chars[byte] >> kind & 1) != 0) lows[kind][byte >> 4] |= 1U << (byte & 0x0F);
    }
    for (unsigned high = 0; high < 8; ++high) {
      bool new_set = lows[kind][high] != 0;
      for (unsigned earlier = 0; earlier < high; ++earlier) {
        new_set = new_set && lows[kind][earlier] != lows[kind][high];
      }
      lookups.Bits[kind] += new_set ? 1 : 0;
    }
  }
  // The brackets share a pair if they fit it, so that a chunk without
  // them is told by one mask; otherwise the kinds with the most bits
  // share a pair with those with the least.
  unsigned order[4] = {0, 2, 3, 1};
  lookups.BracketPair =
      lookups.Bits[0] + lookups.Bits[1] <= 8 && lookups.Bits[2] + lookups.Bits[3] <= 8;
  for (unsigned i = 0; i < 4 && !lookups.BracketPair; ++i) {
    for (unsigned j = i + 1; j < 4; ++j) {
      if (lookups.Bits[order[j]] > lookups.Bits[order[i]]) {
        const unsigned kind = order[i];
        order[i] = order[j];
        order[j] = kind;
      }
    }
  }
  for (unsigned pair = 0; pair < 2; ++pair) {
    const unsigned top = order[pair];
    const unsigned bottom = order[3 - pair];
    if (lookups.Bits[top] + lookups.Bits[bottom] > 8) throw "the kinds need another lookup pair";
    lookups.Pair[top] = lookups.Pair[bottom] = pair;
    lookups.Bottom[bottom] = true;
  }
  for (std::uint8_t& byte : lookups.LowNibbles) byte = 0x0F;
  for (std::uint8_t& byte : lookups.AnyBit) byte = 0x7F;
  for (unsigned kind = 0; kind < 4; ++kind) {
    for (std::uint8_t& byte : lookups.KindAdd[kind]) {
      byte = static_cast<std::uint8_t>(0x80 - (0x100 >> lookups.Bits[kind]));
    }
    const unsigned pair = lookups.Pair[kind];
    unsigned bit = lookups.Bottom[kind] ? lookups.Bits[kind] : 8;
    for (unsigned high = 0; high < 8; ++high) {
      bool new_set = lows[kind][high] != 0;
      for (unsigned earlier = 0; earlier < high; ++earlier) {
        new_set = new_set && lows[kind][earlier] != lows[kind][high];
      }
      if (!new_set) continue;
      const auto value = static_cast<std::uint8_t>(1U << --bit);
      for (unsigned lane = 0; lane < 32; lane += 16) {
        for (unsigned low = 0; low < 16; ++low) {
          if ((lows[kind][high] >> low & 1) != 0) lookups.ByLow[pair][lane + low] |= value;
        }
        for (unsigned same = high; same < 8; ++same) {
          if (lows[kind][same] == lows[kind][high]) lookups.ByHigh[pair][lane + same] |= value;
        }
      }
    }
  }
  return lookups;
}

// Kind k's bits in its pair.
constexpr unsigned KindBits(const NibbleLookups& lookups, unsigned kind) {
  const unsigned bits = (1U << lookups.Bits[kind]) - 1;
  return lookups.Bottom[kind] ? bits : bits << (8 - lookups.Bits[kind]);
}

// What Sort computes for one byte: pshufb gives 0 for an index from 0x80
// up, and the high nibbles are shifted down before their lookup.
constexpr unsigned Lookup(const NibbleLookups& lookups, unsigned pair, unsigned byte) {
  const unsigned by_low = byte >= 0x80 ? 0 : lookups.ByLow[pair][byte & 0x0F];
  return by_low & lookups.ByHigh[pair][byte >> 4];
}

constexpr bool SortsAsTable(const NibbleLookups& lookups, const PrefixCharTable& chars) {
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned kinds = 0;
    for (unsigned kind = 0; kind < 4; ++kind) {
      if ((Lookup(lookups, lookups.Pair[kind], byte) & KindBits(lookups, kind)) != 0) {
        kinds |= 1U << kind;
      }
    }
    const bool bracket = (chars[byte] & kTogglesOverride) != 0;
    if (kinds != chars[byte] ||
        (lookups.BracketPair && (Lookup(lookups, 1, byte) != 0) != bracket)) {
      return false;
    }
  }
  return true;
}

// The lookups of `kChars`; ones that sort a byte otherwise than the table
// fail the build.
template <const PrefixCharTable& kChars>
consteval NibbleLookups CheckedLookups() {
  const NibbleLookups lookups = MakeNibbleLookups(kChars);
  if (!SortsAsTable(lookups, kChars)) throw "the AVX2 lookups differ from the table";
  return lookups;
}

// The lookups of the product's table, defined in kernels/level_avx2.cc
// out of the compiler's sight: a splat whose value it sees it builds by
// instructions, again for every line; one that it cannot see is an
// operand in memory.
extern const NibbleLookups kPrefixCharLookups;

template <const PrefixCharTable& kChars>
inline const NibbleLookups& LookupsInMemory() {
  if constexpr (&kChars == &kPrefixChars) {
    return kPrefixCharLookups;
  } else {
    static constexpr NibbleLookups kLookups = CheckedLookups<kChars>();
    return kLookups;
  }
}

[[CTYCONV_AVX2]] inline __m256i Load(const void* in) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(in));
}

[[CTYCONV_AVX2]] inline std::uint32_t Mask(__m256i bytes) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
}

// The bytes of kind kKind in the pair that holds it: their bits set in
// the top kBits of the byte make it at least the lowest of them. The
// bottom bits are shifted up first; what 16-bit lanes shift in from the
// byte below lands under them.
template <const PrefixCharTable& kChars, unsigned kKind>
[[CTYCONV_AVX2]] inline std::uint32_t KindMask(__m256i pair) {
  constexpr NibbleLookups kTables = CheckedLookups<kChars>();
  constexpr unsigned kBits = kTables.Bits[kKind];
  if constexpr (kBits == 0) return 0;
  if constexpr (kTables.Bottom[kKind]) pair = _mm256_slli_epi16(pair, 8 - kBits);
  return Mask(_mm256_adds_epu8(pair, Load(LookupsInMemory<kChars>().KindAdd[kKind])));
}

// The kinds of the 32 bytes at `in`.
template <const PrefixCharTable& kChars>
[[CTYCONV_AVX2]] inline ChunkMasks Sort(const char* in) {
  constexpr NibbleLookups kTables = CheckedLookups<kChars>();
  const NibbleLookups& vectors = LookupsInMemory<kChars>();
  const __m256i bytes = Load(in);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), Load(vectors.LowNibbles));
  __m256i pairs[2];
  for (unsigned pair = 0; pair < 2; ++pair) {
    pairs[pair] = _mm256_and_si256(_mm256_shuffle_epi8(Load(vectors.ByLow[pair]), bytes),
                                   _mm256_shuffle_epi8(Load(vectors.ByHigh[pair]), high));
  }
  const std::uint32_t opens = KindMask<kChars, 2>(pairs[kTables.Pair[2]]);
  const std::uint32_t closes = KindMask<kChars, 3>(pairs[kTables.Pair[3]]);
  std::uint32_t brackets = opens | closes;
  if constexpr (kTables.BracketPair) {
    brackets = Mask(_mm256_adds_epu8(pairs[1], Load(vectors.AnyBit)));
  }
  return {KindMask<kChars, 0>(pairs[kTables.Pair[0]]), KindMask<kChars, 1>(pairs[kTables.Pair[1]]),
          brackets, opens, closes};
}

// The upper 8 bytes of `bytes` at `out`, by one store.
[[CTYCONV_AVX2]] inline void StoreHigh(__m128i bytes, char* out) {
  _mm_storeh_pd(reinterpret_cast<double*>(out), _mm_castsi128_pd(bytes));
}

[[CTYCONV_AVX2]] inline void StoreLow(__m128i bytes, char* out) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
}

// The pack orders of the 16 bytes whose written bits are `written`'s
// low 16, one per eighth, by two plain loads: on the AMD EPYC measured a
// run took less time so than with gathers.
[[CTYCONV_AVX2]] inline __m128i LaneOrders(std::uint32_t written) {
  const auto& orders = pack_orders::kLanePackOrders;
  const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&orders[written & 0xFF]));
  return _mm_castpd_si128(
      _mm_loadh_pd(_mm_castsi128_pd(low),
                   reinterpret_cast<const double*>(&orders[256 + (written >> 8 & 0xFF)])));
}

// Those of 32 bytes, each lane's in its lane.
[[CTYCONV_AVX2]] inline __m256i Orders(std::uint32_t written) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(LaneOrders(written)),
                                 LaneOrders(written >> 16), 1);
}

// pshufb works within each 16-byte lane, so each lane packs its two
// eighths by their pack orders, and the four eighths go out as 8-byte
// stores, each behind the bytes written by the eighths before it.
[[CTYCONV_AVX2]] inline char* StoreEighths(__m256i packed, std::uint32_t written, char* out) {
  const __m128i low = _mm256_castsi256_si128(packed);
  StoreLow(low, out);
  StoreHigh(low, out + std::popcount(written & 0xFF));
  const __m128i high = _mm256_extracti128_si256(packed, 1);
  StoreLow(high, out + std::popcount(written & 0xFFFF));
  StoreHigh(high, out + std::popcount(_bzhi_u32(written, 24)));
  return out + std::popcount(written);
}

// The line's last 32 bytes or fewer: by one 128-bit shuffle when none of
// the upper 16 is written.
template <const PrefixCharTable& kChars>
struct Chunk32 {
  static constexpr std::size_t kSize = 32;

  [[CTYCONV_AVX2]] static ChunkMasks Classify(const char* in) { return Sort<kChars>(in); }

  [[CTYCONV_AVX2]] static char* Write(const char* in, std::uint64_t written_bits, char* out) {
    const auto written = static_cast<std::uint32_t>(written_bits);
    if (written <= 0xFFFF) {
      const __m128i packed = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)),
                                              LaneOrders(written));
      StoreLow(packed, out);
      StoreHigh(packed, out + std::popcount(written & 0xFF));
      return out + std::popcount(written);
    }
    return StoreEighths(_mm256_shuffle_epi8(Load(in), Orders(written)), written, out);
  }

  [[CTYCONV_AVX2]] static unsigned Count(std::uint64_t mask) {
    return static_cast<unsigned>(std::popcount(mask));
  }
};

// 64 bytes, as two of 32.
template <const PrefixCharTable& kChars>
struct Chunk64 : Chunk32<kChars> {
  static constexpr std::size_t kSize = 64;
  using Half = Chunk32<kChars>;

  [[CTYCONV_AVX2]] static ChunkMasks Classify(const char* in) {
    const ChunkMasks low = Sort<kChars>(in);
    const ChunkMasks high = Sort<kChars>(in + 32);
    return {low.Written | high.Written << 32, low.Ends | high.Ends << 32,
            low.Brackets | high.Brackets << 32, low.Opens | high.Opens << 32,
            low.Closes | high.Closes << 32};
  }

  [[CTYCONV_AVX2]] static char* Write(const char* in, std::uint64_t written, char* out) {
    const auto low = static_cast<std::uint32_t>(written);
    const auto high = static_cast<std::uint32_t>(written >> 32);
    out = StoreEighths(_mm256_shuffle_epi8(Load(in), Orders(low)), low, out);
    return StoreEighths(_mm256_shuffle_epi8(Load(in + 32), Orders(high)), high, out);
  }
};

}  // namespace chunk_avx2

// For x86-64 processors with AVX2, BMI, BMI2 and POPCNT.
struct Avx2Level {
  static constexpr const char* kName = "AVX2";
  static constexpr auto SweepBlock = SweepBlockAvx2;

  template <const PrefixCharTable& kChars = kPrefixChars>
  [[CTYCONV_AVX2, gnu::flatten]] static char* ConvertPrefixChars(std::string_view line,
                                                                 std::uint64_t& count, char* out) {
    return prefix_chars::ConvertLine<chunk_avx2::Chunk64<kChars>>(line, count, out);
  }

  // Called from a loop compiled for any x86-64, the line routine saves
  // and restores registers and loads its lookups again on every line;
  // inlined into a loop compiled for AVX2, it keeps them in registers.
  template <class Pass, class... Args>
  [[CTYCONV_AVX2, gnu::flatten]] static void RunPass(Args&... args) {
    Pass::template Run<Avx2Level>(args...);
  }
};

#endif  // CTYCONV_KERNELS_LEVEL_AVX2_H_
