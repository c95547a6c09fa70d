// Internal helpers of stamping and composition.
#pragma once

#include <string>
#include <vector>

#include "base/number_text.h"
#include "finalize/pdf_compose.h"

namespace vellora::finalize {

struct LoadedPdf {
  pdfobj::Document doc;
  std::vector<pdfobj::Object> pages;
};

error::VelloraError compose_error(const std::string& what);

// Loads a preflighted file, pushes inherited page attributes down and lists its pages.
base::Result<LoadedPdf> load_finalize_pdf(const std::string& path);

// The dictionary under `key`: a direct one or one a reference leads to, copied; else an empty dictionary.
pdfobj::Object dictionary_entry_copy(const pdfobj::Document& doc, const pdfobj::Object& dict, const std::string& key);

// A form XObject in `into` showing `page` of `from` with the given decoded content.
base::Result<pdfobj::Object> form_xobject(pdfobj::Document& into, const pdfobj::Document& from,
                                          const pdfobj::Object& page, const std::string& content);

// "q 1 0 0 1 {dx} {dy} cm /{name} Do Q\n".
std::string draw_form_line(const std::string& name, float dx, float dy);

// Creates missing parent directories, then writes `bytes`; an output that is one of `inputs` goes through a
// temporary file renamed over it. A path holding a NUL byte fails with "Invalid argument" and writes nothing.
base::Result<bool> save_finalize_output(const std::string& out, const std::string& bytes,
                                        const std::vector<std::string>& inputs);

}  // namespace vellora::finalize
