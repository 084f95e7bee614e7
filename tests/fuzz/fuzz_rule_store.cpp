// Stored rule lists: a rule tree and a named rule set in their
// configuration-object form, as the user configuration keeps them.
#include "FuzzSupport.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleList.h"
#include "SCA_SearchRuleSet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the form; the rest is the object's line form.
    SCA_ConfigObj obj("Rules");
    if (!pelmr_fuzz::ReadTree(data + 1, size - 1, &obj))
        return 0;
    char text[1024];
    if (data[0] & 1) {
        SCA_SearchRuleSet set(nullptr);
        if (set.Deserialize(&obj)) {
            SCA_ConfigObj again("RuleSetObj");
            set.Serialize(&again);
        }
        return 0;
    }
    SCA_SearchRuleList list;
    SCA_SearchRuleFactory factory(nullptr, 1);
    if (!list.Deserialize(&obj, &factory))
        return 0;
    list.IsValid(text, sizeof(text));
    list.BuildDescription(text, sizeof(text));
    SCA_ConfigObj again("Rules");
    list.Serialize(&again);
    return 0;
}
