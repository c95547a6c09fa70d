// The built-in sRGB IEC 61966-2.1 output profile of PDF/A-2B files, made with LittleCMS once per process. Nothing
// else of colour management is used; the LittleCMS headers stay in this file.
#include <lcms2.h>

#include <cstring>

#include "pdf/metadata.h"

namespace vellora::pdf {

namespace {

// LittleCMS must never print from inside a host process.
void silent(cmsContext, cmsUInt32Number, const char*) {}

// The header's creation date (ICC.1 7.2.1, bytes 24..35): LittleCMS stamps the current time, which would make
// every file different; a fixed date keeps the same input giving the same bytes.
constexpr unsigned char kFixedCreationDate[12] = {0x07, 0xE0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};  // 2016-01-01 00:00:00
constexpr size_t kDateOffset = 24;

std::string make_srgb_profile() {
  cmsContext ctx = cmsCreateContext(nullptr, nullptr);
  if (ctx == nullptr) return {};
  cmsSetLogErrorHandlerTHR(ctx, silent);
  std::string bytes;
  if (cmsHPROFILE profile = cmsCreate_sRGBProfileTHR(ctx)) {
    // PDF 1.7, and so PDF/A-2, reads profiles of ICC.1:2004-10, version 4.2.
    cmsSetProfileVersion(profile, 4.2);
    cmsUInt32Number size = 0;
    if (cmsSaveProfileToMem(profile, nullptr, &size) && size > kDateOffset + sizeof kFixedCreationDate) {
      bytes.resize(size);
      if (cmsSaveProfileToMem(profile, bytes.data(), &size) && size == bytes.size()) {
        std::memcpy(bytes.data() + kDateOffset, kFixedCreationDate, sizeof kFixedCreationDate);
      } else {
        bytes.clear();
      }
    }
    cmsCloseProfile(profile);
  }
  cmsDeleteContext(ctx);
  return bytes;
}

}  // namespace

const std::string& builtin_srgb_icc_profile() {
  static const std::string profile = make_srgb_profile();
  return profile;
}

}  // namespace vellora::pdf
