// The library's settings file: an INI file of integer keys.
//
// Its path is the environment variable RIP_SETTINGS, else rip.ini in the folder that holds
// the library. A missing file, section or key gives the caller's default.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rip {

// The path of the settings file; empty when none can be named.
std::string SettingsPath();

// Reads `key` of `section` from INI text. Section and key names compare without regard to
// case; the value is a decimal integer, optionally signed, read up to the first character
// that is not a digit (as the old profile readers did); a value that does not start with a
// number, or overflows 32 bits, reads as absent.
std::optional<std::int32_t> FindIniInt(std::string_view text, std::string_view section, std::string_view key);

// The contents of the settings file, or nothing when it does not exist or cannot be read.
// Files over 1 MiB are not read.
std::optional<std::string> ReadSettingsFile(const std::string& path);

}  // namespace rip
