// Events hand their parameters to handlers by reference and keep the handlers a raise started with.
#include "platform/forms/event.h"

#include <gtest/gtest.h>

#include <string>

namespace forms {
namespace {

TEST(Event, HandlersSeeAndChangeTheCallersVariables) {
  Event<short, short> keyDown;
  keyDown = [](short& code, short& shift) {
    EXPECT_EQ(code, 38);
    code = 0;
    shift = 4;
  };
  short code = 38;
  short shift = 1;
  keyDown(code, shift);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(shift, 4);
}

TEST(Event, AssignmentReplacesAndConnectAdds) {
  Event<> click;
  std::string trace;
  click = [&] { trace += "a"; };
  click.Connect([&] { trace += "b"; });
  click();
  click = [&] { trace += "c"; };
  click();
  EXPECT_EQ(trace, "abc");
  click = nullptr;
  EXPECT_FALSE(click.HasHandler());
  click();
  EXPECT_EQ(trace, "abc");
}

TEST(Event, ReassigningInsideAHandlerTakesEffectOnTheNextRaise) {
  Event<int> change;
  std::string trace;
  change = [&](int& n) {
    trace += "first" + std::to_string(n);
    change = [&](int& m) { trace += "second" + std::to_string(m); };
  };
  change.Connect([&](int& n) { trace += "listener" + std::to_string(n); });
  int n = 1;
  change(n);  // the running raise keeps both of its handlers
  n = 2;
  change(n);
  EXPECT_EQ(trace, "first1listener1second2");
}

}  // namespace
}  // namespace forms
