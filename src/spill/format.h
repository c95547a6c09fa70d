// The spill file format: a document's page size, pages and drawing commands, field by field, little-endian,
// written straight into an open file and read straight back from it. Lengths are stored as whole thousandths of a
// point; every other value keeps its exact bits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "canvas/command.h"
#include "error/os_error.h"
#include "types/pt.h"
#include "types/values.h"

namespace vellora::spill {

using IoResult = base::Result<void, base::IoError>;
template <class T>
using IoValue = base::Result<T, base::IoError>;

// Buffered writing onto a descriptor the caller owns; short writes and EINTR are retried.
class FileEncoder {
 public:
  explicit FileEncoder(int fd) : fd_(fd) {}
  IoResult bytes(const void* data, size_t n);
  IoResult flush();

 private:
  int fd_;
  std::string buffer_;
};

// Buffered reading from a descriptor the caller owns, knowing how many bytes the file still holds so that counts
// read from it can be checked before memory is reserved.
class FileDecoder {
 public:
  FileDecoder(int fd, uint64_t file_size) : fd_(fd), remaining_(file_size) {}
  // Exactly n bytes, or the end-of-file error "failed to fill whole buffer".
  IoResult bytes(void* out, size_t n);
  // Bytes left in the file after what has been read.
  uint64_t remaining() const { return remaining_; }
  // Refuses a count that needs more than the remaining bytes at `min_bytes_each`:
  // "spill count {n} exceeds the remaining file size".
  IoResult check_count(uint64_t count, uint64_t min_bytes_each);

  size_t form_depth = 0;

 private:
  int fd_;
  uint64_t remaining_;
  std::string buffer_;
  size_t pos_ = 0;
};

// A length as thousandths of a point, rounded half away from zero, in 128-bit arithmetic.
int64_t pt_to_spill(types::Pt p);
// Thousandths of a point back to the nearest fixed-point length, clamped to its range.
types::Pt pt_from_spill(int64_t m);

IoResult write_pt(FileEncoder& w, types::Pt p);
IoValue<types::Pt> read_pt(FileDecoder& r);
IoResult write_string(FileEncoder& w, const std::string& s);
// Fails on bytes that are not UTF-8, with the decoding error's text.
IoValue<std::string> read_string(FileDecoder& r);
IoResult write_color(FileEncoder& w, const types::Color& c);
IoValue<types::Color> read_color(FileDecoder& r);
IoResult write_stops(FileEncoder& w, const std::vector<types::ShadingStop>& stops);
IoValue<std::vector<types::ShadingStop>> read_stops(FileDecoder& r);
IoResult write_shading(FileEncoder& w, const types::Shading& s);
// Kind 1 axial, 2 radial; any other kind is "unknown shading tag {}".
IoValue<types::Shading> read_shading(FileDecoder& r);
IoResult write_option_u16(FileEncoder& w, const std::optional<uint16_t>& v);
IoValue<std::optional<uint16_t>> read_option_u16(FileDecoder& r);
IoResult write_option_u32(FileEncoder& w, const std::optional<uint32_t>& v);
IoValue<std::optional<uint32_t>> read_option_u32(FileDecoder& r);
IoResult write_option_string(FileEncoder& w, const std::optional<std::string>& v);
IoValue<std::optional<std::string>> read_option_string(FileDecoder& r);
IoResult write_paint_filter(FileEncoder& w, const types::PaintFilterSpec& f);
IoValue<types::PaintFilterSpec> read_paint_filter(FileDecoder& r);

// The command's tag byte (1 to 43) and its payload; a form's body follows it command by command.
IoResult write_command(FileEncoder& w, const canvas::Command& c);
// Tags outside 1 to 43 are "unknown spill command tag {}".
IoValue<canvas::Command> read_command(FileDecoder& r);

// The spill tag of a command (1 to 43).
uint8_t command_tag(const canvas::Command& c);

// Header (width, height, page count) and every page.
IoResult write_document(FileEncoder& w, const canvas::Document& d);
IoValue<canvas::Document> read_document(FileDecoder& r);

}  // namespace vellora::spill
