/*
 * Deletes the top-level elements before resetting the document, because they carry node handles
 * into its tree.
 */
#include "SCA_XmlFile.h"

SCA_XmlFile::~SCA_XmlFile()
{
    Clear();
}

int SCA_XmlFile::GetRootElement(SCA_XmlElement** out) const
{
    return m_elements.GetHeadItem(out);
}

void SCA_XmlFile::Clear()
{
    for (SCA_ListItem<SCA_XmlElement*>& item : m_elements) {
        delete item.element;
        item.element = nullptr;
    }
    m_elements.Clear();
    m_document.reset();
}
