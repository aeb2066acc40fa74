// The two code formats against models written from their description alone: a plain
// dictionary LZW and a bit-at-a-time residual packer. The library's coders must write the
// same bytes and read the models' bytes back.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tiles/codec.h"

namespace rip {
namespace {

using Bytes = std::vector<std::uint8_t>;

// ---- The models ----

class BitSink {
 public:
  void Put(std::uint32_t value, int bits) {
    for (int b = 0; b < bits; ++b, ++position) {
      if (position / 8 >= bytes.size()) bytes.push_back(0);
      if ((value >> b) & 1) bytes[position / 8] |= static_cast<std::uint8_t>(1u << (position % 8));
    }
  }
  Bytes bytes;
  std::size_t position = 0;
};

class BitSource {
 public:
  explicit BitSource(const Bytes& b) : bytes(b) {}
  std::uint32_t Get(int bits) {
    std::uint32_t value = 0;
    for (int b = 0; b < bits; ++b, ++position) {
      if (position / 8 < bytes.size() && ((bytes[position / 8] >> (position % 8)) & 1)) value |= 1u << b;
    }
    return value;
  }
  const Bytes& bytes;
  std::size_t position = 0;
};

Bytes ModelLzwEncode(const Bytes& input) {
  BitSink out;
  std::map<std::string, int> dictionary;  // strings of two bytes and more
  int width = 9, next = 258;
  out.Put(256, width);
  auto code_of = [&](const std::string& s) {
    return s.size() == 1 ? static_cast<std::uint8_t>(s[0]) : dictionary.at(s);
  };
  std::string current(1, static_cast<char>(input[0]));
  for (std::size_t i = 1; i < input.size(); ++i) {
    const std::string longer = current + static_cast<char>(input[i]);
    if (dictionary.count(longer)) {
      current = longer;
      continue;
    }
    out.Put(static_cast<std::uint32_t>(code_of(current)), width);
    if (next < 4094) {
      if (next == (1 << width) - 1) ++width;
      dictionary[longer] = next++;
    } else {
      out.Put(256, width);
      dictionary.clear();
      width = 9;
      next = 258;
    }
    current = std::string(1, static_cast<char>(input[i]));
  }
  out.Put(static_cast<std::uint32_t>(code_of(current)), width);
  out.Put(257, width);
  return out.bytes;
}

Bytes ModelLzwDecode(const Bytes& stream) {
  BitSource in(stream);
  std::vector<Bytes> table;
  int width = 9;
  Bytes previous, output;
  for (;;) {
    const std::uint32_t code = in.Get(width);
    if (code == 256) {
      table.assign(258, Bytes{});
      for (int b = 0; b < 256; ++b) table[b] = Bytes{static_cast<std::uint8_t>(b)};
      width = 9;
      previous.clear();
      continue;
    }
    if (code == 257) return output;
    Bytes string = code < table.size() ? table[code] : previous;
    if (code >= table.size()) string.push_back(previous.at(0));
    if (!previous.empty() && table.size() < 4095) {
      Bytes entry = previous;
      entry.push_back(string[0]);
      table.push_back(entry);
      if (table.size() == (1u << width) - 1 && width < 12) ++width;
    }
    output.insert(output.end(), string.begin(), string.end());
    previous = string;
  }
}

int ModelClass(int v) {
  if (v == 0) return 0;
  if (v == -1) return 1;
  int magnitude = v >= 0 ? v : ~v, bits = 0;
  for (; magnitude; magnitude >>= 1) ++bits;
  return bits;
}

// `wide`: the 16-bit form over 16-bit samples; else the 8-bit form over bytes.
Bytes ModelPack(const std::vector<int>& values, bool wide) {
  const int limit = wide ? 16 : 32, count_bits = wide ? 4 : 5;
  BitSink out;
  std::size_t i = 0;
  while (i < values.size()) {
    std::vector<int> group{values[i]};
    int g = ModelClass(values[i]), s = 0;
    for (++i; i < values.size() && static_cast<int>(group.size()) < limit; ++i) {
      const int k = ModelClass(values[i]), d = k - g;
      if (d > 0 && static_cast<int>(group.size()) * d > 8) break;
      if (d < 0) {
        s += -d;
        if (s > 10 && d <= -3) break;
      } else {
        s = 0;
      }
      if (d > 0) g = k;
      group.push_back(values[i]);
    }
    out.Put(static_cast<std::uint32_t>(group.size() - 1) | static_cast<std::uint32_t>(g) << count_bits, 8);
    if (g > 0) {
      for (int v : group) out.Put(static_cast<std::uint32_t>(v) & ((1u << (g + 1)) - 1), g + 1);
    }
  }
  // The 8-bit form counts the byte at its final bit position as well.
  if (!wide) out.bytes.resize(out.position / 8 + 1, 0);
  return out.bytes;
}

std::vector<int> ModelUnpack(const Bytes& stream, std::size_t count, bool wide) {
  BitSource in(stream);
  std::vector<int> values;
  while (values.size() < count) {
    const std::uint32_t header = in.Get(8);
    const int n = static_cast<int>(header & (wide ? 15 : 31)) + 1;
    const int width = static_cast<int>(header >> (wide ? 4 : 5));
    for (int k = 0; k < n; ++k) {
      if (width == 0) {
        values.push_back(0);
        continue;
      }
      const int bits = width + 1;
      int v = static_cast<int>(in.Get(bits));
      if (v & (1 << (bits - 1))) v -= 1 << bits;
      values.push_back(v);
    }
  }
  return values;
}

// ---- Inputs ----

// Residual-like samples: mostly small, runs of zeros, now and then a wide one.
std::vector<int> Residuals(std::size_t count, bool wide, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<int> values;
  const int widest = wide ? 32768 : 128;
  while (values.size() < count) {
    const int kind = static_cast<int>(random() % 10);
    const int run = 1 + static_cast<int>(random() % 40);
    for (int k = 0; k < run && values.size() < count; ++k) {
      int v = 0;
      if (kind < 3)
        v = 0;
      else if (kind < 7)
        v = static_cast<int>(random() % 7) - 3;
      else if (kind < 9)
        v = static_cast<int>(random() % 61) - 30;
      else
        v = static_cast<int>(random() % (2 * widest)) - widest;
      values.push_back(v);
    }
  }
  return values;
}

Bytes SampleBytes(const std::vector<int>& values, bool wide) {
  Bytes bytes;
  for (int v : values) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    if (wide) bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> 8));
  }
  return bytes;
}

