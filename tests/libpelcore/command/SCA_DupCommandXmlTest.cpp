/*
 * Checks the XML profile that SCA_DupCommand writes with ExportXml and reads with ImportXml.
 * Export tests fill a command through its setters, write a file below the fixture's directory,
 * then compare its text, run XmlLint on it or import it into a second command. Import tests go
 * through ImportText, which saves a handwritten profile and loads it. The two directions are not
 * mirror images: some settings are not exported, file inputs return as directories, and absent
 * elements take import defaults that can differ from those of the constructor. Several expected
 * values below exist to hold these differences in place.
 */
#include "DupConfigFixture.h"

#include "SCA_DupCommand.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleText.h"

#include <gtest/gtest.h>

using pelmr_test::DupConfigFixture;
using pelmr_test::ReportCatcher;

namespace {

class DupXmlTest : public DupConfigFixture {
protected:
    std::string ProfilePath(const char* name = "profile.xml") const { return Path(name).string(); }

    // Writes a profile text and imports it into cmd.
    int ImportText(SCA_DupCommand* cmd, const std::string& text)
    {
        // Calls within one test share the name in.xml, so a later profile takes the place of the
        // earlier one.
        WriteFile("in.xml", text);
        // The temporary string from ProfilePath lives until the end of this full expression, so
        // its c_str() stays valid during the import. Keeping that pointer for a later statement
        // would leave it dangling.
        return cmd->ImportXml(m_product.get(), ProfilePath("in.xml").c_str());
    }
};

TEST_F(DupXmlTest, ExportWritesTheProfileLines)
{
    SCA_DupCommand c(m_user.get());
    c.SetName("A&B <x>");
    c.AddInputDir("/data/it's");
    c.AddInput(SCA_DUP_INPUT_FILE, "/data/f.txt");
    c.SetPerfMode(1);
    c.SetSaveReport(1);
    c.SetSaveReportFile("/out/r.pdf");
    // The first action sets only its type, so its original stays at the default, which is written
    // as MTIME with OLDEST. The second covers the DIR form and the MOVE-TO attribute.
    SCA_DupAction* a = nullptr;
    ASSERT_TRUE(c.AddAction(&a));
    a->SetActionType(SCA_DUP_ACTION_DELETE);
    ASSERT_TRUE(c.AddAction(&a));
    a->SetOriginalMode(SCA_DUP_ORIGINAL_LOCATION);
    a->SetOriginalLocation("/keep");
    a->SetActionType(SCA_DUP_ACTION_MOVE);
    a->SetActionValue("/moved");
    ASSERT_TRUE(c.ExportXml(m_product.get(), ProfilePath().c_str()));
    // The whole text is compared, so order, indentation and blank lines count as part of the
    // format. Special characters are escaped in attributes and in element text, perf mode 1
    // appears as MEDIUM, and the file input is written as a directory element. No shortcut or
    // send-report element appears, since neither was set.
    EXPECT_EQ(ReadFile(ProfilePath()), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<duplicates name='A&amp;B &lt;x&gt;'>\n"
                                       "\n"
                                       "  <directories>\n"
                                       "    <directory>/data/it&apos;s</directory>\n"
                                       "    <directory>/data/f.txt</directory>\n"
                                       "  </directories>\n"
                                       "\n"
                                       "  <signature>SHA256</signature>\n"
                                       "  <sig-mode>0</sig-mode>\n"
                                       "  <sig-threshold>100</sig-threshold>\n"
                                       "  <max-dup-set>10000</max-dup-set>\n"
                                       "  <max-disp-set>10000</max-disp-set>\n"
                                       "  <show-users>no</show-users>\n"
                                       "  <speed>MEDIUM</speed>\n"
                                       "  <streams>2</streams>\n"
                                       "  <scanners mode='0'>1</scanners>\n"
                                       "  <host>AUTO-SELECT</host>\n"
                                       "  <save-report format='6' mode='0'>/out/r.pdf</save-report>\n"
                                       "\n"
                                       "  <exclude>\n"
                                       "    <directory>/proc</directory>\n"
                                       "    <directory>/sys</directory>\n"
                                       "    <directory>/dev</directory>\n"
                                       "    <directory>/run</directory>\n"
                                       "  </exclude>\n"
                                       "\n"
                                       "  <actions mode='SELECT'>\n"
                                       "    <action>\n"
                                       "      <original mode='MTIME'>OLDEST</original>\n"
                                       "      <do>DELETE</do>\n"
                                       "    </action>\n"
                                       "    <action>\n"
                                       "      <original mode='DIR'>/keep</original>\n"
                                       "      <do mode='MOVE-TO'>/moved</do>\n"
                                       "    </action>\n"
                                       "  </actions>\n"
                                       "\n"
                                       "</duplicates>\n");
    EXPECT_EQ(XmlLint(ProfilePath()), 0);
}

// The parameter is one awkward text that goes into names, paths, addresses and rules alike, so a
// single place that forgets to escape it spoils the profile.
class DupXmlHostileTest : public DupXmlTest, public testing::WithParamInterface<const char*> {};

TEST_P(DupXmlHostileTest, HostileTextsGiveWellFormedProfiles)
{
    const std::string text = GetParam();
    SCA_DupCommand c(m_user.get());
    c.SetName(text.c_str());
    c.SetShortcut(text.c_str());
    c.SetHostName(text.c_str());
    c.AddInputDir(("/data/" + text).c_str());
    c.GetExcludeDirs()->AddField(("/skip/" + text).c_str(), "", 0);
    c.SetSaveReport(1);
    c.SetSaveReportFile(("/out/" + text).c_str());
    c.SetSendReport(1);
    c.SetSendReportAddress(text.c_str());
    c.GetSendReportOptions()->SetSubject(text.c_str());
    SCA_SearchRuleFactory factory(m_user.get(), 1);
    SCA_SearchRule* rule = nullptr;
    ASSERT_TRUE(c.GetSearchRules()->AddRule(&factory, SCA_RULE_FILE_NAME, &rule, SCA_NONE, SCA_NONE));
    // The cast is unchecked and relies on the factory building an SCA_SearchRuleText for
    // SCA_RULE_FILE_NAME. If that rule type gets another class, this line and the one for the
    // select rule must change with it.
    static_cast<SCA_SearchRuleText*>(rule)->SetValue(text.c_str());
    SCA_DupAction* a = nullptr;
    ASSERT_TRUE(c.AddAction(&a));
    a->SetOriginalMode(SCA_DUP_ORIGINAL_LOCATION);
    a->SetOriginalLocation(("/keep/" + text).c_str());
    a->SetActionType(SCA_DUP_ACTION_MOVE);
    a->SetActionValue(("/moved/" + text).c_str());
    // AddRule redirects the pointer to the action's own rule, so the text has to be set again; the
    // first rule keeps its value.
    ASSERT_TRUE(a->GetSelectRules()->AddRule(&factory, SCA_RULE_FILE_NAME, &rule, SCA_NONE, SCA_NONE));
    static_cast<SCA_SearchRuleText*>(rule)->SetValue(text.c_str());

    ASSERT_TRUE(c.ExportXml(m_product.get(), ProfilePath().c_str()));
    // On failure the whole profile is printed, which shows the place where the text broke the
    // markup.
    EXPECT_EQ(XmlLint(ProfilePath()), 0) << ReadFile(ProfilePath());

    SCA_DupCommand back(m_user.get());
    // The import must succeed for the damaged texts too; only the comparison of their content is
    // skipped below.
    ASSERT_TRUE(back.ImportXml(m_product.get(), ProfilePath().c_str()));
    bool plain = true; // texts XML can carry as they are
    // The unsigned type matters: as a signed char, the byte 0xc3 of the accented text would be
    // -61, fall below 0x20 and wrongly count as a control character. Tab, line feed and carriage
    // return are the only characters below 0x20 that XML 1.0 allows.
    for (unsigned char ch : text)
        if (ch < 0x20 && ch != '\t' && ch != '\n' && ch != '\r')
            plain = false;
    // The byte 0xff never occurs in valid UTF-8, so such a text cannot come back unchanged from a
    // UTF-8 profile.
    if (text.find('\xff') != std::string::npos)
        plain = false;
    if (plain) {
        EXPECT_EQ(std::string(back.GetName()), text);
        EXPECT_EQ(std::string(back.GetShortcut()), text);
        EXPECT_EQ(std::string(back.GetInputs()->GetHead()->name), "/data/" + text);
        EXPECT_EQ(std::string(back.GetSaveReportFile()), "/out/" + text);
        EXPECT_EQ(std::string(back.GetSendReportAddress()), text);
        EXPECT_TRUE(back.GetExcludeDirs()->IsFieldExists(("/skip/" + text).c_str()));
        SCA_DupAction* b = nullptr;
        ASSERT_TRUE(back.GetAction(0, &b));
        EXPECT_EQ(std::string(b->GetActionValue()), "/moved/" + text);
        EXPECT_EQ(b->GetSelectRules()->GetRuleCount(), 1u);
    }
}

// Six of the eight texts must return exactly. The one with control characters and the one with
// invalid bytes only have to give a well-formed profile that imports. "&amp; twice" checks that an
// ampersand is escaped even where the text already looks like an entity; otherwise it would come
// back as "& twice".
INSTANTIATE_TEST_SUITE_P(Texts, DupXmlHostileTest,
                         testing::Values("A&B <x>", "it's \"quoted\"", "]]> end", "a\tb", "&amp; twice", "ctl\x01\x1f",
                                         "bad\xff\xfe bytes", "caf\xc3\xa9 \xe2\x82\xac"));

TEST_F(DupXmlTest, ImportGivesBackWhatExportWrote)
{
    // 9 + 1000 + 6 = 1015 characters, far beyond the 260 bytes of a short text field.
    std::string longPath = "/reports/" + std::string(1000, 'p') + "/r.pdf";
    SCA_DupCommand c(m_user.get());
    c.SetName("Round Trip");
    c.SetShortcut("F7");
    c.AddInputDir("/data/one");
    c.AddInput(SCA_DUP_INPUT_FILE, "/data/two.bin");
    c.SetSignatureType(6);
    c.SetSignatureMode(2);
    c.SetSigThreshold(300);
    c.SetMaxDupFileSet(5);
    c.SetMaxDisplaySet(6);
    c.SetShowUsers(1);
    c.SetPerfMode(2);
    c.SetStreamCount(3);
    c.SetDirScanThreads(4);
    c.SetDirScanMode(1);
    c.SetHostName("scanner-7");
    c.SetReportTitle("Not Exported");
    c.SetSaveReport(1);
    c.SetSaveReportFormat(14);
    c.SetSaveReportMode(5);
    c.SetSaveReportFile(longPath.c_str());
    c.SetSendReport(1);
    // Format 0 differs from the default 6, so the later check fails if zero is taken for "not set"
    // on either side.
    c.SetSendReportFormat(0);
    c.SetSendReportMode(1);
    c.SetSendReportAddress("a@b.c");
    c.GetSendReportOptions()->SetSubject("not read back");
    // The default exclusions are removed here, so the profile lists only /data/one/tmp. This
    // prepares the check on the imported list further down.
    c.GetExcludeDirs()->Clear();
    c.GetExcludeDirs()->AddField("/data/one/tmp", "", 0);
    c.SetActionsMode(1);
    SCA_DupAction* a = nullptr;
    ASSERT_TRUE(c.AddAction(&a));
    a->SetActionType(SCA_DUP_ACTION_HARD_LINK);
    a->SetOriginalMode(SCA_DUP_ORIGINAL_NEWEST);

    ASSERT_TRUE(c.ExportXml(m_product.get(), ProfilePath().c_str()));
    SCA_DupCommand b(m_user.get());
    ASSERT_TRUE(b.ImportXml(m_product.get(), ProfilePath().c_str()));
    EXPECT_STREQ(b.GetName(), "Round Trip");
    EXPECT_STREQ(b.GetShortcut(), "F7");
    EXPECT_EQ(b.GetSignatureType(), 6u);
    EXPECT_EQ(b.GetSignatureMode(), 2u);
    EXPECT_EQ(b.GetSigThreshold(), 300u);
    EXPECT_EQ(b.GetMaxDupFileSet(), 5u);
    EXPECT_EQ(b.GetMaxDisplaySet(), 6u);
    EXPECT_EQ(b.GetShowUsers(), 1);
    EXPECT_EQ(b.GetPerfMode(), 2u);
    // The profile carries the speed by name, and the import derives the delays from it: LOW, mode
    // 2, gives a file delay of 50.
    EXPECT_EQ(b.GetFileDelay(), 50u);
    EXPECT_EQ(b.GetStreamCount(), 3u);
    EXPECT_EQ(b.GetDirScanThreads(), 4u);
    EXPECT_EQ(b.GetDirScanMode(), 1u);
    EXPECT_STREQ(b.GetHostName(), "scanner-7");
    // The report title is not part of the profile, so the import leaves the constructor's title
    // and "Not Exported" is lost.
    EXPECT_STREQ(b.GetReportTitle(), "Duplicate Files Report");
    EXPECT_EQ(b.GetSaveReport(), 1);
    EXPECT_EQ(b.GetSaveReportFormat(), 14u);
    EXPECT_EQ(b.GetSaveReportMode(), 5u);
    EXPECT_EQ(std::string(b.GetSaveReportFile()), longPath); // whole, not cut at 260
    EXPECT_EQ(b.GetSendReport(), 1);
    EXPECT_EQ(b.GetSendReportFormat(), 0u);
    EXPECT_STREQ(b.GetSendReportAddress(), "a@b.c");
    EXPECT_STREQ(b.GetSendReportOptions()->GetSubject(), "");
    ASSERT_EQ(b.GetInputs()->Count(), 2u);
    EXPECT_EQ(b.GetInputs()->GetTail()->element, SCA_DUP_INPUT_DIR); // file inputs come back as directories
    // Import adds the listed directories to the four default exclusions instead of replacing them.
    // Exclusions that were removed before the export are therefore back after the import.
    EXPECT_EQ(Names(b.GetExcludeDirs()), (std::vector<std::string>{"/proc", "/sys", "/dev", "/run", "/data/one/tmp"}));
    EXPECT_EQ(b.GetActionsMode(), 1u);
    SCA_DupAction* back = nullptr;
    ASSERT_TRUE(b.GetAction(0, &back));
    EXPECT_EQ(back->GetActionType(), SCA_DUP_ACTION_HARD_LINK);
    EXPECT_EQ(back->GetOriginalMode(), SCA_DUP_ORIGINAL_NEWEST);
}

TEST_F(DupXmlTest, MissingElementsTakeTheImportDefaults)
{
    SCA_DupCommand c(m_user.get());
    ASSERT_TRUE(ImportText(&c, "<duplicates name='Bare'><directories><directory>/d</directory></directories>"
                               "</duplicates>"));
    EXPECT_EQ(c.GetSignatureType(), 0u);
    // Without its element the threshold becomes 1024, although a new command has 100; likewise the
    // streams become 1, not 2. A missing element is thus not the same as a missing key in the
    // stored form, which keeps the constructor's value.
    EXPECT_EQ(c.GetSigThreshold(), 1024u);
    EXPECT_EQ(c.GetStreamCount(), 1u);
    EXPECT_EQ(c.GetPerfMode(), 0u);
    EXPECT_EQ(c.GetFileDelay(), 0u);
    EXPECT_EQ(c.GetBlockDelay(), 0u);
    EXPECT_EQ(c.GetDirScanThreads(), 1u);
    EXPECT_EQ(c.GetSaveReport(), 0);
    EXPECT_EQ(c.GetActionList()->Count(), 0u);

    // The same command is imported into again. An empty scanners element gives 2 threads, while a
    // missing one gave 1, and the empty directories element is accepted and leaves no trace of the
    // earlier /d.
    ASSERT_TRUE(ImportText(&c, "<duplicates name='S'><directories/><scanners/><speed>MEDIUM</speed>"
                               "<show-users>yes</show-users></duplicates>"));
    EXPECT_EQ(c.GetDirScanThreads(), 2u);
    EXPECT_EQ(c.GetPerfMode(), 1u);
    EXPECT_EQ(c.GetFileDelay(), 5u);
    EXPECT_EQ(c.GetBlockDelay(), 1u);
    EXPECT_EQ(c.GetShowUsers(), 1);
    EXPECT_EQ(c.GetInputs()->Count(), 0u);
}

TEST_F(DupXmlTest, OriginalModeTextIsCaseSensitive)
{
    SCA_DupCommand c(m_user.get());
    // Three actions cover the three outcomes for the original: a value in the wrong case, a
    // correct one, and a directory.
    const char* profile = "<duplicates name='x'><directories/><actions mode='EXECUTE'>"
                          "<action><original mode='MTIME'>newest</original><do>DELETE</do></action>"
                          "<action><original mode='MTIME'>NEWEST</original><do>SHORTCUT</do></action>"
                          "<action><original mode='DIR'>/keep//a/../b/</original>"
                          "<do mode='MOVE-TO'>/m</do></action>"
                          "</actions></duplicates>";
    ASSERT_TRUE(ImportText(&c, profile));
    EXPECT_EQ(c.GetActionsMode(), 1u);
    SCA_DupAction* a = nullptr;
    ASSERT_TRUE(c.GetAction(0, &a));
    // The lowercase "newest" is not recognized and does not fail the import; the mode stays 0, the
    // one exported as OLDEST. Only the uppercase spelling in the next action gives 1.
    EXPECT_EQ(a->GetOriginalMode(), 0u);
    EXPECT_EQ(a->GetActionType(), SCA_DUP_ACTION_DELETE);
    EXPECT_STREQ(a->GetActionValue(), "");
    ASSERT_TRUE(c.GetAction(1, &a));
    EXPECT_EQ(a->GetOriginalMode(), 1u);
    ASSERT_TRUE(c.GetAction(2, &a));
    EXPECT_EQ(a->GetOriginalMode(), 2u);
    // The location is normalized on import: in /keep//a/../b/ the double slash collapses, "a/.."
    // cancels out and the trailing slash goes, which leaves /keep/b.
    EXPECT_STREQ(a->GetOriginalLocation(), "/keep/b");
    EXPECT_EQ(a->GetActionType(), SCA_DUP_ACTION_MOVE);
    EXPECT_STREQ(a->GetActionValue(), "/m");
}

// A profile that the import must refuse, with the error it has to report. The name becomes part of
// the test's name, so it may hold only letters and digits.
struct XmlRefusalCase {
    const char* name;
    const char* profile;
    const char* message; // "" when the import fails without a message of its own
};

class DupXmlRefusalTest : public DupXmlTest, public testing::WithParamInterface<XmlRefusalCase> {};

TEST_P(DupXmlRefusalTest, BadProfilesAreRefused)
{
    const XmlRefusalCase& p = GetParam();
    SCA_DupCommand c(m_user.get());
    // Created before the import so that it catches the messages reported while the profile is
    // read.
    ReportCatcher reports;
    EXPECT_FALSE(ImportText(&c, p.profile));
    if (*p.message) {
        EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, p.message)) << p.name;
    } else {
        // For a silent refusal neither of the two general messages may appear. This shows that the
        // profile was loaded and had the right outer form, and that the import failed at a later
        // step.
        EXPECT_FALSE(reports.HasText("Invalid profile XML file.")) << p.name;
        EXPECT_FALSE(reports.HasText("Error loading XML command file")) << p.name;
    }
}

