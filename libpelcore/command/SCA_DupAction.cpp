/*
 * Holds one removal rule of a duplicate search and converts it between memory, a config tree, XML
 * and an English sentence. Write alone lays out the stored fields; Serialize runs it into a tree
 * and Deserialize reads the same names back. SetContent and Clone copy through that stored form,
 * so a new setting has to be added to both Write and Deserialize or copies lose it. Init derives
 * the file information flags from the select rules, so it has to run after the rules are set or
 * loaded.
 */
#include "SCA_DupAction.h"

#include "SCA_ConfigSink.h"
#include "SCA_KorvetText.h"
#include "SCA_Path.h"
#include "SCA_Report.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_Text.h"
#include "SCA_XmlElement.h"
#include "SCA_XmlExporter.h"
#include "SCA_XmlImporter.h"
#include "SPP_CfgFields.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

// A text read into its room: a cut is named to a door that reads a whole
// file (a restore, an import), as the other readers of the file name theirs.
void ReadActionText(SCA_ConfigObj* obj, const char* name, char* buffer, SCA_ULONG size)
{
    if (!obj->GetField(name, buffer, size))
        return;
    const char* whole = obj->GetFieldText(name);
    // The size counts the ending zero: with a size of 8, a text of 7 bytes fits and one of 8 is a
    // cut.
    SPP_TextsCut::Note(name, !whole || std::strlen(whole) < size);
}

// Paths in descriptions are shortened to this many characters.
constexpr SCA_ULONG kShortPathChars = 8;

// ImportXml looks names up here, while ExportXml takes them from GetActionTypeName, so a spelling
// has to change in both places. The null name ends the table.
const tagSCA_XML_ENUM kActionTypes[] = {
    {"SHORTCUT", SCA_DUP_ACTION_SHORTCUT},
    {"HARD-LINK", SCA_DUP_ACTION_HARD_LINK},
    {"DELETE", SCA_DUP_ACTION_DELETE},
    {"MOVE-TO", SCA_DUP_ACTION_MOVE},
    {nullptr, 0},
};

std::string ShortPath(const char* path)
{
    char buffer[SCA_NAME_SIZE];
    // Emptied first, so the returned string is well formed even if the call below writes nothing.
    buffer[0] = 0;
    SCA_BuildShortName(path, kShortPathChars, buffer, sizeof(buffer));
    return buffer;
}

} // namespace

SCA_DupAction::SCA_DupAction(SPP_ConfigUser* user) : m_user(user), m_selectRules(user)
{
    // Clone and SCA_DupCommand test the status of a new action before they use it.
    m_status = 1;
}

SCA_DupAction::~SCA_DupAction() = default;

const char* SCA_DupAction::GetOriginalModeName() const
{
    // Oldest and newest share one mode name; only GetOriginalModeValue tells them apart, so the
    // XML needs both parts to restore the mode.
    switch (m_originalMode) {
    case SCA_DUP_ORIGINAL_OLDEST:
    case SCA_DUP_ORIGINAL_NEWEST: return "MTIME";
    case SCA_DUP_ORIGINAL_LOCATION: return "DIR";
    default: return "INV";
    }
}

const char* SCA_DupAction::GetOriginalModeValue() const
{
    switch (m_originalMode) {
    case SCA_DUP_ORIGINAL_OLDEST: return "OLDEST";
    case SCA_DUP_ORIGINAL_NEWEST: return "NEWEST";
    // This points into the object, so it lives no longer than the action and changes with the next
    // SetOriginalLocation. The text is raw; ExportXml escapes it.
    case SCA_DUP_ORIGINAL_LOCATION: return m_originalLocation;
    default: return "INV";
    }
}

const char* SCA_DupAction::GetActionTypeName() const
{
    switch (m_actionType) {
    case SCA_DUP_ACTION_SHORTCUT: return "SHORTCUT";
    case SCA_DUP_ACTION_DELETE: return "DELETE";
    case SCA_DUP_ACTION_MOVE: return "MOVE-TO";
    case SCA_DUP_ACTION_HARD_LINK: return "HARD-LINK";
    default: return "INV";
    }
}

void SCA_DupAction::SetOriginalLocation(const char* text)
{
    sca_set_record_text(m_originalLocation, sizeof(m_originalLocation), text);
}

void SCA_DupAction::SetActionValue(const char* text)
{
    sca_set_record_text(m_actionValue, sizeof(m_actionValue), text);
}

