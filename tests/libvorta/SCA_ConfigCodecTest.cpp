#include "HostileTrees.h"
#include "SCA_ConfigCodec.h"
#include "SCA_ConfigObj.h"
#include "SCA_Digest.h"
#include "SCA_NetBuffer.h"
#include "SCA_NetLimits.h"
#include "SCA_NetMessage.h"
#include "SCA_PagePool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <malloc.h>
#include <random>
#include <string>

namespace {

// A tree with every entry form: empty and zero-byte values, a long value,
// fields without value, nested objects and repeated names in order.
void BuildSample(SCA_ConfigObj* root)
{
    root->AddField("Empty", "");
    root->AddField("Zero", std::string("a\0b", 3).data(), 3, 0);
    root->AddField("Long", std::string(100000, 'x').c_str());
    SCA_Field* bare = nullptr;
    root->AddField("Bare", &bare, 1, 0);
    root->AddField("", "no name");
    SCA_ConfigObj* child = root->AddConfigObj("Child");
    child->AddField("File", "first");
    child->AddField("File", "second");
    child->AddConfigObj("Inner")->AddField("Deep", SCA_ULONG(42));
    root->AddConfigObj("Child")->AddField("File", "other child");
    root->AddConfigObj("EmptyChild");
    root->AddField("Utf8", "\xC3\xA9t\xC3\xA9");
}

std::string Encode(SCA_ConfigObj* obj)
{
    std::string out;
    SCA_EncodeConfigObj(obj, &out);
    return out;
}

TEST(ConfigCodec, RoundTripKeepsEveryEntryFormInOrder)
{
    SCA_ConfigObj root("Root");
    BuildSample(&root);
    std::string bytes = Encode(&root);
    EXPECT_EQ(bytes.size(), SCA_EncodedConfigSize(&root));

    SCA_ConfigObj back("Other");
    ASSERT_TRUE(SCA_DecodeConfigObj(bytes.data(), bytes.size(), &back, 64));
    EXPECT_TRUE(back.IsEqualTree(&root));
    EXPECT_STREQ(back.GetName(), "Other");
    SCA_Field* f = nullptr;
    ASSERT_TRUE(back.GetFieldByName("Bare", &f));
    EXPECT_EQ(f->GetValue(), nullptr);
    ASSERT_TRUE(back.GetFieldByName("Empty", &f));
    ASSERT_NE(f->GetValue(), nullptr);
    EXPECT_EQ(f->GetValueLength(), 0u);
    std::string zero;
    ASSERT_TRUE(back.GetField("Zero", &zero));
    EXPECT_EQ(zero, std::string("a\0b", 3));
    SCA_ConfigObj* child = nullptr;
    ASSERT_TRUE(back.GetField("Child", &child));
    ASSERT_NE(child->GetHead(), nullptr);
    EXPECT_STREQ(child->GetHead()->GetValue(), "first");
    EXPECT_STREQ(child->GetHead()->GetNext()->GetValue(), "second");

    // An empty tree is four bytes and comes back empty.
    SCA_ConfigObj empty;
    std::string none = Encode(&empty);
    EXPECT_EQ(none.size(), 4u);
    ASSERT_TRUE(SCA_DecodeConfigObj(none.data(), none.size(), &back, 64));
    EXPECT_EQ(back.GetFieldCount(), 0u);
}

// The frame-buffer encoder writes what the string encoder writes, after what
// the buffer holds already, also once the tree needs a mapping of its own.
TEST(ConfigCodec, EncodingIntoAFrameBufferMatchesTheStringForm)
{
    SCA_ConfigObj root("Root");
    BuildSample(&root);
    for (int large = 0; large < 2; ++large) {
        if (large)
            root.AddConfigObj("Large")->AddField("Value", std::string(3 * 1024 * 1024, 'v').c_str());
        std::string expected = "pre";
        ASSERT_TRUE(SCA_EncodeConfigObj(&root, &expected));
        SCA_NetBuffer b;
        ASSERT_TRUE(b.Append("pre", 3));
        ASSERT_TRUE(SCA_EncodeConfigObj(&root, &b));
        ASSERT_EQ(b.Size(), expected.size());
        EXPECT_EQ(std::memcmp(b.Data(), expected.data(), expected.size()), 0) << "large " << large;
    }
}

TEST(ConfigCodec, EveryCutOfASampleIsRefusedAndLeavesTheObjectEmpty)
{
    SCA_ConfigObj root;
    root.AddField("A", "1");
    SCA_Field* bare = nullptr;
    root.AddField("B", &bare, 1, 0);
    root.AddConfigObj("C")->AddField("D", std::string("x\0y", 3).data(), 3, 0);
    std::string bytes = Encode(&root);
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        SCA_ConfigObj back;
        back.AddField("Stale", "1");
        EXPECT_FALSE(SCA_DecodeConfigObj(bytes.data(), cut, &back, 64)) << "cut at " << cut;
        EXPECT_EQ(back.GetFieldCount(), 0u) << "cut at " << cut;
    }
    std::string longer = bytes + "x";
    SCA_ConfigObj back;
    EXPECT_FALSE(SCA_DecodeConfigObj(longer.data(), longer.size(), &back, 64));
}