// The cases go from the outside inwards: root and required sections, XML syntax, then the parts of
// an action. An empty directories list is valid, but an empty directory entry inside it is
// refused. The bad child is written as "item" yet reported as ITEM, so the expected message needs
// the uppercase form.
INSTANTIATE_TEST_SUITE_P(
    Profiles, DupXmlRefusalTest,
    testing::Values(
        XmlRefusalCase{"WrongRoot", "<duplicate name='x'><directories/></duplicate>", "Invalid profile XML file."},
        XmlRefusalCase{"NoDirectories", "<duplicates name='x'></duplicates>", "Invalid profile XML file."},
        XmlRefusalCase{"NoName", "<duplicates><directories/></duplicates>", ""},
        XmlRefusalCase{"EmptyDirectory", "<duplicates name='x'><directories><directory/></directories></duplicates>",
                       ""},
        XmlRefusalCase{"NotWellFormed", "<duplicates name='x'><directories></duplicates>",
                       "Error loading XML command file - "},
        XmlRefusalCase{"BadActionChild",
                       "<duplicates name='x'><directories/><actions mode='SELECT'><item/></actions></duplicates>",
                       "Invalid element 'ITEM' in dup actions list"},
        XmlRefusalCase{"NoActionsMode", "<duplicates name='x'><directories/><actions/></duplicates>", ""},
        XmlRefusalCase{"NoOriginal",
                       "<duplicates name='x'><directories/><actions mode='SELECT'><action><do>DELETE</do></action>"
                       "</actions></duplicates>",
                       "Duplicates action ORIGINAL section is missing"},
        XmlRefusalCase{"NoOriginalMode",
                       "<duplicates name='x'><directories/><actions mode='SELECT'><action><original>OLDEST</original>"
                       "<do>DELETE</do></action></actions></duplicates>",
                       "Duplicates action ORIGINAL mode is missing"},
        XmlRefusalCase{"NoOriginalValue",
                       "<duplicates name='x'><directories/><actions mode='SELECT'><action><original mode='MTIME'/>"
                       "<do>DELETE</do></action></actions></duplicates>",
                       "Duplicates action ORIGINAL value is missing"},
        XmlRefusalCase{"NoDo",
                       "<duplicates name='x'><directories/><actions mode='SELECT'><action>"
                       "<original mode='MTIME'>OLDEST</original></action></actions></duplicates>",
                       "Duplicates action DO section is missing"},
        XmlRefusalCase{"CompressTypeIsInvalid",
                       "<duplicates name='x'><directories/><actions mode='SELECT'><action>"
                       "<original mode='MTIME'>OLDEST</original><do>INV</do></action></actions></duplicates>",
                       ""}),
    [](const testing::TestParamInfo<XmlRefusalCase>& info) { return std::string(info.param.name); });

