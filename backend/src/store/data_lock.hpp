// One back-end per data folder: an exclusive flock on <folder>/backend.lock, held while the back-end runs.
#pragma once
#include <string>

class DataLock {
 public:
  // Throws std::runtime_error with a one-line message when another process holds the folder.
  explicit DataLock(const std::string& folder);
  ~DataLock();
  DataLock(const DataLock&) = delete;
  DataLock& operator=(const DataLock&) = delete;

 private:
  int fd_ = -1;
};
