// Rule trees through configuration objects and XML: what goes in comes back.
#include "SCA_ConfigObj.h"
#include "SCA_FileTask.h"
#include "SCA_SearchRuleAttr.h"
#include "SCA_SearchRuleCategory.h"
#include "SCA_SearchRuleContent.h"
#include "SCA_SearchRuleDate.h"
#include "SCA_SearchRuleExt.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleHour.h"
#include "SCA_SearchRuleLength.h"
#include "SCA_SearchRuleList.h"
#include "SCA_SearchRuleSet.h"
#include "SCA_SearchRuleSize.h"
#include "SCA_SearchRuleTag.h"
#include "SCA_SearchRuleText.h"
#include "SCA_SearchRuleTime.h"
#include "SCA_XmlTextBuilder.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cctype>
#include <string>

namespace {

// Appends a rule with no chosen position or id, so the list numbers it itself: 1, 2, 3 and so on
// in a fresh list. The pointer that comes back refers to a rule that stays in the list, so callers
// set values through it and do not destroy it.
SCA_SearchRule* Add(SCA_SearchRuleList* list, SCA_SearchRuleFactory* f, SCA_ULONG type, SCA_ULONG op)
{
    SCA_SearchRule* rule = nullptr;
    EXPECT_EQ(list->AddRule(f, type, &rule, SCA_NONE, SCA_NONE), 1) << type;
    if (rule)
        rule->SetOperator(op);
    return rule;
}

// A tree with one rule of every type, values that are not the defaults
// (texts with XML's special characters and UTF-8) and a nested list.
void BuildTree(SCA_SearchRuleList* top)
{
    SCA_SearchRuleFactory f(nullptr, 1);
    top->SetRuleLogic(0);
    top->SetMatchRequired(1);
    top->SetRuleName("top <rules> & more");
    // These ten type numbers share the text rule class. The cast is unchecked, so a number may
    // join this loop only if the factory builds a SCA_SearchRuleText for it.
    for (SCA_ULONG t : {1u, 2u, 3u, 4u, 5u, 24u, 25u, 33u, 34u, 35u}) {
        auto* r = static_cast<SCA_SearchRuleText*>(Add(top, &f, t, SCA_RULE_OP_CS));
        r->SetValue("Fotos \"Sommer\" & <Frühling> 'x'");
    }
    auto* re = static_cast<SCA_SearchRuleText*>(Add(top, &f, SCA_RULE_FILE_NAME, SCA_RULE_OP_REGEX));
    re->SetValue("^a[b-d]+\\.(txt|md)$");
    static_cast<SCA_SearchRuleExt*>(Add(top, &f, 6, 7))->SetExtData("jpg;png");
    auto* size = static_cast<SCA_SearchRuleSize*>(Add(top, &f, 7, 5));
    size->SetUnits(3);
    // This is the largest unsigned 64-bit number, so storing it through a signed, 32-bit or
    // floating type would change it. It also lies above the high bound of 12, and the pair has to
    // be kept in that order.
    size->SetLowBound(18446744073709551615ull);
    size->SetHighBound(12);
    for (SCA_ULONG t : {8u, 9u, 10u}) {
        auto* time = static_cast<SCA_SearchRuleTime*>(Add(top, &f, t, 6));
        time->SetValue1(3);
        // Above 2147483647 but within 32 unsigned bits, so a signed conversion on the way to text
        // or back would show.
        time->SetValue2(4000000000u);
        time->SetUnits(2);
    }
    static_cast<SCA_SearchRuleAttr*>(Add(top, &f, 11, 10))->SetAttributes(0x4001);
    auto* bin = static_cast<SCA_SearchRuleContent*>(Add(top, &f, 12, 0));
    bin->SetPattern("4D 5A");
    bin->SetPosition(77);
    // The value contains a closing tag. Written without escaping it would end its element early
    // and spoil the XML.
    static_cast<SCA_SearchRuleContent*>(Add(top, &f, 13, 10))->SetPattern("needle </x>");
    auto* cat = static_cast<SCA_SearchRuleCategory*>(Add(top, &f, 14, 7));
    cat->SetPluginName("Default File Classification Plugin");
    cat->SetGroupName("Images, Pictures and Graphic Files");
    cat->SetClassName("JPEG");
    cat->SetCategoryName("Images, Pictures and Graphic Files");
    for (SCA_ULONG t : {15u, 16u, 17u}) {
        auto* d = static_cast<SCA_SearchRuleDate*>(Add(top, &f, t, 5));
        // A zero day or month widens the date: "2024/02/00" stands for the whole of February 2024
        // and "2025/00/00" for the whole year. The zeros must therefore survive as they are and
        // not be corrected to a real day.
        d->SetDate1("2024/02/00");
        d->SetDate2("2025/00/00");
    }
    auto* tag = static_cast<SCA_SearchRuleTag*>(Add(top, &f, 18, 0));
    tag->SetTagNumber(0x10F);
    tag->SetValue("Canon");
    static_cast<SCA_SearchRuleText*>(Add(top, &f, 21, 0))->SetValue("alice");
    static_cast<SCA_SearchRuleText*>(Add(top, &f, 32, 7))->SetValue("staff");
    auto* len = static_cast<SCA_SearchRuleLength*>(Add(top, &f, 26, 2));
    len->SetValue1(260);
    for (SCA_ULONG t : {28u, 29u, 30u}) {
        auto* h = static_cast<SCA_SearchRuleHour*>(Add(top, &f, t, 5));
        h->SetTime1("07:00:00");
        h->SetTime2("07:59:59");
    }
    // Type 0 is a list inside a list. Two levels follow, each with a logic different from its
    // parent's (0, then 3, then 1), so a logic stored at the wrong level is noticed.
    auto* nested = static_cast<SCA_SearchRuleList*>(Add(top, &f, 0, 0));
    nested->SetRuleLogic(3);
    auto* deeper = static_cast<SCA_SearchRuleList*>(Add(nested, &f, 0, 0));
    deeper->SetRuleLogic(1);
    static_cast<SCA_SearchRuleText*>(Add(deeper, &f, 1, 20))->SetValue("*.tmp");
    // Operator 21 tests for emptiness and needs no bounds, so this size rule is stored with its
    // values untouched.
    Add(nested, &f, 7, 21);
    // A gap in the ids must survive too.
    top->DeleteRule(2);
}

// Renders a list as XML text so that two trees can be compared as strings, with a readable
// difference on failure. Serialize is only checked for success here; its object is dropped.
std::string Dump(SCA_SearchRuleList* list)
{
    SCA_ConfigObj obj("Rules");
    EXPECT_EQ(list->Serialize(&obj), 1);
    SCA_XmlTextBuffer xml;
    EXPECT_EQ(list->ExportXml(0, &xml), 1);
    return xml.GetText();
}

TEST(RuleStoreTest, ConfigurationObjectRoundTrip)
{
    SCA_SearchRuleList original;
    BuildTree(&original);
    SCA_ConfigObj first("SearchRules");
    ASSERT_EQ(original.Serialize(&first), 1);

    SCA_SearchRuleList copy;
    SCA_SearchRuleFactory f(nullptr, 1);
    ASSERT_EQ(copy.Deserialize(&first, &f), 1);
    // The copy is written out again and compared with the first object, which exposes a field that
    // reading lost or altered. The comparison of dumps below repeats the check through the XML
    // writer.
    SCA_ConfigObj second("SearchRules");
    ASSERT_EQ(copy.Serialize(&second), 1);
    EXPECT_EQ(first.IsEqual(&second), 1);
    EXPECT_EQ(Dump(&copy), Dump(&original));
    EXPECT_EQ(copy.GetRuleCount(), original.GetRuleCount());
    EXPECT_EQ(copy.GetMatchRequired(), 1);

    // New rules after a read do not reuse a stored id.
    SCA_SearchRule* added = nullptr;
    ASSERT_EQ(copy.AddRule(&f, 1, &added, SCA_NONE, SCA_NONE), 1);
    // BuildTree adds 31 rules at the top level and then deletes id 2, so the tail still has id 31
    // and the new rule needs at least 32. Numbering by rule count would hand out a stored id
    // again.
    SCA_SearchRule* tail = original.GetRuleList()->GetTail()->element;
    EXPECT_GT(added->GetRuleId(), tail->GetRuleId());
}

TEST(RuleStoreTest, SetContentCopiesAndKeepsThePlaceInTheTree)
{
    SCA_SearchRuleList original;
    BuildTree(&original);
    SCA_SearchRuleFactory f(nullptr, 1);
    SCA_SearchRuleList holder;
    SCA_SearchRule* nested = nullptr;
    // This rule takes id 1, which gives the nested list id 2. Without it a list that lost its own
    // id could still pass by landing on 1.
    holder.AddRule(&f, 1, nullptr, SCA_NONE, SCA_NONE);
    ASSERT_EQ(holder.AddRule(&f, 0, &nested, SCA_NONE, SCA_NONE), 1);
    ASSERT_EQ(static_cast<SCA_SearchRuleList*>(nested)->SetContent(&original), 1);
    EXPECT_EQ(nested->GetRuleId(), 2u);
    EXPECT_EQ(static_cast<SCA_SearchRuleList*>(nested)->GetRuleCount(), original.GetRuleCount());
    char id[SCA_RULE_FULL_ID_SIZE];
    // The tail is the copied inner list with id 31, so its full id should read "0.2.31". If the
    // copied rules still pointed to their old parent, the id would come out as "0.31" and the
    // lookup from holder would fail.
    SCA_SearchRule* deep = static_cast<SCA_SearchRuleList*>(nested)->GetRuleList()->GetTail()->element;
    ASSERT_EQ(deep->BuildFullId(id, sizeof(id), nullptr), 1);
    SCA_SearchRule* found = nullptr;
    ASSERT_EQ(holder.GetRuleById(id, 0, &found), 1);
    EXPECT_EQ(found, deep);
}

TEST(RuleStoreTest, XmlRoundTripWithAnyNameCase)
{
    SCA_SearchRuleList original;
    BuildTree(&original);
    SCA_XmlTextBuffer xml;
    ASSERT_EQ(original.ExportXml(1, &xml), 1);

    for (int upper = 0; upper < 2; ++upper) {
        // Parsed afresh in each round, because the second round renames the elements inside the
        // document itself.
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(xml.GetText().c_str())) << xml.GetText();
        pugi::xml_node root = doc.first_child();
        if (upper) {
            // The profile reader hands element names over in upper case.
            std::vector<pugi::xml_node> stack{root};
            while (!stack.empty()) {
                pugi::xml_node n = stack.back();
                stack.pop_back();
                std::string name = n.name();
                // The cast to unsigned char is needed because toupper is undefined for negative
                // values other than EOF, which a plain char can hold.
                for (char& c : name)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                n.set_name(name.c_str());
                // Only elements go on the stack. Text nodes have no name to change, so the stored
                // values keep their case.
                for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
                    if (c.type() == pugi::node_element)
                        stack.push_back(c);
            }
            EXPECT_STREQ(root.name(), "RULES");
        }
        SCA_SearchRuleList copy;
        SCA_SearchRuleFactory f(nullptr, 1);
        ASSERT_EQ(copy.ImportXml(root, &f), 1);
        SCA_ConfigObj a("R"), b("R");
        ASSERT_EQ(original.Serialize(&a), 1);
        ASSERT_EQ(copy.Serialize(&b), 1);
        EXPECT_EQ(a.IsEqual(&b), 1) << "upper " << upper;
    }
}

