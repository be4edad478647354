#pragma once
// Tells whether anything opened or read a file since the watch began (inotify), for tests that show a
// document's external references are never followed.

#include <string>

namespace vx::test {

class FileOpenWatch {
  public:
    explicit FileOpenWatch(const std::string& path);
    ~FileOpenWatch();
    FileOpenWatch(const FileOpenWatch&) = delete;
    FileOpenWatch& operator=(const FileOpenWatch&) = delete;

    // Opened or read since the watch began, or since the last call; the events are taken as they are
    // (the kernel queues them before an open call returns).
    bool Touched();

  private:
    int FDescriptor = -1;
};

} // namespace vx::test
