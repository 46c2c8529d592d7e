#include <gtest/gtest.h>

#include "page_process.hpp"

namespace brunora {
namespace {

using std::chrono::seconds;
using Answer = PageProcessEnds::Answer;

TEST(PageProcessEnds, ReloadsUntilTheThirdEndWithinAMinuteThenStaysOnRestart) {
  struct Case {
    const char* title;
    std::vector<int> at;  // seconds since start, one per end
    std::vector<Answer> answers;
  };
  const std::vector<Case> cases = {
      {"one end", {0}, {Answer::Reload}},
      {"three within the minute", {0, 20, 59}, {Answer::Reload, Answer::Reload, Answer::Restart}},
      {"three at once", {5, 5, 5}, {Answer::Reload, Answer::Reload, Answer::Restart}},
      {"the first has left the minute", {0, 30, 60}, {Answer::Reload, Answer::Reload, Answer::Reload}},
      {"spread out", {0, 50, 100, 150, 200}, {Answer::Reload, Answer::Reload, Answer::Reload, Answer::Reload,
                                             Answer::Reload}},
      {"old ends are forgotten", {0, 10, 100, 110, 115}, {Answer::Reload, Answer::Reload, Answer::Reload,
                                                          Answer::Reload, Answer::Restart}},
      {"given up for good", {0, 1, 2, 500}, {Answer::Reload, Answer::Reload, Answer::Restart, Answer::Restart}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    PageProcessEnds ends;
    const PageProcessEnds::Clock::time_point start{};
    std::vector<Answer> answers;
    for (int second : c.at) answers.push_back(ends.ended(start + seconds(second)));
    EXPECT_EQ(answers, c.answers);
  }
}

TEST(PageProcessEnds, TheRestartPageIsFrenchAndStandsAlone) {
  const std::string page = restartPageHtml();
  EXPECT_NE(page.find("lang=\"fr\""), std::string::npos);
  EXPECT_NE(page.find("doit être redémarrée"), std::string::npos);
  for (const char* outside : {"<script", "src=", "href=", "url("}) EXPECT_EQ(page.find(outside), std::string::npos) << outside;
}

}  // namespace
}  // namespace brunora
