// The registry's width cache together with the lock that guards it.
#pragma once

#include <mutex>

#include "font/registry.h"

namespace vellora::font {

// Kept apart from the registry so the registry stays movable.
struct FontRegistry::CacheSlot {
  std::mutex mutex;
  TextWidthCache cache;
};

}  // namespace vellora::font
