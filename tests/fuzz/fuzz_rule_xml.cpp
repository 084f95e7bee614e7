// A rule tree in XML, as the profile import hands the <rules> element to
// SCA_SearchRuleList::ImportXml (names in upper case from the parser).
#include "FuzzSupport.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleList.h"
#include "SCA_XmlFile.h"
#include "SCA_XmlParser.h"
#include "SCA_XmlTextBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SCA_XmlParser parser(1, 0);
    SCA_XmlFile file;
    SCA_ULONG error = 0;
    if (!parser.LoadXmlText(reinterpret_cast<const char*>(data), static_cast<SCA_ULONG>(size), &file, &error))
        return 0;
    SCA_XmlElement* root = nullptr;
    if (!file.GetRootElement(&root))
        return 0;
    SCA_SearchRuleList list;
    SCA_SearchRuleFactory factory(nullptr, 1);
    if (!list.ImportXml(root->GetNode(), &factory))
        return 0;
    // What the editors and the engine do with an imported tree.
    char text[1024];
    list.IsValid(text, sizeof(text));
    list.BuildDescription(text, sizeof(text));
    SCA_ConfigObj obj("Rules");
    list.Serialize(&obj);
    SCA_XmlTextBuffer xml;
    list.ExportXml(0, &xml);
    return 0;
}
