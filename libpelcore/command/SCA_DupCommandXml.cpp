// The XML profile of a duplicate-search command.
#include "SCA_DupCommand.h"

#include "SCA_Escape.h"
#include "SCA_Report.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SignatureName.h"
#include "SCA_XmlElement.h"
#include "SCA_XmlExporter.h"
#include "SCA_XmlFile.h"
#include "SCA_XmlImporter.h"
#include "SCA_XmlParser.h"

#include <cstring>
#include <string>

namespace {

// The names are what a profile holds and the numbers what the command stores, so "SHA512" reads as
// 7. ExportXml takes its text from SCA_GetSignatureSName, not from here, so the two sets of names
// must agree for a profile to read back. The null name ends the table.
const tagSCA_XML_ENUM kSignatures[] = {
    {"SHA256", 0}, {"SHA512", 7}, {"SHA1", 1}, {"MD5", 2}, {"BLAKE2S", 5}, {"BLAKE2B", 6}, {nullptr, 0},
};
// Must agree with the names GetPerfModeName gives, which ExportXml writes.
const tagSCA_XML_ENUM kSpeeds[] = {{"FULL", 0}, {"MEDIUM", 1}, {"LOW", 2}, {nullptr, 0}};
// Must agree with GetActionsModeName; here a name missing from the table fails the whole import,
// not just this setting.
const tagSCA_XML_ENUM kActionsModes[] = {{"SELECT", 0}, {"EXECUTE", 1}, {nullptr, 0}};

// Returns a temporary string: its c_str() lasts until the end of the full AddString call, so use
// it only inside that call and never keep the pointer.
std::string Esc(const char* text)
{
    return SCA_XmlTextBuilder::Escape(text);
}

} // namespace

// Builds the profile in the exporter and uses the path only in the closing SaveFile, so an action
// that cannot be exported returns 0 before that. A tag changed here must be changed in ImportXml
// too.
int SCA_DupCommand::ExportXml(SPP_Config* config, const char* path)
{
    SCA_XmlExporter x(config);
    x.AddString(0, "<duplicates name='%s'>", Esc(GetName()).c_str());
    x.AddString(0, "%s", "");
    // Written even without inputs, because ImportXml refuses a profile that lacks this element.
    x.AddString(1, "<directories>");
    for (SCA_ListItem<SCA_ULONG>& item : m_inputs)
        x.AddString(2, "<directory>%s</directory>", Esc(item.name).c_str());
    x.AddString(1, "</directories>");
    x.AddString(0, "%s", "");
    x.AddString(1, "<signature>%s</signature>", SCA_GetSignatureSName(m_signatureType));
    x.AddString(1, "<sig-mode>" SCA_FMT_UL "</sig-mode>", m_signatureMode);
    x.AddString(1, "<sig-threshold>" SCA_FMT_UL "</sig-threshold>", m_sigThreshold);
    x.AddString(1, "<max-dup-set>" SCA_FMT_UL "</max-dup-set>", m_maxDupFileSet);
    x.AddString(1, "<max-disp-set>" SCA_FMT_UL "</max-disp-set>", m_maxDisplaySet);
    x.AddString(1, "<show-users>%s</show-users>", m_showUsers ? "yes" : "no");
    x.AddString(1, "<speed>%s</speed>", GetPerfModeName(m_perfMode));
    // Unsigned, so every stored count reads back as written.
    x.AddString(1, "<streams>" SCA_FMT_UL "</streams>", m_streamCount);
    // The scan mode is the attribute and the thread count the text: mode 1 with 4 threads gives
    // <scanners mode='1'>4</scanners>.
    x.AddString(1, "<scanners mode='" SCA_FMT_UL "'>" SCA_FMT_UL "</scanners>", m_dirScanMode, m_dirScanThreads);
    x.AddString(1, "<host>%s</host>", Esc(m_hostName).c_str());
    if (GetShortcut()[0])
        x.AddString(1, "<shortcut>%s</shortcut>", Esc(GetShortcut()).c_str());
    // The element itself is the flag: ImportXml turns the saving of reports on when it finds one,
    // so nothing is written when it is off.
    if (m_saveReport)
        x.AddString(1, "<save-report format='" SCA_FMT_UL "' mode='" SCA_FMT_UL "'>%s</save-report>",
                    m_saveReportFormat, m_saveReportMode, Esc(m_saveReportFile).c_str());
    if (m_sendReport) {
        x.AddString(1, "<send-report format='" SCA_FMT_UL "' mode='" SCA_FMT_UL "'>%s</send-report>",
                    m_sendReportFormat, m_sendReportMode, Esc(m_sendReportAddress).c_str());
        x.AddEmailOptions(1, "send-report-options", &m_sendReportOptions);
    }
    // Rules, excludes and actions are left out when empty; ImportXml takes each as optional.
    if (GetSearchRules()->GetRuleCount() > 0) {
        x.AddString(0, "%s", "");
        GetSearchRules()->ExportXml(1, &x);
    }
    if (GetExcludeDirs()->GetFieldCount() > 0) {
        x.AddString(0, "%s", "");
        x.AddExcludeDirs(1, GetExcludeDirs());
    }
    if (m_actions.Count() > 0) {
        x.AddString(0, "%s", "");
        x.AddString(1, "<actions mode='%s'>", GetActionsModeName());
        for (SCA_ListItem<SCA_DupAction*>& item : m_actions)
            if (!item.element->ExportXml(&x))
                return 0;
        x.AddString(1, "</actions>");
    }
    x.AddString(0, "%s", "");
    x.AddString(0, "</duplicates>");
    SCA_ULONG error = 0;
    return x.SaveFile(path, &error);
}

