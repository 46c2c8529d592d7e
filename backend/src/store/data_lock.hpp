// One back-end per data folder: an exclusive flock on <folder>/backend.lock, held while the back-end runs.
#pragma once
#include <string>

// Throws std::runtime_error with a one-line message when nothing can be made in the folder (a read-only folder or
// file system); any other trouble (a full disk) is left to the writes that meet it.
void requireWritableFolder(const std::string& folder);

class DataLock {
 public:
  // Throws std::runtime_error with a one-line message when the folder cannot be written or another process holds it.
  explicit DataLock(const std::string& folder);
  ~DataLock();
  DataLock(const DataLock&) = delete;
  DataLock& operator=(const DataLock&) = delete;

 private:
  int fd_ = -1;
};
