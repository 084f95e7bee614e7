/*
 * Holds the parts of a command that do not depend on its kind, turns its common fields into stored
 * form and back, and offers helpers for input lists. Serialize wraps the target object in a sink
 * and hands it to WriteCommon, which decides the keys and their order; Deserialize looks up the
 * same keys, so the two must change together. The input functions are static and touch no command
 * state: they work on lists the caller passes in, and WriteInputs and DeserializeInputs form a
 * second pair with a shared layout.
 */
#include "SPP_Command.h"

#include "SCA_ConfigSink.h"
#include "SCA_KorvetText.h"
#include "SCA_SearchRuleFactory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The mode numbers are those GetPerfModeName names. Both results are written without a null check,
// so the caller must pass two valid pointers.
void SPP_GetPerfModeDelays(SCA_ULONG mode, SCA_ULONG* fileDelay, SCA_ULONG* blockDelay)
{
    switch (mode) {
    case 1:
        *fileDelay = 5;
        *blockDelay = 1;
        break;
    case 2:
        *fileDelay = 50;
        *blockDelay = 20;
        break;
    default:
        *fileDelay = 0;
        *blockDelay = 0;
        break;
    }
}

const char* SPP_Command::GetPerfModeName(SCA_ULONG mode)
{
    static const char* const names[] = {"FULL", "MEDIUM", "LOW"};
    // The code is unsigned, so this one comparison covers every bad index: with three names, 2
    // gives "LOW" and 3 gives "INV".
    return mode < sizeof(names) / sizeof(names[0]) ? names[mode] : "INV";
}

const char* SPP_Command::GetReportFormatName(SCA_ULONG format)
{
    static const char* const names[] = {"HTML", "TEXT", "CSV", "BKR", "SQL", "XML", "PDF"};
    return format < sizeof(names) / sizeof(names[0]) ? names[format] : "INV";
}

SPP_Command::SPP_Command(SPP_ConfigUser* user) : m_user(user), m_searchRules(user)
{
    // The two text arrays have no initializer in the class, so they are ended here before a getter
    // can return them.
    m_name[0] = 0;
    m_shortcut[0] = 0;
    m_status = 1;
}

SPP_Command::~SPP_Command() = default;

void SPP_Command::SetName(const char* text)
{
    sca_set_record_text(m_name, sizeof(m_name), text);
}
void SPP_Command::SetShortcut(const char* text)
{
    sca_set_record_text(m_shortcut, sizeof(m_shortcut), text);
}

int SPP_Command::ClearAll()
{
    m_searchRules.ClearAll();
    m_excludeDirs.Clear();
    return 1;
}

int SPP_Command::Serialize(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    SCA_ConfigTreeSink sink(obj);
    return WriteCommon(sink);
}

int SPP_Command::WriteCommon(SCA_ConfigSink& sink)
{
    sink.Ulong("Id", m_id);
    sink.Text("Name", m_name);
    sink.Text("Shortcut", m_shortcut);
    sink.Long("DeleteCommandAfterFinish", m_deleteAfterFinish);
    if (!sink.Begin("SearchRules") || !m_searchRules.Write(sink) || !sink.End())
        return 0;
    return sink.CopyTree(&m_excludeDirs);
}

int SPP_Command::Deserialize(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    obj->GetField("Id", &m_id);
    if (const char* text = obj->GetFieldText("Name"))
        SetName(text);
    if (const char* text = obj->GetFieldText("Shortcut"))
        SetShortcut(text);
    // GetField fills an SCA_LONG while the member is an int, so the value passes through a local
    // that is copied only when the key was found.
    SCA_LONG flag = m_deleteAfterFinish;
    if (obj->GetField("DeleteCommandAfterFinish", &flag))
        m_deleteAfterFinish = flag;
    SCA_ConfigObj* rules = nullptr;
    if (obj->GetField("SearchRules", &rules)) {
        SCA_SearchRuleFactory factory(m_user, 1);
        // A failure here returns after the id, name, shortcut and flag have been replaced, so a
        // caller that gets 0 holds a partly updated command.
        if (!m_searchRules.Deserialize(rules, &factory))
            return 0;
    }
    SCA_ConfigObj* exclude = nullptr;
    if (obj->GetField("ExcludeDirs", &exclude)) {
        if (!m_excludeDirs.CopyFrom(exclude))
            return 0;
    }
    return 1;
}