int SCA_DupAction::ClearAll()
{
    m_selectRules.ClearAll();
    return 1;
}

int SCA_DupAction::Serialize(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    SCA_ConfigTreeSink sink(obj);
    return Write(sink);
}

int SCA_DupAction::Write(SCA_ConfigSink& sink)
{
    sink.Ulong("ActionId", m_actionId);
    sink.Ulong("OriginalMode", m_originalMode);
    sink.Text("OriginalLocation", m_originalLocation);
    sink.Ulong("SelectMode", m_selectMode);
    sink.Ulong("ActionType", m_actionType);
    sink.Text("ActionValue", m_actionValue);
    return sink.Begin("SelectRules") && m_selectRules.Write(sink) && sink.End() ? 1 : 0;
}

int SCA_DupAction::Deserialize(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    SCA_SearchRuleFactory factory(m_user, 1);
    // The rules go before the lookup of "SelectRules", so a tree without that child leaves the
    // action with no rules instead of its old ones.
    ClearAll();
    obj->GetField("ActionId", &m_actionId);
    obj->GetField("OriginalMode", &m_originalMode);
    ReadActionText(obj, "OriginalLocation", m_originalLocation, sizeof(m_originalLocation));
    obj->GetField("SelectMode", &m_selectMode);
    obj->GetField("ActionType", &m_actionType);
    // The target directory is read with the room it was written with.
    ReadActionText(obj, "ActionValue", m_actionValue, sizeof(m_actionValue));
    SCA_ConfigObj* rules = nullptr;
    if (!obj->GetField("SelectRules", &rules))
        return 1;
    return m_selectRules.Deserialize(rules, &factory);
}

int SCA_DupAction::SetContent(SCA_DupAction* other)
{
    if (!other)
        return 0;
    // The copy is complete in tmp before Deserialize clears anything, so other may even be this
    // object. The action id is copied too; m_fileInfoFlags is not stored and keeps its value until
    // Init runs.
    SCA_ConfigObj tmp("Command");
    if (!other->Serialize(&tmp))
        return 0;
    return Deserialize(&tmp);
}

SCA_DupAction* SCA_DupAction::Clone()
{
    std::unique_ptr<SCA_DupAction> copy(new (std::nothrow) SCA_DupAction(m_user));
    if (!copy || !copy->GetStatus()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create command object");
        return nullptr;
    }
    // On failure the unique_ptr frees the half-filled copy; on success the caller owns the result.
    if (!copy->SetContent(this))
        return nullptr;
    return copy.release();
}

int SCA_DupAction::Init(SPP_Config* config, SCA_ConfigObj* settings)
{
    // Reset before anything can fail, so flags from earlier rules do not outlive a failed Init or
    // an emptied rule list.
    m_fileInfoFlags = 0;
    if (m_selectRules.GetRuleCount() == 0)
        return 1;
    if (!m_selectRules.Init(config, m_user, settings))
        return 0;
    m_fileInfoFlags = m_selectRules.GetFileInfoFlags();
    return 1;
}

int SCA_DupAction::BuildDescription(char* buffer, SCA_ULONG size)
{
    if (!buffer || size == 0)
        return 1;
    sca_set_record_text(buffer, size, Describe(ShortPath).c_str());
    return 1;
}

std::string SCA_DupAction::WholeDescription() const
{
    return Describe([](const char* path) { return std::string(path); });
}

std::string SCA_DupAction::Describe(const std::function<std::string(const char*)>& pathText) const
{
    // Example with whole paths: mode newest, one select rule, select mode 1 and a move to /dup
    // give "Original is the newest file, match any file, move all duplicate files to (/dup)".
    std::string text;
    switch (m_originalMode) {
    case SCA_DUP_ORIGINAL_OLDEST: text = "Original is the oldest file"; break;
    case SCA_DUP_ORIGINAL_NEWEST: text = "Original is the newest file"; break;
    case SCA_DUP_ORIGINAL_LOCATION: text = "Original is located in (" + pathText(m_originalLocation) + ")"; break;
    default: break;
    }
    // The select mode says how several rules combine, so it is left out when there are none.
    if (m_selectRules.GetRuleCount() > 0) {
        if (m_selectMode == 0)
            text += ", match all files";
        else if (m_selectMode == 1)
            text += ", match any file";
    }
    switch (m_actionType) {
    case SCA_DUP_ACTION_SHORTCUT: text += ", replace all duplicate files with shortcuts"; break;
    case SCA_DUP_ACTION_DELETE: text += ", delete all duplicate files"; break;
    case SCA_DUP_ACTION_MOVE: text += ", move all duplicate files to (" + pathText(m_actionValue) + ")"; break;
    case SCA_DUP_ACTION_COMPRESS: text += ", compress all duplicate files"; break;
    case SCA_DUP_ACTION_COMPRESS_MOVE:
        text += ", compress and move duplicates to (" + pathText(m_actionValue) + ")";
        break;
    case SCA_DUP_ACTION_HARD_LINK: text += ", replace all duplicate files with hard links"; break;
    default: break;
    }
    return text;
}

