/*
 * Checks which console channel the factory builds for a given set of environment variables. Each
 * case hands a map of variables to CreatedChannel, which calls the factory with a recording output
 * that reports itself as no terminal, and then finds the concrete type by dynamic_cast. The
 * fixture supplies a terminfo database whose one entry cannot be parsed, so that a found but
 * unusable entry is covered as well as a missing one.
 */
#include "console/console_channel_factory.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "console/console_attribute_channel.hpp"
#include "console/escape_sequence_channel.hpp"
#include "console_test_support.hpp"
#include "support/scratch_directory.hpp"

namespace flatland::harness::detail {
namespace {

using testing::FakeEnvironment;
using testing::RecordingOutput;
using Variables = std::map<std::string, std::string>;

struct CreatedChannel {
    // Declared before the channel so that it is destroyed after it: the output inside the channel
    // keeps a reference to this log.
    RecordingOutput::Log log;
    std::unique_ptr<ConsoleChannel> channel;

    explicit CreatedChannel(Variables variables) {
        // The lookup refers to this local object, so the factory has to finish its lookups before
        // the constructor returns.
        const FakeEnvironment environment(std::move(variables));
        channel = create_console_channel(environment.lookup(),
                                         std::make_unique<RecordingOutput>(log, false));
    }

    const EscapeSequenceChannel* escape() const {
        return dynamic_cast<const EscapeSequenceChannel*>(channel.get());
    }
    bool is_attribute_channel() const {
        return dynamic_cast<const ConsoleAttributeChannel*>(channel.get()) != nullptr;
    }
};

// A database holding one unreadable entry, "garbled".
class ChannelCreation : public ::testing::Test {
  protected:
    void SetUp() override {
        // Entries lie in a directory named after their first letter. The file begins with the
        // 16-bit magic 0x011A but stops inside the header.
        testing::write_bytes(std::filesystem::path(scratch_.path()) / "g" / "garbled",
                             {0x1A, 0x01, 0xFF});
    }
    std::string database() const { return scratch_.path(); }

    testing::ScratchDirectory scratch_;
};

TEST_F(ChannelCreation, WithoutAnEntryTheConsoleAttributeChannelIsUsed) {
    EXPECT_TRUE(CreatedChannel(Variables{}).is_attribute_channel());
    EXPECT_TRUE(CreatedChannel(Variables{{"MSYSCON", "mintty.exe"}}).is_attribute_channel());
    EXPECT_TRUE(CreatedChannel(Variables{{"TERM", "no-such-terminal"}}).is_attribute_channel());
    EXPECT_TRUE(CreatedChannel(Variables{{"TERM", "no-such-terminal"}, {"MSYSCON", "sh.exe"}})
                    .is_attribute_channel());
    EXPECT_TRUE(CreatedChannel(Variables{{"TERM", "garbled"}, {"TERMINFO", database()}})
                    .is_attribute_channel());
}

TEST_F(ChannelCreation, TermNamesTheEntryOfTheEscapeSequenceChannel) {
    CreatedChannel created(Variables{{"TERM", "xterm"}});
    ASSERT_TRUE(created.escape());
    EXPECT_EQ(created.escape()->entry().primary_name(), "xterm");
    EXPECT_EQ(created.escape()->color_count(), 8);
}

TEST_F(ChannelCreation, MinttyGetsTheBuiltInEntryWhenTheDatabaseHasNone) {
    // A missing name, an unreadable entry and a name with slashes in it end in the same fallback.
    for (const std::string term : {"no-such-terminal", "garbled", "../g/garbled"}) {
        CreatedChannel created(
            Variables{{"TERM", term}, {"TERMINFO", database()}, {"MSYSCON", "mintty.exe"}});
        ASSERT_TRUE(created.escape()) << term;
        EXPECT_EQ(created.escape()->entry().primary_name(), "cygwin");

        // Also into a file: the sequences are part of the text.
        created.channel->write("test a ... ");
        created.channel->set_foreground(TermColor::Green);
        created.channel->write("ok");
        created.channel->reset();
        // Colour 10 is bright green; with eight colours it becomes 10 - 8 = 2, which gives the
        // second \x1b[32m below.
        created.channel->set_foreground(static_cast<TermColor>(10));
        created.channel->set_foreground(TermColor::Cyan);
        EXPECT_EQ(created.log.bytes, "test a ... \x1b[32mok\x1b[0m\x1b[32m\x1b[36m");
    }
}

}  // namespace
}  // namespace flatland::harness::detail