int SPP_Command::SerializeInputs(SCA_ConfigObj* obj, SCA_List<SCA_ULONG>* inputs)
{
    if (!obj)
        return 0;
    SCA_ConfigTreeSink sink(obj);
    return WriteInputs(sink, inputs);
}

int SPP_Command::WriteInputs(SCA_ConfigSink& sink, SCA_List<SCA_ULONG>* inputs)
{
    if (!inputs || !sink.Begin("Inputs"))
        return 0;
    for (SCA_ListItem<SCA_ULONG>& item : *inputs) {
        char type[16];
        // The type becomes the field name. The largest 32-bit value, 4294967295, takes ten digits
        // and a terminator, which fits the 16 bytes.
        std::snprintf(type, sizeof(type), SCA_FMT_UL, item.element);
        if (!sink.Text(type, item.name ? item.name : ""))
            return 0;
    }
    return sink.End();
}

int SPP_Command::DeserializeInputs(SCA_ConfigObj* obj, SCA_List<SCA_ULONG>* inputs)
{
    if (!obj || !inputs)
        return 0;
    SCA_ConfigObj* child = nullptr;
    if (!obj->GetField("Inputs", &child))
        return 1;
    // The old inputs go only once a stored "Inputs" object is found. A bad field further on ends
    // the read with 0 and leaves the inputs read before it in the list.
    inputs->Clear();
    for (SCA_Field* field = child->GetHead(); field; field = field->GetNext()) {
        if (field->IsConfigObj())
            continue;
        char* end = nullptr;
        unsigned long type = std::strtoul(field->GetName(), &end, 10);
        const char* path = field->GetValue();
        // The whole field name must be a number, so "1x" is refused, as is an empty path. The
        // range check matters where unsigned long has 64 bits, because the cast below would cut a
        // larger value.
        if (!end || *end || !path || !*path || type > 0xFFFFFFFFul)
            return 0;
        if (!inputs->AddItemToTail(static_cast<SCA_ULONG>(type), path))
            return 0;
    }
    return 1;
}

int SPP_Command::IsInputExists(SCA_List<SCA_ULONG>* inputs, SCA_ULONG type, const char* path)
{
    if (!inputs || !path)
        return 0;
    for (SCA_ListItem<SCA_ULONG>& item : *inputs)
        if (item.element == type && item.name && std::strcmp(item.name, path) == 0)
            return 1;
    return 0;
}

int SPP_Command::AddInputs(SCA_List<SCA_ULONG>* from, SCA_List<SCA_ULONG>* to)
{
    if (!from || !to)
        return 0;
    if (from == to)
        return 1;
    for (SCA_ListItem<SCA_ULONG>& item : *from) {
        // The check runs against the growing target, so repeats within the source are dropped too.
        // If the target holds (1, "a") and the source holds (1, "a"), (0, "a"), (0, "a"), only one
        // (0, "a") is appended.
        if (IsInputExists(to, item.element, item.name ? item.name : ""))
            continue;
        if (!to->AddItemToTail(item.element, item.name))
            return 0;
    }
    return 1;
}

int SPP_Command::CopyInputs(SCA_List<SCA_ULONG>* from, SCA_List<SCA_ULONG>* to)
{
    // Copying a list onto itself succeeds without touching it; going on would clear the source
    // before it is read. Two null pointers are equal as well but still give 0.
    if (!from || !to || from == to)
        return from && from == to ? 1 : 0;
    to->Clear();
    for (SCA_ListItem<SCA_ULONG>& item : *from) {
        if (!to->AddItemToTail(item.element, item.name)) {
            to->Clear();
            return 0;
        }
    }
    return 1;
}
