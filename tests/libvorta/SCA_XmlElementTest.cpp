/*
 * Checks the texts and children of SCA_XmlElement in memory. Setting an empty or null text makes
 * its getter return null again, and a child added at the tail is found by name with its
 * properties.
 */
#include "SCA_XmlElement.h"

#include <gtest/gtest.h>

TEST(SCA_XmlElement, TextsAreReplacedAndEmptyTextsLeaveNone)
{
    SCA_XmlElement e;
    EXPECT_EQ(e.GetName(), nullptr);
    EXPECT_EQ(e.SetName("Profile"), 1);
    EXPECT_STREQ(e.GetName(), "Profile");
    EXPECT_EQ(e.SetName(""), 1);
    EXPECT_EQ(e.GetName(), nullptr);
    EXPECT_EQ(e.SetValue("a < b"), 1);
    EXPECT_STREQ(e.GetValue(), "a < b");
    EXPECT_EQ(e.SetValue(nullptr), 1);
    EXPECT_EQ(e.GetValue(), nullptr);
}

TEST(SCA_XmlElement, ChildrenAreOwnedAndFoundByName)
{
    auto* root = new SCA_XmlElement;
    for (const char* n : {"Input", "Rule", "Input"}) {
        auto* child = new SCA_XmlElement;
        child->SetName(n);
        child->GetProperties()->AddField("Path", "/data");
        root->AddItemToTail(child, n);
    }
    SCA_XmlElement* found = nullptr;
    // "Input" is there twice, so the lookup uses the name whose match does not depend on order.
    ASSERT_EQ(root->GetItem("Rule", &found), 1);
    EXPECT_STREQ(found->GetName(), "Rule");
    EXPECT_STREQ(found->GetProperties()->GetFieldText("Path"), "/data");
    root->Destroy(); // deletes the children too (checked under the sanitizers)
}
