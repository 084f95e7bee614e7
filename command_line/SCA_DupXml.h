// Writer of the self-test's temporary search command: an XML command file
// "pelimor_test_command.xml" in the process's private temporary directory
// (mode 0700, made by this process alone), that a search command imports.
#pragma once

#include "SCA_List.h"
#include "SCA_XmlExporter.h"

class SCA_DupXml : public SCA_XmlExporter {
public:
    // The name of the command the file describes.
    static constexpr const char* kCommandName = "Pelimor Test Command";
    static constexpr const char* kFileName = "pelimor_test_command.xml";

    // Opens the document ("<duplicates name='Pelimor Test Command'>") and
    // finds the file's path; the status word stays 0 when the temporary
    // directory cannot be had ("Cannot get temp directory" is reported).
    explicit SCA_DupXml(SPP_Config* config);
    ~SCA_DupXml() override;

    // The directories, each escaped for XML, in list order. 1 or 0.
    int AddDirectories(SCA_List<SCA_ULONG>* dirs);
    // Signature (short name), the set limit, scanners and streams. 1 or 0.
    int AddSearchOptions(SCA_ULONG scanners, SCA_ULONG streams, SCA_ULONG signatureType);
    // Closes the document and saves it (a temporary file beside it renamed
    // over it). 1 or 0.
    int Close();

    const char* GetFilePath() const { return m_path; }

private:
    char m_path[SCA_PATH_SIZE] = {};
};
