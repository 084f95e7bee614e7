/*
 * Stores, reads and copies one set of mail options. The overloads that take a name work on a child
 * object under a parent, the others on the fields of the given object itself. Write feeds a sink
 * through Bind.
 */
#include "SCA_EmailOptions.h"

#include "SPP_CfgFields.h"

void SCA_EmailOptions::SetSubject(const char* text)
{
    sca_set_record_text(m_subject, text);
}

int SCA_EmailOptions::Serialize(SCA_ConfigObj* parent, const char* name)
{
    if (!parent)
        return 0;
    SCA_ConfigTreeSink sink(parent);
    return Write(sink, name);
}

int SCA_EmailOptions::Write(SCA_ConfigSink& sink, const char* name)
{
    if (!name || !sink.Begin(name))
        return 0;
    SPP_CfgWriter w(sink, SPP_SECRET_SEALED);
    Bind(w);
    // End comes before the field check so that the object opened by Begin is closed even when a
    // field could not be written.
    return sink.End() && w.Ok() ? 1 : 0;
}

int SCA_EmailOptions::Deserialize(SCA_ConfigObj* parent, const char* name)
{
    SCA_ConfigObj* child = nullptr;
    if (!parent || !name || !parent->GetField(name, &child))
        return 0;
    return Deserialize(child);
}

int SCA_EmailOptions::Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm)
{
    return spp_write_fields(this, obj, secretForm);
}

int SCA_EmailOptions::Deserialize(SCA_ConfigObj* obj)
{
    return spp_read_fields(this, obj, "SCA_EmailOptions::Deserialize");
}

int SCA_EmailOptions::SetContent(SCA_EmailOptions* other)
{
    return spp_copy_record(this, other);
}
