// Names table-driven test cases after their `name` field.
#ifndef KORVANT_TESTS_SUPPORT_CASE_NAME_H_
#define KORVANT_TESTS_SUPPORT_CASE_NAME_H_

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace korvant::test {

// Parameter name generator for cases that carry a `name`.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& test) const {
    return test.param.name;
  }
};

}  // namespace korvant::test

namespace korvant {
namespace {

// Prints a named case as its name, so that test listings stay readable.
template <typename Case>
auto operator<<(std::ostream& out, const Case& test_case)
    -> decltype(test_case.name, out) {
  return out << test_case.name;
}

}  // namespace
}  // namespace korvant

#endif  // KORVANT_TESTS_SUPPORT_CASE_NAME_H_
