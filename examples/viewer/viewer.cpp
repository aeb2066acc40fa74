// A small viewer: shows a picture in an X11 window through the display. The picture is shown on
// a memory device the size of the window, and the device's surface is put into the window with
// XPutImage whenever the window is exposed.
//
//   viewer [--depth 1|4|8|16|24|32] [picture.ppm]
//
// Without a file it shows a picture of its own. The device has the window's own pixel format
// unless another depth is asked for; a paletted device is realized first, and its pixels reach
// the window through its colour table. When the window first shows the picture, the viewer
// prints "shown 0x<window>" on its standard output. It quits on q, Escape or when the window
// is closed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "rip/rip.h"

namespace {

WAppColorInfo* ColorInfo() {
  static WAppColorInfo info;
  return &info;
}

struct Picture {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;  // rows top first, red, green, blue
};

// Reads a binary PPM of 8-bit samples; false for anything else.
bool ReadPpm(const char* path, Picture& picture) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  auto number = [&](int32_t& out) {
    int c = std::fgetc(file);
    while (c == '#' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (c == '#')
        while (c != '\n' && c != EOF) c = std::fgetc(file);
      c = std::fgetc(file);
    }
    if (c < '0' || c > '9') return false;
    int64_t value = 0;
    while (c >= '0' && c <= '9' && value < 1'000'000) {
      value = value * 10 + (c - '0');
      c = std::fgetc(file);
    }
    out = static_cast<int32_t>(value);
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';  // one blank ends the header's last number
  };
  int32_t maxval = 0;
  bool ok = std::fgetc(file) == 'P' && std::fgetc(file) == '6' && number(picture.width) &&
            number(picture.height) && number(maxval) && maxval == 255 && picture.width > 0 &&
            picture.height > 0 && picture.width <= 32767 && picture.height <= 32767;
  if (ok) {
    picture.rgb.resize(std::size_t(picture.width) * std::size_t(picture.height) * 3);
    ok = std::fread(picture.rgb.data(), 1, picture.rgb.size(), file) == picture.rgb.size();
  }
  std::fclose(file);
  return ok;
}

// The picture shown without a file: colour ramps crossed by rings.
Picture OwnPicture() {
  Picture picture;
  picture.width = 512, picture.height = 384;
  picture.rgb.resize(std::size_t(picture.width) * std::size_t(picture.height) * 3);
  for (int32_t y = 0; y < picture.height; ++y) {
    for (int32_t x = 0; x < picture.width; ++x) {
      const int32_t dx = x - 256, dy = y - 192;
      const bool ring = ((dx * dx + dy * dy) / 900) % 2 == 0;
      uint8_t* p = &picture.rgb[(std::size_t(y) * std::size_t(picture.width) + std::size_t(x)) * 3];
      p[0] = static_cast<uint8_t>(x / 2);
      p[1] = static_cast<uint8_t>(ring ? 255 - y * 2 / 3 : y * 2 / 3);
      p[2] = static_cast<uint8_t>(ring ? 40 : 255 - x / 2);
    }
  }
  return picture;
}

// An RGB image of the picture (the library's rows run bottom first, blue, green, red).
_rimage* MakeImage(const Picture& picture) {
  _rimage* image =
      RIPCreateImageEx(kImageRgb24, picture.width, picture.height, 72, 72, kImageStorageTiled, nullptr, 0);
  if (!image) return nullptr;
  const std::size_t stride = (std::size_t(picture.width) * 3 + 3) & ~std::size_t{3};
  std::vector<uint8_t> rows(stride * std::size_t(picture.height));
  for (int32_t y = 0; y < picture.height; ++y) {
    const uint8_t* from = &picture.rgb[std::size_t(picture.height - 1 - y) * std::size_t(picture.width) * 3];
    uint8_t* to = &rows[std::size_t(y) * stride];
    for (int32_t x = 0; x < picture.width; ++x) {
      to[3 * x] = from[3 * x + 2], to[3 * x + 1] = from[3 * x + 1], to[3 * x + 2] = from[3 * x];
    }
  }
  if (!RIPSetImageData(image, 0, 0, picture.width, picture.height, static_cast<uint32_t>(stride), rows.data(),
                       0)) {
    RIPDestroyImage(image);
    return nullptr;
  }
  return image;
}

