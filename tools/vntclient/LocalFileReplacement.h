#pragma once
// A downloaded copy on its way into place: written to a temporary file beside the local file,
// flushed and renamed over it only when the whole download arrived, so a reader never sees
// half a file. The temporary file is made with the first bytes (or at Commit, for an empty
// file) and removed unless committed. Errors throw std::system_error.
#include <filesystem>
#include <string_view>

namespace vnt::client {

class LocalFileReplacement {
  public:
    explicit LocalFileReplacement(std::filesystem::path target);
    ~LocalFileReplacement();
    LocalFileReplacement(const LocalFileReplacement&) = delete;
    LocalFileReplacement& operator=(const LocalFileReplacement&) = delete;

    void Write(std::string_view bytes);
    void Commit();

  private:
    void EnsureOpen();

    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    bool opened_ = false;
    bool committed_ = false;
};

}  // namespace vnt::client
