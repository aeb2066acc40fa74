// Scanned-like pages for the deskew: the manifest and the PGM or PBM files that
// tools/deskew_pages.py writes, read into rip images (rows bottom first, a set bit white).
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "rip/image.h"
#include "rip/rop.h"
#include "support/handles.h"

namespace deskew_pages {

struct PageEntry {
  std::string file, kind;
  std::int32_t dpi = 0, bits = 0;
  double degrees = 0;  // counter-clockwise
};

// The pages a manifest lists, in its order; empty when it cannot be read.
inline std::vector<PageEntry> ReadManifest(const std::string& folder) {
  std::vector<PageEntry> pages;
  std::ifstream manifest(folder + "/manifest.txt");
  for (std::string line; std::getline(manifest, line);) {
    std::istringstream fields(line);
    PageEntry page;
    if (fields >> page.file >> page.kind >> page.dpi >> page.bits >> page.degrees) pages.push_back(page);
  }
  return pages;
}

// The pixels of a binary PGM (8 bits) or PBM (1 bit, a set bit black) as the file holds them,
// rows top first.
struct PnmPixels {
  std::int32_t width = 0, height = 0, bits = 0;
  std::size_t stride = 0;
  std::vector<std::uint8_t> rows;
};

inline bool ReadPnm(const std::string& path, PnmPixels& pnm) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  in >> magic;
  if (magic != "P5" && magic != "P4") return false;
  pnm.bits = magic == "P5" ? 8 : 1;
  // Header numbers, with comment lines passed over.
  auto number = [&](std::int32_t& value) {
    in >> std::ws;
    while (in.peek() == '#') {
      std::string comment;
      std::getline(in, comment);
      in >> std::ws;
    }
    return bool(in >> value);
  };
  std::int32_t maximum = 1;
  if (!number(pnm.width) || !number(pnm.height) || (pnm.bits == 8 && !number(maximum)) ||
      maximum != 255 - 254 * (pnm.bits == 1)) {
    return false;
  }
  in.get();  // the one white-space character before the pixels
  pnm.stride = pnm.bits == 8 ? std::size_t(pnm.width) : (std::size_t(pnm.width) + 7) / 8;
  pnm.rows.resize(pnm.stride * std::size_t(pnm.height));
  return bool(in.read(reinterpret_cast<char*>(pnm.rows.data()), std::streamsize(pnm.rows.size())));
}

using PageImage = rip::test::ImageHandle;

// The page as a tiled rip image of its resolution: grey, or 1-bit with a set bit white.
inline PageImage LoadPage(const PnmPixels& pnm, std::int32_t dpi) {
  const std::uint32_t resolution = std::uint32_t(dpi) * 39370;
  PageImage image(RIPCreateImageEx(pnm.bits == 8 ? kImageGray8 : kImageBlackWhite1, pnm.width, pnm.height,
                                   resolution, resolution, kImageStorageTiled, nullptr, 0));
  if (!image) return nullptr;
  std::vector<std::uint8_t> rows(pnm.rows.size());
  for (std::int32_t y = 0; y < pnm.height; ++y) {
    const std::uint8_t* from = pnm.rows.data() + pnm.stride * std::size_t(pnm.height - 1 - y);
    std::uint8_t* to = rows.data() + pnm.stride * std::size_t(y);
    for (std::size_t k = 0; k < pnm.stride; ++k) to[k] = pnm.bits == 8 ? from[k] : std::uint8_t(~from[k]);
  }
  if (!RIPSetImageData(image.get(), 0, 0, pnm.width, pnm.height, std::uint32_t(pnm.stride), rows.data(),
                       kRopCopy)) {
    return nullptr;
  }
  return image;
}

}  // namespace deskew_pages
