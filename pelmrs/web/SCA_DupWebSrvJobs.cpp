// The periodic job pages: the job list and its status feed, the job form,
// enabling, disabling and deleting jobs. The task manager reads the same
// job list under the configuration lock, so every change is made under it,
// through the server's service, and saved at once; a change whose save
// fails is taken back (the job list as it was). The links that enable or
// disable jobs carry the session's token.
#include "SCA_WebFormPage.h"

#include "SCA_DupCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_PeriodicJob.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_Report.h"
#include "SCA_StringList.h"
#include "SCA_TimeFormat.h"
#include "SPP_RecordName.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {

// The answer to a change the service makes and saves: the job list, or the
// error page with what failed and why (taken back, or what of it stands).
int ShowJobsAfter(SCA_WebFormPage& e, const char* what, const std::function<int()>& change)
{
    // Constructed ahead of the change and handed to Refused after it; keep this order, since the
    // error page is to report why this change failed.
    SCA_ThreadErrors errors;
    if (!change())
        return e.Refused(what, errors);
    e.Page()->RedirectTo("periodic_jobs");
    return 1;
}

// Sends the browser back to the job list once a change was saved (a failed
// one answered the error page).
int ListJobsAfter(SCA_WebFormPage& e, int saved)
{
    // With saved at 0 the page already holds an error message, and a redirect here would lose it.
    if (saved)
        e.Page()->RedirectTo("periodic_jobs");
    // 1 in both cases, since FrameMessage passes over a result of 0: a bare error message needs
    // the 1 to get its header and its way back.
    return 1;
}

// The part of the configuration the job pages change.
SCA_PelimorService::Part Jobs(SCA_WebFormPage& e)
{
    // The lambdas given to ChangePart with this part change the job list and nothing else. Keep it
    // so: what is taken back after a failed save is the job list.
    return SCA_PelimorService::PartOf(e.User()->GetPeriodicJobs());
}

// The form posts the index plus one: "Minutes" is 1, "Hours" is 2, "Weeks" is 4. The order is thus
// part of what jobs store, and Read's range of 1 to 4 must follow the length of this table.
constexpr const char* kUnits[] = {"Minutes", "Hours", "Days", "Weeks"};
// Posted and stored as index plus one too: "Sunday" is 1 and "Saturday" is 7, the range Read
// accepts.
constexpr const char* kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// "HH:MM" with 00 <= HH <= 23 and 00 <= MM <= 59.
bool IsTimeOfDay(const std::string& t)
{
    // The length is tested first, so that the indexes below stay inside the text. "9:05" has four
    // characters and is refused; "09:05" passes.
    if (t.size() != 5 || t[2] != ':')
        return false;
    // The four places around the colon must be digits before they are used in arithmetic; this
    // also rules out signs and blanks.
    for (int i : {0, 1, 3, 4})
        if (t[i] < '0' || t[i] > '9')
            return false;
    // "23:59" gives 2 * 10 + 3 = 23 and 5 * 10 + 9 = 59 and passes; "24:00" gives 24 and fails the
    // test on the hour.
    int h = (t[0] - '0') * 10 + (t[1] - '0');
    int m = (t[3] - '0') * 10 + (t[4] - '0');
    return h <= 23 && m <= 59;
}

// The job form as posted, checked before anything is stored.
struct JobForm {
    // A job is named when it is added: the form of a job shows its name
    // read-only, and a name posted there is not read.
    int named = 0;
    int enabled = 0;
    std::string name, time;
    // After a successful Read, value is not 0 and units lies in 1 to 4. The day lies in 1 to 7
    // when hasDay is set and means nothing otherwise.
    SCA_ULONG value = 0, units = 0, day = 0;
    // Each flag tells a field that was posted from one that was absent. Apply leaves the job's own
    // time, day or commands alone where the flag is 0.
    int hasTime = 0, hasDay = 0, hasCommands = 0;
    // The ids in the order they were posted; they are numbers here, not yet known to name a
    // command.
    std::vector<SCA_ULONG> commands;

