/*
 * Checks that the data folder can take a new file, then takes an exclusive flock on backend.lock
 * inside it. The lock is held by the open descriptor until the destructor unlocks and closes it.
 * An empty folder name means the current directory.
 */
#include "store/data_lock.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

void requireWritableFolder(const std::string& folder) {
  // mkostemp replaces the trailing XXXXXX in place, so probe then names the file it made and can
  // be unlinked.
  std::string probe = (std::filesystem::path(folder.empty() ? "." : folder) / ".till-backend-XXXXXX").string();
  int fd = ::mkostemp(probe.data(), O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(probe.c_str());
    return;
  }
  int err = errno;
  if (err == EROFS || err == EACCES || err == EPERM)
    throw std::runtime_error("the data folder " + (folder.empty() ? std::string(".") : folder) +
                             " cannot be written (" + std::strerror(err) + "); it was left as it was");
}

DataLock::DataLock(const std::string& folder) {
  requireWritableFolder(folder);
  std::string path = (std::filesystem::path(folder.empty() ? "." : folder) / "backend.lock").string();
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) throw std::runtime_error("cannot open the lock file " + path + ": " + std::strerror(errno));
  // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of waiting.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd_);
    fd_ = -1;
    if (err == EWOULDBLOCK)
      throw std::runtime_error("another till-backend is already using the data folder " + folder +
                               " (lock file " + path + ")");
    throw std::runtime_error("cannot lock " + path + ": " + std::strerror(err));
  }
}

DataLock::~DataLock() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
}