TEST_F(DupXmlTest, EntitiesOfADocumentTypeAreNeverExpanded)
{
    SCA_DupCommand c(m_user.get());
    // The profile declares an external entity that points to a local file and uses it in the name.
    // The import succeeds, but the name must keep the literal reference "&e;", so no file content
    // can reach the command through a profile.
    ASSERT_TRUE(ImportText(&c, "<!DOCTYPE d [<!ENTITY e SYSTEM 'file:///etc/hostname'>]><duplicates name='&e;'>"
                               "<directories/></duplicates>"));
    EXPECT_STREQ(c.GetName(), "&e;");
}

TEST_F(DupXmlTest, CompressActionsExportAsInvalidAndDoNotImport)
{
    SCA_DupCommand c(m_user.get());
    c.SetName("zip");
    SCA_DupAction* a = nullptr;
    ASSERT_TRUE(c.AddAction(&a));
    a->SetActionType(SCA_DUP_ACTION_COMPRESS);
    // Export succeeds even though a compress action has no text of its own in the profile format;
    // it is written as INV. Import refuses that word, so such a profile cannot be loaded again.
    ASSERT_TRUE(c.ExportXml(m_product.get(), ProfilePath().c_str()));
    EXPECT_NE(ReadFile(ProfilePath()).find("<do>INV</do>"), std::string::npos);
    SCA_DupCommand b(m_user.get());
    EXPECT_FALSE(b.ImportXml(m_product.get(), ProfilePath().c_str()));
}

