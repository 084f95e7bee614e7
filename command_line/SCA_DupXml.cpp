/*
 * Builds an XML search command piece by piece and writes it to disk at the end. The constructor
 * finds the file path and opens the root element, the two Add methods append elements inside it,
 * and Close ends the root and saves. The text grows in call order, so Close has to come last.
 */
#include "SCA_DupXml.h"

#include "SCA_Path.h"
#include "SCA_Report.h"
#include "SCA_SignatureName.h"
#include "SCA_TempDir.h"

#include <string>

SCA_DupXml::SCA_DupXml(SPP_Config* config) : SCA_XmlExporter(config)
{
    m_status = 0;
    char dir[SCA_PATH_SIZE];
    if (!SCA_GetTempDir(dir, sizeof(dir), 1)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot get temp directory");
        return;
    }
    std::string path = SCA_JoinPath(dir, kFileName);
    if (!SCA_NormalizePath(path.c_str(), m_path, sizeof(m_path), 1))
        return;
    if (!AddString(0, "<duplicates name='%s'>", Escape(kCommandName).c_str()))
        return;
    m_status = 1;
}

SCA_DupXml::~SCA_DupXml() = default;

int SCA_DupXml::AddDirectories(SCA_List<SCA_ULONG>* dirs)
{
    if (!AddString(1, "<directories>"))
        return 0;
    for (SCA_ListItem<SCA_ULONG>& item : *dirs) {
        if (!AddString(2, "<directory>%s</directory>", Escape(item.name ? item.name : "").c_str()))
            return 0;
    }
    return AddString(1, "</directories>");
}

int SCA_DupXml::AddSearchOptions(SCA_ULONG scanners, SCA_ULONG streams, SCA_ULONG signatureType)
{
    return AddString(1, "<signature>%s</signature>", SCA_GetSignatureSName(signatureType)) &&
           AddString(1, "<max-dup-set>1000000</max-dup-set>") &&
           AddString(1, "<scanners>%lu</scanners>", static_cast<unsigned long>(scanners)) &&
           AddString(1, "<streams>%lu</streams>", static_cast<unsigned long>(streams));
}

int SCA_DupXml::Close()
{
    // A constructor that failed left the status word at 0 and perhaps an empty m_path, so nothing
    // is saved then.
    if (!m_status || !AddString(0, "</duplicates>"))
        return 0;
    SCA_ULONG error = 0;
    return SaveFile(m_path, &error);
}
