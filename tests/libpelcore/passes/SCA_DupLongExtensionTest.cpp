// An extension of 64 bytes or more in a stored report: every rule that meets
// the report compares it whole (a category's filter, the in-report finder, a
// removal's select rule), so its files are found as the search found them.
#include "DupReportBuilder.h"
#include "SCA_ClsModule.h"
#include "SCA_DupAction.h"
#include "SCA_DupActionManager.h"
#include "SCA_DupCategoryRule.h"
#include "SCA_DupClassifier.h"
#include "SCA_DupCommand.h"
#include "SCA_DupFilter.h"
#include "SCA_DupFinder.h"
#include "SCA_SearchCommand.h"
#include "SCA_SearchReport.h"
#include "SCA_SearchRuleExt.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleList.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using pelmr_test::AddTestSet;

enum Door { CATEGORY_FILTER, FINDER, REMOVAL_SELECT_RULE };

struct LongExtCase {
    const char* name;
    Door door;
    // The extension of the set's files: 63 bytes fit the file record, 64
    // and more do not; a two-byte letter straddles the record's end.
    std::string extension;
};

void PrintTo(const LongExtCase& c, std::ostream* os)
{
    *os << c.name;
}

class DupLongExtension : public pelmr_test::Sandbox, public testing::WithParamInterface<LongExtCase> {
protected:
    // A report of the long-extension pair and a pair of ".txt" files,
    // saved and loaded back as a stored report is.
    void SetUp() override
    {
        Sandbox::SetUp();
        const std::string& ext = GetParam().extension;
        SCA_DupReport made(nullptr, nullptr, nullptr);
        AddTestSet(made, 500, {{"/data/a", "doc." + ext}, {"/data/b", "doc." + ext}});
        AddTestSet(made, 400, {{"/data/a", "notes.txt"}, {"/data/b", "notes.txt"}});
        const std::string file = Path("stored.bkr").string();
        SCA_ULONG error = 0;
        ASSERT_EQ(made.Save(file.c_str(), nullptr, &error), 1) << error;
        ASSERT_EQ(m_report.Load(file.c_str(), nullptr, 1, &error), 1) << error;
        ASSERT_EQ(m_report.GetDupSetCount(), 2u);
    }

    // Files of the report the door finds with the rule naming the extension.
    SCA_ULONG Found(Door door)
    {
        const std::string& ext = GetParam().extension;
        SCA_SearchRuleFactory factory(nullptr, 1);
        switch (door) {
        case CATEGORY_FILTER: {
            // The category the classifier makes, turned back into its rule.
            SCA_ClsModule::InstallCategoryMatcher();
            SCA_DupClassifier classifier(nullptr, nullptr, nullptr, nullptr);
            EXPECT_EQ(classifier.Init(), 1);
            EXPECT_EQ(classifier.DoClassify(&m_report, 100, 1, nullptr), 1);
            std::string category;
            for (SCA_ULONG b = 0; b < SCA_NameHashTable<tagSCA_CLS_CATEGORY*>::BUCKETS; ++b)
                if (SCA_List<tagSCA_CLS_CATEGORY*>* bucket = classifier.GetCatHash()->GetBucket(b))
                    for (auto& item : *bucket)
                        if (std::string(item.element->name) != "TXT Files")
                            category = item.element->name;
            SCA_SearchRuleList rules;
            EXPECT_EQ(SCA_DupBuildCategoryRule(100, category.c_str(), &rules, &factory, nullptr, nullptr), 1);
            EXPECT_EQ(rules.Init(nullptr, nullptr, nullptr), 1);
            SCA_DupFilter filter(nullptr, nullptr, nullptr);
            EXPECT_EQ(filter.DoFilter(&m_report, &rules), 1);
            SCA_ULONG files = 0;
            for (auto& s : *m_report.GetSetList())
                if (s.element->IsFiltered())
                    files += s.element->GetFileCount();
            return files;
        }
        case FINDER: {
            SCA_SearchCommand command;
            SCA_SearchRule* rule = nullptr;
            EXPECT_EQ(command.GetSearchRules()->AddRule(&factory, SCA_RULE_EXTENSIONS, &rule, SCA_NONE, SCA_NONE), 1);
            static_cast<SCA_SearchRuleExt*>(rule)->SetExtData(SCA_SearchRuleExt::ListItem(ext).c_str());
            SCA_SearchReport found;
            SCA_DupFinder finder(nullptr, nullptr, nullptr);
            EXPECT_EQ(finder.StartSearch(&m_report, &command, &found), 1);
            while (finder.GetProcessStatus() == SCA_STATUS_RUNNING)
                SCA_Sleep(1);
            EXPECT_EQ(finder.GetProcessStatus(), SCA_STATUS_COMPLETED);
            return found.GetResultFiles();
        }
        case REMOVAL_SELECT_RULE: {
            // Delete every file but the oldest of a set whose files all
            // carry the extension.
            SCA_DupCommand command(nullptr);
            SCA_DupAction* action = nullptr;
            EXPECT_EQ(command.AddAction(&action), 1);
            action->SetOriginalMode(SCA_DUP_ORIGINAL_OLDEST);
            action->SetActionType(SCA_DUP_ACTION_DELETE);
            action->SetSelectMode(0);
            auto* rule = new SCA_SearchRuleExt();
            rule->SetOperator(SCA_RULE_OP_EQ);
            rule->SetExtData(SCA_SearchRuleExt::ListItem(ext).c_str());
            EXPECT_EQ(action->GetSelectRules()->AddRule(rule, SCA_NONE, SCA_NONE), 1);
            SCA_DupActionManager manager(nullptr, nullptr, nullptr);
            EXPECT_EQ(manager.AnalyzeDuplicates(&command, &m_report), 1);
            SCA_ULONG files = 0;
            for (auto& s : *m_report.GetSetList())
                if (s.element->GetActionType() == SCA_DUP_ACTION_DELETE)
                    files += s.element->GetFileCount();
            return files;
        }
        }
        return 0;
    }

    SCA_DupReport m_report{nullptr, nullptr, nullptr};
};

TEST_P(DupLongExtension, RuleFindsTheFilesOfItsExtensionOnly)
{
    EXPECT_EQ(Found(GetParam().door), 2u);
}

const std::string kLong(70, 'x');
const std::string k63(63, 'y');
// 62 ASCII bytes and a two-byte letter: the record keeps 62 of its 64.
const std::string kStraddling = std::string(62, 'z') + "\xC3\xA9";

INSTANTIATE_TEST_SUITE_P(Doors, DupLongExtension,
                         testing::Values(LongExtCase{"CategoryFilter70", CATEGORY_FILTER, kLong},
                                         LongExtCase{"CategoryFilterStraddling", CATEGORY_FILTER, kStraddling},
                                         LongExtCase{"Finder70", FINDER, kLong}, LongExtCase{"Finder63", FINDER, k63},
                                         LongExtCase{"RemovalSelectRule70", REMOVAL_SELECT_RULE, kLong},
                                         LongExtCase{"RemovalSelectRuleStraddling", REMOVAL_SELECT_RULE, kStraddling}),
                         [](const testing::TestParamInfo<LongExtCase>& info) { return std::string(info.param.name); });

} // namespace