    // 1 when the form may be stored; else the error page and 0. Command
    // ids are checked against the list under the configuration lock.
    int Read(SCA_WebFormPage& e, int takesName)
    {
        // Read works from the request, before the caller enters ChangePart. The first check that
        // fails writes its message and ends the reading, so a page carries one error at a time.
        SCA_DupWebSrv* srv = e.srv;
        SCA_HttpPage* page = e.Page();
        SCA_ConfigObj* form = e.Form();
        named = takesName;
        // A browser sends nothing for a cleared checkbox, so the presence of the field is the
        // answer; its value, the job's id in ShowJob, is not read.
        enabled = form->IsFieldExists("jenable") ? 1 : 0;
        if (named && !ReadName(e))
            return 0;
        // Zero gets the same message as an absent or unreadable number: a job cannot run every 0
        // minutes.
        if (SCA_WebFormPage::Number(form, "job_value", &value) != SCA_DUP_WEB_READ || value == 0) {
            srv->AddErrorMessage(page, 200, 1, "Periodic test time value is missing.");
            return 0;
        }
        // The result is kept because an absent unit has a message of its own, while an unreadable
        // one and one out of range, such as 5, are refused as a bad field.
        int r = SCA_WebFormPage::Number(form, "job_units", &units);
        if (r == SCA_DUP_WEB_ABSENT) {
            srv->AddErrorMessage(page, 200, 1, "Periodic job time units is missing.");
            return 0;
        }
        if (r == SCA_DUP_WEB_BAD || units < 1 || units > 4)
            return e.RefuseField("job_units");
        // An absent time is accepted and leaves hasTime at 0. One that is posted empty is not: its
        // length of 0 fails IsTimeOfDay.
        if (form->IsFieldExists("job_time")) {
            hasTime = 1;
            time = sca_web::PostedField(form, "job_time");
            if (!IsTimeOfDay(time)) {
                srv->AddErrorMessage(page, 200, 1, "Set time of the day (HH:MM) to execute the test.");
                return 0;
            }
        }
        if (!e.FormNumber("job_day", &day, &hasDay))
            return 0;
        // The range counts only for a posted day; without the hasDay test, a form that leaves the
        // day out could be refused for it.
        if (hasDay && (day < 1 || day > 7))
            return e.RefuseField("job_day");
        // Each ticked command posts a field of the same name, so three ticked boxes give three
        // job_commands fields. The walk by index collects them one by one.
        for (SCA_ULONG i = 0; i < form->GetFieldCount(); ++i) {
            SCA_Field* f = nullptr;
            if (!form->GetFieldByIndex(i, &f) || !f || std::strcmp(f->GetName(), "job_commands") != 0)
                continue;
            hasCommands = 1;
            std::string text(f->GetValue() ? f->GetValue() : "", f->GetValueLength());
            // Number looks a field up by name, so each value is put alone into an object of its
            // own. The ids are then read by the same rules as the form's other numbers.
            SCA_ConfigObj one("One");
            one.AddField("v", text.c_str(), 0);
            SCA_ULONG id = 0;
            // One unreadable id refuses the whole form; the job is not stored with the remaining
            // commands.
            if (SCA_WebFormPage::Number(&one, "v", &id) != SCA_DUP_WEB_READ)
                return e.RefuseField("job_commands");
            commands.push_back(id);
        }
        return 1;
    }

    // A name shows the job in lists and logs: one of blanks only or with a
    // control character (a line end, an escape) is refused.
    int ReadName(SCA_WebFormPage& e)
    {
        // FormStoredText reports whether the field was there, but that is not looked at: the name
        // check below judges the text itself.
        int present = 0;
        if (!e.FormStoredText("job_name", SCA_DUP_WEB_NAME_MAX, &name, &present))
            return 0;
        // The name as every door checks a new job's name.
        if (const SPP_NAME_FAULT fault = SPP_CheckJobName(name.c_str())) {
            // Two messages cover the faults: a blank name has its own, and whatever else the check
            // reports is shown as control characters.
            e.srv->AddErrorMessage(e.Page(), 200, 1, "%s",
                                   fault == SPP_NAME_BLANK
                                       ? "Periodic job name is missing."
                                       : "The periodic job name contains one or more control characters.");
            return 0;
        }
        return 1;
    }

