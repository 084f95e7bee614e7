// A report in its configuration-tree form ("State", "UserList", "PathHash",
// "SetList"), as SCA_DupReport::Load reads it from a configuration object.
#include "FuzzSupport.h"
#include "SCA_DupReport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SCA_ConfigObj tree("Report");
    if (!pelmr_fuzz::ReadTree(data, size, &tree))
        return 0;
    SCA_DupReport report(nullptr, nullptr, nullptr);
    if (report.Load(&tree, nullptr)) {
        report.UpdateSelectedCounters();
        report.CalcCurrentDupFileCount();
        // A loaded report must write back out.
        SCA_ConfigObj again("Report");
        report.Save(&again, nullptr);
    }
    return 0;
}
