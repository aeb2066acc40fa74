// Palette optimisation takes whatever blocks a host's pixel source delivers: any sizes, strides,
// one-colour blocks of any count, and any method and colour count.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rip/library.h"
#include "rip/palette.h"

namespace {

// Plays the host's side of the palette callbacks: the first three input bytes set the method,
// colour count and pixel count, and the rest is served as pixel blocks until it runs out. The
// position and block buffer are shared through the source's user data.
struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  std::vector<uint8_t> block;

  uint8_t Byte() { return at < size ? data[at++] : 0; }
};

const uint8_t* Next(PALETTESOURCE* s) {
  auto* in = static_cast<Input*>(s->user_data);
  if (in->at >= in->size) return nullptr;
  const uint8_t kind = in->Byte();
  if (kind & 1) {
    s->solid = 1;
    s->solid_count = uint32_t{in->Byte()} << 16 | uint32_t{in->Byte()} << 8 | in->Byte();
    s->solid_red = in->Byte(), s->solid_green = in->Byte(), s->solid_blue = in->Byte();
    // Null ends the source, so a one-colour block must return some pointer that is not null.
    return in->data;
  }
  s->solid = 0;
  s->block_width = in->Byte() % 40;
  s->block_height = in->Byte() % 40;
  s->block_stride = 3 * s->block_width + in->Byte() % 8;
  // The extra byte keeps the buffer non-empty, and its pointer non-null, when a side is 0.
  in->block.resize(static_cast<size_t>(s->block_stride) * static_cast<size_t>(s->block_height) + 1);
  for (uint8_t& b : in->block) b = in->Byte();
  return in->block.data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The exports refuse every call until the library has started.
  static const bool started = RIPInitialize() == 1;
  if (!started) return 0;
  if (size < 3) return 0;
  Input in{data + 3, size - 3, 0, {}};
  PALETTESOURCE source{};
  source.pixel_count = uint32_t{data[2]} << 12;
  source.user_data = &in;
  source.Begin = [](PALETTESOURCE* s) -> int32_t {
    // Rewinding lets each pass deliver the same blocks.
    static_cast<Input*>(s->user_data)->at = 0;
    return 1;
  };
  source.Next = Next;
  source.End = [](PALETTESOURCE*) -> int32_t { return 1; };
  RPALETTE* palette = RIPGetOptimizedPaletteCallBack(&source, data[0] % 4, static_cast<int16_t>(data[1] + 1));
  // A byte of 0 asks for 1 colour and 255 for 256.
  if (palette != nullptr && (palette->count < 1 || palette->count > data[1] + 1)) __builtin_trap();
  RIPDestroyPalette(palette);
  return 0;
}
