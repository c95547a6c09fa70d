// The two temporary files a verification of HTML and CSS texts works on: created exclusively with mode 0600 in the
// temporary directory, and removed (only those this call created) when the holder goes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellora::audit {

// `TMPDIR` when set to a non-empty UTF-8 value, else "/tmp".
std::string verification_temp_dir();

class VerificationTempFiles {
 public:
  VerificationTempFiles() = default;
  VerificationTempFiles(const VerificationTempFiles&) = delete;
  VerificationTempFiles& operator=(const VerificationTempFiles&) = delete;
  ~VerificationTempFiles() { remove(); }

  // Names "{prefix}{pid}_{ns}.html" and ".css"; writes the HTML file, then the CSS file. On a name that exists
  // both names are made again with a fresh time, up to kTempNameAttempts times. A failure removes what was made
  // and returns "{html_failure}: {error}" or "{css_failure}: {error}".
  std::optional<std::string> write(std::string_view prefix, std::string_view html, std::string_view css,
                                   std::string_view html_failure, std::string_view css_failure);

  const std::string& html_path() const { return html_path_; }
  const std::string& css_path() const { return css_path_; }

  // Removes the HTML file, then the CSS file, when this holder created them; failures are ignored.
  void remove();

 private:
  std::string html_path_;
  std::string css_path_;
  bool html_created_ = false;
  bool css_created_ = false;
};

}  // namespace vellora::audit

namespace vellora::audit {

// The whole file as UTF-8 text, or the error text: "{description} (os error {errno})", "not a regular file" (a
// FIFO, device or directory, refused without waiting) or "stream did not contain valid UTF-8". No size cap.
std::optional<std::string> read_artifact_text(const std::string& path, std::string& error);

}  // namespace vellora::audit