std::vector<int> SignedSamples(const Bytes& bytes, bool wide) {
  std::vector<int> values;
  for (std::size_t i = 0; i < bytes.size(); i += wide ? 2 : 1) {
    values.push_back(wide ? static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8)
                          : static_cast<std::int8_t>(bytes[i]));
  }
  return values;
}

struct Context {
  CompressionContext* context = CreateCompressionContext();
  ~Context() { DestroyCompressionContext(context); }
};

Bytes LibraryEncode(const Bytes& input, std::uint16_t method, std::int32_t type) {
  Context c;
  Bytes out(EncodedBytesBound(static_cast<std::int32_t>(input.size())));
  const std::int32_t n = EncodeBlock(c.context, out.data(), out.size(), input.data(),
                                     static_cast<std::int32_t>(input.size()), method, type);
  EXPECT_GT(n, 0);
  out.resize(n > 0 ? n : 0);
  return out;
}

Bytes LibraryDecode(const Bytes& payload, std::size_t size, std::uint16_t method, std::int32_t type) {
  Context c;
  Bytes out(size);
  const std::int32_t row_bytes = static_cast<std::int32_t>(size);
  EXPECT_GE(DecodeBlock(c.context, out.data(), payload.data(), static_cast<std::int32_t>(payload.size()),
                        static_cast<std::int32_t>(size), type, row_bytes, method),
            0);
  return out;
}

// ---- LZW ----

std::vector<Bytes> LzwInputs() {
  std::mt19937 random(7);
  std::vector<Bytes> inputs;
  inputs.push_back({0x41});
  inputs.push_back(Bytes(70000, 0x5A));  // passes 511, 1023 and 2047 in one long run
  // 254 codes of one run, the last one the string that makes the reader widen: the end code
  // that follows is still 9 bits, and the stream ends on a byte boundary right after it.
  inputs.push_back(Bytes(254 * 255 / 2, 0x5A));
  Bytes noise(20000);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  inputs.push_back(noise);  // passes 4094 codes: clears mid-stream
  Bytes text;
  for (int i = 0; i < 30000; ++i)
    text.push_back(static_cast<std::uint8_t>("abracadabra "[i % 12] + (i / 997) % 3));
  inputs.push_back(text);
  Bytes kwkwk{'a', 'a', 'a', 'a', 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a'};
  inputs.push_back(kwkwk);
  return inputs;
}

TEST(LzwFormat, MatchesTheDictionaryModelBothWays) {
  for (const Bytes& input : LzwInputs()) {
    SCOPED_TRACE(input.size());
    const Bytes library = LibraryEncode(input, kCompressionLzw, kImageGray8);
    const Bytes model = ModelLzwEncode(input);
    EXPECT_EQ(library, model);
    EXPECT_EQ(ModelLzwDecode(library), input);
    EXPECT_EQ(LibraryDecode(model, input.size(), kCompressionLzw, kImageGray8), input);
  }
}

TEST(LzwFormat, OneByteIsClearByteEnd) {
  // 256, 0x41 and 257 in 9 bits each, least significant bit first: 27 bits in 4 bytes.
  EXPECT_EQ(LibraryEncode({0x41}, kCompressionLzw, kImageGray8), (Bytes{0x00, 0x83, 0x04, 0x04}));
}

TEST(LzwFormat, LongRunWidensItsCodes) {
  // A run of one byte adds one string per code, each a byte longer: code 511 is assigned
  // after 254 codes, which covers 1 + 2 + ... + 254 bytes.
  const Bytes run(254 * 255 / 2 + 300, 0x11);
  const Bytes stream = LibraryEncode(run, kCompressionLzw, kImageGray8);
  BitSource in(stream);
  int width = 9, codes = 0;
  for (std::uint32_t code = in.Get(9); code != 257; code = in.Get(width)) {
    if (code != 256 && ++codes == 254) width = 10;
  }
  EXPECT_EQ(width, 10);
  EXPECT_LT(stream.size() * 8 - in.position, 8u);  // nothing after the end code
  EXPECT_EQ(LibraryDecode(stream, run.size(), kCompressionLzw, kImageGray8), run);
}

// ---- Packed residuals ----

TEST(PackedResidualFormat, MatchesTheBitModelBothWays) {
  for (bool wide : {false, true}) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(::testing::Message() << "wide " << wide << " seed " << seed);
      const std::vector<int> values = Residuals(5000 + seed * 333, wide, seed);
      const Bytes input = SampleBytes(values, wide);
      const std::int32_t type = wide ? kImageGray16 : kImageGray8;
      const Bytes library = LibraryEncode(input, kCompressionPackedResiduals, type);
      const Bytes model = ModelPack(SignedSamples(input, wide), wide);
      EXPECT_EQ(library, model);
      EXPECT_EQ(ModelUnpack(library, values.size(), wide), SignedSamples(input, wide));
      EXPECT_EQ(LibraryDecode(model, input.size(), kCompressionPackedResiduals, type), input);
    }
  }
}