TEST(RuleStoreTest, BrokenInputLeavesNoRules)
{
    pelmr_test::ReportCatcher catcher;
    const char* bad[] = {
        // Unknown rule type.
        "<rules><ruletype>0</ruletype><rule><ruletype>99</ruletype></rule></rules>",
        // Rule type missing.
        "<rules><rule><operator>EQ</operator></rule></rules>",
        // A number that is no number.
        "<rules><rule><ruletype>7</ruletype><lowbound>ten</lowbound></rule></rules>",
        // An operator that does not exist.
        "<rules><rule><ruletype>1</ruletype><operator>ALMOST</operator></rule></rules>",
    };
    for (const char* text : bad) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(text));
        SCA_SearchRuleList list;
        SCA_SearchRuleFactory f(nullptr, 1);
        f.CreateRule(1, nullptr);
        EXPECT_EQ(list.ImportXml(doc.first_child(), &f), 0) << text;
        // A rule read before the error must not stay behind, so a failed import is judged by the
        // count as well as by the return value.
        EXPECT_EQ(list.GetRuleCount(), 0u) << text;
    }

    // Lists nested deeper than the limit are refused, not followed.
    std::string deep = "<rules>";
    // Builds forty rules of type 0, one inside the other, with the closing tags added by the
    // second loop. The document is well formed, so the refusal comes from the depth and not from
    // the parser.
    for (int i = 0; i < 40; ++i)
        deep += "<rule><ruletype>0</ruletype>";
    for (int i = 0; i < 40; ++i)
        deep += "</rule>";
    deep += "</rules>";
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(deep.c_str()));
    SCA_SearchRuleList list;
    EXPECT_EQ(list.ImportXml(doc.first_child(), nullptr), 0);
    EXPECT_EQ(list.GetRuleCount(), 0u);

    // The same through a configuration object with an unknown type.
    SCA_ConfigObj obj("Rules");
    // The first child is a valid file name rule and the second has type 27, which no rule uses.
    // The failure comes after a good rule, so the count of zero shows that this one was dropped
    // too.
    SCA_ConfigObj* child = obj.AddConfigObj("Rule");
    child->AddField("RuleType", static_cast<SCA_ULONG>(1));
    child = obj.AddConfigObj("Rule");
    child->AddField("RuleType", static_cast<SCA_ULONG>(27));
    EXPECT_EQ(list.Deserialize(&obj, nullptr), 0);
    EXPECT_EQ(list.GetRuleCount(), 0u);
}

