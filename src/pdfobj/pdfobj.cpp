// The reader and writer library behind pdfobj: every call that can throw is caught here and turned into a value.
#include "pdfobj/pdfobj.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <set>
#include <utility>

#include "base/file_io.h"
#include "pdfobj/internal.h"
#include "pdfobj/limits.h"

namespace vellora::pdfobj {

// ---- Object ----

Object::Object() : impl_(std::make_shared<Impl>()) { impl_->h = QPDFObjectHandle::newNull(); }
// Used by Access::make and the factories below to wrap a handle they built.
Object::Object(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
Object::~Object() = default;
// Copies share the same Impl rather than duplicating the object.
Object::Object(const Object&) = default;
Object& Object::operator=(const Object&) = default;

namespace {
}  // namespace

Object Object::null() { return Object(); }
Object Object::integer(int64_t v) {
  auto p = std::make_shared<Impl>();
  p->h = QPDFObjectHandle::newInteger(v);
  return Object(p);
}
// The slash is added here, so callers pass "Form"; name_value gives it back with the slash.
Object Object::name(const std::string& bare) {
  auto p = std::make_shared<Impl>();
  p->h = QPDFObjectHandle::newName("/" + bare);
  return Object(p);
}
Object Object::dictionary() {
  auto p = std::make_shared<Impl>();
  p->h = QPDFObjectHandle::newDictionary();
  return Object(p);
}
Object Object::array() {
  auto p = std::make_shared<Impl>();
  p->h = QPDFObjectHandle::newArray();
  return Object(p);
}

// Type tests resolve references; a reference the reader cannot read counts as null.
#define VLR_SAFE(expr, fallback) \
  try {                          \
    return (expr);               \
  } catch (const std::exception&) { return fallback; }

// A type test that throws, such as one resolving an unreadable reference, reports null and no
// other type.
bool Object::is_null() const { VLR_SAFE(impl_->h.isNull(), true) }
bool Object::is_dictionary() const { VLR_SAFE(impl_->h.isDictionary(), false) }
bool Object::is_array() const { VLR_SAFE(impl_->h.isArray(), false) }
bool Object::is_stream() const { VLR_SAFE(impl_->h.isStream(), false) }
bool Object::is_name() const { VLR_SAFE(impl_->h.isName(), false) }
bool Object::is_integer() const { VLR_SAFE(impl_->h.isInteger(), false) }
bool Object::is_real() const { VLR_SAFE(impl_->h.isReal(), false) }
bool Object::is_string() const { VLR_SAFE(impl_->h.isString(), false) }
// An integer comes back converted to double; any other type, or a throw, gives 0.0.
double Object::number_value() const {
  VLR_SAFE(impl_->h.isInteger() || impl_->h.isReal() ? impl_->h.getNumericValue() : 0.0, 0.0)
}
std::string Object::string_value() const {
  VLR_SAFE(impl_->h.isString() ? impl_->h.getStringValue() : std::string(), std::string())
}
bool Object::is_bool() const { VLR_SAFE(impl_->h.isBool(), false) }
bool Object::is_indirect() const { VLR_SAFE(impl_->h.isIndirect(), false) }
// "null" when the reader throws, matching is_null.
std::string Object::type_name() const { VLR_SAFE(std::string(impl_->h.getTypeName()), std::string("null")) }
ObjectId Object::id() const {
  auto og = impl_->h.getObjGen();
  return ObjectId{og.getObj(), og.getGen()};
}
std::string Object::name_value() const { VLR_SAFE(impl_->h.isName() ? impl_->h.getName() : std::string(), std::string()) }
int64_t Object::integer_value() const {
  VLR_SAFE(impl_->h.isInteger() ? static_cast<int64_t>(impl_->h.getIntValue()) : int64_t{0}, int64_t{0})
}

bool Object::bool_value() const { VLR_SAFE(impl_->h.isBool() && impl_->h.getBoolValue(), false) }

namespace {
// A stream stands for its dictionary, so every dictionary accessor below also works on streams.
QPDFObjectHandle dict_of(QPDFObjectHandle h) { return h.isStream() ? h.getDict() : h; }
}  // namespace

bool Object::has_key(const std::string& key) const {
  VLR_SAFE(dict_of(impl_->h).isDictionary() && dict_of(impl_->h).hasKey("/" + key), false)
}
Object Object::get(const std::string& key) const {
  try {
    auto d = dict_of(impl_->h);
    if (d.isDictionary() && d.hasKey("/" + key)) return wrap(d.getKey("/" + key));
  } catch (const std::exception&) {
  }
  return Object();
}
// getDictAsMap lists entries with null values too, which hasKey skips.
bool Object::has_entry(const std::string& key) const {
  VLR_SAFE(dict_of(impl_->h).isDictionary() && dict_of(impl_->h).getDictAsMap().count("/" + key) != 0, false)
}
Object Object::entry(const std::string& key) const {
  try {
    auto d = dict_of(impl_->h);
    if (!d.isDictionary()) return Object();
    auto map = d.getDictAsMap();
    auto it = map.find("/" + key);
    if (it != map.end()) return wrap(it->second);
  } catch (const std::exception&) {
  }
  return Object();
}
// Keys without their slash: "/Type" becomes "Type", the form set and get take.
std::vector<std::string> Object::keys() const {
  std::vector<std::string> out;
  try {
    auto d = dict_of(impl_->h);
    if (!d.isDictionary()) return out;
    for (const auto& k : d.getKeys()) out.push_back(k.substr(1));
  } catch (const std::exception&) {
  }
  return out;
}
// Does nothing on an object that is neither a dictionary nor a stream.
void Object::set(const std::string& key, const Object& v) {
  try {
    auto d = dict_of(impl_->h);
    if (d.isDictionary()) d.replaceKey("/" + key, v.impl_->h);
  } catch (const std::exception&) {
  }
}
void Object::remove(const std::string& key) {
  try {
    auto d = dict_of(impl_->h);
    if (d.isDictionary()) d.removeKey("/" + key);
  } catch (const std::exception&) {
  }
}
size_t Object::size() const {
  VLR_SAFE(impl_->h.isArray() ? static_cast<size_t>(impl_->h.getArrayNItems()) : size_t{0}, size_t{0})
}
// The bound is checked first, so the int cast only sees indices below the array's item count.
Object Object::at(size_t i) const {
  try {
    if (impl_->h.isArray() && i < static_cast<size_t>(impl_->h.getArrayNItems()))
      return wrap(impl_->h.getArrayItem(static_cast<int>(i)));
  } catch (const std::exception&) {
  }
  return Object();
}
// Does nothing on an object that is not an array.
void Object::push_back(const Object& v) {
  try {
    if (impl_->h.isArray()) impl_->h.appendItem(v.impl_->h);
  } catch (const std::exception&) {
  }
}
Object Object::stream_dict() const {
  try {
    if (impl_->h.isStream()) return wrap(impl_->h.getDict());
  } catch (const std::exception&) {
  }
  return Object();
}
// A stream is refused before the copy is attempted and gives null.
Object Object::shallow_copy() const {
  try {
    if (impl_->h.isStream()) return Object();
    return wrap(impl_->h.shallowCopy());
  } catch (const std::exception&) {
    return Object();
  }
}

#undef VLR_SAFE

// The bytes are wrapped in a string object so the library's own conversion decodes them; an empty
// string on failure.
std::string pdf_text_string_to_utf8(const std::string& bytes) {
  try {
    return QPDFObjectHandle::newString(bytes).getUTF8Value();
  } catch (const std::exception&) {
    return std::string();
  }
}

}  // namespace vellora::pdfobj
