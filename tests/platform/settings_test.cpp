/*
 * Checks the lookup of integer keys in INI text, the choice of the settings path, and the reading
 * of a settings file into a string. The lookups run on text held in memory, while the other two
 * tests touch the process's environment and a temporary file and put both back.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace rip {
namespace {

TEST(Settings, FindsIntegerKeys) {
  // DisableMMX stands in two sections, so 7 shows that the section decides; E stands only in
  // [General2], which must not pass for [General].
  const std::string text =
      "; a comment\r\n[Display]\r\nDisableMMX=1\r\n[General]\r\nDisableMMX = 7  \r\nA=-12x\r\nB=x1\r\n"
      "C=99999999999\r\nD=\r\n[General2]\r\nE=1\r\n";
  EXPECT_EQ(FindIniInt(text, "General", "DisableMMX"), 7);
  // Names match whatever their case, and "-12x" is read up to its first non-digit, whereas "x1"
  // has no leading number and gives nothing.
  EXPECT_EQ(FindIniInt(text, "general", "a"), -12);
  EXPECT_EQ(FindIniInt(text, "General", "B"), std::nullopt);
  EXPECT_EQ(FindIniInt(text, "General", "C"), std::nullopt);
  EXPECT_EQ(FindIniInt(text, "General", "D"), std::nullopt);
  EXPECT_EQ(FindIniInt(text, "General", "E"), std::nullopt);
  EXPECT_EQ(FindIniInt(text, "Missing", "DisableMMX"), std::nullopt);
  EXPECT_EQ(FindIniInt("[General]\nK=1", "General", "K"), 1) << "no newline at the end";
}

TEST(Settings, PathComesFromTheEnvironmentElseBesideTheLibrary) {
  const char* saved = std::getenv("RIP_SETTINGS");
  // Copied because the setenv below may invalidate the pointer from getenv.
  const std::string restore = saved ? saved : "";
  setenv("RIP_SETTINGS", "/tmp/rip-settings-test.ini", 1);
  EXPECT_EQ(SettingsPath(), "/tmp/rip-settings-test.ini");
  unsetenv("RIP_SETTINGS");
  const std::string beside = SettingsPath();
  EXPECT_NE(beside.find("rip.ini"), std::string::npos);
  if (saved) setenv("RIP_SETTINGS", restore.c_str(), 1);
}

TEST(Settings, ReadsAFileAndMissingIsNothing) {
  EXPECT_EQ(ReadSettingsFile("/nonexistent/rip.ini"), std::nullopt);
  EXPECT_EQ(ReadSettingsFile(""), std::nullopt);
  // A writable array, since mkstemp puts the chosen name over the X's.
  char path[] = "/tmp/rip-settings-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string text = "[General]\nDisableKatmai=1\n";
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  EXPECT_EQ(ReadSettingsFile(path), text);
  std::remove(path);
}

}  // namespace
}  // namespace rip
