// Shared by the pdfobj sources only: the library's handle inside an Object.
#pragma once

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "pdfobj/limits.h"
#include "pdfobj/pdfobj.h"

namespace vellora::pdfobj {

// Copies of an Object share this struct, so a change through one copy, such as set or push_back,
// is seen through all.
struct Object::Impl {
  QPDFObjectHandle h;
};

// The one way for pdfobj sources to build an Object from a library handle and reach its handle
// without the library appearing in pdfobj.h.
struct Access {
  static Object make(QPDFObjectHandle h) {
    auto p = std::make_shared<Object::Impl>();
    p->h = std::move(h);
    return Object(p);
  }
  // Returns a reference, so callers can change the object in place.
  static QPDFObjectHandle& h(const Object& o) { return o.impl_->h; }
};

inline Object wrap(QPDFObjectHandle h) { return Access::make(std::move(h)); }

// Collects decoded bytes and stops the reader once the limit is passed.
class CountingPipeline : public Pipeline {
 public:
  CountingPipeline(std::string& out, uint64_t& budget) : Pipeline("vellora-count", nullptr), out_(out), budget_(budget) {}
  // A chunk larger than what remains is dropped whole, so `out` never passes the limit. With 10
  // bytes left, an 11-byte write appends nothing, sets the budget to 0 and throws. Once exceeded,
  // every later write throws too.
  void write(unsigned char const* data, size_t len) override {
    if (exceeded_) throw std::runtime_error("decoded stream limit");
    if (len > budget_) {
      exceeded_ = true;
      budget_ = 0;
      throw std::runtime_error("decoded stream limit");
    }
    budget_ -= len;
    out_.append(reinterpret_cast<const char*>(data), len);
  }
  // Nothing is held back between writes, so there is nothing to finish.
  void finish() override {}
  bool exceeded() const { return exceeded_; }

 private:
  std::string& out_;
  uint64_t& budget_;
  bool exceeded_ = false;
};

inline std::string exceeded_text() {
  return "decoded stream exceeds " + std::to_string(kMaxDecodedStreamBytes) + " bytes";
}


}  // namespace vellora::pdfobj
