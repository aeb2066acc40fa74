/*
 * Locates the settings file, loads it whole and picks single integers out of its text.
 * ReadSettingsFile takes the empty path that SettingsPath may give as no file, and failures come
 * back as empty values rather than errors. Nothing is cached: FindIniInt scans its text from the
 * start on each call.
 */
#include "platform/settings.h"

#include <dlfcn.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace rip {
namespace {

constexpr std::size_t kMaxSettingsBytes = 1 << 20;
constexpr const char* kSettingsFileName = "rip.ini";

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::optional<std::int32_t> ParseLeadingInt(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
  std::int64_t value = 0;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
    value = value * 10 + (s[i] - '0');
    // Checking at each digit keeps the 64-bit value from overflowing. The limit is one above the
    // largest int32 so that -2147483648 still parses; the same digits without the minus are
    // refused below.
    if (value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::optional<std::int32_t> FindIniInt(std::string_view text, std::string_view section,
                                       std::string_view key) {
  bool in_section = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Trimming also drops the carriage return of CRLF line ends.
    std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      // In "[abc]" the bracket closes at 4, so three characters from 1 are the name. A header
      // without "]" ends the current section, and its keys are skipped.
      in_section = close != std::string_view::npos && SameName(Trim(line.substr(1, close - 1)), section);
      continue;
    }
    if (!in_section) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || !SameName(Trim(line.substr(0, equals)), key)) continue;
    // The first matching key decides, even when its value does not parse; later duplicates are not
    // looked at.
    return ParseLeadingInt(Trim(line.substr(equals + 1)));
  }
  return std::nullopt;
}

std::string SettingsPath() {
  // A variable that is set but empty counts as unset.
  if (const char* path = std::getenv("RIP_SETTINGS"); path && *path) return path;
  Dl_info info{};
  // The function's own address leads dladdr to the binary that holds this code, not to the program
  // that loaded it.
  if (dladdr(reinterpret_cast<const void*>(&SettingsPath), &info) == 0 || !info.dli_fname) return {};
  std::string library = info.dli_fname;
  const std::size_t slash = library.rfind('/');
  return slash == std::string::npos ? kSettingsFileName : library.substr(0, slash + 1) + kSettingsFileName;
}

std::optional<std::string> ReadSettingsFile(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::nullopt;
  std::string text;
  char buffer[4096];
  std::size_t got = 0;
  // Reading stops once the text passes the limit, so a huge file costs at most one extra buffer.
  // Exactly 1048576 bytes are accepted; one more is refused after the loop.
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() <= kMaxSettingsBytes) {
    text.append(buffer, got);
  }
  std::fclose(file);
  if (text.size() > kMaxSettingsBytes) return std::nullopt;
  return text;
}

}  // namespace rip
