// The viewer in a real window: a virtual X server is started, the viewer shows a picture in it,
// and the window read back with XGetImage holds the pixels that the same display leaves on a
// memory device here. Skips only where the virtual server cannot start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rip/rip.h"

// Last: the window system's headers define None, Bool and Status as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Clock = std::chrono::steady_clock;

// Reads from `fd` until a newline or `seconds` pass; the line without its newline, or empty.
std::string ReadLine(int fd, int seconds) {
  std::string line;
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (poll(&p, 1, static_cast<int>(left > 0 ? left : 0)) <= 0) break;
    char c = 0;
    if (read(fd, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  return {};
}

// A child process with its standard output (or another descriptor) on a pipe.
struct Child {
  pid_t pid = -1;
  int out = -1;
  ~Child() { Stop(); }
  // Runs `args` with `child_fd` writing into the pipe; a quiet child's other output is dropped.
  bool Start(const std::vector<std::string>& args, int child_fd, const char* display, bool quiet) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = fork();
    if (pid == 0) {
      if (fds[1] != child_fd) dup2(fds[1], child_fd), close(fds[1]);
      if (fds[0] != child_fd) close(fds[0]);
      if (quiet) {
        const int null = open("/dev/null", O_WRONLY);
        for (int fd : {STDOUT_FILENO, STDERR_FILENO})
          if (fd != child_fd) dup2(null, fd);
      }
      if (display) setenv("DISPLAY", display, 1);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    out = fds[0];
    return pid > 0;
  }
  // The exit status, waiting up to `seconds`; -1 when it has not ended (it is then killed).
  int Wait(int seconds) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (pid > 0) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (Clock::now() > end) break;
      usleep(10000);
    }
    Stop();
    return -1;
  }
  void Stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
    if (out >= 0) close(out), out = -1;
  }
};

constexpr int32_t kW = 301, kH = 203;  // several tiles each way

// The picture, rows top first, red, green, blue: smooth ramps with a noisy band.
std::vector<uint8_t> Picture() {
  std::vector<uint8_t> rgb(std::size_t(kW) * kH * 3);
  uint32_t noise = 12345;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      noise = noise * 1664525u + 1013904223u;
      uint8_t* p = &rgb[(std::size_t(y) * kW + std::size_t(x)) * 3];
      const bool band = y > 60 && y < 140;
      p[0] = uint8_t(band ? noise >> 24 : x * 255 / (kW - 1));
      p[1] = uint8_t(band ? noise >> 16 : y * 255 / (kH - 1));
      p[2] = uint8_t(band ? noise >> 8 : (x + y) / 2);
    }
  return rgb;
}

WAppColorInfo* ColorInfo() {
  static WAppColorInfo info;
  return &info;
}

// The window's pixel of 0x00RRGGBB: each sample cut to its mask's width.
unsigned long Encode(const Visual& visual, uint32_t color) {
  unsigned long pixel = 0;
  const unsigned long masks[3] = {visual.red_mask, visual.green_mask, visual.blue_mask};
  for (int c = 0; c < 3; ++c) {
    unsigned long mask = masks[c];
    int shift = 0, bits = 0;
    while (!(mask & 1)) mask >>= 1, ++shift;
    while (mask & 1) mask >>= 1, ++bits;
    const uint32_t sample = (color >> (16 - 8 * c)) & 255;
    pixel |= static_cast<unsigned long>(sample >> (8 - bits)) << shift;
  }
  return pixel;
}

class ViewerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RIPInitializeEx(&ColorInfo), 1u);
    swap_ = std::filesystem::temp_directory_path().string();
    ASSERT_EQ(RIPInitializeTileManager(5, 0, 65536, 4, 0, swap_.c_str(), nullptr, nullptr), 1u);
    folder_ = std::filesystem::temp_directory_path() / ("rip-viewer-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    rgb_ = Picture();
    std::ofstream ppm(folder_ / "picture.ppm", std::ios::binary);
    ppm << "P6\n" << kW << " " << kH << "\n255\n";
    ppm.write(reinterpret_cast<const char*>(rgb_.data()), std::streamsize(rgb_.size()));
  }
  void TearDown() override {
    RIPShutdownTileManager();
    RIPShutdown();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // The picture shown on a memory device of `depth` bits, as the viewer shows it.
  HDC Shown(int32_t depth) {
    _rimage* image = RIPCreateImageEx(kImageRgb24, kW, kH, 72, 72, kImageStorageTiled, nullptr, 0);
    const std::size_t stride = (std::size_t(kW) * 3 + 3) & ~std::size_t{3};
    std::vector<uint8_t> rows(stride * kH);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x)
        for (int c = 0; c < 3; ++c)
          rows[std::size_t(y) * stride + 3 * std::size_t(x) + std::size_t(c)] =
              rgb_[(std::size_t(kH - 1 - y) * kW + std::size_t(x)) * 3 + std::size_t(2 - c)];
    EXPECT_EQ(RIPSetImageData(image, 0, 0, kW, kH, uint32_t(stride), rows.data(), 0), 1);
    HDC device = RIPCreateMemoryDevice(kW, kH, depth, 96);
    _RDISPLAY* record = RIPInitializeDisplayEx(device);
    if (RIPIsDisplayPaletted(record)) {
      EXPECT_GT(RIPRealizePalette(record, device, ColorInfo()), 0);
    }
    const RRECT whole{0, 0, kW - 1, kH - 1};
    EXPECT_NE(RIPDisplayImageRect(record, device, image, &whole, nullptr), 0);
    RIPShutdownDisplay(record);
    RIPDestroyImage(image);
    return device;
  }

  std::string swap_;
  std::filesystem::path folder_;
  std::vector<uint8_t> rgb_;
};

TEST_F(ViewerWindowTest, WindowShowsTheMemoryDevicePixels) {
  // The server's own depth decides whether the surface goes to the window as it stands (32 bits
  // on a 24-bit screen, 16 on a 16-bit one); a paletted device always goes through its colours.
  struct Case {
    int screen_depth;
    int device_depth;  // 0: the window's own format
    int32_t memory_depth;
  };
  const Case cases[] = {{24, 0, 32}, {24, 8, 8}, {24, 24, 24}, {16, 0, 16}, {16, 4, 4}};
  int last_screen = 0;
  Child server;
  std::string display;
  for (const Case& c : cases) {
    if (c.screen_depth != last_screen) {
      server.Stop();
      const std::string screen = "640x480x" + std::to_string(c.screen_depth);
      // Without -noreset the server starts over whenever its last client leaves, and refuses the
      // next viewer meanwhile.
      if (!server.Start({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
                        3, nullptr, true)) {
        GTEST_SKIP() << "Xvfb cannot start: no process";
      }
      const std::string number = ReadLine(server.out, 15);
      if (number.empty()) GTEST_SKIP() << "Xvfb cannot start: it named no display within 15 s";
      display = ":" + number;
      last_screen = c.screen_depth;
    }
    SCOPED_TRACE("screen " + std::to_string(c.screen_depth) + ", device " + std::to_string(c.memory_depth));
    std::vector<std::string> args{RIP_VIEWER_PATH};
    if (c.device_depth) args.insert(args.end(), {"--depth", std::to_string(c.device_depth)});
    args.push_back((folder_ / "picture.ppm").string());
    Child viewer;
    ASSERT_TRUE(viewer.Start(args, STDOUT_FILENO, display.c_str(), false));
    const std::string said = ReadLine(viewer.out, 30);
    ASSERT_EQ(said.rfind("shown 0x", 0), 0u) << "the viewer said \"" << said << "\"";
    const Window window = std::strtoul(said.c_str() + 6, nullptr, 16);

    Display* x = XOpenDisplay(display.c_str());
    ASSERT_NE(x, nullptr);
    XImage* got = XGetImage(x, window, 0, 0, kW, kH, AllPlanes, ZPixmap);
    ASSERT_NE(got, nullptr);
    const Visual& visual = *DefaultVisual(x, DefaultScreen(x));
    HDC device = Shown(c.memory_depth);
    int wrong = 0;
    for (int32_t v = 0; v < kH && wrong < 5; ++v)
      for (int32_t u = 0; u < kW && wrong < 5; ++u) {
        const unsigned long want = Encode(visual, RIPGetDevicePixelColor(device, u, v));
        const unsigned long pixel = XGetPixel(got, u, v);
        if (pixel != want) {
          ADD_FAILURE() << "at " << u << "," << v << ": window " << std::hex << pixel << ", device " << want;
          ++wrong;
        }
      }
    RIPDeleteDevice(device);
    XDestroyImage(got);

    // Closed as a window manager closes it, the viewer ends cleanly.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    XSendEvent(x, window, False, NoEventMask, &close);
    XFlush(x);
    XCloseDisplay(x);
    EXPECT_EQ(viewer.Wait(20), 0);
  }
}

}  // namespace
