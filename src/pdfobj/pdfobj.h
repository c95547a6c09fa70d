// The PDF object model of existing files, behind a small value interface: the only place that sees the reader and
// writer library. Its exceptions never leave this module; failures are Result errors carrying the reader's text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "error/os_error.h"

namespace vellora::pdfobj {

struct ObjectId {
  int number = 0;
  int generation = 0;
  bool operator==(const ObjectId&) const = default;
};

// Reader failures: loading, parsing, wrong types, unresolvable references, oversized decoded data.
struct ReadError {
  std::string message;
};

template <class T>
using ReadResult = base::Result<T, ReadError>;

// Loading a file: either the file could not be read (I/O text) or the reader refused its bytes.
struct LoadError {
  bool io = false;
  std::string message;
};

class Document;
struct Access;

// A handle on one PDF object (direct or a reference into its document). Copies share the object.
class Object {
 public:
  Object();
  ~Object();
  Object(const Object&);
  Object& operator=(const Object&);

  static Object null();
  static Object integer(int64_t v);
  static Object name(const std::string& bare);  // "Form" becomes /Form
  static Object dictionary();
  static Object array();

  bool is_null() const;
  bool is_dictionary() const;
  bool is_array() const;
  bool is_stream() const;
  bool is_name() const;
  bool is_integer() const;
  bool is_real() const;
  bool is_string() const;
  bool is_bool() const;
  bool is_indirect() const;
  // The reader's name for the object's type ("dictionary", "integer", ...).
  std::string type_name() const;
  ObjectId id() const;

  // Name bytes as the reader decodes them, leading slash included ("/Link").
  std::string name_value() const;
  int64_t integer_value() const;
  // An integer or a real as a double (0 for anything else).
  double number_value() const;
  // The bytes a string stands for (escapes and hex undone).
  std::string string_value() const;
  // A boolean's value (false for anything else).
  bool bool_value() const;

  // Dictionary access (a stream's dictionary for a stream).
  bool has_key(const std::string& key) const;
  Object get(const std::string& key) const;
  // The entry as stored, null values and references to missing objects included (has_key and get skip those).
  bool has_entry(const std::string& key) const;
  Object entry(const std::string& key) const;
  std::vector<std::string> keys() const;
  void set(const std::string& key, const Object& v);
  void remove(const std::string& key);
  // Array access.
  size_t size() const;
  Object at(size_t i) const;
  void push_back(const Object& v);
  // The stream's dictionary.
  Object stream_dict() const;

  // A one-level copy as a direct object (the copy of a stream handle is not allowed: gives null).
  Object shallow_copy() const;

 private:
  friend class Document;
  friend struct Access;
  struct Impl;
  explicit Object(std::shared_ptr<Impl> impl);
  std::shared_ptr<Impl> impl_;
};

class Document {
 public:
  Document();
  ~Document();
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;

  // Loads bytes (kept by the document); warnings are suppressed, damaged files are repaired where the reader can.
  static ReadResult<Document> load_memory(std::string bytes, const std::string& description);
  // Reads a regular file whole (non-blocking open, no size cap) and loads it.
  static base::Result<Document, LoadError> load_file(const std::string& path);
  // A new document with an empty page tree; written with this version.
  static ReadResult<Document> create(const std::string& version);

  std::string version() const;
  bool encrypted() const;
  size_t input_size() const;

  ReadResult<std::vector<Object>> pages() const;
  // The object stored under the identifier; an error when the cross-reference table has no such object.
  ReadResult<Object> object(ObjectId id) const;
  // Follows references to a direct object; unresolvable references and over-long chains are errors.
  ReadResult<Object> resolve(const Object& o) const;
  Object trailer() const;
  Object root() const;

  // Decoded data of a stream, counted against the decoded-data limit.
  ReadResult<std::string> stream_data(const Object& stream) const;
  // A stream's data as stored (no filter undone).
  ReadResult<std::string> raw_stream_data(const Object& stream) const;
  // A stream's data with only the general-purpose filters undone (image codecs such as DCT stay encoded),
  // counted against the decoded-data limit.
  ReadResult<std::string> stream_data_generalized(const Object& stream) const;
  // A page's content streams decoded and joined by line feeds.
  ReadResult<std::string> page_content(const Object& page) const;

  Object make_indirect(const Object& direct);
  // A new indirect stream holding `data` unfiltered, with the given dictionary entries.
  Object new_stream(const std::string& data, const Object& dict);
  ReadResult<bool> append_content(const Object& page, const std::string& data);
  // Copies an object of another document (and everything it references) into this one. Direct containers are
  // rebuilt with their references copied. The other document must outlive the save of this one.
  ReadResult<Object> import(const Object& foreign);

  // Copies inherited Resources, MediaBox, CropBox and Rotate from the page-tree nodes to pages lacking them, as
  // they are stored (a direct array stays direct).
  ReadResult<bool> push_down_inherited();

  // Writes reachable objects only, renumbered, with deterministic IDs; unfiltered streams compressed, filtered
  // streams copied as stored. `force_version` empty keeps the document's version.
  ReadResult<std::string> write(const std::string& force_version) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A PDF text string as UTF-8: UTF-16BE after a leading FE FF, else PDFDocEncoding.
std::string pdf_text_string_to_utf8(const std::string& bytes);

}  // namespace vellora::pdfobj
