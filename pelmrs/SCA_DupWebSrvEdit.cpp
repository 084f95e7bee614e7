#include "SCA_DupWebSrvEdit.h"

#include "SCA_DupCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupTask.h"
#include "SCA_DupTaskManager.h"
#include "SCA_PelimorCtrl.h"
#include "SCA_Sync.h"
#include "SCA_Text.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

int SCA_DupWebEdit::Number(SCA_ConfigObj* from, const char* name, SCA_ULONG* value)
{
    *value = 0;
    std::string text;
    if (!from || !from->GetField(name, &text))
        return SCA_DUP_WEB_ABSENT;
    if (text.empty() || text.size() > 10)
        return SCA_DUP_WEB_BAD;
    SCA_UINT64 v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return SCA_DUP_WEB_BAD;
        v = v * 10 + static_cast<SCA_UINT64>(c - '0');
    }
    if (v > 0xFFFFFFFFull)
        return SCA_DUP_WEB_BAD;
    *value = static_cast<SCA_ULONG>(v);
    return SCA_DUP_WEB_READ;
}

int SCA_DupWebEdit::Text(SCA_ConfigObj* from, const char* name, SCA_ULONG max, std::string* value)
{
    value->clear();
    if (!from || !from->GetField(name, value))
        return SCA_DUP_WEB_ABSENT;
    if (value->size() > max) {
        value->clear();
        return SCA_DUP_WEB_BAD;
    }
    return SCA_DUP_WEB_READ;
}

int SCA_DupWebEdit::RefuseField(const char* name)
{
    srv->AddErrorMessage(Page(), 200, 1, "Invalid value of the field %s.", name);
    return 0;
}

int SCA_DupWebEdit::RefuseLongField(const char* name)
{
    srv->AddErrorMessage(Page(), 200, 1, "The value of the field %s is too long.", name);
    return 0;
}

int SCA_DupWebEdit::FormNumber(const char* name, SCA_ULONG* value, int* present)
{
    int r = Number(Form(), name, value);
    if (present)
        *present = r == SCA_DUP_WEB_READ;
    return r == SCA_DUP_WEB_BAD ? RefuseField(name) : 1;
}

int SCA_DupWebEdit::FormText(const char* name, SCA_ULONG max, std::string* value, int* present)
{
    int r = Text(Form(), name, max, value);
    if (present)
        *present = r == SCA_DUP_WEB_READ;
    return r == SCA_DUP_WEB_BAD ? RefuseLongField(name) : 1;
}

SCA_ULONG SCA_DupWebEdit::UrlId(const char* name)
{
    SCA_ULONG v = 0;
    Number(Url(), name, &v);
    return v;
}

int SCA_DupWebEdit::HasUrl(const char* name)
{
    return Url() && Url()->IsFieldExists(name);
}

std::string SCA_DupWebEdit::UrlText(const char* name)
{
    std::string v;
    Text(Url(), name, SCA_DUP_WEB_NAME_MAX, &v);
    return v;
}

std::string SCA_DupWebEdit::Token()
{
    char token[SCA_HTTP_TEXT_SIZE] = {};
    srv->BuildPostToken(web, token, sizeof(token), nullptr);
    return token;
}

void SCA_DupWebEdit::TokenField()
{
    Page()->AddString("<input type=hidden id='token' name='token' value='%s'>", Token().c_str());
}

int SCA_DupWebEdit::CheckToken()
{
    return srv->CheckPostToken(web, nullptr);
}

int SCA_DupWebEdit::Open(const char* title, const char* script, int caption)
{
    if (script)
        Page()->AddScript(script, "text/javascript");
    if (!Page()->OpenPage(title))
        return 0;
    srv->AddPageHeader(web);
    if (caption && title)
        Page()->AddString("<div style='margin-top: 100px;' class='caption'>%s</div>", title);
    return 1;
}

void SCA_DupWebEdit::Footer()
{
    srv->AddPageFooter(web);
}

int SCA_DupWebEdit::Confirm(const char* title, const std::string& action, const SCA_HtmlText& paragraphs)
{
    if (!Open(title, nullptr, 0))
        return 0;
    Page()->AddString("<form method='POST' action='%s'>", action.c_str());
    TokenField();
    Page()->AddString("<div class='error_message' style='margin-top: 160px; margin-bottom: 20px; "
                      "font-weight: normal;'>");
    Page()->AddHtml(paragraphs);
    Page()->AddString("</div>");
    Page()->AddString("<input type=submit value='Yes'>");
    Page()->AddString("<input type='button' value='No' data-back>");
    Page()->AddString("</form>");
    Footer();
    return 1;
}

SCA_VirtualMutex* SCA_DupWebEdit::ConfigLock()
{
    return srv->GetController()->GetConfigLock();
}

SCA_DupConfigUser* SCA_DupWebEdit::User()
{
    return srv->GetUserConfig();
}

SCA_DupCommand* SCA_DupWebEdit::FindCommand(SCA_ULONG id)
{
    SCA_DupCommand* c = nullptr;
    if (!User()->GetCommandList()->GetCommand(id, &c))
        return nullptr;
    if (c)
        found.push_back(c);
    return c;
}

SCA_DupCommand* SCA_DupWebEdit::FindUrlCommand(SCA_ULONG cid)
{
    return HasUrlId("cid") ? FindCommand(cid) : nullptr;
}

