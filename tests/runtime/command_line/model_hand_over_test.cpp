#include "runtime/command_line/model_hand_over.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/instance_channel.h"
#include "tests/runtime/runtime_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace morvi::application {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::uint8_t> utf16le(std::u16string_view units, bool terminate = true) {
    std::vector<std::uint8_t> bytes;
    for (const char16_t unit : units) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    if (terminate) bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

std::u16string ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

std::optional<fs::path> accept(const std::vector<std::uint8_t>& bytes, std::uint64_t tag = kModelHandOverTag) {
    return acceptHandedOverModelPath(tag, bytes.data(), bytes.size());
}

TEST(HandOverRecord, PayloadIsUtf16LittleEndianWithOneNul) {
    EXPECT_EQ(encodeHandOverPayload("/a.mrv"),
              (std::vector<std::uint8_t>{'/', 0, 'a', 0, '.', 0, 'm', 0, 'r', 0, 'v', 0, 0, 0}));
    EXPECT_EQ(encodeHandOverPayload("/\xC3\xA9"), (std::vector<std::uint8_t>{'/', 0, 0xE9, 0, 0, 0}));
    EXPECT_EQ(encodeHandOverPayload("/\xF0\x9F\x98\x80"),
              (std::vector<std::uint8_t>{'/', 0, 0x3D, 0xD8, 0x00, 0xDE, 0, 0}));
    EXPECT_EQ(encodeHandOverPayload("/bad\xFF"), std::nullopt) << "not UTF-8";
    EXPECT_EQ(encodeHandOverPayload("/" + std::string(32766, 'a'))->size(), kMaxHandOverBytes);
    EXPECT_EQ(encodeHandOverPayload("/" + std::string(32767, 'a')), std::nullopt) << "does not fit a record";
}

class HandOverReceiver : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "models");
        test::writeText(dir_ / "models" / "part.mrv", "model");
        fs::create_directories(dir_ / "folder.mrv");
    }
    std::string model() const { return (dir_ / "models" / "part.mrv").string(); }
    test::TempDir dir_;
};

TEST_F(HandOverReceiver, AcceptsAValidRecordInNormalForm) {
    const auto payload = encodeHandOverPayload(dir_.path().string() + "//models/./part.mrv");
    ASSERT_TRUE(payload);
    EXPECT_EQ(accept(*payload), fs::path(model()));
}

TEST_F(HandOverReceiver, RefusesHostileRecords) {
    const std::vector<std::uint8_t> good = utf16le(ascii(model()));
    std::vector<std::uint8_t> oversized = good;
    oversized.insert(oversized.begin(), kMaxHandOverBytes + 2 - oversized.size(), 0);  // zeros lead, NUL ends
    std::vector<std::uint8_t> noTerminator = utf16le(ascii(model()), false);
    std::vector<std::uint8_t> oddCount = good;
    oddCount.push_back(0);
    std::vector<std::uint8_t> halfNul = good;
    halfNul[halfNul.size() - 1] = 1;
    std::u16string embedded = ascii(model());
    embedded.insert(embedded.begin() + 3, u'\0');
    std::u16string loneSurrogate = ascii(model());
    loneSurrogate.insert(loneSurrogate.begin() + 3, static_cast<char16_t>(0xD800));
    std::u16string reversedPair = ascii(dir_.path().string() + "/x");
    reversedPair += {static_cast<char16_t>(0xDE00), static_cast<char16_t>(0xD83D)};
    reversedPair += ascii(".mrv");

    struct RecordCase {
        const char* label;
        std::vector<std::uint8_t> bytes;
        std::uint64_t tag;
    };
    const std::vector<RecordCase> cases = {
        {"wrong tag", good, kModelHandOverTag + 1},
        {"tag in the upper word", good, kModelHandOverTag | (std::uint64_t{1} << 32)},
        {"empty", {}, kModelHandOverTag},
        {"only a NUL", {0, 0}, kModelHandOverTag},
        {"three bytes", {'/', 0, 0}, kModelHandOverTag},
        {"odd byte count", oddCount, kModelHandOverTag},
        {"65,538 bytes", oversized, kModelHandOverTag},
        {"missing NUL", noTerminator, kModelHandOverTag},
        {"last unit not NUL", halfNul, kModelHandOverTag},
        {"embedded NUL", utf16le(embedded), kModelHandOverTag},
        {"unpaired surrogate", utf16le(loneSurrogate), kModelHandOverTag},
        {"surrogates in the wrong order", utf16le(reversedPair), kModelHandOverTag},
        {"relative path", utf16le(u"models/part.mrv"), kModelHandOverTag},
        {"missing file", utf16le(ascii(dir_.path().string() + "/models/none.mrv")), kModelHandOverTag},
        {"folder", utf16le(ascii((dir_ / "folder.mrv").string())), kModelHandOverTag},
        {"not a model", utf16le(ascii(dir_.path().string() + "/models")), kModelHandOverTag},
    };
    for (const RecordCase& c : cases) EXPECT_EQ(accept(c.bytes, c.tag), std::nullopt) << c.label;
    EXPECT_EQ(acceptHandedOverModelPath(kModelHandOverTag, nullptr, good.size()), std::nullopt) << "no data";
    EXPECT_EQ(accept(good), fs::path(model())) << "the unaltered record is accepted";
}

TEST_F(HandOverReceiver, RecordOfExactly65536BytesIsAccepted) {
    // 32,767 units: the model path padded with "/." elements that the normal
    // form removes.
    std::string padded = dir_.path().string();
    const std::string tail = "/models/part.mrv";
    while (padded.size() + 2 + tail.size() <= 32767) padded += "/.";
    if (padded.size() + tail.size() < 32767) padded += "/";
    padded += tail;
    const std::vector<std::uint8_t> bytes = utf16le(ascii(padded));
    ASSERT_EQ(bytes.size(), kMaxHandOverBytes);
    EXPECT_EQ(accept(bytes), fs::path(model()));
}

MORVI_TEST_CHILD(handOverPath) {
    const bool accepted = handOverModelPathIn(args.at(0), args.at(1), args.at(2), 5000ms);
    return accepted ? 0 : 1;
}

TEST_F(HandOverReceiver, SecondProcessHandsItsPathToTheRunningOne) {
    std::error_code error;
    auto server = platform::InstanceChannelServer::listenIn(dir_.path(), "hand-over-test", error);
    ASSERT_TRUE(server) << error.message();
    std::mutex mutex;
    std::vector<fs::path> received;
    server->start([&](const platform::InstanceRecord& record) {
        const auto path = acceptHandedOverModelPath(record.tag, record.payload.data(), record.payload.size());
        if (!path) return false;
        std::lock_guard lock(mutex);
        received.push_back(*path);
        return true;
    });

    const std::string folder = dir_.path().string();
    auto good = test::ChildProcess::start("handOverPath", {folder, "hand-over-test", folder + "/models//part.mrv"});
    EXPECT_EQ(good.wait(), 0);
    auto refused = test::ChildProcess::start("handOverPath", {folder, "hand-over-test", folder + "/models/none.mrv"});
    EXPECT_EQ(refused.wait(), 1);
    auto nobody = test::ChildProcess::start("handOverPath", {folder, "no-such-channel", model()});
    EXPECT_EQ(nobody.wait(), 1);
    server->stop();

    std::lock_guard lock(mutex);
    EXPECT_EQ(received, std::vector<fs::path>{fs::path(model())});
}

}  // namespace
}  // namespace morvi::application