int SCA_DupAction::ExportXml(SCA_XmlExporter* exporter)
{
    if (!exporter)
        return 0;
    exporter->AddString(2, "<action>");
    if (m_selectRules.GetRuleCount() > 0) {
        exporter->AddString(0, "%s", "");
        m_selectRules.ExportXml(3, exporter);
    }
    // A location may contain characters such as & or <, which would break the markup; the mode and
    // type names are fixed words and need no escaping.
    std::string modeValue = SCA_XmlTextBuilder::Escape(GetOriginalModeValue());
    exporter->AddString(3, "<original mode='%s'>%s</original>", GetOriginalModeName(), modeValue.c_str());
    // The element has two shapes, which ImportXml tells apart by the mode attribute: a move to
    // /dup becomes <do mode='MOVE-TO'>/dup</do>, a plain delete becomes <do>DELETE</do>.
    if (!m_actionValue[0]) {
        exporter->AddString(3, "<do>%s</do>", GetActionTypeName());
    } else {
        std::string value = SCA_XmlTextBuilder::Escape(m_actionValue);
        exporter->AddString(3, "<do mode='%s'>%s</do>", GetActionTypeName(), value.c_str());
    }
    exporter->AddString(2, "</action>");
    return 1;
}

int SCA_DupAction::ImportXml(SCA_XmlElement* element)
{
    if (!element)
        return 0;
    SCA_SearchRuleFactory factory(m_user, 1);
    SCA_XmlImporter importer;
    // Both texts are emptied up front because the branches below fill them only in the cases that
    // use them.
    m_originalLocation[0] = 0;
    m_actionValue[0] = 0;

    SCA_XmlElement* original = nullptr;
    if (!element->GetElement("ORIGINAL", &original)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Duplicates action ORIGINAL section is missing");
        return 0;
    }
    char mode[SCA_NAME_SIZE] = {};
    if (!importer.GetStringProperty(original, "MODE", mode, sizeof(mode), nullptr)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Duplicates action ORIGINAL mode is missing");
        return 0;
    }
    const char* value = original->GetValue();
    if (!value || !*value) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Duplicates action ORIGINAL value is missing");
        return 0;
    }
    if (std::strcmp(mode, "MTIME") == 0) {
        if (std::strcmp(value, "OLDEST") == 0)
            m_originalMode = SCA_DUP_ORIGINAL_OLDEST;
        else if (std::strcmp(value, "NEWEST") == 0)
            m_originalMode = SCA_DUP_ORIGINAL_NEWEST;
    } else if (std::strcmp(mode, "DIR") == 0) {
        m_originalMode = SCA_DUP_ORIGINAL_LOCATION;
        SCA_NormalizePath(value, m_originalLocation, sizeof(m_originalLocation), 1);
    }

    SCA_XmlElement* rules = nullptr;
    // RULES is optional: a missing section passes, and only one that is present and cannot be read
    // fails the import.
    if (element->GetElement("RULES", &rules) && !m_selectRules.ImportXml(rules->GetNode(), &factory))
        return 0;

    SCA_XmlElement* todo = nullptr;
    if (!element->GetElement("DO", &todo)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Duplicates action DO section is missing");
        return 0;
    }
    // With a mode attribute the type is in the attribute and the element's text is the action
    // value. Without one, the text itself is the type name and there is no value.
    if (importer.GetEnumProperty(todo, "MODE", kActionTypes, &m_actionType, SCA_NONE))
        return importer.GetStringValue(todo, nullptr, m_actionValue, sizeof(m_actionValue), "");
    m_actionValue[0] = 0;
    return importer.GetEnumValue(todo, nullptr, kActionTypes, &m_actionType, SCA_NONE);
}
