#include "execution/threads.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <future>
#include <string>

#include <flatland/failure.hpp>

#include "checks_internal.hpp"
#include "cli/options.hpp"

namespace flatland::harness::detail {
namespace {

TEST(TestThread, OperatingSystemNameIsAPrefixAndTheSerialInFifteenBytes) {
    EXPECT_EQ(os_thread_name("short", 0), "short~0");
    EXPECT_EQ(os_thread_name("", 35), "~z");
    EXPECT_EQ(os_thread_name("color::color_type::tests::test_from_hex", 36), "color::color~10");
    EXPECT_EQ(os_thread_name("ab", UINT64_MAX), "a~3w5e11264sgsf");
    // "é" would take bytes 12 and 13 beside a two-digit serial: the cut moves before it.
    EXPECT_EQ(os_thread_name("abcdefghijk\xC3\xA9xyz", 36), "abcdefghijk~10");
    // Names that share their first fifteen bytes still differ.
    EXPECT_NE(os_thread_name("collections::sparse_grid::a", 7),
              os_thread_name("collections::sparse_grid::b", 8));
}

struct ThreadFacts {
    std::string harness_name;
    std::string os_name;
    std::size_t stack_size = 0;
};

TEST(TestThread, RunsWithTheTestNameAndStackSize) {
    std::promise<ThreadFacts> promise;
    auto facts_future = promise.get_future();
    constexpr std::size_t stack_size = std::size_t{3} * 1024 * 1024;
    TestThread thread("suite::module::a_rather_long_test_name", stack_size, [&promise] {
        ThreadFacts facts;
        facts.harness_name = std::string(core::detail::current_thread_name());
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        facts.os_name = name;
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &facts.stack_size);
        pthread_attr_destroy(&attributes);
        promise.set_value(facts);
    });
    const ThreadFacts facts = facts_future.get();
    thread.join();
    EXPECT_EQ(facts.harness_name, "suite::module::a_rather_long_test_name");
    // A prefix of the name and a serial, in the system's fifteen bytes.
    EXPECT_EQ(facts.os_name.size(), 15u) << facts.os_name;
    EXPECT_TRUE(facts.os_name.starts_with("suite::mo")) << facts.os_name;
    EXPECT_NE(facts.os_name.find('~'), std::string::npos) << facts.os_name;
    // The C library may hand out a cached, somewhat larger stack of an ended thread.
    EXPECT_GE(facts.stack_size, stack_size);
}

TEST(TestThread, OnlyAThreadDroppedBeforeItsJoinIsAbandoned) {
    std::atomic<bool> ran{false};
    {
        TestThread joined("joined", default_test_stack_size, [&ran] { ran = true; });
        joined.join();
    }
    EXPECT_TRUE(ran);
    EXPECT_FALSE(test_thread_abandoned());

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    {
        TestThread dropped("dropped", default_test_stack_size, [released] { released.wait(); });
    }
    EXPECT_TRUE(test_thread_abandoned());
    release.set_value();
}

}  // namespace
}  // namespace flatland::harness::detail
