// A parsed XML document: the parsed node tree and the top-level elements
// built from it (a well-formed document has exactly one, its root).
#pragma once

#include "SCA_XmlElement.h"

#include <pugixml.hpp>

class SCA_XmlFile : public SCA_Object {
public:
    SCA_XmlFile() { m_status = 1; }
    ~SCA_XmlFile() override;

    SCA_XmlFile(const SCA_XmlFile&) = delete;
    SCA_XmlFile& operator=(const SCA_XmlFile&) = delete;

    // The top-level elements in document order; the file owns them.
    SCA_List<SCA_XmlElement*>* GetElements() { return &m_elements; }
    // The first top-level element; 1 when there is one.
    int GetRootElement(SCA_XmlElement** out) const;
    // Drops the elements and the parsed document.
    void Clear();

    pugi::xml_document* GetDocument() { return &m_document; }

private:
    pugi::xml_document m_document;
    SCA_List<SCA_XmlElement*> m_elements;
};
