// The spill store of one streaming batch: documents waiting for their turn are parked in files of a private
// directory and loaded back when the writer reaches them. Everything the store made is removed with it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"
#include "canvas/command.h"
#include "error/os_error.h"

namespace vellora::spill {

class SpillStore {
 public:
  // Creates `base_dir` with its missing parents (0777 before the umask; an existing directory is accepted), then a
  // private directory "vellora_spill.XXXXXX" (0700) inside it that holds every file of this store.
  static base::Result<std::shared_ptr<SpillStore>, base::IoError> create(const std::string& base_dir);

  // Removes the files still in the private directory and the directory itself.
  ~SpillStore();
  SpillStore(const SpillStore&) = delete;
  SpillStore& operator=(const SpillStore&) = delete;

  // Writes the document to "vellora_spill_{n}.bin" (a fresh number per call, never reused, also after a failure)
  // and returns its path. Only complete files count in files_written and bytes_written.
  base::Result<std::string, base::IoError> spill(const canvas::Document& document);

  // Reads a spilled document back and deletes its file; a file that cannot be decoded is refused as invalid data
  // and stays until the store goes.
  base::Result<canvas::Document, base::IoError> load(const std::string& path);

  // The private directory.
  const std::string& dir() const { return dir_; }
  uint64_t files_written() const { return files_written_.load(); }
  uint64_t bytes_written() const { return bytes_written_.load(); }

 private:
  explicit SpillStore(std::string dir) : dir_(std::move(dir)) {}

  std::string dir_;
  std::atomic<uint64_t> next_id_{0};
  std::atomic<uint64_t> files_written_{0};
  std::atomic<uint64_t> bytes_written_{0};
};

// The base directory when none is named: TMPDIR (an empty or non-UTF-8 value counts as unset), else /tmp.
std::string default_spill_base_dir();

}  // namespace vellora::spill
