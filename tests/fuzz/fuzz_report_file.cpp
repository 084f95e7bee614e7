// A saved report file, as SCA_DupReport::Load reads it from disk: the state
// object, the owners, the path table and the set list of any version.
#include "FuzzSupport.h"
#include "SCA_DupReport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string path = pelmr_fuzz::WriteInput("report.bkr", data, size);
    SCA_DupReport report(nullptr, nullptr, nullptr);
    SCA_ULONG error = 0;
    if (report.Load(path.c_str(), nullptr, 1, &error)) {
        // What the viewers do with a loaded report next.
        report.UpdateSelectedCounters();
        report.CalcCurrentDupFileCount();
    }
    // The state-only read the report index makes.
    SCA_DupReport state(nullptr, nullptr, nullptr);
    state.Load(path.c_str(), nullptr, 0, &error);
    pelmr_fuzz::RemoveInput(path);
    return 0;
}