    // Stores the form in the job (under the configuration lock): 1, or the
    // error page and 0 with nothing stored.
    int Apply(SCA_WebFormPage& e, SCA_PeriodicJob* job, SCA_ULONG ownId)
    {
        // AddJob passes a scratch job that is not in the list; EditJob passes the listed job
        // itself, so there each setter below changes the live configuration.
        SCA_DupWebSrv* srv = e.srv;
        SCA_HttpPage* page = e.Page();
        SCA_PeriodicJob* other = nullptr;
        // A job does not clash with itself: ownId exempts it. AddJob passes SCA_NONE, as the new
        // job has no id yet. EditJob reads the form without a name, so the test is skipped there.
        if (named && e.User()->GetPeriodicJobs()->GetJobA(name.c_str(), &other) && other &&
            other->GetJobId() != ownId) {
            srv->AddErrorMessage(page, 200, 1, "The specified periodic job name is already in use.");
            return 0;
        }
        // A command may have been deleted since the form was shown, so the ids are looked up now,
        // under the lock that also covers the storing.
        for (SCA_ULONG id : commands)
            if (!e.FindCommand(id)) {
                srv->AddErrorMessage(page, 200, 1, "Invalid Command Id - " SCA_FMT_UL, id);
                return 0;
            }
        // Without posted commands the job's present list decides. A new job's list is empty, so
        // the form is refused; an edited job that already has two commands passes and keeps both.
        if (!hasCommands ? job->GetScheduledCommands()->Count() == 0 : commands.empty()) {
            srv->AddErrorMessage(page, 200, 1, "Select at least one command to execute.");
            return 0;
        }
        // From here on nothing returns 0. A new check belongs above this line, or a refused edit
        // would leave the listed job half changed.
        job->SetEnabled(enabled);
        if (named)
            job->SetJobName(name.c_str());
        job->SetTimeValue(value);
        job->SetTimeUnits(units);
        if (hasTime)
            job->SetTimeOfDay(time.c_str());
        if (hasDay)
            job->SetDayOfWeek(day);
        if (hasCommands) {
            // The posted ids are the complete new set. Without the Clear, a command whose box was
            // unticked while others stayed ticked would remain scheduled.
            job->GetScheduledCommands()->Clear();
            for (SCA_ULONG id : commands)
                job->AddCommand(id);
        }
        return 1;
    }
};

