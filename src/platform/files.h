// Files of the swap store: anonymous temporary files read and written at offsets, the free
// space of a directory, and the sweep that removes files left by a process that died.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rip {

// The prefix of every swap file name; the sweep removes only files that carry it.
inline constexpr std::string_view kSwapFilePrefix = "~VM";

// `directory` + "/" + `name` (no second slash when the directory ends with one). Nothing,
// never a cut path, when the result would not fit a path of the system.
std::optional<std::string> JoinPath(std::string_view directory, std::string_view name);

// A new file in `directory` that no other process can open and that disappears when it is
// closed: an unnamed one where the file system allows it, else a named one removed at once.
// -1 on failure.
int CreateSwapFile(const std::string& directory) noexcept;
void CloseSwapFile(int fd) noexcept;

// Moves exactly `size` bytes, retrying short transfers; false on any error or at the end of
// the file.
bool WriteAt(int fd, const void* data, std::size_t size, std::uint64_t offset) noexcept;
bool ReadAt(int fd, void* data, std::size_t size, std::uint64_t offset) noexcept;

// Bytes free to this user on the disk of `directory`; nothing when it cannot be asked.
std::optional<std::uint64_t> FreeDiskBytes(const std::string& directory) noexcept;

// Removes the regular files of `directory` whose names start with the swap prefix and that
// belong to this user. Links are never followed. Answers how many were removed.
int DeleteStaleSwapFiles(const std::string& directory) noexcept;

namespace testing {

enum class FileFault : std::uint8_t {
  kEio,      // the transfer fails with EIO
  kNoSpace,  // the transfer fails with ENOSPC
  kShort,    // the transfer moves half its bytes (a retry moves the rest)
  kCorrupt,  // a write stores one byte changed and reports success
};

// From the `after`+1-th write (or read) on, `count` transfers meet `fault`. A count below 0
// means every later one.
void FailWrites(std::int64_t after, std::int64_t count, FileFault fault) noexcept;
void FailReads(std::int64_t after, std::int64_t count, FileFault fault) noexcept;
// Swap files cannot be made while set.
void FailSwapFileCreation(bool fail) noexcept;
// Swap files are made as named files, removed at once, while set: the road of file systems
// without unnamed files.
void AvoidUnnamedSwapFiles(bool avoid) noexcept;
// FreeDiskBytes answers `bytes` for every directory while set.
void ReportFreeDiskBytes(std::optional<std::uint64_t> bytes) noexcept;
// Ends every fault above.
void StopFileFaults() noexcept;

}  // namespace testing
}  // namespace rip