// The bits a pixel of `depth` takes in the server's images; 0 when it has no such format.
int BitsPerPixel(Display* x, int depth) {
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(x, &count);
  int bits = 0;
  for (int i = 0; i < count; ++i)
    if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
  if (formats) XFree(formats);
  return bits;
}

int Shift(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) mask >>= 1, ++shift;
  return shift;
}
int Width(unsigned long mask) {
  int bits = 0;
  for (mask >>= Shift(mask); mask & 1; mask >>= 1) ++bits;
  return bits;
}

// A window pixel of 0x00RRGGBB under the visual's masks.
unsigned long WindowPixel(const Visual& visual, uint32_t color) {
  auto part = [&](unsigned long mask, uint32_t sample) {
    const int bits = Width(mask);
    return static_cast<unsigned long>(bits >= 8 ? sample << (bits - 8) : sample >> (8 - bits)) << Shift(mask);
  };
  return part(visual.red_mask, (color >> 16) & 255) | part(visual.green_mask, (color >> 8) & 255) |
         part(visual.blue_mask, color & 255);
}

struct Shown {
  HDC device = nullptr;
  _RDISPLAY* record = nullptr;
  ~Shown() {
    RIPShutdownDisplay(record);
    RIPDeleteDevice(device);
  }
};

int Run(const Picture& picture, int depth_asked) {
  Display* x = XOpenDisplay(nullptr);
  if (!x) {
    std::fprintf(stderr, "viewer: cannot open the X display\n");
    return 1;
  }
  const int screen = DefaultScreen(x);
  Visual* visual = DefaultVisual(x, screen);
  const int window_depth = DefaultDepth(x, screen);
  const int window_bits = BitsPerPixel(x, window_depth);
  if (visual->c_class != TrueColor || (window_bits != 16 && window_bits != 32)) {
    std::fprintf(stderr, "viewer: needs a true-colour visual of 16 or 32 bits a pixel\n");
    XCloseDisplay(x);
    return 1;
  }
  // The window's own format: 32 bits of 0x00RRGGBB, or 16 bits of 5-6-5.
  const bool native32 = window_bits == 32 && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
                        visual->blue_mask == 0xFF;
  const bool native16 = window_bits == 16 && visual->red_mask == 0xF800 && visual->green_mask == 0x7E0 &&
                        visual->blue_mask == 0x1F;
  const int depth = depth_asked ? depth_asked : native16 ? 16 : 32;

  int status = 1;
  Shown shown;
  _rimage* image = MakeImage(picture);
  shown.device = RIPCreateMemoryDevice(picture.width, picture.height, depth, 96);
  shown.record = shown.device ? RIPInitializeDisplayEx(shown.device) : nullptr;
  bool ok = image && shown.record;
  if (ok && RIPIsDisplayPaletted(shown.record))
    ok = RIPRealizePalette(shown.record, shown.device, ColorInfo()) > 0;
  const RRECT whole{0, 0, picture.width - 1, picture.height - 1};
  ok = ok && RIPDisplayImageRect(shown.record, shown.device, image, &whole, nullptr) != 0;
  RIPDestroyImage(image);
  if (!ok) {
    std::fprintf(stderr, "viewer: the display failed\n");
    XCloseDisplay(x);
    return 1;
  }

  // The surface goes to the window as it stands when it has the window's format; otherwise each
  // pixel is turned into the window's through its colour.
  int32_t stride = 0;
  uint8_t* surface = RIPGetDeviceSurface(shown.device, &stride);
  std::vector<uint8_t> converted;
  char* data = reinterpret_cast<char*>(surface);
  int bytes_per_line = stride;
  if (!((native32 && depth == 32) || (native16 && depth == 16))) {
    bytes_per_line = (picture.width * (window_bits / 8) + 3) & ~3;  // whole 32-bit words
    converted.resize(std::size_t(bytes_per_line) * std::size_t(picture.height));
    for (int32_t y = 0; y < picture.height; ++y) {
      for (int32_t u = 0; u < picture.width; ++u) {
        const unsigned long pixel = WindowPixel(*visual, RIPGetDevicePixelColor(shown.device, u, y));
        uint8_t* at =
            &converted[std::size_t(y) * std::size_t(bytes_per_line) + std::size_t(u) * (window_bits / 8)];
        for (int b = 0; b < window_bits / 8; ++b) at[b] = static_cast<uint8_t>(pixel >> (8 * b));
      }
    }
    data = reinterpret_cast<char*>(converted.data());
  }
  XImage* ximage = XCreateImage(x, visual, static_cast<unsigned>(window_depth), ZPixmap, 0, data,
                                static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height),
                                32, bytes_per_line);
  if (!ximage) {
    std::fprintf(stderr, "viewer: cannot make the window's image\n");
    XCloseDisplay(x);
    return 1;
  }
  ximage->byte_order = LSBFirst;  // the pixels above are stored low byte first

  const Window window = XCreateSimpleWindow(
      x, RootWindow(x, screen), 0, 0, static_cast<unsigned>(picture.width),
      static_cast<unsigned>(picture.height), 0, BlackPixel(x, screen), BlackPixel(x, screen));
  XStoreName(x, window, "rip viewer");
  Atom close = XInternAtom(x, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(x, window, &close, 1);
  XSelectInput(x, window, ExposureMask | KeyPressMask);
  GC gc = XCreateGC(x, window, 0, nullptr);
  XMapWindow(x, window);

  bool announced = false;
  for (bool running = true; running;) {
    XEvent event;
    XNextEvent(x, &event);
    switch (event.type) {
      case Expose: {
        const XExposeEvent& e = event.xexpose;
        XPutImage(x, window, gc, ximage, e.x, e.y, e.x, e.y, static_cast<unsigned>(e.width),
                  static_cast<unsigned>(e.height));
        if (e.count == 0 && !announced) {
          XSync(x, False);  // the server holds the picture before anyone is told
          std::printf("shown 0x%lx\n", window);
          std::fflush(stdout);
          announced = true;
        }
        break;
      }
      case KeyPress: {
        const KeySym key = XLookupKeysym(&event.xkey, 0);
        if (key == XK_q || key == XK_Escape) running = false;
        break;
      }
      case ClientMessage:
        if (static_cast<Atom>(event.xclient.data.l[0]) == close) running = false;
        break;
      default:
        break;
    }
  }
  status = 0;
  ximage->data = nullptr;  // the pixels belong to the device or the vector
  XDestroyImage(ximage);
  XFreeGC(x, gc);
  XDestroyWindow(x, window);
  XCloseDisplay(x);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  int depth = 0;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--depth") == 0 && i + 1 < argc) {
      depth = std::atoi(argv[++i]);
      if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) {
        std::fprintf(stderr, "viewer: a depth of 1, 4, 8, 16, 24 or 32\n");
        return 2;
      }
    } else if (!path && argv[i][0] != '-') {
      path = argv[i];
    } else {
      std::fprintf(stderr, "usage: viewer [--depth 1|4|8|16|24|32] [picture.ppm]\n");
      return 2;
    }
  }
  Picture picture;
  if (path && !ReadPpm(path, picture)) {
    std::fprintf(stderr, "viewer: %s is not a binary PPM of 8-bit samples\n", path);
    return 1;
  }
  if (!path) picture = OwnPicture();
  if (!RIPInitializeEx(&ColorInfo)) return 1;
  const std::string swap = std::filesystem::temp_directory_path().string();
  const int status = RIPInitializeTileManager(5, 0, 65536, 4, 0, swap.c_str(), nullptr, nullptr)
                         ? Run(picture, depth)
                         : (std::fprintf(stderr, "viewer: the tile store cannot start\n"), 1);
  RIPShutdownTileManager();
  RIPShutdown();
  return status;
}