// Both callers run this inside Read, so the job and the command list hold still while the page is
// written. The form is filled from the job in either case; for a new one that shows the defaults
// of a fresh job.
int ShowJob(SCA_WebFormPage& e, SCA_PeriodicJob* job, int add)
{
    SCA_HttpPage* page = e.Page();
    if (!e.Open(add ? "Add Periodic Duplicate Files Search Job" : "Edit Periodic Duplicate Files Search Job",
                "resources/periodic_job.js"))
        return 0;
    // The edit form carries the job's id in its address, because EditJob takes jid from the URL
    // for the post as well as for the first display.
    if (add)
        page->AddString("<form method='POST' action='add_job'>");
    else
        page->AddString("<form method='POST' action='edit_job?jid=" SCA_FMT_UL "'>", job->GetJobId());
    // Must stay inside the form element, or the token would not be posted with the fields.
    e.TokenField();
    page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='periodic_job'>");
    page->AddString(
        "<tr><td style='padding-top: 10px'><input type='checkbox' class='cenable' name='jenable' value='" SCA_FMT_UL
        "'%s>Enable Periodic Job:</td>",
        job->GetJobId(), job->IsEnabled() ? " checked='checked'" : "");
    page->AddString(
        "<td style='padding-top: 10px'><input type='text' class='job_name' name='job_name' maxlength='" SCA_FMT_UL
        "' value='%s'%s></td></tr>",
        sca_web::FieldMaxLength(SCA_DUP_WEB_NAME_MAX), sca_web::FieldText(job->GetJobName()).c_str(),
        add ? "" : " readonly='readonly'");
    page->AddString("<tr><td>Execute Job Every:</td><td><input type='text' class='job_value' name='job_value' "
                    "maxlength='4' value='" SCA_FMT_UL "'>",
                    job->GetTimeValue());
    page->AddString("<select id='job_units' name='job_units' class='job_units'>");
    // The value is the index plus one: i = 1 writes value 2 with the text "Hours", selected when
    // the job's units are 2. Read expects the same numbering.
    for (SCA_ULONG i = 0; i < 4; ++i)
        page->AddString("<option value='" SCA_FMT_UL "'%s>%s</option>", i + 1,
                        job->GetTimeUnits() == i + 1 ? " selected" : "", kUnits[i]);
    page->AddString("</select>");
    // Each label stays on the line of its field.
    page->AddString("<span class='job_at'><span id='job_time_label'> At: </span><input type='text' id='job_time' "
                    "name='job_time' class='job_time' maxlength=5 value='%s'></span>",
                    sca_web::FieldText(job->GetTimeOfDay()).c_str());
    page->AddString("<span class='job_at'><span id='job_day_label'> On: </span><select id='job_day' name='job_day' "
                    "class='job_day'>");
    // Same shift as for the units: i = 6 writes value 7 for "Saturday".
    for (SCA_ULONG i = 0; i < 7; ++i)
        page->AddString("<option value='" SCA_FMT_UL "'%s>%s</option>", i + 1,
                        job->GetDayOfWeek() == i + 1 ? " selected" : "", kDays[i]);
    page->AddString("</select></span></td></tr>");
    page->AddString("<tr><td valign=top>Execute Commands:</td><td style='padding-bottom: 2px;'><ul "
                    "class='job_commands'>");
    // The user's whole command list is shown, not just the job's part of it; the boxes of the
    // commands the job runs come ticked.
    SCA_DupCommandList* list = e.User()->GetCommandList();
    for (SCA_ListItem<SCA_DupCommand*>& item : *list) {
        if (!item.element)
            continue;
        SCA_ULONG id = item.element->GetId();
        page->AddString("<li><input name='job_commands' type='checkbox' value='" SCA_FMT_UL "'%s>%s</li>", id,
                        job->IsCommandScheduled(id) ? " checked" : "",
                        sca_web::ShortName(item.element->GetName(), 40).c_str());
    }
    page->AddString("</ul></td></tr>");
    page->AddString("</table>");
    page->AddString("<input type=submit value='Save'>");
    page->AddString("<input type='button' value='Cancel' data-location='periodic_jobs'>");
    page->AddString("</form>");
    e.Footer();
    return 1;
}

// 1 when name is a page of the table that a Close button may lead to.
int IsPageName(SCA_DupWebSrv* srv, const std::string& name)
{
    // An empty name is refused before the lookup. "settings" passes if the table has such a page,
    // while a full web address, not being a name in the table, does not.
    return !name.empty() && srv->FindWebCommand(name.c_str()) != nullptr;
}

} // namespace

