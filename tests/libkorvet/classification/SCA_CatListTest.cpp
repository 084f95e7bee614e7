// The category list of the analyses: order, 64-bit counts, cut names and
// the console lines.
#include "SCA_CatList.h"
#include "SCA_Utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// What fn prints on standard output.
template <class F>
std::string Captured(F fn)
{
    std::fflush(stdout);
    FILE* tmp = std::tmpfile();
    int saved = dup(1);
    dup2(fileno(tmp), 1);
    fn();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string out;
    std::rewind(tmp);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), tmp)) > 0)
        out.append(buf, n);
    std::fclose(tmp);
    return out;
}

TEST(SCA_CatList, KeepsOrderAndPrintsALinePerCategory)
{
    SCA_CatList list;
    ASSERT_EQ(list.AddCategory("zeta", 5000000000ull, 3ull << 40), 1);
    ASSERT_EQ(list.AddCategory("alpha \xff", 1, 1024), 1);
    std::string longName;
    for (int i = 0; i < 200; ++i)
        longName += "\xE2\x82\xAC"; // 600 bytes of euro signs
    ASSERT_EQ(list.AddCategory(longName.c_str(), 2, 2), 1);
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_STREQ(list.GetHead()->element->name, "zeta");
    EXPECT_EQ(list.GetHead()->element->files, 5000000000ull);
    EXPECT_EQ(SCA_IsValidUtf8(list.GetTail()->element->name), 1);
    EXPECT_LT(std::string(list.GetTail()->element->name).size(), 260u);

    std::string out = Captured([&] { list.Show(); });
    std::size_t lines = 0;
    for (char c : out)
        lines += c == '\n';
    EXPECT_EQ(lines, 3u);
    EXPECT_NE(out.find("zeta"), std::string::npos);
    EXPECT_NE(out.find("5,000,000,000"), std::string::npos);
    EXPECT_NE(out.find("3.00 TB"), std::string::npos);
    // A byte that is not UTF-8 shows as every name shows it, never replaced:
    // two names differing in it would read alike.
    EXPECT_NE(out.find("alpha \\xff"), std::string::npos);

    list.ClearAll();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_TRUE(Captured([&] { list.Show(); }).empty());
}

} // namespace
