// Loading, page lists, decoded data, imports and the writer.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <limits>
#include <set>
#include <utility>

#include "base/file_io.h"
#include "pdfobj/internal.h"
#include "pdfobj/limits.h"
#include "pdfobj/pdfobj.h"

namespace vellora::pdfobj {

// Owns the input bytes, the reader and its description together. Moving a Document moves only the
// pointer to this struct, so the reader's pointer into `bytes` stays valid. Member order makes the
// reader go before the bytes it reads.
struct Document::Impl {
  // Declared before the reader, which reads these bytes lazily until it is destroyed.
  std::string bytes;
  QPDF pdf;
  // The name of the loaded file, handed to the reader through `c_str()` when a file is processed.
  std::string description;
};

namespace {

// The library's exception text becomes the error message unchanged.
ReadError failure(const std::exception& e) { return ReadError{e.what()}; }

// Appends the stream's decoded data to `out` through a CountingPipeline that charges `budget`. The
// empty string returned on success carries nothing; only the error matters. `level` chooses which
// filters are undone.
ReadResult<std::string> decode_into(QPDFObjectHandle stream, std::string& out, uint64_t& budget,
                                    qpdf_stream_decode_level_e level = qpdf_dl_specialized) {
  CountingPipeline pipe(out, budget);
  bool ok = false;
  try {
    ok = stream.pipeStreamData(&pipe, 0, level, true, false);
  } catch (const std::exception& e) {
    // The pipeline throws once the budget runs out, and the library may pass that on in its own
    // exception. The pipeline's flag, not the exception, decides that the size error is the one
    // reported.
    if (pipe.exceeded()) return base::make_error(ReadError{exceeded_text()});
    return base::make_error(failure(e));
  }
  // The flag is checked again after a normal return, so a limit hit still reports the size error
  // even if the library stopped without rethrowing.
  if (pipe.exceeded()) return base::make_error(ReadError{exceeded_text()});
  // False without the limit means the filters could not be undone; the object and generation
  // numbers name the stream.
  if (!ok) {
    auto og = stream.getObjGen();
    return base::make_error(ReadError{"error decoding stream data for object " + std::to_string(og.getObj()) + " " +
                                      std::to_string(og.getGen())});
  }
  return std::string();
}

}  // namespace

// Every Document starts with an Impl, so `impl_` is non-null unless the Document was moved from.
Document::Document() : impl_(std::make_unique<Impl>()) {}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

// The bytes are moved into the Impl before the reader sees them, so the buffer passed to
// processMemoryFile lives as long as the document. The empty last argument is the password. On any
// failure the partly built Document is dropped.
ReadResult<Document> Document::load_memory(std::string bytes, const std::string& description) {
  Document d;
  d.impl_->bytes = std::move(bytes);
  d.impl_->description = description;
  try {
    // Set before processing, so warnings raised while the reader repairs a damaged file are not
    // printed.
    d.impl_->pdf.setSuppressWarnings(true);
    d.impl_->pdf.processMemoryFile(d.impl_->description.c_str(), d.impl_->bytes.data(), d.impl_->bytes.size(), "");
  } catch (const std::exception& e) {
    return base::make_error(failure(e));
  }
  return d;
}

// The io flag separates a file that could not be read (true) from bytes the reader refused
// (false). The path becomes the description.
base::Result<Document, LoadError> Document::load_file(const std::string& path) {
  auto bytes = base::read_document_file(path, std::numeric_limits<uint64_t>::max());
  if (!bytes) return base::make_error(LoadError{true, bytes.error().to_string()});
  auto doc = load_memory(std::move(*bytes), path);
  if (!doc) return base::make_error(LoadError{false, doc.error().message});
  return std::move(*doc);
}

ReadResult<Document> Document::create(const std::string& version) {
  Document d;
  try {
    d.impl_->pdf.setSuppressWarnings(true);
    d.impl_->pdf.emptyPDF();
    d.impl_->description = "new PDF " + version;
  } catch (const std::exception& e) {
    return base::make_error(failure(e));
  }
  return d;
}

// An empty string when the reader throws.
std::string Document::version() const {
  try {
    return impl_->pdf.getPDFVersion();
  } catch (const std::exception&) {
    return {};
  }
}

bool Document::encrypted() const {
  try {
    return impl_->pdf.isEncrypted();
  } catch (const std::exception&) {
    return false;
  }
}

// The size of the loaded bytes; 0 for a document made by create.
size_t Document::input_size() const { return impl_->bytes.size(); }

// Pages in page-tree order; one exception while walking the tree fails the whole list.
ReadResult<std::vector<Object>> Document::pages() const {
  std::vector<Object> out;
  try {
    for (const auto& p : impl_->pdf.getAllPages()) out.push_back(wrap(p));
  } catch (const std::exception& e) {
    return base::make_error(failure(e));
  }
  return out;
}

// getObject gives null for an unknown identifier, so the cross-reference table tells absent from
// stored null. For example, 12 0 listed with a null value comes back as a null Object, while an
// unlisted 999 0 is an error.
ReadResult<Object> Document::object(ObjectId id) const {
  try {
    QPDFObjGen og(id.number, id.generation);
    auto h = impl_->pdf.getObject(og);
    if (h.isNull() && impl_->pdf.getXRefTable().count(og) == 0)
      return base::make_error(ReadError{"object " + std::to_string(id.number) + " " + std::to_string(id.generation) +
                                        " does not exist"});
    return wrap(h);
  } catch (const std::exception& e) {
    return base::make_error(failure(e));
  }
}

// A direct object comes back as it is. An indirect one that reads as null and has no
// cross-reference entry cannot be resolved.
ReadResult<Object> Document::resolve(const Object& o) const {
  try {
    auto& h = Access::h(o);
    if (!h.isIndirect()) return o;
    auto og = h.getObjGen();
    if (h.isNull() && impl_->pdf.getXRefTable().count(og) == 0)
      return base::make_error(ReadError{"unresolvable reference " + std::to_string(og.getObj()) + " " +
                                        std::to_string(og.getGen()) + " R"});
    // The library resolves a reference to the object stored under it; hand back a direct view of it.
    return wrap(h);
  } catch (const std::exception& e) {
    return base::make_error(failure(e));
  }
}

// A null Object when the reader throws, for example on a damaged trailer; root does the same.
Object Document::trailer() const {
  try {
    return wrap(impl_->pdf.getTrailer());
  } catch (const std::exception&) {
    return Object();
  }
}

Object Document::root() const {
  try {
    return wrap(impl_->pdf.getRoot());
  } catch (const std::exception&) {
    return Object();
  }
}

// Each call has its own budget of kMaxDecodedStreamBytes. The type test sits inside try because
// testing a reference makes the reader resolve it.
ReadResult<std::string> Document::stream_data(const Object& stream) const {
  std::string out;
  uint64_t budget = kMaxDecodedStreamBytes;
  try {
    if (!Access::h(stream).isStream()) return base::make_error(ReadError{"object is not a stream"});
  } catch (const std::exception& e) {
    return base::make_error(failure(e));
  }
  auto r = decode_into(Access::h(stream), out, budget);
  if (!r) return base::make_error(std::move(r.error()));
  return out;
}

// Not counted against the limit: the stored size is already known.
ReadResult<std::string> Document::raw_stream_data(const Object& stream) const {
  try {
    auto& h = Access::h(stream);
    if (!h.isStream()) return base::make_error(ReadError{"object is not a stream"});
    auto buf = h.getRawStreamData();
    return std::string(reinterpret_cast<const char*>(buf->getBuffer()), buf->getSize());
  } catch (const std::exception& e) {
    return base::make_error(failure(e));
  }
}

// As stream_data, but at the generalized decode level.
ReadResult<std::string> Document::stream_data_generalized(const Object& stream) const {
  std::string out;
  uint64_t budget = kMaxDecodedStreamBytes;
  try {
    if (!Access::h(stream).isStream()) return base::make_error(ReadError{"object is not a stream"});
  } catch (const std::exception& e) {
    return base::make_error(failure(e));
  }
  auto r = decode_into(Access::h(stream), out, budget, qpdf_dl_generalized);
  if (!r) return base::make_error(std::move(r.error()));
  return out;
}

// Every stream is charged to one budget, line feeds included. With three streams of 100,000,000
// decoded bytes, 200,000,001 bytes are used after the second and the join. The third then passes
// the 268,435,456 limit and the call fails. Array items that are not streams are skipped. A
// /Contents that is neither a stream nor an array gives an empty string.
ReadResult<std::string> Document::page_content(const Object& page) const {
  std::string out;
  uint64_t budget = kMaxDecodedStreamBytes;
  std::vector<QPDFObjectHandle> streams;
  try {
    auto& p = Access::h(page);
    if (!p.isDictionary())
      return base::make_error(ReadError{"expected dictionary, found " + std::string(p.getTypeName())});
    auto c = p.getKey("/Contents");
    if (c.isStream()) {
      streams.push_back(c);
    } else if (c.isArray()) {
      int n = c.getArrayNItems();
      for (int i = 0; i < n; ++i) {
        auto item = c.getArrayItem(i);
        if (item.isStream()) streams.push_back(item);
      }
    }
  } catch (const std::exception& e) {
    return base::make_error(failure(e));
  }
  for (size_t i = 0; i < streams.size(); ++i) {
    // Streams are split only at token boundaries; the line feed keeps the last token of one apart from the next.
    if (i > 0) {
      // A budget of 0 here means the previous stream used it all, so even the line feed would pass
      // the limit.
      if (budget == 0) return base::make_error(ReadError{exceeded_text()});
      out.push_back('\n');
      --budget;
    }
    auto r = decode_into(streams[i], out, budget);
    if (!r) return base::make_error(std::move(r.error()));
  }
  return out;
}

// A null Object if the reader throws.
Object Document::make_indirect(const Object& direct) {
  try {
    return wrap(impl_->pdf.makeIndirectObject(Access::h(direct)));
  } catch (const std::exception&) {
    return Object();
  }
}

// The given entries are written with replaceKey after the stream exists, so a key the new stream's
// dictionary already holds takes the given value. A `dict` that is not a dictionary adds nothing.
Object Document::new_stream(const std::string& data, const Object& dict) {
  try {
    auto s = impl_->pdf.newStream(data);
    auto d = s.getDict();
    auto& src = Access::h(dict);
    if (src.isDictionary())
      for (const auto& k : src.getKeys()) d.replaceKey(k, src.getKey(k));
    return wrap(s);
  } catch (const std::exception&) {
    return Object();
  }
}

ReadResult<bool> Document::append_content(const Object& page, const std::string& data) {
  try {
    QPDFPageObjectHelper helper(Access::h(page));
    // The false argument adds the new stream after the page's existing content.
    helper.addPageContents(impl_->pdf.newStream(data), false);
  } catch (const std::exception& e) {
    return base::make_error(failure(e));
  }
  return true;
}

namespace {

// References go to copyForeignObject, which brings the referenced object over. Direct arrays and
// dictionaries are rebuilt item by item, because their items may hold references into the other
// document. Nesting is counted per container, and depth 65 (past kMaxReferenceDepth) throws, which
// import turns into an error.
QPDFObjectHandle import_handle(QPDF& pdf, QPDFObjectHandle h, int depth) {
  if (depth > kMaxReferenceDepth) throw std::runtime_error("object nesting too deep");
  if (h.isIndirect()) return pdf.copyForeignObject(h);
  if (h.isArray()) {
    auto out = QPDFObjectHandle::newArray();
    int n = h.getArrayNItems();
    for (int i = 0; i < n; ++i) out.appendItem(import_handle(pdf, h.getArrayItem(i), depth + 1));
    return out;
  }
  if (h.isDictionary()) {
    auto out = QPDFObjectHandle::newDictionary();
    for (const auto& k : h.getKeys()) out.replaceKey(k, import_handle(pdf, h.getKey(k), depth + 1));
    return out;
  }
  // Scalars carry no references; a one-level copy is enough.
  return h.shallowCopy();
}

}  // namespace

ReadResult<Object> Document::import(const Object& foreign) {
  try {
    return wrap(import_handle(impl_->pdf, Access::h(foreign), 0));
  } catch (const std::exception& e) {
    return base::make_error(failure(e));
  }
}

// For each page and each of the four keys the page lacks, climbs /Parent. The nearest ancestor
// holding the key supplies it. A climb stops after 64 nodes, at a node that is not a dictionary,
// or on meeting an indirect node again.
ReadResult<bool> Document::push_down_inherited() {
  static const char* const kKeys[] = {"/Resources", "/MediaBox", "/CropBox", "/Rotate"};
  try {
    for (auto page : impl_->pdf.getAllPages()) {
      if (!page.isDictionary()) continue;
      for (const char* key : kKeys) {
        if (page.hasKey(key)) continue;
        std::set<QPDFObjGen> seen;
        auto node = page.getKey("/Parent");
        for (int depth = 0; depth < kMaxReferenceDepth && node.isDictionary(); ++depth) {
          // A page tree whose /Parent chain loops back ends the climb here, without taking a
          // value.
          if (node.isIndirect() && !seen.insert(node.getObjGen()).second) break;
          if (node.hasKey(key)) {
            auto v = node.getKey(key);
            // Stored as on the node: a reference stays a reference, a direct value is copied direct.
            page.replaceKey(key, v.isIndirect() ? v : v.shallowCopy());
            break;
          }
          node = node.getKey("/Parent");
        }
      }
    }
  } catch (const std::exception& e) {
    return base::make_error(failure(e));
  }
  return true;
}

// Decode level none copies filtered streams as stored, and compression applies to unfiltered ones.
// Deterministic IDs make the same document give the same bytes. The output buffer is copied into
// the returned string.
ReadResult<std::string> Document::write(const std::string& force_version) const {
  try {
    QPDFWriter w(impl_->pdf);
    w.setOutputMemory();
    w.setDeterministicID(true);
    w.setCompressStreams(true);
    w.setDecodeLevel(qpdf_dl_none);
    if (!force_version.empty()) w.forcePDFVersion(force_version);
    w.write();
    auto buf = w.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buf->getBuffer()), buf->getSize());
  } catch (const std::exception& e) {
    return base::make_error(failure(e));
  }
}

}  // namespace vellora::pdfobj