// The rows and the toolbar are written in one Read, so the count that decides which buttons appear
// belongs to the same list the rows come from.
int SCA_DupWebSrv::ShowPeriodicJobs(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebFormPage e{this, web};
    SCA_HttpPage* page = e.Page();
    std::string ref = e.UrlText("ref");
    // A Close target outside the page table would let a link send the user
    // anywhere; such a ref leads to the status page.
    std::string close = IsPageName(this, ref) ? ref : std::string("status");
    // Taken once and used for the enable and disable links of the rows and for the two buttons
    // that switch every job.
    std::string token = e.Token();
    return e.Read([&] {
        if (!e.Open("Schedule Periodic Duplicate Files Search Jobs", "resources/periodic_jobs.js"))
            return 0;
        SCA_PeriodicJobs* jobs = e.User()->GetPeriodicJobs();
        std::size_t count = jobs->Count();
        if (count) {
            page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='periodic_jobs' "
                            "id='periodic_jobs'>");
            page->AddString("<tr><th width=220>Job Name</th><th>Status</th><th width=120>Tools</th></tr>");
            for (SCA_ListItem<SCA_PeriodicJob*>& item : *jobs) {
                SCA_PeriodicJob* job = item.element;
                if (!job)
                    continue;
                // Zeroed for each row, so that a status that could not be built shows as empty
                // text and not as the row before it.
                char status[SCA_NAME_SIZE] = {};
                job->BuildStatusString(status, sizeof(status));
                SCA_ULONG jid = job->GetJobId();
                // The row's jid attribute holds the same id that GetJobsStatusXml gives its job
                // elements, so a status can be matched to its row. Change the two together.
                page->AddString("<tr jid='" SCA_FMT_UL "'><td><a class='nf' href='edit_job?jid=" SCA_FMT_UL
                                "'>%s</a></td>"
                                "<td>%s</td><td>",
                                jid, jid, job->GetJobName(), status);
                // A row offers just the switch that changes its state. The link acts as soon as it
                // is followed, which is why it needs the token.
                if (job->IsEnabled())
                    page->AddString("<a class='nf' href='disable_job?jid=" SCA_FMT_UL "&token=%s'>Disable</a> ", jid,
                                    token.c_str());
                else
                    page->AddString("<a class='nf' href='enable_job?jid=" SCA_FMT_UL "&token=%s'>Enable</a> ", jid,
                                    token.c_str());
                // No token here: following the link leads to DeleteJob's confirmation page, and
                // the deletion itself takes a post.
                page->AddString("<a class='nf' href='delete_job?jid=" SCA_FMT_UL "'>Delete</a></td></tr>", jid);
            }
            page->AddString("</table>");
        } else {
            AddInfoMessage(page, 20, 0, "No periodic duplicate files search jobs configured.");
        }
        page->AddString("<div class='toolbar'>");
        page->AddString("<input type='button' value='Add' data-location='add_job'>");
        if (count) {
            page->AddString("<input type='button' value='Enable All' data-location='enable_all_jobs?token=%s'>",
                            token.c_str());
            page->AddString("<input type='button' value='Disable All' data-location='disable_all_jobs?token=%s'>",
                            token.c_str());
            page->AddString("<input type='button' value='Delete All' data-location='delete_all_jobs'>");
        }
        page->AddString("<input type='button' value='Close' data-location='%s'>", close.c_str());
        page->AddString("</div>");
        e.Footer();
        return 1;
    });
}

int SCA_DupWebSrv::GetJobsStatusXml(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebFormPage e{this, web};
    char now[SCA_HTTP_TEXT_SIZE] = {};
    // Without a readable clock the feed still goes out, with an empty stime.
    if (!SCA_GetDateTimeStringEx(now, sizeof(now), "-", ":"))
        now[0] = 0;
    SCA_StringList lines;
    lines.AddString(SCA_HttpFormatXml("<jobs stime='%s'>", now).c_str());
    // The lock is held just while the job lines are collected. The result of Read is not used: the
    // root element is closed below in either case, so the document stays complete.
    e.Read([&] {
        for (SCA_ListItem<SCA_PeriodicJob*>& item : *e.User()->GetPeriodicJobs()) {
            if (!item.element)
                continue;
            char status[SCA_NAME_SIZE] = {};
            item.element->BuildStatusString(status, sizeof(status));
            lines.AddString(
                SCA_HttpFormatXml("<job id='" SCA_FMT_UL "'>%s</job>", item.element->GetJobId(), status).c_str());
        }
        return 1;
    });
    lines.AddString("</jobs>");
    web->reply->replyKind = SCA_HTTP_REPLY_DATA;
    // Together with the reply kind this marks the answer as data, which FrameMessage and
    // KeepPostedPage then leave untouched; a header row would spoil the XML.
    web->reply->feed = 1;
    web->reply->data.SetContentType("text/xml");
    return web->reply->data.SetData(&lines) ? 1 : 0;
}

