// Page-data operation words.
#include <gtest/gtest.h>

#include "page_data/spec.h"

namespace {

using vellora::page_data::PageDataOp;
using vellora::page_data::PaginatedContextSpec;

TEST(ParseOp, Table) {
  struct Case {
    const char* word;
    std::optional<PageDataOp> op;
  };
  // Each row pairs a word with what parse_op must return, nullopt meaning refusal. The rows cover
  // case and surrounding white space, the default of 2 for a bare sum, the accepted range 0..65535
  // and its first value past it, and malformed or spaced suffixes.
  const Case cases[] = {
      {" Every ", PageDataOp::every()},
      {"COUNT", PageDataOp::count()},
      {"\t count\n", PageDataOp::count()},
      {"sum", PageDataOp::sum(2)},
      {"SUM", PageDataOp::sum(2)},
      {"sum:+3", PageDataOp::sum(3)},
      {"Sum: 4 ", PageDataOp::sum(4)},
      {"sum:0", PageDataOp::sum(0)},
      {"sum:007", PageDataOp::sum(7)},
      {"sum:65535", PageDataOp::sum(65535)},
      {"\xe2\x80\x83sum\xe2\x80\x83", PageDataOp::sum(2)},  // em spaces are white space
      {"sum:65536", std::nullopt},
      {"sum:4294967295", std::nullopt},
      {"sum:99999999999999999999999", std::nullopt},
      {"sum:-1", std::nullopt},
      {"sum:", std::nullopt},
      {"sum:+", std::nullopt},
      {"sum:-", std::nullopt},
      {"sum: x", std::nullopt},
      {"sum:3x", std::nullopt},
      {"sum:1 2", std::nullopt},
      {"sum :3", std::nullopt},
      {"avg", std::nullopt},
      {"", std::nullopt},
      {"every2", std::nullopt},
  };
  // The word is printed inside quotes, so a failing row shows its leading and trailing white
  // space.
  for (const Case& c : cases) EXPECT_EQ(PaginatedContextSpec::parse_op(c.word), c.op) << "'" << c.word << "'";
}

}  // namespace