TEST(PackedResidualFormat, HandWorkedGroups) {
  struct Case {
    const char* name;
    Bytes input;
    Bytes expected;
  };
  const Case cases[] = {
      {"32 zeros: one header", Bytes(32, 0), {0x1F, 0x00}},
      {"33 zeros: two groups", Bytes(33, 0), {0x1F, 0x00, 0x00}},
      // 1, -1, 1, -1 as 2-bit values 01 11 01 11 after the header n-1 = 3, width code 1.
      {"alternating ones", {0x01, 0xFF, 0x01, 0xFF}, {0x23, 0xDD, 0x00}},
      {"-128 needs eight bits", {0x80}, {0xE0, 0x80, 0x00}},
      {"127 needs eight bits", {0x7F}, {0xE0, 0x7F, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LibraryEncode(c.input, kCompressionPackedResiduals, kImageGray8), c.expected);
  }
  // 0x8000 is class 15: header 0xF0, then all 16 bits, in three bytes with no extra one.
  EXPECT_EQ(LibraryEncode({0x00, 0x80}, kCompressionPackedResiduals, kImageGray16),
            (Bytes{0xF0, 0x00, 0x80}));
  // Four zero samples: header n-1 = 3, class 0, nothing after it.
  EXPECT_EQ(LibraryEncode(Bytes(8, 0), kCompressionPackedResiduals, kImageRgb48), (Bytes{0x03}));
}

// The headers of an 8-bit stream, read with the model's reader.
std::vector<std::uint32_t> Headers(const Bytes& stream, std::size_t count) {
  BitSource in(stream);
  std::vector<std::uint32_t> headers;
  for (std::size_t done = 0; done < count;) {
    const std::uint32_t header = in.Get(8);
    headers.push_back(header);
    const int n = static_cast<int>(header & 31) + 1, width = static_cast<int>(header >> 5);
    if (width) in.Get(n * (width + 1));
    done += n;
  }
  return headers;
}

TEST(PackedResidualFormat, WideningAndSplitting) {
  // Class 1 values, then a class 3 value (two classes wider): after five it starts a new
  // group (5 x 2 > 8), after four it widens the group (4 x 2 = 8).
  const Bytes five{1, 1, 1, 1, 1, 5}, four{1, 1, 1, 1, 5};
  EXPECT_EQ(Headers(LibraryEncode(five, kCompressionPackedResiduals, kImageGray8), 6),
            (std::vector<std::uint32_t>{4 | 1 << 5, 0 | 3 << 5}));
  EXPECT_EQ(Headers(LibraryEncode(four, kCompressionPackedResiduals, kImageGray8), 5),
            (std::vector<std::uint32_t>{4 | 3 << 5}));
  // Sixteen equal 16-bit values fill a group; the seventeenth starts the next.
  const Bytes words = SampleBytes(std::vector<int>(17, 3), true);
  const Bytes stream = LibraryEncode(words, kCompressionPackedResiduals, kImageGray16);
  EXPECT_EQ(stream[0], 15 | 2 << 4);
  EXPECT_EQ(ModelUnpack(stream, 17, true), std::vector<int>(17, 3));
  EXPECT_EQ(stream.size(), (8 + 16 * 3 + 8 + 3 + 7) / 8u);
}

}  // namespace
}  // namespace rip