int SCA_DupWebSrv::AddJob(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebFormPage e{this, web};
    SCA_HttpPage* page = e.Page();
    if (e.IsGet())
        return e.Read([&] {
            // A throwaway job that lends the form its default values; it does not enter the list.
            SCA_PeriodicJob fresh("");
            return ShowJob(e, &fresh, 1);
        });
    JobForm form;
    if (!form.Read(e, 1))
        return 1;
    // Kept apart from saved, because a job that fails its reset is still stored: the lambda
    // returns 1, yet the answer must stay the error page.
    int reset = 1;
    int saved = e.ChangePart(Jobs(e), [&] {
        // The form is applied to a scratch job first, so a name in use or an unknown command is
        // refused before the list gains an entry.
        SCA_PeriodicJob local("");
        if (!form.Apply(e, &local, SCA_NONE))
            return 0;
        SCA_PeriodicJob* job = nullptr;
        if (!e.User()->GetPeriodicJobs()->AddJobA(form.name.c_str(), &job) || !job) {
            AddErrorMessage(page, 200, 1, "Cannot create periodic test.");
            return 0;
        }
        // The id the list gave is remembered here and set again after SetContent, so that the job
        // keeps it whatever id the scratch job carried.
        SCA_ULONG id = job->GetJobId();
        if (!job->SetContent(&local)) {
            // The entry already stands in the list at this point; it is removed so that no job
            // without content remains.
            e.User()->GetPeriodicJobs()->DeleteJob(id);
            AddErrorMessage(page, 200, 1, "Cannot update periodic test.");
            return 0;
        }
        job->SetJobId(id);
        // A job that cannot be scheduled is kept, disabled.
        if (job->IsEnabled() && !job->Reset()) {
            // Done inside the lambda, so that the disabled state is what gets saved.
            job->SetEnabled(0);
            reset = 0;
            AddErrorMessage(page, 200, 1, "Cannot reset periodic test ID - " SCA_FMT_UL, id);
        }
        return 1;
    });
    // A saved job that failed its reset gives 1 && 0, so no redirect: the user sees the error, and
    // the list holds the job disabled.
    return ListJobsAfter(e, saved && reset);
}

int SCA_DupWebSrv::EditJob(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebFormPage e{this, web};
    SCA_HttpPage* page = e.Page();
    SCA_ULONG jid = e.UrlId("jid");
    JobForm form;
    // The form is checked before the job is looked up, so a post with both a bad field and a bad
    // jid reports the field.
    if (e.IsPost() && !form.Read(e, 0))
        return 1;
    // Called inside Read or ChangePart, since the pointer it returns is good only while the lock
    // is held. On nullptr the error page is already written, and the caller has just to stop.
    auto find = [&]() -> SCA_PeriodicJob* {
        SCA_PeriodicJob* job = nullptr;
        if (!e.HasUrlId("jid") || !e.User()->GetPeriodicJobs()->GetJobA(jid, &job) || !job) {
            AddErrorMessage(page, 200, 1, "Invalid periodic job ID - " SCA_FMT_UL, jid);
            return nullptr;
        }
        return job;
    };
    if (e.IsGet())
        return e.Read([&] {
            SCA_PeriodicJob* job = find();
            return job ? ShowJob(e, job, 0) : 1;
        });
    int reset = 1;
    int saved = e.ChangePart(Jobs(e), [&] {
        SCA_PeriodicJob* job = find();
        // Returning 0 ends the change: either there is no such job, or Apply refused the form
        // before touching it.
        if (!job || !form.Apply(e, job, jid))
            return 0;
        // A job that cannot be scheduled is kept, disabled.
        if (job->IsEnabled() && !job->Reset()) {
            job->SetEnabled(0);
            reset = 0;
            AddErrorMessage(page, 200, 1, "Cannot reset periodic job - " SCA_FMT_UL, jid);
        }
        return 1;
    });
    return ListJobsAfter(e, saved && reset);
}