int SCA_DupWebEdit::HasUrlId(const char* name)
{
    SCA_ULONG v = 0;
    return Number(Url(), name, &v) == SCA_DUP_WEB_READ;
}

namespace {

// The shared saves of the user configuration (one web server per process),
// all made by one thread of their own. A save writes the file's records
// (about 2 MB for 1,000 commands) under the configuration lock; the thread
// keeps that room from one save to the next, so no save under the lock
// waits for fresh memory to be faulted in, and keeps each command's
// records, so a save writes anew only the commands looked up since the last
// one (see SCA_DupConfigUser::ReadForSave).
struct WebSaveQueue {
    std::mutex lock;
    std::condition_variable asked;  // a ticket waits
    std::condition_variable done;   // a write finished
    SCA_UINT64 tickets = 0;         // tickets given out
    SCA_UINT64 written = 0;         // tickets covered by a finished save
    // Tickets whose save failed, (from, to], kept until each of their
    // waiters has looked: a waiter woken late must not take a later save's
    // result for its own.
    struct Failed {
        SCA_UINT64 from, to, left;
    };
    std::vector<Failed> failed;
    SCA_VirtualMutex* configLock = nullptr;
    SCA_DupConfigUser* user = nullptr;
    bool started = false;

    // Each write covers every ticket given out before it read the
    // configuration, so a request waits for about one save whatever the
    // number of requests.
    void Run()
    {
        std::unique_lock<std::mutex> guard(lock);
        SCA_DupConfigReading reading;
        for (;;) {
            asked.wait(guard, [this] { return tickets > written; });
            SCA_UINT64 covers = tickets;
            SCA_VirtualMutex* readLock = configLock;
            SCA_DupConfigUser* target = user;
            guard.unlock();
            int ok = 0;
            {
                SCA_MutexLock hold(readLock);
                SCA_DupWebKeepStatusCopy(target);
                ok = target->ReadForSave(&reading, 1);
                SCA_DupWebDropStatusCopy();
            }
            SCA_ULONG error = 0;
            if (ok)
                ok = target->WriteReading(reading, &error);
            guard.lock();
            if (!ok)
                failed.push_back({written, covers, covers - written});
            written = covers;
            done.notify_all();
        }
    }

    // The result of the save that covered ticket (under lock, once written
    // has reached it).
    int TakeResult(SCA_UINT64 ticket)
    {
        for (auto it = failed.begin(); it != failed.end(); ++it) {
            if (ticket <= it->from || ticket > it->to)
                continue;
            if (--it->left == 0)
                failed.erase(it);
            return 0;
        }
        return 1;
    }
};

// Waits until a save whose reading began after this call has finished: 1
// when it succeeded. The queue and its thread live as long as the process:
// the thread waits for tickets and touches the configuration only for one.
int SaveShared(SCA_VirtualMutex* configLock, SCA_DupConfigUser* user)
{
    static WebSaveQueue* const queue = new WebSaveQueue;
    std::unique_lock<std::mutex> guard(queue->lock);
    if (!queue->started) {
        try {
            std::thread(&WebSaveQueue::Run, queue).detach();
            queue->started = true;
        } catch (const std::system_error&) {
            // Without the thread the request saves itself, in read order.
            guard.unlock();
            SCA_ULONG error = 0;
            return user->SaveConfigOutsideLock(configLock, &error);
        }
    }
    queue->configLock = configLock;
    queue->user = user;
    SCA_UINT64 ticket = ++queue->tickets;
    queue->asked.notify_one();
    queue->done.wait(guard, [&] { return queue->written >= ticket; });
    return queue->TakeResult(ticket);
}

} // namespace

SCA_DupWebEdit::~SCA_DupWebEdit()
{
    if (!saveWanted)
        return;
    if (SaveShared(ConfigLock(), User()))
        return;
    *Page() = SCA_HttpPage();
    srv->AddErrorMessage(Page(), 200, 1, "Error saving product configuration file.");
}

int SCA_DupWebEdit::Save()
{
    for (const SCA_DupCommand* c : found)
        User()->GetCommandList()->MarkChanged(c);
    saveWanted = 1;
    return 1;
}

int SCA_DupWebEdit::TaskState(SCA_ULONG taskId, SCA_ULONG* state)
{
    if (taskId == SCA_NONE)
        return 0;
    return srv->GetTaskManager()->VisitTask(taskId, [&](const SCA_DupTask* t) { *state = t->GetState(); });
}

int SCA_DupWebEdit::IsCommandBusy(SCA_ULONG lastTaskId)
{
    SCA_ULONG state = 0;
    if (!TaskState(lastTaskId, &state))
        return 0;
    return state == SCA_STATUS_IDLE || state == SCA_STATUS_RUNNING || state == SCA_STATUS_PAUSED
           || state == SCA_STATUS_PENDING;
}

std::string SCA_DupWebShortName(const char* text, SCA_ULONG limit)
{
    char buffer[SCA_PATH_SIZE] = {};
    SCA_BuildShortName(text ? text : "", limit, buffer, sizeof(buffer));
    return buffer;
}

const char* SCA_DupWebRowClass(std::size_t pos, std::size_t count, const char* middle)
{
    if (count == 1)
        return "bkr";
    if (pos == 0)
        return "fr";
    return pos + 1 == count ? "lr" : middle;
}
