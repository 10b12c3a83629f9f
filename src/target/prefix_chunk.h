// Sorts 16 bytes of a prefix line at once into the kinds of character
// that the conversion treats apart, as bit masks (bit i for byte i), so a
// line is converted a chunk at a time instead of a byte at a time.
//
// SSE2 is part of every x86-64 processor and both GCC and MinGW define
// __SSE2__ there; anywhere else the portable loop does the same work.
#ifndef CTYCONV_TARGET_PREFIX_CHUNK_H_
#define CTYCONV_TARGET_PREFIX_CHUNK_H_

#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

constexpr std::size_t kChunkSize = 16;

// What every chunk needs.
struct ChunkClasses {
  std::uint32_t Kept;  // digits, capitals, "/" and ","
  std::uint32_t Commas;
  // anything but those, blanks and "=": ";" and the brackets, which need
  // more work, and rare others, which need none but cost less to send the
  // same way than to tell apart
  std::uint32_t Specials;
};

// What a chunk with specials, or inside a bracket, needs as well.
struct SpecialClasses {
  std::uint32_t Semicolons;
  std::uint32_t Brackets;  // "(", "[", ")" and "]"
  std::uint32_t Openers;   // "(" and "["
};

namespace prefix_chunk {

// kQuiet: dropped and common, the blanks and the "=" of exact calls.
enum : std::uint8_t {
  kKept = 1,
  kComma = 2,
  kSemicolon = 4,
  kBracket = 8,
  kOpener = 16,
  kQuiet = 32
};

constexpr std::array<std::uint8_t, 256> MakeClassTable() {
  std::array<std::uint8_t, 256> table{};
  for (int c = '0'; c <= '9'; ++c) table[c] = kKept;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = kKept;
  table['/'] = kKept;
  table[','] = kKept | kComma;
  table[';'] = kSemicolon;
  table['('] = kBracket | kOpener;
  table['['] = kBracket | kOpener;
  table[')'] = kBracket;
  table[']'] = kBracket;
  table[' '] = kQuiet;
  table['='] = kQuiet;
  return table;
}

inline constexpr std::array<std::uint8_t, 256> kClassTable = MakeClassTable();

// Bit i set where byte i of the chunk has one of the `kinds`.
inline std::uint32_t PortableMask(const char* in, std::uint8_t kinds) {
  std::uint32_t mask = 0;
  for (std::size_t i = 0; i < kChunkSize; ++i) {
    if (kClassTable[static_cast<unsigned char>(in[i])] & kinds) mask |= std::uint32_t{1} << i;
  }
  return mask;
}

#if defined(__SSE2__)
// 0xFF in each byte that lies in [low, high]: the unsigned range test
// done with the signed compare that SSE2 has.
inline __m128i InRange(__m128i bytes, char low, char high) {
  const auto bias = static_cast<char>(0x80 - low);
  const auto limit = static_cast<char>(0x80 + (high - low + 1));
  return _mm_cmplt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(bias)), _mm_set1_epi8(limit));
}

inline __m128i Equal(__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); }

inline std::uint32_t Mask(__m128i bytes) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(bytes));
}

inline __m128i Load(const char* in) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
}
#endif

}  // namespace prefix_chunk

// The byte-by-byte references that the SSE2 paths are tested against.
inline ChunkClasses ClassifyChunkPortable(const char* in) {
  using namespace prefix_chunk;
  return {PortableMask(in, kKept), PortableMask(in, kComma),
          PortableMask(in, kKept | kQuiet) ^ 0xFFFF};
}

inline SpecialClasses ClassifySpecialsPortable(const char* in) {
  using namespace prefix_chunk;
  return {PortableMask(in, kSemicolon), PortableMask(in, kBracket), PortableMask(in, kOpener)};
}

// Classifies the 16 bytes at `in`.
inline ChunkClasses ClassifyChunk(const char* in) {
#if defined(__SSE2__)
  using namespace prefix_chunk;
  const __m128i bytes = Load(in);
  const __m128i commas = Equal(bytes, ',');
  const __m128i kept =
      _mm_or_si128(_mm_or_si128(InRange(bytes, '/', '9'), InRange(bytes, 'A', 'Z')), commas);
  const __m128i usual = _mm_or_si128(_mm_or_si128(Equal(bytes, ' '), Equal(bytes, '=')), kept);
  return {Mask(kept), Mask(commas), Mask(usual) ^ 0xFFFF};
#else
  return ClassifyChunkPortable(in);
#endif
}

inline SpecialClasses ClassifySpecials(const char* in) {
#if defined(__SSE2__)
  using namespace prefix_chunk;
  const __m128i bytes = Load(in);
  const __m128i openers = _mm_or_si128(Equal(bytes, '('), Equal(bytes, '['));
  const __m128i closers = _mm_or_si128(Equal(bytes, ')'), Equal(bytes, ']'));
  return {Mask(Equal(bytes, ';')), Mask(_mm_or_si128(openers, closers)), Mask(openers)};
#else
  return ClassifySpecialsPortable(in);
#endif
}

#endif  // CTYCONV_TARGET_PREFIX_CHUNK_H_