TEST_F(DupXmlTest, ImportStartsFromTheDefaults)
{
    SCA_DupCommand c(m_user.get());
    // Stream count, input and action are set first to show that nothing survives the import. The
    // count becomes 1, the import default, and neither the old 8 nor the constructor's 2.
    c.SetStreamCount(8);
    c.AddInputDir("/old");
    SCA_DupAction* a = nullptr;
    c.AddAction(&a);
    ASSERT_TRUE(ImportText(&c, "<duplicates name='n'><directories><directory>/new</directory></directories>"
                               "</duplicates>"));
    EXPECT_EQ(c.GetStreamCount(), 1u);
    ASSERT_EQ(c.GetInputs()->Count(), 1u);
    EXPECT_STREQ(c.GetInputs()->GetHead()->name, "/new");
    EXPECT_EQ(c.GetActionList()->Count(), 0u);
}

TEST_F(DupXmlTest, ExportToAMissingDirectoryFailsAndLeavesNoFile)
{
    SCA_DupCommand c(m_user.get());
    ReportCatcher reports;
    // ExportXml must fail when the parent directory is missing and must not create it. Checking
    // the topmost missing part, "missing", covers the directories and the file in one step.
    EXPECT_FALSE(c.ExportXml(m_product.get(), Path("missing/dir/p.xml").c_str()));
    EXPECT_FALSE(std::filesystem::exists(Path("missing")));
}

} // namespace