std::string U32(SCA_ULONG v)
{
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

struct BadTree {
    const char* name;
    std::string bytes;
};

class ConfigCodecRefuses : public testing::TestWithParam<BadTree> {};

TEST_P(ConfigCodecRefuses, HostileBytes)
{
    SCA_ConfigObj back;
    EXPECT_FALSE(SCA_DecodeConfigObj(GetParam().bytes.data(), GetParam().bytes.size(), &back, 64));
    EXPECT_EQ(back.GetFieldCount(), 0u);
    EXPECT_EQ(SCA_DecodedConfigBytes(GetParam().bytes.data(), GetParam().bytes.size(), 64), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigCodecRefuses,
                         testing::Values(BadTree{"HugeCount", U32(0xFFFFFFFFu) + std::string(64, '\0')},
                                         BadTree{"NameLengthPastEnd", U32(1) + '\1' + U32(0x7FFFFFFF) + "abc"},
                                         BadTree{"ValueLengthPastEnd",
                                                 U32(1) + '\1' + U32(1) + "a" + U32(0xFFFFFFF0u) + "xy"},
                                         BadTree{"ZeroByteInName", U32(1) + '\0' + U32(3) + std::string("a\0b", 3)},
                                         BadTree{"UnknownKind", U32(1) + '\7' + U32(1) + "a"},
                                         BadTree{"ChildCountPastEnd", U32(1) + '\2' + U32(1) + "a" + U32(1000000)}),
                         [](const testing::TestParamInfo<BadTree>& info) { return std::string(info.param.name); });

// A chain of objects levels deep, as bytes.
std::string Chain(int levels)
{
    std::string out;
    for (int i = 1; i < levels; ++i)
        out += U32(1) + '\2' + U32(1) + "c";
    return out + U32(0);
}

TEST(ConfigCodec, DepthIsBounded)
{
    SCA_ConfigObj back;
    EXPECT_TRUE(SCA_DecodeConfigObj(Chain(64).data(), Chain(64).size(), &back, 64));
    EXPECT_FALSE(SCA_DecodeConfigObj(Chain(65).data(), Chain(65).size(), &back, 64));
    // A bomb far deeper than the stack would take is refused the same way.
    std::string bomb = Chain(200000);
    EXPECT_FALSE(SCA_DecodeConfigObj(bomb.data(), bomb.size(), &back, 64));
}

TEST(ConfigCodec, RandomBytesNeverDecodeIntoGarbage)
{
    std::mt19937 rng(20);
    for (int i = 0; i < 2000; ++i) {
        std::string bytes(rng() % 64, '\0');
        for (char& c : bytes)
            c = static_cast<char>(rng());
        SCA_ConfigObj back;
        bool decoded = SCA_DecodeConfigObj(bytes.data(), bytes.size(), &back, 64);
        // The count before a decode refuses exactly what the decode refuses.
        EXPECT_EQ(SCA_DecodedConfigBytes(bytes.data(), bytes.size(), 64) != 0, decoded);
        if (decoded) {
            // Whatever decodes must encode back to the very same bytes.
            EXPECT_EQ(Encode(&back), bytes);
        }
    }
}

TEST(NetMessageCodec, NameAndTreeLimits)
{
    SCA_NetLimits limits;
    SCA_NetMessage msg;
    msg.Init("GetStatus");
    msg.SetControlCode(7);
    msg.GetData()->AddField("Field", "value");
    std::string bytes;
    ASSERT_TRUE(msg.Encode(&bytes));
    SCA_NetMessage back;
    ASSERT_TRUE(back.Decode(bytes.data(), bytes.size(), limits));
    EXPECT_STREQ(back.GetCommandName(), "GetStatus");
    EXPECT_EQ(back.GetControlCode(), 7u);
    EXPECT_TRUE(back.GetData()->IsEqualTree(msg.GetData()));

    // A name of 64 bytes does not fit the 63 the protocol allows.
    std::string longName = U32(64) + std::string(64, 'n') + U32(0) + U32(0) + U32(0);
    EXPECT_FALSE(back.Decode(longName.data(), longName.size(), limits));
    EXPECT_STREQ(back.GetCommandName(), "");
}

TEST(ConfigObjCipher, DecryptRestoresWhatEncryptHid)
{
    SCA_ConfigObj obj("Config");
    BuildSample(&obj);
    SCA_ConfigObj copy;
    copy.SetContent(&obj);

    ASSERT_TRUE(obj.Encrypt("key text", 0, 0));
    EXPECT_EQ(obj.GetFieldCount(), 1u);
    EXPECT_FALSE(obj.IsFieldExists("Long"));
    SCA_ConfigObj sealed;
    sealed.SetContent(&obj);

    EXPECT_FALSE(obj.Decrypt("other key", 0, 0));
    EXPECT_TRUE(obj.IsEqualTree(&sealed));
    ASSERT_TRUE(obj.Decrypt("key text", 0, 0));
    EXPECT_TRUE(obj.IsEqualTree(&copy));
    EXPECT_STREQ(obj.GetName(), "Config");

    // An altered sealed text does not open, and the object stays as it was.
    SCA_Field* f = sealed.GetHead();
    std::string text = f->GetValue();
    text[text.size() / 2] = text[text.size() / 2] == 'A' ? 'B' : 'A';
    f->SetValue(text.c_str());
    SCA_ConfigObj altered;
    altered.SetContent(&sealed);
    EXPECT_FALSE(sealed.Decrypt("key text", 0, 0));
    EXPECT_TRUE(sealed.IsEqualTree(&altered));
    // An object that was never enciphered is not taken for one.
    EXPECT_FALSE(copy.Decrypt("key text", 0, 0));
}

// Sealed data comes from the other end of a connection (login data and its
// results): once opened it is bounded like the frame that carried it. The
// trees are made by the test that uses them: a table's values are made at
// every start of the test program, for each of its tests.
struct SealedCase {
    const char* name;
    std::string (*plain)();
    bool opens;
};

class SealedTreeBounds : public testing::TestWithParam<SealedCase> {};

TEST_P(SealedTreeBounds, OpensOnlyWithinTheConnectionLimits)
{
    const SealedCase& c = GetParam();
    SCA_ConfigObj obj("LoginData");
    ASSERT_TRUE(pelmr_test::SealTreeBytes(c.plain(), "key text", &obj));
    EXPECT_EQ(obj.Decrypt("key text", 0, 0) != 0, c.opens);
    if (!c.opens) {
        EXPECT_TRUE(obj.IsFieldExists("SCA_Sealed")) << "a refused object stays sealed";
    }
}

INSTANTIATE_TEST_SUITE_P(ConfigObjCipher, SealedTreeBounds,
                         testing::Values(
                             // The root and 63 levels below it: the frame limit of 64 levels.
                             SealedCase{"DepthAtTheLimit", [] { return pelmr_test::NestedTreeBytes(63, 20); }, true},
                             SealedCase{"DepthOneOver", [] { return pelmr_test::NestedTreeBytes(64, 20); }, false},
                             // Far deeper than a connection thread's stack takes when recursed.
                             SealedCase{"ChainOf65000", [] { return pelmr_test::NestedTreeBytes(65000, 20); }, false},
                             // Five wire bytes per entry: the base allowance of entries opens...
                             SealedCase{"FewTinyEntries", [] { return pelmr_test::FlatTreeBytes(4096); }, true},
                             // ...but a million of them would take a hundred times their bytes.
                             SealedCase{"MillionTinyEntries", [] { return pelmr_test::FlatTreeBytes(1000000); },
                                        false}),
                         [](const testing::TestParamInfo<SealedCase>& info) { return std::string(info.param.name); });

TEST(ConfigCodec, EntriesAreBoundedOverTheWholeTree)
{
    // Three children of 100 fields each: 303 entries in all, never more than
    // 100 in one object.
    std::string bytes;
    pelmr_test::PutWireU32(&bytes, 3);
    for (int child = 0; child < 3; ++child) {
        bytes.push_back(2);
        pelmr_test::PutWireU32(&bytes, 1);
        bytes.push_back('c');
        bytes += pelmr_test::FlatTreeBytes(100);
    }
    SCA_ConfigObj back;
    EXPECT_TRUE(SCA_DecodeConfigObj(bytes.data(), bytes.size(), &back, 64, 303));
    EXPECT_FALSE(SCA_DecodeConfigObj(bytes.data(), bytes.size(), &back, 64, 302));
    EXPECT_EQ(back.GetFieldCount(), 0u);
}

TEST(NetMessageCodec, DenseTreeIsRefusedBeyondItsEntryAllowance)
{
    SCA_NetLimits limits;
    limits.entryBase = 10;
    limits.entryWireBytes = 16;
    auto message = [](std::size_t entries) {
        SCA_NetMessage m;
        m.Init("Op");
        std::string wire;
        m.Encode(&wire);
        wire.resize(wire.size() - 4); // the empty tree's count
        wire += pelmr_test::FlatTreeBytes(entries);
        return wire;
    };
    // A frame of n bytes may hold 10 + n / 16 entries.
    for (std::size_t n : {std::size_t(10), std::size_t(50), std::size_t(400)}) {
        std::string fits = message(n);
        std::size_t allowed = 10 + fits.size() / 16;
        SCA_NetMessage back;
        EXPECT_EQ(back.Decode(fits.data(), fits.size(), limits) != 0, n <= allowed) << n;
    }
}

#ifndef PELMR_SANITIZED
// What a decoded tree takes: the C library's count of the bytes it hands
// out, mapped blocks included, and the large values in the page pool.
std::size_t HeapInUse()
{
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd + SCA_PagePool::Held();
}

struct HeldCase {
    const char* name;
    std::string (*tree)(); // made by the test, as SealedCase's
};

void PrintTo(const HeldCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecodedBytes : public testing::TestWithParam<HeldCase> {};

// The count a server charges before it builds a request's tree is what the
// tree then takes, never less: the densest entries take nine times their
// bytes, a large value about its own size.
TEST_P(DecodedBytes, CountWhatTheBuiltTreeTakes)
{
    const std::string bytes = GetParam().tree();
    std::size_t counted = SCA_DecodedConfigBytes(bytes.data(), bytes.size(), 64);
    ASSERT_GT(counted, 0u);
    auto back = std::make_unique<SCA_ConfigObj>("Data");
    std::size_t before = HeapInUse();
    ASSERT_TRUE(SCA_DecodeConfigObj(bytes.data(), bytes.size(), back.get(), 64));
    std::size_t taken = HeapInUse() - before;
    // A few blocks of slack: whatever else the process allocates meanwhile.
    EXPECT_GE(counted + 4096, taken) << bytes.size() << " bytes on the wire";
    EXPECT_LE(counted, taken + taken / 8 + 4096) << bytes.size() << " bytes on the wire";
}

std::string NamedValues(std::size_t count, std::size_t nameLength, std::size_t valueLength)
{
    std::string out = U32(static_cast<SCA_ULONG>(count));
    for (std::size_t i = 0; i < count; ++i)
        out += '\1' + U32(static_cast<SCA_ULONG>(nameLength)) + std::string(nameLength, 'n') +
               U32(static_cast<SCA_ULONG>(valueLength)) + std::string(valueLength, 'v');
    return out;
}

std::string Objects(std::size_t count, std::size_t fieldsEach)
{
    std::string out = U32(static_cast<SCA_ULONG>(count));
    for (std::size_t i = 0; i < count; ++i)
        out += '\2' + U32(4) + "Item" + NamedValues(fieldsEach, 8, 12);
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Trees, DecodedBytes,
    testing::Values(HeldCase{"DensestBareFields", [] { return pelmr_test::DenseTreeBytes(200000); }},
                    HeldCase{"OneLargeValue", [] { return NamedValues(1, 4, 8u << 20); }},
                    HeldCase{"NamesAndValuesOnTheHeap", [] { return NamedValues(20000, 40, 100); }},
                    HeldCase{"ShortValuesInline", [] { return NamedValues(50000, 6, 20); }},
                    HeldCase{"ObjectsOfFields", [] { return Objects(5000, 12); }}),
    [](const testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });
#endif

TEST(Digest, SignatureIsUpperCaseHexOfSha256)
{
    char sig[260];
    ASSERT_TRUE(SCA_CalcSigSHA256("abc", 3, sig, sizeof(sig)));
    EXPECT_STREQ(sig, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    ASSERT_TRUE(SCA_CalcSigSHA256("", 0, sig, sizeof(sig)));
    EXPECT_STREQ(sig, "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
    char tooSmall[64];
    EXPECT_FALSE(SCA_CalcSigSHA256("abc", 3, tooSmall, sizeof(tooSmall)));
    EXPECT_STREQ(tooSmall, "");
}

} // namespace
