// Attribute names: each name of the table maps back to its bit, so every
// attribute category can be turned into a rule; other texts map to -1.
#include "SPP_FileAttributes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(FileAttributeNames, EveryNameMapsBackToItsOwnBit)
{
    SCA_ULONG count = 0;
    const tagSPP_FILE_ATTRIBUTE_NAME* names = SPP_GetFileAttributeNames(&count);
    ASSERT_EQ(count, 12u);
    std::set<SCA_ULONG> bits;
    for (SCA_ULONG i = 0; i < count; ++i) {
        EXPECT_EQ(SPP_GetFileAttrubute(names[i].Name), static_cast<SCA_LONG>(names[i].Bit)) << names[i].Name;
        EXPECT_EQ(names[i].Bit & (names[i].Bit - 1), 0u) << "one bit per name: " << names[i].Name;
        bits.insert(names[i].Bit);
    }
    EXPECT_EQ(bits.size(), count);
    // The bits a Linux file can carry are among them.
    for (SCA_ULONG bit : {0x1u, 0x2u, 0x10u, 0x80u, 0x400u})
        EXPECT_EQ(bits.count(bit), 1u) << bit;
}

TEST(FileAttributeNames, OtherTextsNameNoAttribute)
{
    for (const char* text : {"readonly", "READONLY ", "", "Unknown", "HIDDEN,SYSTEM"})
        EXPECT_EQ(SPP_GetFileAttrubute(text), -1) << '"' << text << '"';
    EXPECT_EQ(SPP_GetFileAttrubute(nullptr), -1);
}
