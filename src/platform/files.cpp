/*
 * Moves blocks of bytes to and from swap files at given offsets, and creates, measures and sweeps
 * the files on disk. Each pass of the transfer loops first asks NextFault whether a planned fault
 * is due, so tests can walk the error paths on a healthy disk. The fault switches are shared by
 * the whole process: atomics, except the reported free space, which a mutex guards. A descriptor
 * from CreateSwapFile is the caller's until CloseSwapFile, and the file's storage goes with it.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace rip {
namespace {

// First `skip` counts down the transfers let through, then `remaining` counts down those that
// fail: with 2 and 1, only the third transfer meets the fault.
struct FaultPlan {
  std::atomic<std::int64_t> skip{0};
  std::atomic<std::int64_t> remaining{0};  // < 0: without end
  std::atomic<testing::FileFault> fault{testing::FileFault::kEio};
};

FaultPlan write_faults;
FaultPlan read_faults;
std::atomic<bool> fail_creation{false};
std::atomic<bool> avoid_unnamed{false};
std::mutex free_bytes_mutex;
std::optional<std::uint64_t> reported_free_bytes;

// The fault that the next transfer meets, if any.
std::optional<testing::FileFault> NextFault(FaultPlan& plan) noexcept {
  if (plan.remaining.load(std::memory_order_relaxed) == 0) return std::nullopt;
  // fetch_sub gives the old value: a skip of 1 lets this transfer pass, and the next one reads 0
  // and goes on.
  if (plan.skip.fetch_sub(1, std::memory_order_relaxed) > 0) return std::nullopt;
  std::int64_t left = plan.remaining.load(std::memory_order_relaxed);
  while (left != 0) {
    if (left < 0) return plan.fault.load();
    // Threads may compete for the last fault. The exchange lets one take it; a loser gets the
    // fresh count in `left` and tries again or stops at 0.
    if (plan.remaining.compare_exchange_weak(left, left - 1)) return plan.fault.load();
  }
  return std::nullopt;
}

void Plan(FaultPlan& plan, std::int64_t after, std::int64_t count, testing::FileFault fault) noexcept {
  // The count is cleared first and set last, so the plan is off while its other fields change.
  plan.remaining = 0;
  plan.fault = fault;
  plan.skip = after;
  plan.remaining = count;
}

int FaultErrno(testing::FileFault fault) { return fault == testing::FileFault::kNoSpace ? ENOSPC : EIO; }

}  // namespace

std::optional<std::string> JoinPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  // PATH_MAX counts the closing null, so a path of exactly that length is already too long.
  if (path.size() >= PATH_MAX) return std::nullopt;
  return path;
}

int CreateSwapFile(const std::string& directory) noexcept {
  if (fail_creation.load()) return -1;
#ifdef O_TMPFILE
  if (!avoid_unnamed.load()) {
    const int unnamed = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0) return unnamed;
  }
#endif
  // Building the name allocates, and an exception leaving a noexcept function would end the
  // process.
  try {
    const std::optional<std::string> pattern = JoinPath(directory, std::string(kSwapFilePrefix) + "XXXXXX");
    if (!pattern) return -1;
    // mkostemp writes the chosen letters over the X's, so it needs a writable, null-terminated
    // copy.
    std::vector<char> name(pattern->begin(), pattern->end());
    name.push_back('\0');
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) unlink(name.data());  // the file lives on only through its descriptor
    return fd;
  } catch (...) {
    return -1;
  }
}

void CloseSwapFile(int fd) noexcept {
  if (fd >= 0) close(fd);
}

bool WriteAt(int fd, const void* data, std::size_t size, std::uint64_t offset) noexcept {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::vector<unsigned char> corrupted;
  while (size > 0) {
    std::size_t chunk = size;
    if (const std::optional<testing::FileFault> fault = NextFault(write_faults)) {
      if (*fault == testing::FileFault::kShort) {
        // Half of one byte would be 0, which the check below takes for failure, so a single byte
        // goes whole. One short fault splits 100 bytes into 50 and 50.
        chunk = size > 1 ? size / 2 : size;
      } else if (*fault == testing::FileFault::kCorrupt) {
        try {
          // The caller's data is const and must stay intact, so the changed byte goes into a copy.
          corrupted.assign(bytes, bytes + size);
        } catch (...) {
          return false;
        }
        corrupted[size / 2] ^= 0x5A;
        bytes = corrupted.data();
      } else {
        errno = FaultErrno(*fault);
        return false;
      }
    }
    const ssize_t done = pwrite(fd, bytes, chunk, off_t(offset));
    // A signal came before anything moved; the same bytes go again.
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    size -= std::size_t(done);
    offset += std::uint64_t(done);
  }
  return true;
}

// Works as WriteAt does, except that kCorrupt fails the read with EIO. After false, the front of
// the buffer may already hold new bytes.
bool ReadAt(int fd, void* data, std::size_t size, std::uint64_t offset) noexcept {
  auto* bytes = static_cast<unsigned char*>(data);
  while (size > 0) {
    std::size_t chunk = size;
    if (const std::optional<testing::FileFault> fault = NextFault(read_faults)) {
      if (*fault == testing::FileFault::kShort) {
        chunk = size > 1 ? size / 2 : size;
      } else {
        errno = FaultErrno(*fault);
        return false;
      }
    }
    const ssize_t done = pread(fd, bytes, chunk, off_t(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;  // an error, or the end of the file
    bytes += done;
    size -= std::size_t(done);
    offset += std::uint64_t(done);
  }
  return true;
}

std::optional<std::uint64_t> FreeDiskBytes(const std::string& directory) noexcept {
  {
    std::lock_guard lock(free_bytes_mutex);
    if (reported_free_bytes) return reported_free_bytes;
  }
  struct statvfs info {};
  if (statvfs(directory.c_str(), &info) != 0) return std::nullopt;
  // f_bavail counts blocks open to ordinary users in units of f_frsize: 1000 blocks of 4096 give
  // 4096000 bytes.
  return std::uint64_t(info.f_bavail) * std::uint64_t(info.f_frsize);
}

int DeleteStaleSwapFiles(const std::string& directory) noexcept {
  const int dir_fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return 0;
  DIR* listing = fdopendir(dir_fd);
  // On success the listing owns dir_fd; only on failure must it be closed by hand.
  if (!listing) {
    close(dir_fd);
    return 0;
  }
  int removed = 0;
  const uid_t user = geteuid();
  while (const dirent* entry = readdir(listing)) {
    if (std::strncmp(entry->d_name, kSwapFilePrefix.data(), kSwapFilePrefix.size()) != 0) continue;
    struct stat info {};
    if (fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != user) continue;
    if (unlinkat(dir_fd, entry->d_name, 0) == 0) ++removed;
  }
  closedir(listing);  // closes dir_fd too
  return removed;
}

namespace testing {

void FailWrites(std::int64_t after, std::int64_t count, FileFault fault) noexcept {
  Plan(write_faults, after, count, fault);
}
void FailReads(std::int64_t after, std::int64_t count, FileFault fault) noexcept {
  Plan(read_faults, after, count, fault);
}
void FailSwapFileCreation(bool fail) noexcept { fail_creation = fail; }
void AvoidUnnamedSwapFiles(bool avoid) noexcept { avoid_unnamed = avoid; }
void ReportFreeDiskBytes(std::optional<std::uint64_t> bytes) noexcept {
  std::lock_guard lock(free_bytes_mutex);
  reported_free_bytes = bytes;
}
void StopFileFaults() noexcept {
  // Zero is enough to end a plan, since NextFault tests it first and the next Plan sets the rest
  // anew.
  write_faults.remaining = 0;
  read_faults.remaining = 0;
  fail_creation = false;
  avoid_unnamed = false;
  ReportFreeDiskBytes(std::nullopt);
}

}  // namespace testing
}  // namespace rip