// Replaces this command's settings by those of the profile. The command is cleared before the file
// is opened and filled as elements are read, so after a 0 it is empty or partly filled and its
// former settings are gone. Look-ups use upper-case names though ExportXml writes lower-case tags,
// so the parser has to deliver names in upper case.
int SCA_DupCommand::ImportXml(SPP_Config*, const char* path)
{
    SCA_SearchRuleFactory factory(GetUserConfig(), 1);
    SCA_XmlParser parser(1, 1);
    SCA_XmlImporter in;
    SCA_XmlFile file;

    // Has to come first: inputs and actions are added to what is there, and the report flags below
    // are only ever set to 1.
    ClearAll();
    ResetAll();

    SCA_ULONG error = 0;
    if (!parser.LoadXmlFile(path, &file, &error)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Error loading XML command file - %s", SCA_ShownName(path).c_str());
        return 0;
    }
    SCA_XmlElement* root = nullptr;
    // The order of the tests matters: the root and its name are checked for null before strcmp
    // reads them.
    if (!file.GetRootElement(&root) || !root || !root->GetName() || std::strcmp(root->GetName(), "DUPLICATES") != 0) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Invalid profile XML file.");
        return 0;
    }
    char name[SCA_NAME_SIZE] = {};
    if (!in.GetStringProperty(root, "NAME", name, sizeof(name), nullptr))
        return 0;
    SetName(name);

    SCA_XmlElement* dirs = nullptr;
    if (!root->GetElement("DIRECTORIES", &dirs)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Invalid profile XML file.");
        return 0;
    }
    for (SCA_ListItem<SCA_XmlElement*>& item : *dirs) {
        char dir[SCA_PATH_SIZE];
        if (!in.GetStringValue(item.element, nullptr, dir, sizeof(dir), nullptr))
            return 0;
        AddInput(SCA_DUP_INPUT_DIR, dir);
    }

    // Read into a local because the speed is applied through SetPerfMode, after the streams and
    // scanners are read.
    SCA_ULONG perfMode = 0;
    char text[SCA_NAME_SIZE];
    // Results are not checked from here to SHOW-USERS, so a missing setting does not end the
    // import; the last argument is the fallback, such as 1 for the streams.
    in.GetEnumValue(root, "SIGNATURE", kSignatures, &m_signatureType, 0);
    in.GetNumValue(root, "SIG-MODE", &m_signatureMode, 0);
    in.GetNumValue(root, "SIG-THRESHOLD", &m_sigThreshold, 1024);
    in.GetNumValue(root, "MAX-DUP-SET", &m_maxDupFileSet, 10000);
    in.GetNumValue(root, "MAX-DISP-SET", &m_maxDisplaySet, 10000);
    in.GetEnumValue(root, "SPEED", kSpeeds, &perfMode, 0);
    in.GetNumValue(root, "STREAMS", &m_streamCount, 1);
    // Keeps the buffer a terminated string for SetShortcut, whatever the read leaves in it.
    text[0] = 0;
    in.GetStringValue(root, "SHORTCUT", text, sizeof(text), "");
    SetShortcut(text);
    in.GetStringValue(root, "REPORT-TITLE", m_reportTitle, sizeof(m_reportTitle), "Duplicate Files Report");
    in.GetStringValue(root, "HOST", m_hostName, sizeof(m_hostName), "AUTO-SELECT");
    in.GetBoolValue(root, "SHOW-USERS", &m_showUsers, 0);

    SCA_XmlElement* e = nullptr;
    if (root->GetElement("SCANNERS", &e)) {
        // A null name reads the text of the element itself, not of a child.
        in.GetNumValue(e, nullptr, &m_dirScanThreads, 2);
        in.GetNumProperty(e, "MODE", &m_dirScanMode, 0);
    }
    SetPerfMode(perfMode);

    if (root->GetElement("SAVE-REPORT", &e)) {
        m_saveReport = 1;
        in.GetNumProperty(e, "FORMAT", &m_saveReportFormat, SPP_REPORT_PDF);
        in.GetNumProperty(e, "MODE", &m_saveReportMode, 0);
        // The whole path: a cut one would name another file.
        in.GetStringValue(e, nullptr, m_saveReportFile, sizeof(m_saveReportFile), "");
    }
    if (root->GetElement("SEND-REPORT", &e)) {
        m_sendReport = 1;
        in.GetNumProperty(e, "FORMAT", &m_sendReportFormat, SPP_REPORT_PDF);
        in.GetNumProperty(e, "MODE", &m_sendReportMode, 0);
        in.GetStringValue(e, nullptr, m_sendReportAddress, sizeof(m_sendReportAddress), "");
    }
    // An absent section is skipped, but one that is present and cannot be read fails the import;
    // the rules below follow the same pattern.
    if (root->GetElement("EXCLUDE", &e) && !in.GetExcludes(e, GetExcludeDirs()))
        return 0;
    if (root->GetElement("RULES", &e) && !GetSearchRules()->ImportXml(e->GetNode(), &factory))
        return 0;
    if (root->GetElement("ACTIONS", &e)) {
        if (!in.GetEnumProperty(e, "MODE", kActionsModes, &m_actionsMode, SCA_NONE, 1))
            return 0;
        for (SCA_ListItem<SCA_XmlElement*>& item : *e) {
            // A nameless child becomes "", so strcmp and the report get a valid string and the
            // child is refused.
            const char* childName = item.element->GetName() ? item.element->GetName() : "";
            if (std::strcmp(childName, "ACTION") != 0) {
                SCA_REPORT(SCA_LEVEL_ERROR, "Invalid element '%s' in dup actions list", childName);
                return 0;
            }
            SCA_DupAction* action = nullptr;
            // The action joins the command before it is read, so a failed read returns with it
            // already added.
            if (!AddAction(&action) || !action->ImportXml(item.element))
                return 0;
        }
    }
    return 1;
}
