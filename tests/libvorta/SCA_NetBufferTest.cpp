#include "SCA_NetBuffer.h"
#include "SCA_NetFrameReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

// Byte i of a pattern that shows a shifted, lost or zeroed stretch.
char PatternAt(std::size_t i)
{
    return static_cast<char>((i * 131 + i / 4093) & 0xFF);
}

void Fill(SCA_NetBuffer* b, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i)
        b->Data()[i] = PatternAt(i);
}

std::size_t FirstWrong(const SCA_NetBuffer& b, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (b.Data()[i] != PatternAt(i))
            return i;
    return count;
}

std::size_t ResidentBytes()
{
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            std::size_t kb = 0;
            in >> kb;
            return kb * 1024;
        }
    }
    return 0;
}

struct Growth {
    const char* name;
    std::size_t first;
    std::size_t then;
};

class NetBufferGrowth : public testing::TestWithParam<Growth> {};

// Growing keeps every byte written, whichever storage the two sizes take.
TEST_P(NetBufferGrowth, KeepsTheBytesWritten)
{
    const Growth& g = GetParam();
    SCA_NetBuffer b;
    ASSERT_TRUE(b.Resize(g.first));
    Fill(&b, 0, g.first);
    ASSERT_TRUE(b.Resize(g.then));
    EXPECT_EQ(b.Size(), g.then);
    EXPECT_GE(b.Capacity(), g.then);
    Fill(&b, g.first, g.then);
    EXPECT_EQ(FirstWrong(b, g.then), g.then);
    // Shrinking keeps what is below the new size, and growing again within
    // the room keeps the rest as written.
    ASSERT_TRUE(b.Resize(g.first / 2));
    ASSERT_TRUE(b.Resize(g.then));
    EXPECT_EQ(FirstWrong(b, g.then), g.then);
    b.Release();
    EXPECT_EQ(b.Size(), 0u);
    EXPECT_EQ(b.Capacity(), 0u);
    EXPECT_EQ(b.Data(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sizes, NetBufferGrowth,
                         testing::Values(Growth{"HeapToHeap", 100, 70000}, Growth{"HeapToMapped", 70000, 3 * kMiB + 5},
                                         Growth{"MappedToLargerMapping", 2 * kMiB + 1, 9 * kMiB + 3},
                                         Growth{"JustBelowToJustAboveTheMapping", SCA_NET_MAPPED_BUFFER - 1,
                                                SCA_NET_MAPPED_BUFFER + 1}),
                         [](const testing::TestParamInfo<Growth>& i) { return std::string(i.param.name); });

TEST(NetBuffer, AppendMoveAndSwapHandOverTheBytes)
{
    SCA_NetBuffer a;
    std::string big(3 * kMiB, 'q');
    ASSERT_TRUE(a.Append("head", 4));
    ASSERT_TRUE(a.Append(big.data(), big.size()));
    ASSERT_TRUE(a.Append("tail", 4));
    ASSERT_EQ(a.Size(), big.size() + 8);
    EXPECT_EQ(std::string(a.Data(), 4), "head");
    EXPECT_EQ(std::string(a.Data() + 4 + big.size(), 4), "tail");
    EXPECT_EQ(a.Data()[4 + big.size() / 2], 'q');

    SCA_NetBuffer b(std::move(a));
    EXPECT_EQ(a.Size(), 0u);
    EXPECT_EQ(a.Data(), nullptr);
    ASSERT_EQ(b.Size(), big.size() + 8);
    SCA_NetBuffer small;
    ASSERT_TRUE(small.Append("xy", 2));
    small.Swap(b);
    EXPECT_EQ(b.Size(), 2u);
    EXPECT_EQ(std::string(b.Data(), 2), "xy");
    EXPECT_EQ(std::string(small.Data() + small.Size() - 4, 4), "tail");
    b = std::move(small);
    EXPECT_EQ(b.Size(), big.size() + 8);
    EXPECT_EQ(small.Size(), 0u);
}

// Room reserved for a large frame is address space: memory comes only with
// the bytes written into it.
TEST(NetBuffer, ReservedRoomTakesMemoryOnlyAsItIsWritten)
{
    SCA_NetBuffer b;
    std::size_t before = ResidentBytes();
    ASSERT_TRUE(b.Resize(512 * kMiB));
    std::memset(b.Data(), 1, 4 * kMiB);
    // Memory the allocator gave back meanwhile can leave the later reading lower.
    std::size_t after = ResidentBytes();
    std::size_t growth = after > before ? after - before : 0;
    EXPECT_LT(growth, 24 * kMiB) << "resident growth " << growth / kMiB << " MiB";
    EXPECT_EQ(b.Data()[4 * kMiB - 1], 1);
}

// A payload of several megabytes in uneven pieces, then a small frame: both
// come out whole and exact.
TEST(NetFrameReader, ALargePayloadInPiecesComesOutWhole)
{
    SCA_NetBuffer payload;
    ASSERT_TRUE(payload.Resize(5 * kMiB + 17));
    Fill(&payload, 0, payload.Size());
    std::string stream(SCA_NET_HEADER_SIZE, '\0');
    SCA_NetPutFrameHeader(reinterpret_cast<unsigned char*>(stream.data()), SCA_NET_MESSAGE, 7, payload.Size());
    stream.append(payload.Data(), payload.Size());
    std::string second(SCA_NET_HEADER_SIZE, '\0');
    SCA_NetPutFrameHeader(reinterpret_cast<unsigned char*>(second.data()), SCA_NET_MESSAGE, 8, 3);
    stream += second + "abc";

    SCA_NetFrameReader reader;
    std::vector<SCA_NetFrame> frames;
    std::size_t pos = 0, piece = 7919;
    while (pos < stream.size()) {
        std::size_t room = 0;
        char* at = reader.Space(&room);
        ASSERT_NE(at, nullptr);
        ASSERT_GT(room, 0u);
        std::size_t n = std::min({room, piece, stream.size() - pos});
        std::memcpy(at, stream.data() + pos, n);
        pos += n;
        SCA_ULONG error = 0;
        ASSERT_TRUE(reader.Added(n, 1ull << 30, &error));
        while (reader.IsWhole()) {
            frames.emplace_back();
            reader.Take(&frames.back());
        }
    }
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].seq, 7u);
    ASSERT_EQ(frames[0].payload.Size(), payload.Size());
    EXPECT_EQ(std::memcmp(frames[0].payload.Data(), payload.Data(), payload.Size()), 0);
    EXPECT_EQ(frames[1].seq, 8u);
    ASSERT_EQ(frames[1].payload.Size(), 3u);
    EXPECT_EQ(std::string(frames[1].payload.Data(), 3), "abc");
}

