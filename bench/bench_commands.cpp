// Load and save of a user configuration holding 1,000 search commands (each
// with inputs, excluded directories, a search rule and two file actions),
// and the XML profile of one command.
#include "SCA_DupConfigUser.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleText.h"
#include "SPP_Config.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Takes the start point and returns fractional milliseconds, so a call shorter than 1 ms does not
// round to 0. The steady clock cannot jump when the system time is changed.
double Ms(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Returns 1 once all commands are in the list and 0 at the first call that fails; commands added
// before the failure stay in the user's list.
int Fill(SCA_DupConfigUser* user, SCA_ULONG count)
{
    SCA_SearchRuleFactory factory(user, 1);
    for (SCA_ULONG i = 0; i < count; ++i) {
        SCA_DupCommand c(user);
        std::string name = "Command " + std::to_string(i);
        c.SetName(name.c_str());
        c.AddInputDir(("/srv/data/share-" + std::to_string(i)).c_str());
        c.AddInput(SCA_DUP_INPUT_FILE, ("/home/user/file-" + std::to_string(i) + ".bin").c_str());
        c.GetExcludeDirs()->AddField(("/srv/data/share-" + std::to_string(i) + "/tmp").c_str(), "", 0);
        SCA_SearchRule* rule = nullptr;
        if (!c.GetSearchRules()->AddRule(&factory, SCA_RULE_FILE_NAME, &rule, SCA_NONE, SCA_NONE))
            return 0;
        // The cast is unchecked and relies on the factory making a text rule for
        // SCA_RULE_FILE_NAME. Change the rule type and this cast together.
        static_cast<SCA_SearchRuleText*>(rule)->SetValue("*.jpg");
        SCA_DupAction* a = nullptr;
        if (!c.AddAction(&a))
            return 0;
        a->SetActionType(SCA_DUP_ACTION_DELETE);
        // The second AddAction overwrites the pointer, so the delete type has to be set on the
        // first action before this call.
        if (!c.AddAction(&a))
            return 0;
        a->SetActionType(SCA_DUP_ACTION_MOVE);
        a->SetActionValue("/srv/archive/duplicates");
        SCA_ULONG id = 0;
        if (!user->GetCommandList()->AddCommand(&c, &id))
            return 0;
    }
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    const SCA_ULONG commands = argc > 1 ? static_cast<SCA_ULONG>(std::strtoul(argv[1], nullptr, 10)) : 1000;
    const int rounds = 10;
    // Must be a writable array, because mkdtemp replaces the X characters in place.
    char dir[] = "/tmp/bench-commands-XXXXXX";
    if (!mkdtemp(dir)) {
        std::perror("mkdtemp");
        return 1;
    }
    // The last argument, 1, replaces any value inherited from the shell, so whatever reads
    // PELMR_HOME from here on gets the scratch directory.
    setenv("PELMR_HOME", dir, 1);

    SCA_ULONG err = 0;
    SPP_Config product;
    if (!product.Init("pelmr", &err))
        return 1;
    SCA_DupConfigUser user(&product, nullptr);
    if (!user.Init(&product, nullptr) || !user.InitDefConfig(&product) || !Fill(&user, commands)) {
        std::fprintf(stderr, "cannot build the configuration\n");
        return 1;
    }

    // The best values start far above any expected time, so the first round replaces them.
    double saveBest = 1e9, loadBest = 1e9, loadSum = 0;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        if (!user.SaveConfig(&err))
            return 1;
        saveBest = std::min(saveBest, Ms(t0));
    }
    struct stat st {};
    stat(user.GetConfigFileName(), &st);
    for (int r = 0; r < rounds; ++r) {
        // A fresh object for each round keeps earlier loads from affecting this one. Its
        // construction, Init and destruction fall outside the timed span.
        SCA_DupConfigUser back(&product, nullptr);
        back.Init(&product, nullptr);
        auto t0 = std::chrono::steady_clock::now();
        // Comparing the count rejects a load that reports success but returns fewer or more
        // commands than were saved.
        if (!back.LoadConfig(&product, &err) || back.GetCommandCount() != commands) {
            std::fprintf(stderr, "load failed\n");
            return 1;
        }
        double ms = Ms(t0);
        loadBest = std::min(loadBest, ms);
        loadSum += ms;
    }

    SCA_DupCommand* one = nullptr;
    user.GetCommandList()->GetHeadItem(&one);
    std::string xml = std::string(dir) + "/profile.xml";
    auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < 100; ++r)
        one->ExportXml(&product, xml.c_str());
    // One interval covers all 100 passes, so clock overhead hardly counts: 25 ms in total is
    // reported as 0.250 ms per export. Each pass writes the same path, and the imports below read
    // that file.
    double exportMs = Ms(t0) / 100;
    SCA_DupCommand imported(&user);
    t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < 100; ++r)
        imported.ImportXml(&product, xml.c_str());
    double importMs = Ms(t0) / 100;

    std::printf("user configuration with %u commands: file %lld bytes\n", static_cast<unsigned>(commands),
                static_cast<long long>(st.st_size));
    std::printf("  save (best of %d):  %8.2f ms\n", rounds, saveBest);
    std::printf("  load (best of %d):  %8.2f ms (mean %.2f ms)\n", rounds, loadBest, loadSum / rounds);
    std::printf("one command profile: export %.3f ms, import %.3f ms\n", exportMs, importMs);
    std::filesystem::remove_all(dir);
    return 0;
}