namespace {

// Enables or disables one job (jid) or all; the link carries the token.
int SwitchJobs(SCA_DupWebSrv* srv, tagSCA_HTTP_WEB_DATA* web, int enable, int all)
{
    SCA_WebFormPage e{srv, web};
    SCA_HttpPage* page = e.Page();
    SCA_ULONG jid = e.UrlId("jid");
    // The id of the job that could not be reset; SCA_NONE means that there was none.
    SCA_ULONG failed = SCA_NONE;
    int saved = e.ChangePart(Jobs(e), [&] {
        SCA_PeriodicJobs* jobs = e.User()->GetPeriodicJobs();
        // One job or the whole list ends up here, so the loop below serves both cases. The
        // pointers are used only within this lambda, under the lock.
        std::vector<SCA_PeriodicJob*> chosen;
        if (all) {
            for (SCA_ListItem<SCA_PeriodicJob*>& item : *jobs)
                if (item.element)
                    chosen.push_back(item.element);
        } else {
            SCA_PeriodicJob* job = nullptr;
            if (!e.HasUrlId("jid") || !jobs->GetJobA(jid, &job) || !job) {
                if (enable)
                    srv->AddErrorMessage(page, 200, 1, "Invalid periodic job ID - " SCA_FMT_UL, jid);
                else
                    srv->AddErrorMessage(page, 200, 1, "Invalid periodic job - " SCA_FMT_UL, jid);
                return 0;
            }
            chosen.push_back(job);
        }
        for (SCA_PeriodicJob* job : chosen) {
            job->SetEnabled(enable);
            // Disabling needs no Reset. When enabling, the first failure ends the loop: of three
            // jobs whose second fails, the first stays enabled, the second is disabled and the
            // third is as it was.
            if (enable && !job->Reset()) {
                job->SetEnabled(0);
                failed = job->GetJobId();
                srv->AddErrorMessage(page, 200, 1, "Cannot reset periodic job - " SCA_FMT_UL, failed);
                break;
            }
        }
        // 1 even after a failed reset, so the jobs enabled before it are saved too. An empty list
        // also comes here and simply leads back to the job list.
        return 1;
    });
    return ListJobsAfter(e, saved && failed == SCA_NONE);
}

} // namespace

// The two numbers are enable and all. With all set, as in the handlers for every job, the jid is
// not used to choose.
int SCA_DupWebSrv::EnableJob(tagSCA_HTTP_WEB_DATA* web)
{
    return SwitchJobs(this, web, 1, 0);
}

int SCA_DupWebSrv::DisableJob(tagSCA_HTTP_WEB_DATA* web)
{
    return SwitchJobs(this, web, 0, 0);
}

int SCA_DupWebSrv::EnableAllJobs(tagSCA_HTTP_WEB_DATA* web)
{
    return SwitchJobs(this, web, 1, 1);
}

int SCA_DupWebSrv::DisableAllJobs(tagSCA_HTTP_WEB_DATA* web)
{
    return SwitchJobs(this, web, 0, 1);
}

int SCA_DupWebSrv::DeleteJob(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebFormPage e{this, web};
    SCA_HttpPage* page = e.Page();
    SCA_ULONG jid = e.UrlId("jid");
    int found = 0;
    // Both the question and the post look the job up first, so a missing job gets the same error
    // page either way. On a post nothing else is done in here.
    int answer = e.Read([&] {
        SCA_PeriodicJob* job = nullptr;
        if (!e.HasUrlId("jid") || !e.User()->GetPeriodicJobs()->GetJobA(jid, &job) || !job) {
            AddErrorMessage(page, 200, 1, "Invalid periodic job ID - " SCA_FMT_UL, jid);
            return 1;
        }
        found = 1;
        if (!e.IsGet())
            return 1;
        // The address of the confirmation form repeats the jid, so the post that follows names the
        // job the user was asked about.
        return e.Confirm("Delete Periodic Job", "delete_job?jid=" + std::to_string(jid),
                         SCA_HtmlText::Format("<p><b>Warning</b>: %s - periodic job will be deleted.</p><p>Are "
                                              "you sure you want to delete the periodic job?</p>",
                                              job->GetJobName()));
    });
    // In both cases the page is already written: the error for a missing job, or the question.
    if (!found || e.IsGet())
        return answer;
    // Runs after Read has returned, with the id and not the job pointer. The job may have gone in
    // between; the service's result then decides between the list and the error page.
    return ShowJobsAfter(e, "Cannot delete the periodic job.", [&] { return m_service->DeletePeriodicJob(jid); });
}

int SCA_DupWebSrv::DeleteAllJobs(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebFormPage e{this, web};
    // The question is asked without looking at the list, so it appears for an empty one as well.
    if (e.IsGet())
        return e.Confirm("Delete All Periodic Jobs", "delete_all_jobs",
                         SCA_HtmlText::Literal("<p><b>Warning</b>: All periodic jobs will be deleted.</p><p>Are you "
                                               "sure you want to delete all periodic jobs?</p>"));
    return ShowJobsAfter(e, "Cannot delete the periodic jobs.", [&] { return m_service->DeleteAllPeriodicJobs(); });
}
