/*
 * Checks that a secret's memory is zeroed in each pairing of storage kind and way out of the
 * guarded scope. The test fills a Secret, notes where its bytes lie, lets UseUnderGuard wipe it,
 * and then reads those bytes through the noted pointer. The Secret belongs to the test body and so
 * outlives the guard.
 */
#include "SCA_WipeGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The storage a guard can watch, each filled with secret bytes.
enum class Kind { Buffer, LongText, ShortText, ShrunkText, Bytes };
// The ways out of the guarded scope; Call: no guard, the wipe function called
// while the secret is still in scope.
enum class Exit { Normal, EarlyReturn, Exception, Call };

struct Secret {
    char buffer[48];
    std::string text;
    std::vector<unsigned char> bytes;
};

// The buffer is filled for all kinds, which is all that Kind::Buffer needs.
void Fill(Kind kind, Secret* s)
{
    std::fill(std::begin(s->buffer), std::end(s->buffer), 'S');
    switch (kind) {
    case Kind::LongText: s->text.assign(100, 'S'); break;
    case Kind::ShortText:
        // Held inside the string object itself, with no heap buffer.
        s->text.assign(6, 'S');
        break;
    case Kind::ShrunkText:
        // A shorter value leaves the longer one's tail in the buffer.
        s->text.assign(100, 'S');
        // Index 4 takes the terminator, while bytes 5 to 99 still hold 'S'.
        s->text.resize(4);
        break;
    case Kind::Bytes:
        s->bytes.assign(64, 0x53);
        // The capacity stays, so 54 old bytes remain beyond the new size.
        s->bytes.resize(10);
        break;
    case Kind::Buffer: break;
    }
}

// C++17 builds the returned guard directly in the caller's variable, so no temporary is destroyed
// here.
SCA_WipeGuard GuardOf(Kind kind, Secret* s)
{
    switch (kind) {
    case Kind::Buffer: return SCA_WipeGuard(s->buffer);
    case Kind::Bytes: return SCA_WipeGuard(s->bytes);
    default: return SCA_WipeGuard(s->text);
    }
}

// The bytes the secret occupies, seen from outside the container.
std::pair<const char*, std::size_t> Region(Kind kind, Secret* s)
{
    // Capacity, not size, is measured so that tails left by shrinking are checked too.
    switch (kind) {
    case Kind::Buffer: return {s->buffer, sizeof(s->buffer)};
    case Kind::Bytes: return {reinterpret_cast<const char*>(s->bytes.data()), s->bytes.capacity()};
    default: return {s->text.data(), s->text.capacity()};
    }
}

void WipeNow(Kind kind, Secret* s)
{
    switch (kind) {
    case Kind::Buffer: SCA_Wipe(s->buffer); break;
    case Kind::Bytes: SCA_Wipe(s->bytes); break;
    default: SCA_Wipe(s->text); break;
    }
}

int UseUnderGuard(Kind kind, Exit exit, Secret* s)
{
    if (exit == Exit::Call) {
        WipeNow(kind, s);
        return 1;
    }
    // Made before the ways out below, so its destructor runs on each of them, including stack
    // unwinding.
    SCA_WipeGuard guard = GuardOf(kind, s);
    if (exit == Exit::EarlyReturn)
        return 0;
    if (exit == Exit::Exception)
        throw std::runtime_error("failed while the secret was in use");
    return 1;
}

class WipeGuardTest : public ::testing::TestWithParam<std::tuple<Kind, Exit>> {};

TEST_P(WipeGuardTest, EveryByteTheSecretOccupiedIsZeroOnceTheScopeIsLeft)
{
    auto [kind, exit] = GetParam();
    Secret s;
    Fill(kind, &s);
    // Must come before the wipe, which empties the containers. The reads below also need the wipe
    // to leave the storage allocated.
    auto [bytes, length] = Region(kind, &s);
    ASSERT_GT(length, 0u);

    if (exit == Exit::Exception)
        EXPECT_THROW(UseUnderGuard(kind, exit, &s), std::runtime_error);
    else
        UseUnderGuard(kind, exit, &s);

    for (std::size_t i = 0; i < length; ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i << " of " << length << " survived";
    EXPECT_TRUE(s.text.empty());
    EXPECT_TRUE(s.bytes.empty());
}

// The enum values index these arrays, so both must keep the same order.
std::string CaseName(const ::testing::TestParamInfo<std::tuple<Kind, Exit>>& info)
{
    static const char* const kinds[] = {"Buffer", "LongText", "ShortText", "ShrunkText", "Bytes"};
    static const char* const exits[] = {"Normal", "EarlyReturn", "Exception", "Call"};
    return std::string(kinds[static_cast<int>(std::get<0>(info.param))]) +
           exits[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    StorageAndExit, WipeGuardTest,
    ::testing::Combine(::testing::Values(Kind::Buffer, Kind::LongText, Kind::ShortText, Kind::ShrunkText, Kind::Bytes),
                       ::testing::Values(Exit::Normal, Exit::EarlyReturn, Exit::Exception, Exit::Call)),
    CaseName);

} // namespace
