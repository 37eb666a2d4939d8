// The match events hub: delivery order, scoped and mid-delivery unsubscription, subscription
// during delivery, and the reset that drops every subscription.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/state/MatchEvents.h"

using namespace game;

namespace {

// The hub is process-wide, so it is cleared on both sides of a test to keep subscriptions from
// leaking between tests. Handlers write to `heard`, a member that outlives the subscriptions held
// as locals in the test bodies.
class MatchEventsTest : public ::testing::Test {
protected:
    void SetUp() override { MatchEvents::clear(); }
    void TearDown() override { MatchEvents::clear(); }
    std::vector<std::string> heard;
};

TEST_F(MatchEventsTest, DeliveredInSubscriptionOrderToTheirOwnKindUntilTheSubscriptionGoes) {
    auto a = MatchEvents::subscribe<MatchEnded>([&](const MatchEnded& e) { heard.push_back(std::string("a:") + matchEndName(e.reason)); });
    auto b = MatchEvents::subscribe<MatchEnded>([&](const MatchEnded&) { heard.push_back("b"); });
    auto s = MatchEvents::subscribe<MatchStarted>([&](const MatchStarted& e) { heard.push_back("start " + std::to_string(e.match)); });
    // Raised first although its handler subscribed last: "start 2" alone is heard, since the two
    // MatchEnded handlers do not receive this type.
    MatchEvents::raise(MatchStarted{2});
    MatchEvents::raise(MatchEnded{MatchEnd::LastGroup});
    EXPECT_EQ(heard, (std::vector<std::string>{"start 2", "a:last_group", "b"}));

    heard.clear();
    {
        // Moving transfers the subscription without ending it. The handler "a" goes when `moved`
        // is destroyed, not when `a` is emptied.
        MatchEvents::Subscription moved = std::move(a);
        EXPECT_FALSE(a.active());
        EXPECT_TRUE(moved.active());
    }  // moved goes out of scope: unsubscribed
    MatchEvents::Subscription copy = b;  // a copy holds nothing
    EXPECT_FALSE(copy.active());
    // Resetting the empty copy must leave the original in place, which the "b" heard below
    // confirms.
    copy.reset();
    MatchEvents::raise(MatchEnded{MatchEnd::TimeOut});
    EXPECT_EQ(heard, (std::vector<std::string>{"b"}));
    // The two left are `b` and `s`; the one moved out of `a` ended with its scope.
    EXPECT_EQ(MatchEvents::subscriberCount(), 2u);
}

TEST_F(MatchEventsTest, HandlersMayUnsubscribeAndSubscribeWhileAnEventIsDelivered) {
    // Declared before `first` because its handler captures both by reference, and `second` is
    // filled in only after that handler exists.
    MatchEvents::Subscription second, late;
    auto first = MatchEvents::subscribe<GroupEliminated>([&](const GroupEliminated&) {
        heard.push_back("first");
        second.reset();  // removed before its turn: not called for this event
        // Without this check the second event would subscribe "late" anew. With it, the first
        // event adds the handler, which is not called until the next one, so the second event
        // hears "first" and then "late".
        if (!late.active()) {
            late = MatchEvents::subscribe<GroupEliminated>([&](const GroupEliminated&) { heard.push_back("late"); });
        }
    });
    second = MatchEvents::subscribe<GroupEliminated>([&](const GroupEliminated&) { heard.push_back("second"); });
    MatchEvents::raise(GroupEliminated{});
    EXPECT_EQ(heard, (std::vector<std::string>{"first"}));
    MatchEvents::raise(GroupEliminated{});
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "first", "late"}));

    // A handler that unsubscribes itself is not called again.
    MatchEvents::Subscription once;
    // Assigned in a separate step so that the handler can refer to `once` and reset it from inside
    // its own call.
    once = MatchEvents::subscribe<PlayerEliminated>([&](const PlayerEliminated&) {
        heard.push_back("once");
        once.reset();
    });
    MatchEvents::raise(PlayerEliminated{});
    MatchEvents::raise(PlayerEliminated{});
    // Counts just this entry, because `heard` still holds what the earlier events left.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "once"), 1);
}

TEST_F(MatchEventsTest, ClearDropsEverySubscriptionAndOldSubscriptionsStayHarmless) {
    auto old = MatchEvents::subscribe<FollowerRecruited>([&](const FollowerRecruited&) { heard.push_back("old"); });
    MatchEvents::clear();
    EXPECT_FALSE(old.active());
    EXPECT_EQ(MatchEvents::subscriberCount(), 0u);
    auto fresh = MatchEvents::subscribe<FollowerRecruited>([&](const FollowerRecruited&) { heard.push_back("fresh"); });
    old.reset();  // must not remove the fresh one
    MatchEvents::raise(FollowerRecruited{});
    EXPECT_EQ(heard, (std::vector<std::string>{"fresh"}));

    // Cleared by a handler during delivery: nobody after it hears the event.
    auto clearer = MatchEvents::subscribe<FollowerRecruited>([&](const FollowerRecruited&) { MatchEvents::clear(); });
    // The order is fresh, clearer, after. "fresh" is heard before the clear, and "after" loses its
    // turn although delivery had already begun.
    auto after = MatchEvents::subscribe<FollowerRecruited>([&](const FollowerRecruited&) { heard.push_back("after"); });
    heard.clear();
    MatchEvents::raise(FollowerRecruited{});
    EXPECT_EQ(heard, (std::vector<std::string>{"fresh"}));
    EXPECT_EQ(MatchEvents::subscriberCount(), 0u);
}

}  // namespace
