// Writer of XML settings files (command profiles): collects the lines that
// its users add with an indentation level (two blanks a level) and saves
// them as one UTF-8 file with an XML declaration.
//
// Values inserted into lines must be escaped by the caller (Escape); the
// element writers of this class escape their own.
#pragma once

#include "SCA_XmlTextBuilder.h"

#include <string>

class SPP_Config;
class SCA_ConfigObj;
class SCA_EmailOptions;

class SCA_XmlExporter : public SCA_XmlTextBuilder {
public:
    explicit SCA_XmlExporter(SPP_Config* config);
    ~SCA_XmlExporter() override;

    int AddLine(SCA_ULONG level, const char* text) override;

    // <name> with the options' subject, format, flags, supported flags and
    // supported formats as child elements.
    int AddEmailOptions(SCA_ULONG level, const char* name, SCA_EmailOptions* options);
    // <exclude> with one <directory> per field of the object (the field
    // names are the directories).
    int AddExcludeDirs(SCA_ULONG level, SCA_ConfigObj* excludeDirs);

    // Writes the text to a temporary file beside path and renames it over
    // path (mode 0644), so a failed save leaves the old file as it was.
    // 1, or 0 with an errno value in *error (reported at level 5).
    int SaveFile(const char* path, SCA_ULONG* error);

    const std::string& GetText() const { return m_text; }
    SCA_ULONG GetDataLength() const { return static_cast<SCA_ULONG>(m_text.size()); }
    SPP_Config* GetProductConfig() const { return m_config; }

private:
    SPP_Config* m_config;
    std::string m_text;
};
