// The jobs, shares, rules and monitors of a user configuration, for tests
// of what a restore or an import leaves of them on a server.
#pragma once

#include "SCA_DupConfigUser.h"
#include "SCA_NetShareInfo.h"
#include "SCA_NetShareList.h"
#include "SCA_PeriodicJob.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_SearchRuleExt.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleList.h"
#include "SCA_SearchRuleSet.h"
#include "SCA_SpaceMon.h"
#include "SCA_SpaceMonList.h"

namespace pelmr_test {

// The lists a configuration holds besides its commands, by the names its
// tree gives them.
inline const char* const kOtherLists[] = {"PeriodicJobs", "NetShares", "CustomRules", "SpaceMonitors"};

// One job, share, rule list and disk-space monitor (of the directory
// watched) added to user, none of them acting by itself (disabled, not
// connected).
inline void AddOneOfEachList(SCA_DupConfigUser* user, const char* watched)
{
    SCA_PeriodicJob* job = nullptr;
    if (user->GetPeriodicJobs()->AddJobA("Nightly", &job) && job)
        job->SetTimeValue(3);
    SCA_NetShareInfo* share = nullptr;
    if (user->GetNetShares()->AddShare("//fileserver/archive", &share) && share)
        share->SetUserName("archivist");
    SCA_SearchRuleFactory factory(user, 1);
    SCA_SearchRuleList pictures(user);
    SCA_SearchRule* rule = nullptr;
    if (pictures.AddRule(&factory, SCA_RULE_EXTENSIONS, &rule, SCA_NONE, SCA_NONE) && rule)
        static_cast<SCA_SearchRuleExt*>(rule)->SetExtData("jpg png");
    user->GetCustomRules()->AddRuleList("Pictures", &pictures);
    auto* monitor = new SCA_SpaceMon();
    monitor->SetPath(watched);
    monitor->SetEnabled(0);
    if (!user->GetSpaceMonitors()->AddMonitor(monitor))
        delete monitor;
}

} // namespace pelmr_test
