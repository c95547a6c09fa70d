// Table and text modes that flowables keep as one byte each.
#pragma once

#include <cstdint>

namespace vellora::flowable {

// table-layout.
enum class TableLayoutMode : uint8_t { Auto = 0, Fixed = 1 };

// border-collapse.
enum class BorderCollapseMode : uint8_t { Collapse = 0, Separate = 1 };

// How a word wider than its line is treated; BreakWord, BreakAll and Anywhere let it be cut.
enum class WordBreakMode : uint8_t { Normal = 0, BreakWord = 1, BreakAll = 2, KeepAll = 3, Anywhere = 4 };

}  // namespace vellora::flowable
