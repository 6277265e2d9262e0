// The web page that korvant-update writes, checked by Debian's tidy: the
// sample's, and one of a hostile list with markup, every byte value and
// every kind of line.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/program_fixture.h"

#ifndef _WIN32
namespace korvant {
namespace {

using namespace korvant::test;

const char* const kTidy = "/usr/bin/tidy";

// An echolist whose entries, rules and text lines hold markup and every
// byte but the 0x1A that would end it.
std::string hostile_list() {
  std::string every;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte != 0x1A && byte != '\n' && byte != '\r') {
      every += static_cast<char>(byte);
    }
  }
  return "Echolist\r\nE##/\r\n"
         "E01/001* <script>alert(1)</script> & </pre> \"q\"  Ada  001/001 "
         "NEW       GTN\r\n"
         "FA/0001f </pre><script>alert(2)</script>\r\n" +
         bars(79) + "\r\n" + "  <b>Region</b> & \"text\" \x1B[2J\x1B" +
         "x\r\n" + every.substr(0, 120) + "\r\n" + every.substr(120) + "\r\n" +
         "E02/" + every + "\r\n\x1A";
}

class WebPageTest : public ProgramTest,
                    public ::testing::WithParamInterface<const char*> {};

TEST_P(WebPageTest, PassesTidyWithoutAWord) {
  if (!file_bytes(kTidy)) GTEST_SKIP() << "tidy is not installed";
  std::string list = GetParam() == std::string("Sample")
                         ? read_file(kSource + "/examples/ECHOLIST.BBS")
                         : hostile_list();
  write_file(dir_.file("LIST"), list);
  ProgramRun made =
      run_update({"--force", "--html", "PAGE.HTM", "LIST", "A.ASC", "A.ANS"});
  ASSERT_EQ(made.status, 0) << made.err;
  ProgramRun tidy = run_program({kTidy, "-q", "-e", "PAGE.HTM"}, dir_.path());
  EXPECT_EQ(tidy.status, 0) << tidy.err;
  EXPECT_EQ(tidy.err, "");
}

INSTANTIATE_TEST_SUITE_P(Pages, WebPageTest,
                         ::testing::Values("Sample", "Hostile"));

}  // namespace
}  // namespace korvant
#endif