// A payload whose room the process cannot have (its address space is
// limited) gives no room at all, so that the link closes the connection
// instead of reading into nothing; a payload that fits still comes.
TEST(NetFrameReader, APayloadWithoutRoomGivesNoneAndASmallerOneStillComes)
{
#ifdef PELMR_SANITIZED
    GTEST_SKIP() << "the sanitizer's shadow memory needs the address space this test limits";
#endif
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::ifstream in("/proc/self/status");
        std::string key;
        std::size_t vmKb = 0;
        while (in >> key && key != "VmSize:") {}
        in >> vmKb;
        rlimit limit{vmKb * 1024 + 256 * kMiB, vmKb * 1024 + 256 * kMiB};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(2);
        auto claim = [](SCA_NetFrameReader* reader, std::size_t length) {
            unsigned char header[SCA_NET_HEADER_SIZE];
            SCA_NetPutFrameHeader(header, SCA_NET_MESSAGE, 1, length);
            std::size_t room = 0;
            char* at = reader->Space(&room);
            std::memcpy(at, header, SCA_NET_HEADER_SIZE);
            SCA_ULONG error = 0;
            reader->Added(SCA_NET_HEADER_SIZE, 1ull << 30, &error);
            // No room must come as no place at all: a place with room 0 would
            // have the link read nothing, over and over.
            if (!reader->Space(&room))
                return std::size_t(0);
            return room ? room : ~std::size_t(0);
        };
        // Two small frames taken into one frame object: the reader then holds
        // the first one's buffer, kept for the next frame.
        SCA_NetFrameReader tooLarge, fits;
        SCA_NetFrame small;
        for (int i = 0; i < 2; ++i) {
            if (claim(&tooLarge, 3) != 3)
                _exit(5);
            std::size_t room = 0;
            std::memcpy(tooLarge.Space(&room), "abc", 3);
            SCA_ULONG error = 0;
            if (!tooLarge.Added(3, 1ull << 30, &error) || !tooLarge.IsWhole())
                _exit(5);
            tooLarge.Take(&small);
        }
        if (claim(&tooLarge, 900 * kMiB) != 0)
            _exit(3);
        if (claim(&fits, 16 * kMiB) != 16 * kMiB)
            _exit(4);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "2: no limit set, 3: room given beyond the limit, 4: no room for 16 MiB, 5: the small frame";
}

} // namespace