TEST(RuleStoreTest, RuleSetRoundTripAndFirstMatch)
{
    SCA_SearchRuleFactory f(nullptr, 1);
    SCA_SearchRuleSet set(nullptr);
    SCA_SearchRuleList pictures;
    static_cast<SCA_SearchRuleExt*>(Add(&pictures, &f, 6, 0))->SetExtData("jpg png");
    ASSERT_EQ(set.AddRuleList("Pictures", &pictures), 1);
    SCA_SearchRule* big = nullptr;
    SCA_SearchRuleList scratch;
    big = Add(&scratch, &f, 7, SCA_RULE_OP_GT);
    static_cast<SCA_SearchRuleSize*>(big)->SetUnits(2);
    static_cast<SCA_SearchRuleSize*>(big)->SetLowBound(1);
    // This overload takes a single rule and a factory instead of a list. The rule still belongs to
    // scratch.
    ASSERT_EQ(set.AddRuleList("Big Files", &f, big), 1);

    SCA_ConfigObj obj("RuleSetObj");
    ASSERT_EQ(set.Serialize(&obj), 1);
    SCA_SearchRuleSet copy(nullptr);
    ASSERT_EQ(copy.Deserialize(&obj), 1);
    ASSERT_EQ(copy.Count(), 2u);
    SCA_FileTask task(1);
    task.SetFileName("a.png");
    // 5 << 20 is 5242880 bytes, above the 1 MB of "Big Files". The file a.png thus fits both lists
    // and the one added first wins, which also shows that the order survives storing. Renamed to
    // a.iso it fits only the second, and at 10 bytes it fits neither.
    task.SetSize(5u << 20);
    EXPECT_STREQ(copy.FindMatchingList(&task, nullptr, nullptr), "Pictures");
    task.SetFileName("a.iso");
    EXPECT_STREQ(copy.FindMatchingList(&task, nullptr, nullptr), "Big Files");
    task.SetSize(10);
    EXPECT_EQ(copy.FindMatchingList(&task, nullptr, nullptr), nullptr);
    SCA_SearchRuleList* found = nullptr;
    EXPECT_EQ(copy.GetRuleList("Big Files", &found), 1);
    EXPECT_EQ(copy.DeleteRuleList("Pictures"), 1);
    EXPECT_EQ(copy.Count(), 1u);
}

} // namespace
